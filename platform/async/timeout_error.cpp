/*
 * Returns a string literal, so reading the message allocates nothing.
 */
#include "platform/async/timeout_error.h"

namespace halvio {

const char* TimeoutError::what() const noexcept {
    return "timed out";
}

} // namespace halvio
