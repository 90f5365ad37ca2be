/*
 * Starts a repeating timer on construction and passes its timeouts on as tick(); instance() builds
 * the shared ticker on first use.
 */
#include "app/post_card/relative_time_ticker.h"

namespace halvio {

RelativeTimeTicker::RelativeTimeTicker(int intervalMs, QObject* parent)
    : QObject(parent) {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RelativeTimeTicker::tick);
    m_timer.start();
}

RelativeTimeTicker& RelativeTimeTicker::instance() {
    static RelativeTimeTicker ticker;
    return ticker;
}

} // namespace halvio
