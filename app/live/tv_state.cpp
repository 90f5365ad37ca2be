/*
 * Keeps one TvState for the process, built at the first instance() call.
 */
#include "app/live/tv_state.h"

namespace halvio {

TvState& TvState::instance() {
    static TvState state;
    return state;
}

} // namespace halvio
