#pragma once

#include <QString>
#include <exception>

namespace halvio {

// Texts the account screens show for a failure.
class AuthErrorText {
public:
    // The failure's text form as it comes: a refusal with a message for the user reads
    // "Exception: " and the message; a refusal of the auth service its message with the HTTP
    // status and code; a network failure its own text.
    static QString of(std::exception_ptr error);
    // What an Arabic screen shows: the auth service's refusals and the saved-account switch
    // failures by their Arabic wording, Arabic messages as they come, and any other raw text
    // after an Arabic prefix with its direction isolated.
    static QString forUser(std::exception_ptr error);
    // `text` as a first-strong isolate, so Latin text inside an Arabic line keeps its order.
    static QString isolated(const QString& text);
};

} // namespace halvio
