#include "app/profiles/manage/profile_edit_values.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

ProfileEditValues ProfileEditValues::fromRow(const QJsonObject& map, bool showBirthDate) {
    const JsonRow row(map);
    ProfileEditValues v;
    v.bio = row.text(u"bio");
    v.profileCategory = row.text(u"profile_category");
    v.website = row.text(u"website");
    v.country = row.text(u"country");
    v.city = row.text(u"city");
    v.education = row.text(u"education");
    v.work = row.text(u"work");
    v.facebookUrl = row.text(u"facebook_url");
    v.twitterUrl = row.text(u"twitter_url");
    v.linkedinUrl = row.text(u"linkedin_url");
    v.instagramUrl = row.text(u"instagram_url");
    v.tiktokUrl = row.text(u"tiktok_url");
    v.pinterestUrl = row.text(u"pinterest_url");
    v.gender = row.maybeText(u"gender");
    v.maritalStatus = row.maybeText(u"marital_status");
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
    u.bio = bio.trimmed();
    u.website = website.trimmed();
    u.country = country.trimmed();
    u.city = city.trimmed();
    u.education = education.trimmed();
    u.work = work.trimmed();
    u.facebookUrl = facebookUrl.trimmed();
    u.twitterUrl = twitterUrl.trimmed();
    u.linkedinUrl = linkedinUrl.trimmed();
    u.instagramUrl = instagramUrl.trimmed();
    u.tiktokUrl = tiktokUrl.trimmed();
    u.pinterestUrl = pinterestUrl.trimmed();
    u.profileCategory = profileCategory.trimmed();
    u.gender = gender;
    u.maritalStatus = maritalStatus;
    u.birthDate = birthDate;
    u.interests = interests;
    u.languages = ProfileManageRules::languageTexts(languages);
    return u;
}

} // namespace halvio
