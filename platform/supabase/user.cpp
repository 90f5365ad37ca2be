/*
 * Converts a user between the JSON of the auth service and typed fields. fromMap() keeps the whole
 * source object in m_raw beside the fields, and toMap() starts from that copy and lays typed
 * values over it. A User built by hand has an empty m_raw, so its map holds only what toMap()
 * writes.
 */
#include "platform/supabase/user.h"

namespace halvio::supabase {

// Never fails: a missing key or one of another type gives an empty value or false. An "id" sent as
// the number 5 reads as an empty text, for instance, and isValid() is then false.
User User::fromMap(const QJsonObject& map) {
    User user;
    user.m_raw = map;
    user.id = map.value(u"id").toString();
    user.aud = map.value(u"aud").toString();
    user.role = map.value(u"role").toString();
    user.email = map.value(u"email").toString();
    user.phone = map.value(u"phone").toString();
    user.emailConfirmedAt = map.value(u"email_confirmed_at").toString();
    user.phoneConfirmedAt = map.value(u"phone_confirmed_at").toString();
    user.confirmedAt = map.value(u"confirmed_at").toString();
    user.confirmationSentAt = map.value(u"confirmation_sent_at").toString();
    user.recoverySentAt = map.value(u"recovery_sent_at").toString();
    user.emailChangeSentAt = map.value(u"email_change_sent_at").toString();
    user.newEmail = map.value(u"new_email").toString();
    user.lastSignInAt = map.value(u"last_sign_in_at").toString();
    user.createdAt = map.value(u"created_at").toString();
    user.updatedAt = map.value(u"updated_at").toString();
    user.appMetadata = map.value(u"app_metadata").toObject();
    user.userMetadata = map.value(u"user_metadata").toObject();
    user.identities = map.value(u"identities").toArray();
    user.factors = map.value(u"factors").toArray();
    user.isAnonymous = map.value(u"is_anonymous").toBool();
    return user;
}

QJsonObject User::toMap() const {
    QJsonObject map = m_raw;
    // Typed fields win when set; keys this class does not model stay as the server sent them.
    auto put = [&map](QStringView key, const QString& value) {
        // An empty text is skipped, not written, so clearing a field does not remove its key: a
        // user read with the email "a" and then given an empty one still maps to "a".
        if (!value.isEmpty())
            map.insert(key, value);
    };
    put(u"id", id);
    put(u"aud", aud);
    put(u"role", role);
    put(u"email", email);
    put(u"phone", phone);
    put(u"email_confirmed_at", emailConfirmedAt);
    put(u"confirmed_at", confirmedAt);
    put(u"new_email", newEmail);
    put(u"last_sign_in_at", lastSignInAt);
    put(u"created_at", createdAt);
    put(u"updated_at", updatedAt);
    // Both metadata objects are written unconditionally, so emptying one does take effect, and a
    // map that lacked these keys gains them as empty objects.
    map.insert(u"app_metadata", appMetadata);
    map.insert(u"user_metadata", userMetadata);
    // Written when there is something to write or the key is already there. Emptying a list the
    // server sent thus replaces it with [], while a key that was absent is not invented. The
    // factors and the anonymous flag follow the same rule.
    if (!identities.isEmpty() || map.contains(u"identities"))
        map.insert(u"identities", identities);
    if (!factors.isEmpty() || map.contains(u"factors"))
        map.insert(u"factors", factors);
    if (isAnonymous || map.contains(u"is_anonymous"))
        map.insert(u"is_anonymous", isAnonymous);
    return map;
}

} // namespace halvio::supabase
