/*
 * Turns an exception into the short reason shown after a screen's prefix, trying the most specific
 * source first: a ready user message, then the backend's code or status, then a lost connection,
 * and last the general error text.
 */
#include "app/spaces/space_refusals.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString spaceNotAllowedText() {
    return u"ليس لديك صلاحية لتعديل هذه المساحة"_s;
}

QString spaceRefusalReason(const std::exception& e) {
    if (const auto* user = dynamic_cast<const UserFacingError*>(&e))
        return user->message();
    if (const auto* backend = dynamic_cast<const supabase::BackendError*>(&e)) {
        if (backend->code == u"23505")
            return u"هذا المعرف الفريد مستخدم بالفعل"_s;
        // PostgreSQL's codes for a failed check, an unreadable value and a text too long share one
        // message.
        if (backend->code == u"23514" || backend->code == u"22P02" || backend->code == u"22001")
            return u"قيمة غير صالحة"_s;
        if (backend->code == u"42501" || backend->status == 403)
            return spaceNotAllowedText();
        if (backend->kind == supabase::BackendError::Kind::Network ||
            backend->kind == supabase::BackendError::Kind::Timeout)
            return u"تعذّر الاتصال بالخادم"_s;
    }
    return ErrorUtils::errorText(e);
}

} // namespace halvio
