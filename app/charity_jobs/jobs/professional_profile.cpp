/*
 * Turns a JSON row into a profile and back, and words its salary, experience and avatar letter for
 * display. Reading goes through one StrictRow, and nested rows are built by their own record
 * types. Writing covers the stored columns alone, so a profile that goes through toMap and then
 * fromMap loses its category name, skills, experiences and education. The display texts are
 * computed from the fields on each call and store nothing.
 */
#include "app/charity_jobs/jobs/professional_profile.h"

#include "app/charity_jobs/jobs/strict_row.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

namespace {

// An empty value becomes an explicit JSON null, so the key stays in the object. An undefined
// QJsonValue would make QJsonObject drop the key.
QJsonValue optionalReal(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Rounds to a whole number, halves away from zero: 799.5 gives "800". Going through qint64 also
// avoids the exponent form that QString::number gives large doubles by default, such as "1e+06"
// for a million.
QString amount(double v) {
    return QString::number(qint64(std::llround(v)));
}

// Keeps the order of the rows. An exception from one member leaves the whole list unbuilt and
// passes out through fromMap, so no partly read profile is returned.
template <typename Record> QList<Record> nested(const StrictRow& row, const QString& key) {
    QList<Record> out;
    for (const QJsonObject& member : row.maps(key))
        out.append(Record::fromMap(member));
    return out;
}

} // namespace

ProfessionalProfile ProfessionalProfile::fromMap(const QJsonObject& map) {
    const StrictRow row(map);
    ProfessionalProfile p;
    p.id = row.text(u"id"_s);
    p.userId = row.text(u"user_id"_s);
    p.fullName = row.text(u"full_name"_s);
    p.jobTitle = row.text(u"job_title"_s);
    p.bio = row.maybeText(u"bio"_s);
    p.phone = row.maybeText(u"phone"_s);
    p.email = row.maybeText(u"email"_s);
    p.locationCity = row.maybeText(u"location_city"_s);
    // The fallbacks given here and below match the member initialisers of the struct. Change both
    // together, or a default-built profile and one read from a sparse row will differ.
    p.locationCountry = row.text(u"location_country"_s, u"المغرب"_s);
    p.experienceYears = row.integer(u"experience_years"_s);
    p.educationLevel = row.maybeText(u"education_level"_s);
    p.categoryId = row.maybeText(u"category_id"_s);
    // Read here but not written by toMap, which stores only the category's id.
    p.categoryName = row.maybeText(u"category_name"_s);
    p.expectedSalaryMin = row.maybeReal(u"expected_salary_min"_s);
    p.expectedSalaryMax = row.maybeReal(u"expected_salary_max"_s);
    p.salaryCurrency = row.text(u"salary_currency"_s, u"MAD"_s);
    p.salaryNegotiable = row.flag(u"salary_negotiable"_s, true);
    p.jobType = row.textList(u"job_type"_s, {u"دوام كامل"_s});
    p.workArrangement = row.textList(u"work_arrangement"_s, {u"في المكتب"_s});
    p.cvUrl = row.maybeText(u"cv_url"_s);
    p.portfolioUrl = row.maybeText(u"portfolio_url"_s);
    p.linkedinUrl = row.maybeText(u"linkedin_url"_s);
    p.githubUrl = row.maybeText(u"github_url"_s);
    p.websiteUrl = row.maybeText(u"website_url"_s);
    p.isAvailable = row.flag(u"is_available"_s, true);
    p.isPublic = row.flag(u"is_public"_s, true);
    p.profileViews = row.integer(u"profile_views"_s);
    p.contactCount = row.integer(u"contact_count"_s);
    p.allowPhoneContact = row.flag(u"allow_phone_contact"_s, true);
    p.allowEmailContact = row.flag(u"allow_email_contact"_s, true);
    p.allowChatContact = row.flag(u"allow_chat_contact"_s, true);
    p.createdAt = row.time(u"created_at"_s);
    p.updatedAt = row.time(u"updated_at"_s);
    p.skills = nested<ProfessionalSkill>(row, u"skills"_s);
    p.experiences = nested<WorkExperience>(row, u"experiences"_s);
    p.education = nested<EducationRecord>(row, u"education"_s);
    return p;
}

QJsonObject ProfessionalProfile::toMap() const {
    return QJsonObject{
        {u"id"_s, id},
        {u"user_id"_s, userId},
        {u"full_name"_s, fullName},
        {u"job_title"_s, jobTitle},
        {u"bio"_s, StrictRow::optionalText(bio)},
        {u"phone"_s, StrictRow::optionalText(phone)},
        {u"email"_s, StrictRow::optionalText(email)},
        {u"location_city"_s, StrictRow::optionalText(locationCity)},
        {u"location_country"_s, locationCountry},
        {u"experience_years"_s, experienceYears},
        {u"education_level"_s, StrictRow::optionalText(educationLevel)},
        {u"category_id"_s, StrictRow::optionalText(categoryId)},
        {u"expected_salary_min"_s, optionalReal(expectedSalaryMin)},
        {u"expected_salary_max"_s, optionalReal(expectedSalaryMax)},
        {u"salary_currency"_s, salaryCurrency},
        {u"salary_negotiable"_s, salaryNegotiable},
        {u"job_type"_s, QJsonArray::fromStringList(jobType)},
        {u"work_arrangement"_s, QJsonArray::fromStringList(workArrangement)},
        {u"cv_url"_s, StrictRow::optionalText(cvUrl)},
        {u"portfolio_url"_s, StrictRow::optionalText(portfolioUrl)},
        {u"linkedin_url"_s, StrictRow::optionalText(linkedinUrl)},
        {u"github_url"_s, StrictRow::optionalText(githubUrl)},
        {u"website_url"_s, StrictRow::optionalText(websiteUrl)},
        {u"is_available"_s, isAvailable},
        {u"is_public"_s, isPublic},
        {u"profile_views"_s, profileViews},
        {u"contact_count"_s, contactCount},
        {u"allow_phone_contact"_s, allowPhoneContact},
        {u"allow_email_contact"_s, allowEmailContact},
        {u"allow_chat_contact"_s, allowChatContact},
        {u"created_at"_s, StrictRow::timeText(createdAt)},
        {u"updated_at"_s, StrictRow::timeText(updatedAt)},
    };
}

// The tests ask whether a bound is present, not whether it is above zero: a minimum of 0 with no
// maximum gives "من 0 MAD". The salaryNegotiable flag plays no part in the text.
QString ProfessionalProfile::formattedSalary() const {
    const QString currency = u" "_s + salaryCurrency;
    if (!expectedSalaryMin && !expectedSalaryMax)
        return u"قابل للتفاوض"_s;
    if (expectedSalaryMin && expectedSalaryMax)
        return amount(*expectedSalaryMin) + u" - "_s + amount(*expectedSalaryMax) + currency;
    if (expectedSalaryMax)
        return u"حتى "_s + amount(*expectedSalaryMax) + currency;
    // Only a lone minimum gets this far, which is what makes the dereference valid. Keep this
    // branch after the three tests above.
    return u"من "_s + amount(*expectedSalaryMin) + currency;
}

// One and two have their own words without a digit, 3 to 10 take the plural, and larger numbers
// return to the singular: 5 gives "5 سنوات", 11 gives "11 سنة".
QString ProfessionalProfile::experienceText(qint64 n) {
    if (n == 0)
        return u"بدون خبرة"_s;
    if (n == 1)
        return u"سنة واحدة"_s;
    if (n == 2)
        return u"سنتان"_s;
    if (n > 10)
        return QString::number(n) + u" سنة"_s;
    return QString::number(n) + u" سنوات"_s;
}

QString ProfessionalProfile::experienceText() const {
    return experienceText(experienceYears);
}

QString ProfessionalProfile::initial() const {
    // Trimming comes first so that a leading space does not become the letter and a name of spaces
    // alone counts as empty.
    const QString name = fullName.trimmed();
    return name.isEmpty() ? u"؟"_s : name.left(1).toUpper();
}

} // namespace halvio::jobs
