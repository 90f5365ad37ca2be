/*
 * Converts a profile from a JSON row to a UserProfile value and back, field by field. Reading
 * rejects a row only for lacking an id, while writing leaves out empty texts and unset dates, so a
 * key missing from the output stands for an empty field. The two directions share their column
 * names by hand: a column added to one must be added to the other to survive a round trip.
 */
#include "app/accounts/user_profile.h"

#include "app/core/json_row.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<UserProfile> UserProfile::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    UserProfile p;
    p.id = row.text(u"id");
    if (p.id.isEmpty())
        return std::nullopt;
    p.name = row.text(u"name");
    p.fullName = row.text(u"full_name");
    p.username = row.text(u"username");
    p.avatarUrl = row.text(u"avatar_url");
    p.coverUrl = row.text(u"cover_url");
    p.bio = row.text(u"bio");
    p.email = row.text(u"email");
    p.website = row.text(u"website");
    p.gender = row.text(u"gender");
    p.country = row.text(u"country");
    p.city = row.text(u"city");
    p.status = row.text(u"status");
    p.createdAt = row.time(u"created_at");
    p.followersCount = row.integer(u"followers_count");
    p.followingCount = row.integer(u"following_count");
    p.isVerified = row.flag(u"is_verified");
    p.isGoldVerified = row.flag(u"is_gold_verified");
    p.verificationStatus = row.text(u"verification_status");
    p.goldVerificationStatus = row.text(u"gold_verification_status");
    // The first ten characters are the date part, so 1990-05-17T00:00:00 is read as 1990-05-17. A
    // text that is no valid date leaves birthDate unset and the rest of the profile intact.
    if (const auto birth = row.maybeText(u"birth_date")) {
        const QDate date = QDate::fromString(birth->left(10), Qt::ISODate);
        if (date.isValid())
            p.birthDate = date;
    }
    p.maritalStatus = row.text(u"marital_status");
    p.education = row.text(u"education");
    p.work = row.text(u"work");
    p.facebookUrl = row.text(u"facebook_url");
    p.twitterUrl = row.text(u"twitter_url");
    p.linkedinUrl = row.text(u"linkedin_url");
    p.instagramUrl = row.text(u"instagram_url");
    p.tiktokUrl = row.text(u"tiktok_url");
    p.pinterestUrl = row.text(u"pinterest_url");
    p.profileCategory = row.text(u"profile_category");
    p.interests = row.textList(u"interests");
    p.languages = row.textList(u"languages");
    p.profileLocked = row.flag(u"profile_locked");
    // Keeps the latest valid time whatever the column order: with 10:00, no value, 12:00 and 11:00
    // the result is 12:00. The isValid test on lastActiveAt lets the first valid time in.
    for (const char16_t* column :
         {u"last_active_at", u"last_seen_at", u"last_online_at", u"last_activity_at"}) {
        const QDateTime at = row.time(column);
        if (at.isValid() && (!p.lastActiveAt.isValid() || at > p.lastActiveAt))
            p.lastActiveAt = at;
    }
    return p;
}

QJsonObject UserProfile::toMap() const {
    QJsonObject map{{u"id"_s, id},
                    {u"followers_count"_s, followersCount},
                    {u"following_count"_s, followingCount},
                    {u"is_verified"_s, isVerified},
                    {u"is_gold_verified"_s, isGoldVerified},
                    {u"profile_locked"_s, profileLocked},
                    {u"interests"_s, QJsonArray::fromStringList(interests)},
                    {u"languages"_s, QJsonArray::fromStringList(languages)}};
    // The table points at this object's own strings, so nothing is copied until the loop inserts
    // the texts that are not empty.
    const std::pair<const char16_t*, const QString*> texts[] = {
        {u"name", &name},
        {u"full_name", &fullName},
        {u"username", &username},
        {u"avatar_url", &avatarUrl},
        {u"cover_url", &coverUrl},
        {u"bio", &bio},
        {u"email", &email},
        {u"website", &website},
        {u"gender", &gender},
        {u"country", &country},
        {u"city", &city},
        {u"status", &status},
        {u"verification_status", &verificationStatus},
        {u"gold_verification_status", &goldVerificationStatus},
        {u"marital_status", &maritalStatus},
        {u"education", &education},
        {u"work", &work},
        {u"facebook_url", &facebookUrl},
        {u"twitter_url", &twitterUrl},
        {u"linkedin_url", &linkedinUrl},
        {u"instagram_url", &instagramUrl},
        {u"tiktok_url", &tiktokUrl},
        {u"pinterest_url", &pinterestUrl},
        {u"profile_category", &profileCategory},
    };
    for (const auto& [key, value] : texts) {
        if (!value->isEmpty())
            map.insert(QString::fromUtf16(key), *value);
    }
    if (createdAt.isValid())
        map.insert(u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs));
    if (birthDate)
        map.insert(u"birth_date"_s, birthDate->toString(Qt::ISODate));
    // The newest time goes out under this one key, whichever column it was read from. It is
    // written in UTC: 12:00 at +02:00 becomes 10:00:00.000Z.
    if (lastActiveAt.isValid())
        map.insert(u"last_active_at"_s, lastActiveAt.toUTC().toString(Qt::ISODateWithMs));
    return map;
}

} // namespace halvio
