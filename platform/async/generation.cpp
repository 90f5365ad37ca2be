/*
 * Tickets reach the shared counters through a weak pointer, so a default-built ticket, or one
 * whose Generation is gone, fails every check.
 */
#include "platform/async/generation.h"

namespace halvio {

bool Generation::Ticket::isCurrent() const {
    const auto state = m_state.lock();
    return state && state->started == m_value;
}

bool Generation::Ticket::mayShow() const {
    const auto state = m_state.lock();
    return state && m_value > state->shown;
}

bool Generation::Ticket::show() const {
    const auto state = m_state.lock();
    if (!state || m_value <= state->shown)
        return false;
    state->shown = m_value;
    return true;
}

Generation::Ticket Generation::next() {
    return Ticket(m_state, ++m_state->started);
}

// With started at 3, both counters become 4: tickets 1 to 3 fail both checks, and the next one, 5,
// passes.
void Generation::invalidate() {
    // Nothing taken so far may show either.
    m_state->shown = ++m_state->started;
}

Generation::Ticket Generation::current() const {
    return Ticket(m_state, m_state->started);
}

} // namespace halvio
