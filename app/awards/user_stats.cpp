/*
 * Turns a profile row into a UserStats value, writes such a value as JSON, and rates its followers
 * against the blue threshold. fromProfile() reads the columns through small typed readers; those
 * for counters, flags and times take a missing or null value as absent and throw on a wrong type,
 * so no half-read value is returned. toJson() uses the same key names for the columns
 * fromProfile() reads.
 */
#include "app/awards/user_stats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

qint64 statsIntegerOf(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    // Whole numbers are told by comparing with their floor: 12 passes, while 12.5 and the string
    // "12" throw.
    if (!v.isDouble() || std::floor(v.toDouble()) != v.toDouble())
        throw std::invalid_argument("not an integer: " + key.toStdString());
    return qint64(v.toDouble());
}

bool statsFlagOf(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return false;
    if (!v.isBool())
        throw std::invalid_argument("not a flag: " + key.toStdString());
    return v.toBool();
}

std::optional<QDateTime> statsTimeOf(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    QString text = v.toString();
    // The backend writes microseconds; three digits of them are enough here.
    static const QRegularExpression micro(uR"((\.\d{3})\d+)"_s);
    // For example .123456+00:00 becomes .123+00:00; a fraction of three digits or fewer does not
    // match and stays as it is.
    text.replace(micro, u"\\1"_s);
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!v.isString() || !at.isValid())
        throw std::invalid_argument("not a time: " + key.toStdString());
    return at;
}

// Unlike the other readers this one does not throw: a number or flag in a text column counts as
// absent.
std::optional<QString> statsTextOf(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// An absent time is written as an explicit null, which statsTimeOf() reads back as absent.
QJsonValue statsTimeJson(const std::optional<QDateTime>& at) {
    return at ? QJsonValue(at->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QJsonValue statsTextJson(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

UserStats UserStats::fromProfile(const QJsonObject& row, qint64 totalViews) {
    UserStats s;
    s.followersCount = statsIntegerOf(row, u"followers_count"_s);
    s.totalViews = totalViews;
    s.isVerified = statsFlagOf(row, u"is_verified"_s);
    s.verificationRequestedAt = statsTimeOf(row, u"verification_requested_at"_s);
    s.verificationStatus = statsTextOf(row, u"verification_status"_s);
    s.isGoldVerified = statsFlagOf(row, u"is_gold_verified"_s);
    s.goldVerificationRequestedAt = statsTimeOf(row, u"gold_verification_requested_at"_s);
    s.goldVerificationStatus = statsTextOf(row, u"gold_verification_status"_s);
    return s;
}

QJsonObject UserStats::toJson() const {
    return {{u"followers_count"_s, followersCount},
            {u"total_views"_s, totalViews},
            {u"posts_last_30_days"_s, postsLast30Days},
            {u"age"_s, age},
            {u"violation_free_30_days"_s, violationFree30Days},
            {u"is_verified"_s, isVerified},
            {u"verification_requested_at"_s, statsTimeJson(verificationRequestedAt)},
            {u"verification_status"_s, statsTextJson(verificationStatus)},
            {u"is_gold_verified"_s, isGoldVerified},
            {u"gold_verification_requested_at"_s, statsTimeJson(goldVerificationRequestedAt)},
            {u"gold_verification_status"_s, statsTextJson(goldVerificationStatus)}};
}

// The casts keep the division from being an integer one: 5000 of 10000 followers give 0.5, and
// 12000 are capped at 1.
double UserStats::followersProgress() const {
    return std::clamp(double(followersCount) / double(kBlueFollowers), 0.0, 1.0);
}

QString UserStats::followersStatusMessage() const {
    const double p = followersProgress();
    // The higher limit is tested first, as 0.9 would also pass the second test; the limits are
    // 9000 and 7000 followers.
    if (p >= 0.9)
        return u"أنت قريب من الوصول!"_s;
    if (p >= 0.7)
        return u"واصل النمو لزيادة متابعيك"_s;
    return u"واصل النشر لزيادة متابعيك"_s;
}

} // namespace halvio
