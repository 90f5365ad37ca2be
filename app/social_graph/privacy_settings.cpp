/*
 * Reads privacy settings from a JSON object into optional fields, keeping "not given" apart from
 * an actual value. fromMap fills the switches through privacySwitch and the audience texts through
 * JsonRow, while lockedOnly makes a value with a single field set.
 */
#include "app/social_graph/privacy_settings.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Only a real JSON boolean counts: a missing key, null, 1 or "true" gives nullopt, not false.
std::optional<bool> privacySwitch(const QJsonObject& map, const QString& key) {
    const QJsonValue v = map.value(key);
    if (v.isBool())
        return v.toBool();
    return std::nullopt;
}

} // namespace

bool PrivacySettings::isEmpty() const {
    // Tests presence, not value: lockedOnly(false) is not empty. A newly added field must be
    // listed here as well as in fromMap.
    return !profileLocked && !showEmail && !showPhoneNumber && !showLastSeen && !showOnlineStatus &&
           !privacyStories && !privacyComments && !privacyReactions && !privacyMessages &&
           !notifyMentions && !notifyFollowAccept;
}

QString PrivacySettings::messagesAudience() const {
    return privacyMessages.value_or(u"everyone"_s);
}

PrivacySettings PrivacySettings::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    PrivacySettings s;
    s.profileLocked = privacySwitch(map, u"profile_locked"_s);
    s.showEmail = privacySwitch(map, u"show_email"_s);
    s.showPhoneNumber = privacySwitch(map, u"show_phone_number"_s);
    s.showLastSeen = privacySwitch(map, u"show_last_seen"_s);
    s.showOnlineStatus = privacySwitch(map, u"show_online_status"_s);
    s.privacyStories = row.maybeText(u"privacy_stories");
    s.privacyComments = row.maybeText(u"privacy_comments");
    s.privacyReactions = row.maybeText(u"privacy_reactions");
    s.privacyMessages = row.maybeText(u"privacy_messages");
    s.notifyMentions = privacySwitch(map, u"notify_mentions"_s);
    s.notifyFollowAccept = privacySwitch(map, u"notify_follow_accept"_s);
    return s;
}

PrivacySettings PrivacySettings::lockedOnly(bool locked) {
    PrivacySettings s;
    s.profileLocked = locked;
    return s;
}

} // namespace halvio
