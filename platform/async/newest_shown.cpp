/*
 * Compares a ticket's number with two shared counters, the last started and the highest shown.
 */
#include "platform/async/newest_shown.h"

namespace halvio {

bool NewestShown::Ticket::mayShow() const {
    const auto state = m_state.lock();
    return state && m_value > state->shown;
}

bool NewestShown::Ticket::show() {
    const auto state = m_state.lock();
    // With 2 shown, ticket 3 passes and raises the mark; ticket 1, or 3 a second time, is refused.
    if (!state || m_value <= state->shown)
        return false;
    state->shown = m_value;
    return true;
}

bool NewestShown::Ticket::isNewest() const {
    const auto state = m_state.lock();
    return state && m_value == state->started;
}

NewestShown::Ticket NewestShown::next() {
    return Ticket(m_state, ++m_state->started);
}

} // namespace halvio
