/*
 * Carries a profile into the editor's form and back: `fromProfile` turns missing values into empty
 * text, and `toValues` turns blank text into null again. Between the two, the message and error
 * methods report required fields, with an empty string meaning that the field is fine. `toValues`
 * does not repeat those checks and throws only for a bad salary or email, so the caller has to ask
 * for name, title and category errors before saving.
 */
#include "app/charity_jobs/jobs/profile_draft.h"

#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/core/user_facing_error.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

namespace {

// Null rather than an empty string, so clearing a field in the form also clears the stored value.
QJsonValue trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

QString amountText(const std::optional<double>& v) {
    return v ? JobsRules::plainDecimal(*v) : QString();
}

} // namespace

ProfileDraft ProfileDraft::fromProfile(const ProfessionalProfile& p) {
    ProfileDraft d;
    d.fullName = p.fullName;
    d.jobTitle = p.jobTitle;
    d.bio = p.bio.value_or(QString());
    d.phone = p.phone.value_or(QString());
    d.email = p.email.value_or(QString());
    d.city = p.locationCity.value_or(QString());
    d.portfolioUrl = p.portfolioUrl.value_or(QString());
    d.linkedinUrl = p.linkedinUrl.value_or(QString());
    d.githubUrl = p.githubUrl.value_or(QString());
    d.websiteUrl = p.websiteUrl.value_or(QString());
    d.salaryMin = amountText(p.expectedSalaryMin);
    d.salaryMax = amountText(p.expectedSalaryMax);
    d.categoryId = p.categoryId;
    // A profile without an education level opens with "بكالوريوس" chosen, and saving the draft
    // stores that choice.
    d.educationLevel = p.educationLevel.value_or(u"بكالوريوس"_s);
    // Clamped while still 64 bits wide, so the narrowing cannot change the value: 5000000000
    // becomes 80 and -3 becomes 0.
    d.experienceYears = int(std::clamp<qint64>(p.experienceYears, 0, 80));
    d.jobTypes = p.jobType;
    d.workArrangements = p.workArrangement;
    d.salaryNegotiable = p.salaryNegotiable;
    d.isAvailable = p.isAvailable;
    d.isPublic = p.isPublic;
    d.allowPhoneContact = p.allowPhoneContact;
    d.allowEmailContact = p.allowEmailContact;
    d.allowChatContact = p.allowChatContact;
    return d;
}

const QStringList& ProfileDraft::educationLevels() {
    static const QStringList list{u"ثانوي"_s, u"دبلوم"_s, u"بكالوريوس"_s, u"ماجستير"_s,
                                  u"دكتوراه"_s};
    return list;
}

// `fromProfile` copies stored job types unchecked, so a draft can hold one that is not among these
// choices.
const QStringList& ProfileDraft::jobTypeChoices() {
    static const QStringList list{u"دوام كامل"_s, u"دوام جزئي"_s, u"عن بُعد"_s, u"مؤقت"_s,
                                  u"تدريب"_s};
    return list;
}

const QStringList& ProfileDraft::workArrangementChoices() {
    static const QStringList list{u"في المكتب"_s, u"عن بُعد"_s, u"مختلط"_s};
    return list;
}

QString ProfileDraft::nameMessage() const {
    return fullName.trimmed().isEmpty() ? u"الاسم الكامل مطلوب"_s : QString();
}

QString ProfileDraft::titleMessage() const {
    return jobTitle.trimmed().isEmpty() ? u"المسمى الوظيفي مطلوب"_s : QString();
}

QString ProfileDraft::categoryMessage() const {
    return categoryId ? QString() : u"فئة الوظيفة مطلوبة"_s;
}

// Sums up name and title in one message. The category is left to `categoryError`, so a caller has
// to ask both.
QString ProfileDraft::basicsError() const {
    return nameMessage().isEmpty() && titleMessage().isEmpty()
               ? QString()
               : u"يرجى ملء الحقول الأساسية المطلوبة"_s;
}

QString ProfileDraft::categoryError() const {
    return categoryId ? QString() : u"يرجى اختيار فئة الوظيفة"_s;
}

QJsonObject ProfileDraft::toValues() const {
    bool badMin = false;
    bool badMax = false;
    // A salary without a value and without the bad flag is allowed and is saved as null. Values
    // from 0 up to but not including 1e12 pass: 999999999999 is accepted, while -1 and
    // 1000000000000 are refused.
    const std::optional<double> min = JobsRules::parseAmount(salaryMin, &badMin);
    const std::optional<double> max = JobsRules::parseAmount(salaryMax, &badMax);
    if (badMin || badMax || (min && (*min < 0 || *min >= 1e12)) ||
        (max && (*max < 0 || *max >= 1e12)))
        throw UserFacingError(u"الراتب المتوقع يجب أن يكون رقماً صحيحاً"_s);
    const QString mail = email.trimmed();
    // The address is optional, so only a non-blank one is checked.
    if (!mail.isEmpty() && !JobsRules::isSingleAddress(mail))
        throw UserFacingError(u"البريد الإلكتروني غير صالح"_s);
    const auto money = [](const std::optional<double>& v) {
        return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
    };
    // The keys match `ProfessionalService::editorColumns`, which drops others. Country and
    // currency are constants, so a save overwrites whatever was stored there. Experience is
    // clamped again because the field can change after `fromProfile`.
    return QJsonObject{
        {u"full_name"_s, fullName.trimmed()},
        {u"job_title"_s, jobTitle.trimmed()},
        {u"bio"_s, trimmedOrNull(bio)},
        {u"phone"_s, trimmedOrNull(phone)},
        {u"email"_s, trimmedOrNull(email)},
        {u"location_city"_s, trimmedOrNull(city)},
        {u"location_country"_s, u"المغرب"_s},
        {u"experience_years"_s, std::clamp(experienceYears, 0, 80)},
        {u"education_level"_s, educationLevel},
        {u"category_id"_s, categoryId ? QJsonValue(*categoryId) : QJsonValue(QJsonValue::Null)},
        {u"expected_salary_min"_s, money(min)},
        {u"expected_salary_max"_s, money(max)},
        {u"salary_currency"_s, u"MAD"_s},
        {u"salary_negotiable"_s, salaryNegotiable},
        {u"job_type"_s, QJsonArray::fromStringList(jobTypes)},
        {u"work_arrangement"_s, QJsonArray::fromStringList(workArrangements)},
        {u"portfolio_url"_s, trimmedOrNull(portfolioUrl)},
        {u"linkedin_url"_s, trimmedOrNull(linkedinUrl)},
        {u"github_url"_s, trimmedOrNull(githubUrl)},
        {u"website_url"_s, trimmedOrNull(websiteUrl)},
        {u"is_available"_s, isAvailable},
        {u"is_public"_s, isPublic},
        {u"allow_phone_contact"_s, allowPhoneContact},
        {u"allow_email_contact"_s, allowEmailContact},
        {u"allow_chat_contact"_s, allowChatContact},
    };
}

} // namespace halvio::jobs
