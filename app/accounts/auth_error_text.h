#pragma once

#include <QString>
#include <exception>

namespace halvio {

// The text the sign-in and registration screens show for a failure, as it comes: a refusal
// with a message for the user reads "Exception: " and the message; a refusal of the auth
// service its message with the HTTP status and code; a network failure its own text.
class AuthErrorText {
public:
    static QString of(std::exception_ptr error);
};

} // namespace halvio
