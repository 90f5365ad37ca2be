#include "app/core/user_settings.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace halvio {

const QString UserSettings::localKey = u"user_settings_local"_s;

QJsonObject UserSettings::defaults() {
    return QJsonObject{
        {u"notify_follow"_s, true},
        {u"notify_like"_s, true},
        {u"notify_comment"_s, true},
        {u"notify_chat"_s, true},
        {u"notify_app"_s, true},
        {u"notify_job_offers"_s, true},
        {u"notify_marketplace"_s, true},
        {u"notify_mentions"_s, true},
        {u"notify_follow_accept"_s, true},
        {u"post_visibility"_s, u"everyone"_s},
        {u"comment_permission"_s, u"everyone"_s},
        {u"show_phone_number"_s, true},
        {u"show_email"_s, false},
        {u"show_last_seen"_s, true},
        {u"show_birth_date"_s, true},
        {u"allow_direct_messages"_s, true},
        {u"show_online_status"_s, true},
        {u"profile_visibility"_s, u"public"_s},
        {u"profile_locked"_s, false},
        {u"show_activity"_s, true},
        {u"privacy_stories"_s, u"everyone"_s},
        {u"privacy_comments"_s, u"everyone"_s},
        {u"privacy_reactions"_s, u"everyone"_s},
        {u"privacy_messages"_s, u"everyone"_s},
        {u"font_scale"_s, u"medium"_s},
        {u"font_scale_value"_s, 1.0},
        {u"ui_style"_s, u"default"_s},
    };
}

QJsonObject UserSettings::overlay(QJsonObject base, const QJsonObject& top) {
    for (auto it = top.begin(); it != top.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

namespace {

QJsonObject decodeAll(const QString& storedText) {
    if (storedText.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(storedText.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject{};
}

} // namespace

QJsonObject UserSettings::localCopyFor(const QString& storedText, const QString& userId) {
    const QJsonValue copy = decodeAll(storedText).value(userId);
    return copy.isObject() ? copy.toObject() : QJsonObject{};
}

QString UserSettings::mergeLocalCopy(const QString& storedText, const QString& userId,
                                     const QJsonObject& changes) {
    QJsonObject all = decodeAll(storedText);
    all.insert(userId, overlay(localCopyFor(storedText, userId), changes));
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace halvio
