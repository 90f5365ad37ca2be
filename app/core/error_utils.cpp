/*
 * Turns a caught exception into the text a user reads, with one fixed offline sentence taking
 * precedence for connection failures. The `exception_ptr` overloads rethrow to get at the object
 * and hand it to the overloads that work on `std::exception`. Those look at the dynamic type first
 * and fall back to the text. Backend errors take part only when both the header and the source of
 * that class are there at compile time, so this code also builds without them.
 */
#include "app/core/error_utils.h"

#include "app/core/user_facing_error.h"
#include "platform/async/timeout_error.h"

#if __has_include("platform/supabase/backend_error.h") &&                                          \
                  __has_include("platform/supabase/backend_error.cpp")
#include "platform/supabase/backend_error.h"
#define HALVIO_HAVE_BACKEND_ERROR 1
#endif

#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio {

QString ErrorUtils::userFriendlyMessage(const std::exception_ptr& error, const QString& fallback) {
    if (isNetworkError(error))
        return u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s;
    if (!fallback.isEmpty())
        return fallback;
    // A null pointer without a fallback ends here too and gives an empty string.
    return errorText(error);
}

QString ErrorUtils::userFriendlyMessage(const std::exception& error, const QString& fallback) {
    if (isNetworkError(&error))
        return u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s;
    if (!fallback.isEmpty())
        return fallback;
    return errorText(error);
}

bool ErrorUtils::isNetworkError(const std::exception_ptr& error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Catching by reference keeps the dynamic type, which the casts in the pointer overload
        // depend on. The object need only live until this call returns.
        return isNetworkError(&e);
    } catch (...) {
        return false;
    }
}

bool ErrorUtils::isNetworkError(const std::exception* error) {
    if (!error)
        return false;
    // A user-facing error without a network cause is not settled here: its message still goes
    // through the text test below.
    if (const auto* user = dynamic_cast<const UserFacingError*>(error);
        user && user->networkCause())
        return true;
    // The program's own errors tell by their kind; only an error that comes as text is read.
    if (dynamic_cast<const TimeoutError*>(error))
        return true;
#ifdef HALVIO_HAVE_BACKEND_ERROR
    if (const auto* backend = dynamic_cast<const supabase::BackendError*>(error)) {
        using Kind = supabase::BackendError::Kind;
        switch (backend->kind) {
        case Kind::Network:
        case Kind::Timeout:
            return true;
        // The service answered, so the connection held, whatever its message says.
        case Kind::Rest:
        case Kind::Auth:
        case Kind::Storage:
        case Kind::Functions:
            return false;
        // These kinds do not tell whether the connection held, so they leave the switch and the
        // message text decides.
        case Kind::Realtime:
        case Kind::Client:
            break;
        }
    }
#endif
    return isNetworkErrorText(errorText(*error));
}

bool ErrorUtils::isNetworkErrorText(const QString& text) {
    // Entries must be lower case, because only the searched text is lowered. They match anywhere
    // in it: "Failed host lookup: x" is found through "host lookup".
    static const QStringList markers = {
        u"socketexception"_s,        u"socket failed"_s,
        u"socketfailed"_s,           u"host lookup"_s,
        u"failed host lookup"_s,     u"failed host"_s,
        u"clientexception"_s,        u"no address associated with hostname"_s,
        u"network is unreachable"_s, u"connection timed out"_s,
        u"unable to resolve host"_s, u"dns"_s,
    };
    const QString lower = text.toLower();
    for (const QString& m : markers) {
        if (lower.contains(m))
            return true;
    }
    return false;
}

QString ErrorUtils::errorText(const std::exception& error) {
    if (const auto* user = dynamic_cast<const UserFacingError*>(&error))
        return user->message();
#ifdef HALVIO_HAVE_BACKEND_ERROR
    if (const auto* backend = dynamic_cast<const supabase::BackendError*>(&error))
        return backend->message;
#endif
    return QString::fromUtf8(error.what());
}

QString ErrorUtils::errorText(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        // Something thrown that is no `std::exception` has no text to read, so a fixed phrase
        // stands in.
        return u"خطأ غير معروف"_s;
    }
}

} // namespace halvio
