#pragma once

#include <QPushButton>

class QTimer;

namespace halvio {

// The "إعادة إرسال الرمز" button of a code screen: `restart` holds it back for 60 seconds,
// counting down on its label ("إعادة الإرسال (42)"), then it may be pressed again. Until the
// first restart it is held back with the full count.
class ResendButton : public QPushButton {
    Q_OBJECT
public:
    explicit ResendButton(QWidget* parent = nullptr);

    // `tickMs`: the length of one counted second (tests shorten it).
    void restart(int tickMs);
    int secondsLeft() const { return m_seconds; }
    bool canResend() const { return m_canResend; }

private:
    void refresh();

    QTimer* m_timer = nullptr;
    int m_seconds = 60;
    bool m_canResend = false;
};

} // namespace halvio
