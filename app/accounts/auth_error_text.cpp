#include "app/accounts/auth_error_text.h"

#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString AuthErrorText::of(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        return u"Exception: "_s + e.message();
    } catch (const supabase::BackendError& e) {
        if (e.status > 0) {
            QString text = e.message + u" (HTTP "_s + QString::number(e.status);
            if (!e.code.isEmpty())
                text += u", "_s + e.code;
            return text + u")"_s;
        }
        return e.message;
    } catch (const std::exception& e) {
        return u"Exception: "_s + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return u"Exception"_s;
}

} // namespace halvio
