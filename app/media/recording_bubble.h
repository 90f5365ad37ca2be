#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace halvio {

// The floating card shown while a quick recording runs: a red microphone, the elapsed time and
// a "Stop" button.
class RecordingBubble : public QWidget {
    Q_OBJECT
public:
    RecordingBubble(std::function<void()> onStop, QWidget* parent = nullptr);

    void setSeconds(int seconds);
    QString timeText() const;

    // Minutes and seconds, each at least two digits: 75 gives "01:15", 6000 gives "100:00".
    static QString _formatted(int seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_time;
};

} // namespace halvio
