#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace halvio {

// The voice post's recording dialog: a red microphone and the time recorded so far, counted
// every second from when it is shown, with "إلغاء" and "إيقاف". No upper limit unless one is
// set: the dialog then shows it and stops by itself when it is reached.
class RecordingDialog : public QWidget {
    Q_OBJECT
public:
    RecordingDialog(std::function<void()> onStop, std::function<void()> onCancel,
                    QWidget* parent = nullptr, int tickMs = 1000);

    int seconds() const { return _seconds; }
    // The title and the hint under the clock (the main composer's wording).
    void setTexts(const QString& title, const QString& hint);
    // The longest clip in seconds (0: none).
    void setLimit(int maxSeconds);
    int limit() const { return m_maxSeconds; }
    static QString _format(int seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    QLabel* m_title;
    QLabel* m_clock;
    QLabel* m_hint;
    std::function<void()> m_onStop;
    int m_maxSeconds = 0;
    int _seconds = 0;
};

} // namespace halvio
