/*
 * Turns a failed or refused marriage operation into a UserFacingError that starts with the
 * operation's prefix. The reason is the caller's text if given, else the message of an error
 * already meant for users, else a friendly text for the error.
 */
#include "app/marriage/marriage_failure.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcMarriage, "halvio.marriage")

QString MarriageFailure::genericReason() {
    return u"حدث خطأ غير متوقع. حاول مرة أخرى."_s;
}

void MarriageFailure::raise(const QString& prefix, const std::exception& error,
                            const QString& reason) {
    if (!reason.isEmpty())
        throw UserFacingError(prefix + reason);
    if (const auto* own = dynamic_cast<const UserFacingError*>(&error))
        throw UserFacingError(prefix + own->message());
    qCWarning(lcMarriage) << prefix << ErrorUtils::errorText(error);
    throw UserFacingError(prefix + ErrorUtils::userFriendlyMessage(error, genericReason()));
}

void MarriageFailure::refuse(const QString& prefix, const QString& reason) {
    throw UserFacingError(prefix + reason);
}

QString MarriageFailure::codeOf(const std::exception& error) {
    // The test looks at the real type behind the reference, so callers must catch by reference; a
    // sliced copy would give an empty code.
    if (const auto* backend = dynamic_cast<const supabase::BackendError*>(&error))
        return backend->code;
    return {};
}

} // namespace halvio
