/*
 * Words failures for the user in Arabic and throws them as UserFacingError. failureText is called
 * while an exception is being handled and gets the cause from causeText; raise then throws the
 * finished text, and refuse does both where nothing was caught.
 */
#include "app/real_estate/real_estate_errors.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/real_estate/real_estate_logging.h"
#include "platform/media/media_error.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio::real_estate {

const QString kSignInFirst = u"يجب تسجيل الدخول أولاً"_s;

// Accepts surrounding spaces and braces and returns the bare lowercase form. The all-zero id
// counts as null and is refused like unreadable text.
QString canonicalId(const QString& text) {
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        throw UserFacingError(u"غير موجود"_s);
    return id.toString(QUuid::WithoutBraces);
}

namespace {

// Rethrows the exception being handled to sort it by type, so it must run inside a handler; with
// none active, the bare throw ends the program. The specific types come before std::exception,
// which would otherwise catch them first.
QString causeText() {
    try {
        throw;
    } catch (const UserFacingError& e) {
        return e.message();
    } catch (const supabase::BackendError& e) {
        // Connection failures are told apart first, before the codes are compared.
        if (ErrorUtils::isNetworkError(&e))
            return ErrorUtils::userFriendlyMessage(e);
        if (e.code == u"RE001"_s)
            return u"لا يمكنك مراسلة نفسك"_s;
        if (e.code == u"RE002"_s)
            return u"المالك لا يستقبل رسائل التطبيق على هذا العقار"_s;
        if (e.code == u"RE003"_s)
            return u"لا يمكن المراسلة بسبب الحظر"_s;
        if (e.code == u"P0002"_s)
            return u"العقار غير متاح"_s;
        if (e.code == u"23514"_s || e.code == u"22P02"_s || e.code == u"22003"_s)
            return u"بيانات غير صالحة"_s;
        if (e.code == u"42501"_s || e.status == 401 || e.status == 403)
            return u"غير مسموح بهذا الإجراء"_s;
        return ErrorUtils::errorText(e);
    } catch (const media::MediaError& e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return ErrorUtils::errorText(e);
    } catch (...) {
        return u"خطأ غير معروف"_s;
    }
}

} // namespace

QString failureText(const QString& prefix) {
    const QString cause = causeText();
    qCDebug(lcRealEstate) << prefix << cause;
    return prefix + cause;
}

void raise(const QString& failure) {
    throw UserFacingError(failure);
}

void refuse(const QString& prefix, const QString& reason) {
    qCDebug(lcRealEstate) << prefix << reason;
    raise(prefix + reason);
}

QJsonValue orNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace halvio::real_estate
