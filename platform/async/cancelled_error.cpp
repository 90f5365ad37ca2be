/*
 * Gives the cancellation signal a fixed text that needs no allocation.
 */
#include "platform/async/cancelled_error.h"

namespace halvio {

const char* CancelledError::what() const noexcept {
    return "cancelled";
}

} // namespace halvio
