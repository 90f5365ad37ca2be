/*
 * Drives a button from two values, the seconds left and whether pressing is allowed, which a
 * repeating timer changes and refresh turns into label and enabled state.
 */
#include "app/core/resend_button.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio {

ResendButton::ResendButton(QWidget* parent)
    : QPushButton(parent) {
    refresh(); // the countdown text from the first frame on
}

void ResendButton::restart(int tickMs) {
    m_seconds = 60;
    m_canResend = false;
    // Built once: a second connection would take two seconds off per tick.
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_seconds > 0) {
                --m_seconds;
            } else {
                // Reached one tick after the count hits 0: 60 ticks count down, the 61st releases
                // the button.
                m_canResend = true;
                m_timer->stop();
            }
            refresh();
        });
    }
    m_timer->start(tickMs);
    refresh();
}

void ResendButton::refresh() {
    setEnabled(m_canResend);
    setText(m_canResend ? u"إعادة إرسال الرمز"_s
                        : u"إعادة الإرسال ("_s + QString::number(m_seconds) + u")"_s);
}

} // namespace halvio
