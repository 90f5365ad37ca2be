/*
 * Turns the account columns of a profile row into one sign-in decision. The status picks the
 * branch, the matching time column is read through the tolerant parser, and the result is compared
 * with the `now` passed in, so the outcome depends on the arguments alone. A missing or unknown
 * status is allowed.
 */
#include "app/core/account_state.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

QDateTime AccountState::parseTime(const QJsonValue& value) {
    if (!value.isString())
        return {};
    const QString text = value.toString().trimmed();
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        // PostgreSQL writes "2026-01-01 10:00:00+00" and microseconds; accept that form too.
        QString iso = text;
        iso.replace(u' ', u'T');
        static const QRegularExpression shortZone(u"([+-]\\d\\d)$"_s);
        // The three replacements turn "2026-01-01 10:00:00.123456+00" into
        // "2026-01-01T10:00:00.123+00:00". A zone that already has minutes, such as "+05:30", does
        // not match and stays.
        iso.replace(shortZone, u"\\1:00"_s);
        static const QRegularExpression micros(u"(\\.\\d{3})\\d+"_s);
        iso.replace(micros, u"\\1"_s);
        t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    }
    return t;
}

AccountState::Decision AccountState::decide(const QJsonObject& row, const QDateTime& now) {
    const QString status = row.value(u"status"_s).toString();
    if (status == u"deactivated"_s) {
        const QJsonValue untilValue = row.value(u"deactivated_until"_s);
        const QDateTime until = parseTime(untilValue);
        // An absent or null end is invalid too, so such a deactivation never runs out by itself.
        if (!until.isValid()) {
            return {Action::Refuse,
                    u"حسابك معطل. يمكنك إعادة التفعيل من خلال التواصل مع الدعم الفني."_s};
        }
        // At exactly `until` the account is reactivated. The message shows the local date: 22:30
        // UTC reads as the next day at UTC+3.
        if (now < until) {
            return {Action::Refuse,
                    u"حسابك معطل حتى "_s + until.toLocalTime().date().toString(u"yyyy-MM-dd"_s)};
        }
        return {Action::Reactivate, {}};
    }
    if (status == u"pending_delete"_s) {
        const QJsonValue deletedValue = row.value(u"deleted_at"_s);
        // No deletion time means nothing to cancel; a time that is present but unreadable refuses
        // instead.
        if (deletedValue.isNull() || deletedValue.isUndefined())
            return {Action::Allow, {}};
        const QDateTime deletedAt = parseTime(deletedValue);
        if (!deletedAt.isValid())
            return {Action::Refuse, u"تعذر التحقق من حالة حسابك. حاول مرة أخرى لاحقاً."_s};
        if (now > deletedAt)
            return {Action::Refuse, u"تم حذف حسابك نهائياً. لا يمكن تسجيل الدخول مرة أخرى."_s};
        return {Action::CancelDeletion, {}};
    }
    return {Action::Allow, {}};
}

} // namespace halvio
