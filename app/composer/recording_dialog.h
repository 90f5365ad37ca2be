#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace halvio {

// The voice post's recording dialog: a red microphone and the time recorded so far, counted
// every second from when it is shown, with "إلغاء" and "إيقاف". No upper limit.
class RecordingDialog : public QWidget {
    Q_OBJECT
public:
    RecordingDialog(std::function<void()> onStop, std::function<void()> onCancel,
                    QWidget* parent = nullptr, int tickMs = 1000);

    int seconds() const { return _seconds; }
    static QString _format(int seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    QLabel* m_clock;
    int _seconds = 0;
};

} // namespace halvio
