/*
 * Holds the checks, choice lists and message layouts that support forms share. A check returns the
 * message to show, or nullopt when the text passes, so its result can go straight into
 * SupportField::setError(). The content functions join the fields into one plain text, and the
 * page keys name the inbox group that a message belongs to.
 */
#include "app/info/support_form_rules.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

// These keys are initialised at program start, in no fixed order relative to other source files,
// so another file's static initialiser must not read them.
const QString SupportFormRules::contactKey = u"contact"_s;
const QString SupportFormRules::supportKey = u"support"_s;
const QString SupportFormRules::reportKey = u"report"_s;
const QString SupportFormRules::dmcaKey = u"dmca"_s;
const QString SupportFormRules::deleteRequestKey = u"delete_request"_s;

const QStringList& SupportFormRules::enquiryTypes() {
    static const QStringList all{u"استفسار عام"_s, u"دعم تقني"_s, u"شكوى"_s, u"اقتراح"_s,
                                 u"شراكة"_s,       u"إعلان"_s,    u"أخرى"_s};
    return all;
}

const QStringList& SupportFormRules::supportCategories() {
    // supportChoices() preselects the first entry, so reordering the list changes the default.
    static const QStringList all{u"مشكلة تقنية"_s, u"مشكلة في الحساب"_s, u"مشكلة في المحتوى"_s,
                                 u"استفسار عام"_s, u"اقتراح تحسين"_s,    u"مشكلة في الدفع"_s,
                                 u"أخرى"_s};
    return all;
}

const QStringList& SupportFormRules::priorities() {
    static const QStringList all{u"منخفض"_s, u"متوسط"_s, u"عالي"_s, u"عاجل"_s};
    return all;
}

QString SupportFormRules::defaultPriority() {
    // Tied to the order of priorities(): an entry inserted before index 1 would change the
    // default.
    return priorities().at(1);
}

std::optional<QString> SupportFormRules::nameError(const QString& text) {
    if (text.isEmpty())
        return u"يرجى إدخال الاسم الكامل"_s;
    return std::nullopt;
}

bool SupportFormRules::isValidEmail(const QString& text) {
    // ASCII letters, digits and underscore for \w: an Arabic letter is no address character.
    static const QRegularExpression pattern(
        u"^[A-Za-z0-9_\\-.]+@([A-Za-z0-9_\\-]+\\.)+[A-Za-z0-9_\\-]{2,4}$"_s);
    return pattern.match(text).hasMatch();
}

std::optional<QString> SupportFormRules::emailError(const QString& text) {
    // Tested first because an empty text fails the pattern too and would get the message for a
    // malformed address.
    if (text.isEmpty())
        return u"يرجى إدخال البريد الإلكتروني"_s;
    if (!isValidEmail(text))
        return u"يرجى إدخال بريد إلكتروني صحيح"_s;
    return std::nullopt;
}

std::optional<QString> SupportFormRules::requiredError(const QString& text,
                                                       const QString& message) {
    if (text.isEmpty())
        return message;
    return std::nullopt;
}

std::optional<QString> SupportFormRules::detailError(const QString& text, int minimum,
                                                     const QString& emptyMessage,
                                                     const QString& shortMessage) {
    // Empty text is also below a positive minimum, so this test has to come first to give its own
    // message. With a minimum of 10, 9 units are too short and 10 pass.
    if (text.isEmpty())
        return emptyMessage;
    if (text.size() < minimum)
        return shortMessage;
    return std::nullopt;
}

QString SupportFormRules::contactContent(const QString& subject, const QString& enquiryType,
                                         const QString& message) {
    return subject.trimmed() + u"\n\n"_s + enquiryType + u"\n\n"_s + message.trimmed();
}

QString SupportFormRules::supportContent(const QString& category, const QString& priority,
                                         const QString& subject, const QString& details) {
    // Category and priority share the first line; the subject and the details follow, each after a
    // blank line.
    return category + u" | أولوية: "_s + priority + u"\n\n"_s + subject.trimmed() + u"\n\n"_s +
           details.trimmed();
}

QString SupportFormRules::reportContent(const QString& category, const QString& priority,
                                        const QString& title, const QString& description,
                                        const QString& link) {
    // Same layout as supportContent() with the link as a last block; without a link the text ends
    // in the blank line.
    return category + u" | أولوية: "_s + priority + u"\n\n"_s + title.trimmed() + u"\n\n"_s +
           description.trimmed() + u"\n\n"_s + link.trimmed();
}

QString SupportFormRules::dmcaContent(const Dmca& d) {
    // The inner brackets are required because + binds tighter than ?:. Labels are written even
    // when their values are empty, so the layout stays the same.
    return u"مالك: "_s + (d.owner ? u"نعم"_s : u"لا"_s) + u"\n\nالاسم: "_s + d.name.trimmed() +
           u"\nالبريد: "_s + d.email.trimmed() + u"\nالهاتف: "_s + d.phone.trimmed() +
           u"\nالعنوان: "_s + d.address.trimmed() + u"\n\nوصف العمل: "_s + d.work.trimmed() +
           u"\nرابط المحتوى: "_s + d.link.trimmed() + u"\n\nالتفاصيل:\n"_s + d.details.trimmed();
}

} // namespace halvio
