/*
 * Checks and normalises what the charity form and the filter bar hand over. The field checks trim
 * the text first and return the first message that applies. Form check, stored phone and dial link
 * share compactPhone, so a number typed with spaces or dashes is judged, stored and dialled in the
 * same compact form. The filter helpers turn the chosen labels into a CharityFilter, and that
 * filter into a cache key.
 */
#include "app/charity_jobs/charity/charity_rules.h"

#include "app/charity_jobs/charity/charity_item.h"
#include "app/charity_jobs/charity/charity_service.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString compactPhone(const QString& text) {
    QString out = text.trimmed();
    out.remove(QRegularExpression(u"[\\s\\-]"_s));
    return out;
}

bool dialable(const QString& phone) {
    // Runs on compacted text: "+966 50-123" arrives as "+96650123" and passes, while two digits,
    // or a "+" in the middle, fail. [0-9] takes ASCII digits only, so Arabic-Indic digits are
    // refused.
    static const QRegularExpression shape(u"^\\+?[0-9]{3,20}$"_s);
    return shape.match(phone).hasMatch();
}

} // namespace

QString CharityRules::titleError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"يرجى إدخال العنوان"_s;
    if (t.size() < 5)
        return u"العنوان قصير جداً"_s;
    if (t.size() > kMaxTitle)
        return u"العنوان طويل جداً"_s;
    return {};
}

QString CharityRules::descriptionError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"يرجى إدخال الوصف"_s;
    if (t.size() < 10)
        return u"الوصف قصير جداً"_s;
    if (t.size() > kMaxDescription)
        return u"الوصف طويل جداً (الحد الأقصى 5000 حرف)"_s;
    return {};
}

QString CharityRules::cityError(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"يرجى إدخال المدينة"_s;
    if (t.size() > kMaxCity)
        return u"اسم المدينة طويل جداً"_s;
    return {};
}

QString CharityRules::phoneError(const QString& text) {
    const QString phone = compactPhone(text);
    if (phone.isEmpty() || dialable(phone))
        return {};
    return u"رقم الهاتف غير صالح: أرقام فقط مع + في البداية إن لزم"_s;
}

// Compacts without checking, so phoneError has to accept the text before this value is stored.
std::optional<QString> CharityRules::phoneValue(const QString& text) {
    const QString phone = compactPhone(text);
    if (phone.isEmpty())
        return std::nullopt;
    return phone;
}

QUrl CharityRules::dialLink(const QString& number) {
    const QString phone = compactPhone(number);
    if (!dialable(phone))
        return {};
    QUrl link;
    link.setScheme(u"tel"_s);
    link.setPath(phone);
    return link;
}

int CharityRules::countAfterToggle(int count, bool wasInterested, bool nowInterested) {
    // The old state keeps a repeated answer from counting twice: 3 becomes 4 on a new mark but
    // stays 3 if the mark was already there. Removal stops at 0 when the shown count was stale.
    if (nowInterested)
        return wasInterested ? count : count + 1;
    return wasInterested ? std::max(0, count - 1) : count;
}

QString CharityRules::allChoice() {
    return u"الكل"_s;
}

QStringList CharityRules::cityChoices() {
    return {u"الكل"_s,   u"الرياض"_s, u"جدة"_s,  u"مكة"_s,  u"المدينة"_s,
            u"الدمام"_s, u"الخبر"_s,  u"تبوك"_s, u"أبها"_s, u"جازان"_s};
}

QStringList CharityRules::categoryChoices() {
    QStringList out{allChoice()};
    for (CharityCategory c : charity::allCategories())
        out.append(charity::label(c));
    return out;
}

CharityFilter CharityRules::filterFor(const QString& city, const QString& categoryLabel) {
    CharityFilter filter;
    if (city.trimmed() != allChoice())
        filter.city = city.trimmed();
    filter.category = charity::categoryFromLabel(categoryLabel);
    return filter;
}

QString CharityRules::cacheKey(const QString& base, const CharityFilter& filter) {
    // A city alone gives base_<12 hex digits>_all; a category alone still carries a digest, that
    // of the empty city.
    if (filter.city.isEmpty() && !filter.category)
        return base;
    // The city is free text: the key carries a digest of it, never the text itself.
    const QByteArray digest =
        QCryptographicHash::hash(filter.city.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return base + u'_' + QString::fromLatin1(digest) + u'_' +
           (filter.category ? charity::toString(*filter.category) : u"all"_s);
}

} // namespace halvio
