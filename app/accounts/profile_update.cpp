/*
 * Turns the set fields of a profile update into the JSON object to be written and lists the names
 * of its columns. fieldNames() filters a fixed order through columns(), so both agree on what
 * counts as set.
 */
#include "app/accounts/profile_update.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

// Set and empty are different things: an empty string is written as "", an unset field gets no
// key.
QJsonObject ProfileUpdate::columns() const {
    QJsonObject out;
    auto text = [&](const char* column, const std::optional<QString>& value) {
        if (value)
            out.insert(QString::fromLatin1(column), *value);
    };
    text("name", name);
    text("bio", bio);
    text("avatar_url", avatarUrl);
    text("cover_url", coverUrl);
    text("username", username);
    text("website", website);
    text("gender", gender);
    text("country", country);
    text("city", city);
    // ISO text such as "1994-03-07" is ten characters long, so left(10) keeps the date whole.
    if (birthDate)
        out.insert(u"birth_date"_s, birthDate->toString(Qt::ISODate).left(10));
    text("marital_status", maritalStatus);
    text("education", education);
    text("work", work);
    text("facebook_url", facebookUrl);
    text("twitter_url", twitterUrl);
    text("linkedin_url", linkedinUrl);
    text("instagram_url", instagramUrl);
    text("tiktok_url", tiktokUrl);
    text("pinterest_url", pinterestUrl);
    text("profile_category", profileCategory);
    // A set but empty list is written as [], which replaces the stored one.
    if (interests)
        out.insert(u"interests"_s, QJsonArray::fromStringList(*interests));
    if (languages)
        out.insert(u"languages"_s, QJsonArray::fromStringList(*languages));
    return out;
}

QStringList ProfileUpdate::fieldNames() const {
    // QJsonObject sorts its keys; the activity record keeps the order of the fields.
    static const QStringList order{
        u"name"_s,          u"bio"_s,          u"avatar_url"_s,     u"cover_url"_s,
        u"username"_s,      u"website"_s,      u"gender"_s,         u"country"_s,
        u"city"_s,          u"birth_date"_s,   u"marital_status"_s, u"education"_s,
        u"work"_s,          u"facebook_url"_s, u"twitter_url"_s,    u"linkedin_url"_s,
        u"instagram_url"_s, u"tiktok_url"_s,   u"pinterest_url"_s,  u"profile_category"_s,
        u"interests"_s,     u"languages"_s};
    const QJsonObject written = columns();
    QStringList names;
    // A new column has to be added to `order` too: columns() would write it, but its name would be
    // missing here. With only bio and name set the result is name, bio.
    for (const QString& c : order) {
        if (written.contains(c))
            names << c;
    }
    return names;
}

} // namespace halvio
