#include "platform/async/generation.h"

namespace halvio {

bool Generation::Ticket::isCurrent() const {
    const auto counter = m_counter.lock();
    return counter && *counter == m_value;
}

Generation::Ticket Generation::next() {
    return Ticket(m_counter, ++*m_counter);
}

void Generation::invalidate() {
    ++*m_counter;
}

Generation::Ticket Generation::current() const {
    return Ticket(m_counter, *m_counter);
}

} // namespace halvio
