#pragma once

#include <exception>

namespace halvio {

// Thrown to an awaiter whose work was dropped before it finished: its owner (a queue, a
// single-flight slot, a request's context object) was destroyed first.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace halvio
