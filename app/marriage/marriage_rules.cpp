/*
 * Holds the checks of the profile form, the conversion of user text into HTML with links, and the
 * list filter. The form checks return the message to show, or nothing if the input is fine, and
 * judge the text without its outer spaces. The functions keep no state between calls apart from
 * the compiled patterns in linkedHtml.
 */
#include "app/marriage/marriage_rules.h"

#include "app/core/safe_link.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<int> MarriageRules::parseWholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // Nine characters at most keep the value within int: 999999999 fits, so the conversion at the
    // end cannot overflow.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    qsizetype i = (t.front() == u'+' || t.front() == u'-') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    // Only the digits 0 to 9 count, so digits of other scripts are refused. "+25" gives 25, a lone
    // "-" gives nothing.
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    return t.toInt();
}

std::optional<QString> MarriageRules::nameError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"يرجى إدخال الاسم"_s;
    if (t.size() < 2)
        return u"الاسم يجب أن يكون حرفين على الأقل"_s;
    return std::nullopt;
}

std::optional<QString> MarriageRules::ageError(const QString& text) {
    if (text.trimmed().isEmpty())
        return u"يرجى إدخال العمر"_s;
    const auto age = parseWholeNumber(text);
    // Both bounds are allowed: 18 and 100 pass, 17 and 101 do not.
    if (!age || *age < 18 || *age > 100)
        return u"العمر يجب أن يكون بين 18 و 100"_s;
    return std::nullopt;
}

std::optional<QString> MarriageRules::requiredError(const QString& text, const QString& message) {
    if (text.trimmed().isEmpty())
        return message;
    return std::nullopt;
}

std::optional<QString> MarriageRules::descriptionError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"يرجى إدخال وصف شخصي"_s;
    // The message spells out the minimum as 50 while the check reads the constant, so the two must
    // change together.
    if (t.size() < kDescriptionMin)
        return u"الوصف يجب أن يكون 50 حرف على الأقل"_s;
    return std::nullopt;
}

namespace {

// Plain text as rich text; a long run without spaces gets break chances, so it wraps.
QString breakable(const QString& text) {
    constexpr int kRun = 30;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        // The count starts again after each break: a run of 65 gets a zero-width space after 30
        // and after 60.
        if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    // Escaping comes last, so a break cannot land inside an entity such as &amp;.
    return out.toHtmlEscaped();
}

} // namespace

QString MarriageRules::linkedHtml(const QString& text, const QString& linkColour) {
    static const QRegularExpression runs(u"[^\\s<>\"]+"_s);
    static const QRegularExpression mail(u"^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"_s);
    static const QRegularExpression scheme(u"^https?://"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype at = 0;
    auto it = runs.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString run = m.captured();
        // Closing punctuation ends the sentence, not the address.
        while (!run.isEmpty() && QStringView(u".,;:!?)").contains(run.back()))
            run.chop(1);
        if (run.isEmpty() || !SafeLink::standsAlone(text, m.capturedStart()))
            continue;
        QUrl target;
        QString shown = run;
        if (mail.match(run).hasMatch()) {
            target = QUrl(u"mailto:"_s + run);
        } else if (SafeLink::namesASite(run) && !run.contains(u'@')) {
            target = SafeLink::resolve(run);
            shown.remove(scheme);
        }
        // A skipped run leaves `at` where it was, so its text goes out later as plain, escaped
        // text.
        if (!target.isValid() || !SafeLink::isAllowedScheme(target.scheme()))
            continue;
        html += breakable(text.mid(at, m.capturedStart() - at));
        // All three values go in with one arg call, so a percent sequence in the encoded address
        // is not taken for a placeholder.
        html += u"<a style=\"color:%1; text-decoration: underline;\" href=\"%2\">%3</a>"_s.arg(
            linkColour, target.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped());
        at = m.capturedStart() + run.size();
    }
    html += breakable(text.mid(at));
    html.replace(u'\n', u"<br>"_s);
    return html;
}

// A condition that is not set lets every profile through. The age bounds are inclusive, and the
// city matches as a part of the name regardless of case.
bool MarriageRules::passes(const MarriageProfile& p, const Filter& f) {
    if (f.gender && p.gender != *f.gender)
        return false;
    if (f.minAge && p.age < *f.minAge)
        return false;
    if (f.maxAge && p.age > *f.maxAge)
        return false;
    if (f.city && !f.city->isEmpty() && !p.city.toLower().contains(f.city->toLower()))
        return false;
    return true;
}

QList<MarriageProfile> MarriageRules::filtered(const QList<MarriageProfile>& profiles,
                                               const Filter& filter) {
    QList<MarriageProfile> out;
    for (const MarriageProfile& p : profiles)
        if (passes(p, filter))
            out.append(p);
    return out;
}

} // namespace halvio
