#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcMarriage)

// How a failed marriage write reaches the user: the operation's prefix and an Arabic reason.
// The backend's own text goes to the log only; a cancellation passes on unchanged.
class MarriageFailure {
public:
    // The generic reason of a failure that has no Arabic text of its own.
    static QString genericReason();
    // Throws UserFacingError(prefix + reason); `reason` when given, else the user-facing
    // error's message, the offline text or the generic reason.
    [[noreturn]] static void raise(const QString& prefix, const std::exception& error,
                                   const QString& reason = {});
    // Throws UserFacingError(prefix + reason) for a refusal known without a failure to catch.
    [[noreturn]] static void refuse(const QString& prefix, const QString& reason);
    // The server code of a backend error, empty for anything else.
    static QString codeOf(const std::exception& error);
};

} // namespace halvio
