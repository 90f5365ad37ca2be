/*
 * Hands out one process-wide FeedState, built on the first call.
 */
#include "app/feed/feed_state.h"

namespace halvio {

FeedState& FeedState::instance() {
    static FeedState state;
    return state;
}

} // namespace halvio
