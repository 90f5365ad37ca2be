#pragma once

#include <exception>

namespace halvio {

// Thrown by withTimeout when the awaited work did not finish within its limit.
class TimeoutError : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace halvio
