/*
 * Moves the profile's editable details between a JSON row, the sheet's working values and the
 * update that is written back. One table of member pointers drives the plain texts in both
 * directions, while the two lists are read through ProfileManageRules because their stored forms
 * need parsing. Name and user name are not handled here, so an update built by toUpdate leaves
 * them unset.
 */
#include "app/profiles/manage/profile_edit_values.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A text of the profile the edit sheet changes: its column, its working value and the update
// field that writes it back (trimmed).
struct TextColumn {
    const char16_t* column;
    QString ProfileEditValues::*value;
    std::optional<QString> ProfileUpdate::*update;
};

using V = ProfileEditValues;
using U = ProfileUpdate;
// A text listed here is both read and written; one left out would keep its default on reading and
// be missing from the update.
constexpr TextColumn kTextColumns[] = {
    {u"bio", &V::bio, &U::bio},
    {u"profile_category", &V::profileCategory, &U::profileCategory},
    {u"website", &V::website, &U::website},
    {u"country", &V::country, &U::country},
    {u"city", &V::city, &U::city},
    {u"education", &V::education, &U::education},
    {u"work", &V::work, &U::work},
    {u"facebook_url", &V::facebookUrl, &U::facebookUrl},
    {u"twitter_url", &V::twitterUrl, &U::twitterUrl},
    {u"linkedin_url", &V::linkedinUrl, &U::linkedinUrl},
    {u"instagram_url", &V::instagramUrl, &U::instagramUrl},
    {u"tiktok_url", &V::tiktokUrl, &U::tiktokUrl},
    {u"pinterest_url", &V::pinterestUrl, &U::pinterestUrl},
};

} // namespace

ProfileEditValues ProfileEditValues::fromRow(const QJsonObject& map, bool showBirthDate) {
    const JsonRow row(map);
    ProfileEditValues v;
    for (const TextColumn& text : kTextColumns)
        v.*text.value = row.text(text.column);
    v.gender = row.maybeText(u"gender");
    v.maritalStatus = row.maybeText(u"marital_status");
    // The first ten characters hold yyyy-MM-dd, so a timestamp loses its time part before parsing.
    // A missing or malformed date leaves birthDate unset instead of holding an invalid QDate.
    const QDate date = QDate::fromString(row.text(u"birth_date").left(10), Qt::ISODate);
    if (date.isValid())
        v.birthDate = date;
    v.showBirthDate = showBirthDate;
    v.interests = ProfileManageRules::parseInterests(row.value(u"interests"));
    v.languages = ProfileManageRules::parseLanguages(row.value(u"languages"));
    return v;
}

ProfileUpdate ProfileEditValues::toUpdate() const {
    ProfileUpdate u;
    for (const TextColumn& text : kTextColumns)
        u.*text.update = (this->*text.value).trimmed();
    u.gender = gender;
    u.maritalStatus = maritalStatus;
    u.birthDate = birthDate;
    u.interests = interests;
    // Each language goes back as the text of a JSON object, a form parseLanguages also reads.
    u.languages = ProfileManageRules::languageTexts(languages);
    return u;
}

} // namespace halvio
