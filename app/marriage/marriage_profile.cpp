/*
 * Converts a marriage profile between its stored row and its C++ value, and decides how that value
 * is worded and what a viewer gets to see of it. A row comes in through fromJson(), where the name
 * tables turn stored strings into enums, and toJson() goes back through the same tables, so the
 * two directions stay in step. The Arabic labels are for the screen; toJson() stores the names
 * instead. The visibility methods weigh the privacy flags against an approval that the caller must
 * supply, since the profile itself does not know its viewer.
 */
#include "app/marriage/marriage_profile.h"

#include "app/core/name_table.h"
#include "app/marriage/marriage_row_reader.h"

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Pairs the enum values with their stored spelling. The value that the header promises for an
// unknown name stands first, here as in the enum. A changed spelling would no longer match rows
// stored with the old one.
constexpr std::array<NameEntry<Gender>, 2> kGenders{
    {{Gender::male, u"male"}, {Gender::female, u"female"}}};
constexpr std::array<NameEntry<MaritalStatus>, 3> kStatuses{{{MaritalStatus::single, u"single"},
                                                             {MaritalStatus::divorced, u"divorced"},
                                                             {MaritalStatus::widowed, u"widowed"}}};
constexpr std::array<NameEntry<MarriageGoal>, 3> kGoals{
    {{MarriageGoal::marriage, u"marriage"},
     {MarriageGoal::engagement, u"engagement"},
     {MarriageGoal::seriousRelationship, u"seriousRelationship"}}};

} // namespace

QString genderName(Gender g) {
    return toName(kGenders, g);
}
Gender genderFromName(const QString& name) {
    return fromNames(kGenders, name);
}
QString maritalStatusName(MaritalStatus s) {
    return toName(kStatuses, s);
}
MaritalStatus maritalStatusFromName(const QString& name) {
    return fromNames(kStatuses, name);
}
QString marriageGoalName(MarriageGoal g) {
    return toName(kGoals, g);
}
MarriageGoal marriageGoalFromName(const QString& name) {
    return fromNames(kGoals, name);
}

QString genderText(Gender g) {
    return g == Gender::male ? u"ذكر"_s : u"أنثى"_s;
}

QString marriageGoalText(MarriageGoal g) {
    // The last goal leaves the switch instead of returning, so the final return also covers a
    // value outside the enum. Without a default label the compiler can still warn when a new goal
    // has no case.
    switch (g) {
    case MarriageGoal::marriage:
        return u"زواج"_s;
    case MarriageGoal::engagement:
        return u"خطبة"_s;
    case MarriageGoal::seriousRelationship:
        break;
    }
    return u"تعارف بنية الزواج"_s;
}

// Fills a local profile field by field. If a read throws midway, that local is dropped, so the
// caller gets a complete profile or an exception and nothing in between.
MarriageProfile MarriageProfile::fromJson(const QJsonObject& json) {
    const MarriageRowReader row(json);
    MarriageProfile p;
    p.id = row.text(u"id"_s);
    p.user_id = row.text(u"user_id"_s);
    p.name = row.text(u"name"_s);
    p.gender = genderFromName(row.text(u"gender"_s));
    p.age = int(row.integer(u"age"_s));
    p.city = row.text(u"city"_s);
    p.country = row.text(u"country"_s);
    p.profession = row.text(u"profession"_s);
    p.marital_status = maritalStatusFromName(row.text(u"marital_status"_s));
    p.description = row.text(u"description"_s);
    p.goal = marriageGoalFromName(row.text(u"goal"_s));
    p.desired_partner_specs = row.text(u"desired_partner_specs"_s);
    p.profile_image_url = row.maybeText(u"profile_image_url"_s);
    // The second argument of flag() equals the member's default in the header: photo and name
    // hidden, profile active, not verified.
    p.hide_image_until_approval = row.flag(u"hide_image_until_approval"_s, true);
    p.hide_name_until_approval = row.flag(u"hide_name_until_approval"_s, true);
    p.contact_methods = row.textMap(u"contact_methods"_s);
    p.created_at = row.time(u"created_at"_s);
    p.updated_at = row.maybeTime(u"updated_at"_s);
    p.is_active = row.flag(u"is_active"_s, true);
    p.is_verified = row.flag(u"is_verified"_s, false);
    p.received_requests_count = int(row.integer(u"received_requests_count"_s));
    p.sent_requests_count = int(row.integer(u"sent_requests_count"_s));
    return p;
}

QJsonObject MarriageProfile::toJson() const {
    // The contact methods become a nested object under the same key that fromJson() reads as a
    // text map.
    QJsonObject contacts;
    for (auto it = contact_methods.begin(); it != contact_methods.end(); ++it)
        contacts.insert(it.key(), it.value());
    // An unset photo or update time is written as an explicit null, so the set of keys is the same
    // for every profile.
    return {
        {u"id"_s, id},
        {u"user_id"_s, user_id},
        {u"name"_s, name},
        {u"gender"_s, genderName(gender)},
        {u"age"_s, age},
        {u"city"_s, city},
        {u"country"_s, country},
        {u"profession"_s, profession},
        {u"marital_status"_s, maritalStatusName(marital_status)},
        {u"description"_s, description},
        {u"goal"_s, marriageGoalName(goal)},
        {u"desired_partner_specs"_s, desired_partner_specs},
        {u"profile_image_url"_s,
         profile_image_url ? QJsonValue(*profile_image_url) : QJsonValue(QJsonValue::Null)},
        {u"hide_image_until_approval"_s, hide_image_until_approval},
        {u"hide_name_until_approval"_s, hide_name_until_approval},
        {u"contact_methods"_s, contacts},
        {u"created_at"_s, MarriageRowReader::timeText(created_at)},
        {u"updated_at"_s, updated_at ? QJsonValue(MarriageRowReader::timeText(*updated_at))
                                     : QJsonValue(QJsonValue::Null)},
        {u"is_active"_s, is_active},
        {u"is_verified"_s, is_verified},
        {u"received_requests_count"_s, received_requests_count},
        {u"sent_requests_count"_s, sent_requests_count},
    };
}

// Both privacy flags must be passed, while an omitted isActive keeps the old activation:
// copyWith(false, true) shows the photo, hides the name and leaves is_active alone.
MarriageProfile MarriageProfile::copyWith(bool hideImageUntilApproval, bool hideNameUntilApproval,
                                          std::optional<bool> isActive) const {
    MarriageProfile copy = *this;
    copy.hide_image_until_approval = hideImageUntilApproval;
    copy.hide_name_until_approval = hideNameUntilApproval;
    if (isActive)
        copy.is_active = *isActive;
    copy.updated_at = QDateTime::currentDateTime();
    return copy;
}

// Arabic inflects the status by gender, so each status has two words: widowed gives أرمل for a man
// and أرملة for a woman.
QString MarriageProfile::maritalStatusText() const {
    const bool male = gender == Gender::male;
    switch (marital_status) {
    case MaritalStatus::single:
        return male ? u"أعزب"_s : u"عزباء"_s;
    case MaritalStatus::divorced:
        return male ? u"مطلق"_s : u"مطلقة"_s;
    case MaritalStatus::widowed:
        break;
    }
    return male ? u"أرمل"_s : u"أرملة"_s;
}

QString MarriageProfile::getDisplayName(bool isApproved) const {
    // A name the backend withheld reads empty: the hidden form stands in for it.
    if ((!hide_name_until_approval || isApproved) && !name.isEmpty())
        return name;
    // A hidden name for a woman in القاهرة reads "أنثى من القاهرة".
    return genderText(gender) + u" من "_s + city;
}

bool MarriageProfile::showsPhoto(bool isApproved) const {
    // The optional is tested before it is dereferenced, and an empty address counts as no photo
    // even for an approved viewer.
    return profile_image_url && !profile_image_url->isEmpty() &&
           (!hide_image_until_approval || isApproved);
}

} // namespace halvio
