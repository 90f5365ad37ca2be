/*
 * Holds the marketplace's stateless helpers: they turn loose input such as a filter map, a sort
 * value, category rows, colour text or a stored phone number into checked values, and build links
 * and share text for a listing. Unreadable input gives a default or nothing rather than an error.
 * Category cleaning runs in stages, by id, then by name, then by sort order, and both link
 * builders rest on the same digit extraction. No state is kept between calls, so their order does
 * not matter.
 */
#include "app/marketplace/marketplace_rules.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

ProductFilters ProductFilters::fromMap(const QVariantMap& map) {
    // A missing key gives an invalid QVariant whose text is empty, so absent and empty values both
    // end as none.
    const auto text = [&map](const QString& key) -> std::optional<QString> {
        const QString v = map.value(key).toString();
        return v.isEmpty() ? std::nullopt : std::optional(v);
    };
    // The conversion must succeed, so text such as "abc" sets no price limit, while "12.5" gives
    // 12.5. A plain 0 is a real limit and not the same as none.
    const auto real = [&map](const QString& key) -> std::optional<double> {
        const QVariant v = map.value(key);
        bool ok = false;
        const double d = v.toDouble(&ok);
        return v.isValid() && !v.isNull() && ok ? std::optional(d) : std::nullopt;
    };
    ProductFilters f;
    f.categoryId = text(u"categoryId"_s);
    f.city = text(u"city"_s);
    f.minPrice = real(u"minPrice"_s);
    f.maxPrice = real(u"maxPrice"_s);
    f.condition = text(u"condition"_s);
    f.sortBy = text(u"sortBy"_s).value_or(u"created_at"_s);
    return f;
}

// Absent filters keep their key with an invalid QVariant, which fromMap() reads back as none.
QVariantMap ProductFilters::toMap() const {
    const auto text = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    const auto real = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    return {{u"categoryId"_s, text(categoryId)}, {u"city"_s, text(city)},
            {u"minPrice"_s, real(minPrice)},     {u"maxPrice"_s, real(maxPrice)},
            {u"condition"_s, text(condition)},   {u"sortBy"_s, sortBy}};
}

MarketplaceRules::Order MarketplaceRules::orderFor(const QString& sortValue) {
    // The two price values differ by the suffix alone: "price" runs from cheap to dear, "price
    // DESC" the other way.
    if (sortValue == u"price"_s)
        return {u"price"_s, true};
    if (sortValue == u"price DESC"_s)
        return {u"price"_s, false};
    if (sortValue == u"views_count"_s)
        return {u"views_count"_s, false};
    if (sortValue == u"favorites_count"_s)
        return {u"favorites_count"_s, false};
    return {u"created_at"_s, false};
}

namespace {

// Keeps the first entry of each id and the order of the list.
QList<ProductCategory> uniqueById(const QList<ProductCategory>& list) {
    QList<ProductCategory> out;
    QSet<QString> seen;
    for (const ProductCategory& c : list)
        if (!seen.contains(c.id)) {
            seen.insert(c.id);
            out.append(c);
        }
    return out;
}

// The first's subcategories, then the later's; a later one with a known id takes that place.
QList<ProductCategory> mergeSubs(const QList<ProductCategory>& first,
                                 const QList<ProductCategory>& later) {
    QList<ProductCategory> out = first;
    for (const ProductCategory& sub : later) {
        const auto at = std::find_if(out.begin(), out.end(),
                                     [&sub](const ProductCategory& c) { return c.id == sub.id; });
        if (at != out.end())
            *at = sub;
        else
            out.append(sub);
    }
    return out;
}

} // namespace

// Runs the id pass before the name pass, so a row that was merely repeated is dropped and not
// merged with itself. Two main entries named "Cars " and "cars" share the key "cars": with
// subcategories 1, 2 and 2, 3 the first entry ends with 1, 2, 3, where 2 is the later version. The
// other fields of the later namesake are lost.
QList<ProductCategory> MarketplaceRules::cleanCategories(const QList<ProductCategory>& categories) {
    QList<ProductCategory> byId = uniqueById(categories);
    for (ProductCategory& c : byId)
        if (c.subcategories)
            c.subcategories = uniqueById(*c.subcategories);
    QList<ProductCategory> out;
    // Holds positions in the output rather than pointers, because appending may move the elements.
    QHash<QString, qsizetype> byName;
    for (const ProductCategory& c : std::as_const(byId)) {
        const QString key = c.nameAr.trimmed().toLower();
        const auto held = byName.constFind(key);
        if (held == byName.cend()) {
            byName.insert(key, out.size());
            out.append(c);
            continue;
        }
        ProductCategory& first = out[*held];
        // When neither has subcategories the first's field stays untouched, so "none" is not
        // turned into an empty list.
        if (first.hasSubcategories() || c.hasSubcategories())
            first.subcategories = mergeSubs(first.subcategories.value_or(QList<ProductCategory>()),
                                            c.subcategories.value_or(QList<ProductCategory>()));
    }
    // The sort is stable, so entries with equal sort order keep the order in which they were first
    // met.
    std::stable_sort(out.begin(), out.end(),
                     [](const ProductCategory& a, const ProductCategory& b) {
                         return a.sortOrder < b.sortOrder;
                     });
    return out;
}

// Subcategories are dropped before the cleaning, so one that shares its name with a main category
// cannot be merged into it.
QList<ProductCategory> MarketplaceRules::mainCategories(const QList<ProductCategory>& categories) {
    QList<ProductCategory> mains;
    for (const ProductCategory& c : categories)
        if (!c.parentId)
            mains.append(c);
    return cleanCategories(mains);
}

// "#2563EB" becomes 0xFF2563EB, an opaque colour. "#802563EB" becomes 0xFF802563EB, and keeping
// the low 32 bits drops the added FF, which leaves 0x80 as the alpha.
QColor MarketplaceRules::parseColor(const QString& text) {
    const QColor fallback = QColor::fromRgb(0x25, 0x63, 0xEB);
    QString t = text;
    if (const qsizetype hash = t.indexOf(u'#'); hash >= 0)
        t.replace(hash, 1, u"0xFF"_s);
    t = t.trimmed();
    bool negative = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    bool ok = false;
    quint64 value = 0;
    if (t.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        ok = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return isxdigit(c.unicode()) && c.unicode() < 128;
        });
        // Sixteen hex digits fill 64 bits, so longer text cannot overflow the conversion; the
        // higher digits would be masked off below anyway.
        if (ok)
            value = digits.right(16).toULongLong(&ok, 16);
    } else {
        ok = !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) {
            return c.unicode() >= '0' && c.unicode() <= '9';
        });
        // A decimal number too large for 64 bits clears ok and so ends in the fallback.
        if (ok)
            value = t.toULongLong(&ok, 10);
    }
    if (!ok)
        return fallback;
    // Two's complement negation: "-1" becomes all ones, which is opaque white after the mask.
    if (negative)
        value = ~value + 1;
    const quint32 argb = quint32(value & 0xFFFFFFFFu);
    return QColor::fromRgba(argb);
}

QString MarketplaceRules::iconFor(const QString& name) {
    static const std::array<const char16_t*, 15> kKnown{
        u"checkroom",  u"sports_tennis", u"work",
        u"smartphone", u"computer",      u"devices",
        u"chair",      u"kitchen",       u"directions_car",
        u"menu_book",  u"restaurant",    u"home_repair_service",
        u"man",        u"woman",         u"child_care"};
    const QString lowered = name.toLower();
    for (const char16_t* known : kKnown)
        if (lowered == QStringView(known))
            return lowered;
    return u"category"_s;
}

// Spaces, brackets and dashes fall away, and a "+" counts only before the first digit: "(+212)
// 6-00" gives "+212600". The two ranges starting at 0x0660 and 0x06F0 are the Arabic-Indic and the
// extended Arabic-Indic digits.
QString MarketplaceRules::dialDigits(const QString& number) {
    QString out;
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            out += c;
        else if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            out += QChar(u'0' + (u - 0x06F0));
        else if (u == u'+' && out.isEmpty())
            out += c;
    }
    // A lone "+" is cleared so that callers can test for emptiness alone.
    if (out == u"+"_s)
        out.clear();
    return out;
}

std::optional<QString> MarketplaceRules::telLink(const std::optional<QString>& number) {
    const QString digits = number ? dialDigits(*number) : QString();
    if (digits.isEmpty())
        return std::nullopt;
    return u"tel:"_s + digits;
}

std::optional<QString> MarketplaceRules::whatsAppLink(const QString& base,
                                                      const std::optional<QString>& number) {
    QString digits = number ? dialDigits(*number) : QString();
    // The sign goes before the emptiness test.
    digits.remove(u'+');
    const QUrl url(base);
    if (digits.isEmpty() || !url.isValid() || url.scheme() != u"https"_s)
        return std::nullopt;
    QString prefix = base;
    // Trailing slashes are cut so that exactly one stands before the digits.
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    return prefix + u'/' + digits;
}

QString MarketplaceRules::productAddress(const QString& webSite, const QString& productId) {
    QString site = webSite;
    while (site.endsWith(u'/'))
        site.chop(1);
    // Percent-encoding keeps an id within one path segment: a "/" in it becomes "%2F".
    return site + u"/product/"_s + QString::fromUtf8(QUrl::toPercentEncoding(productId));
}

QString MarketplaceRules::shareText(const MarketplaceProduct& p, const QString& webSite) {
    QString text;
    text += u"🛍\uFE0F "_s + p.title + u'\n';
    text += u'\n';
    text += u"💰 السعر: "_s + p.formattedPrice() + u'\n';
    text += u"📍 الموقع: "_s + p.city + u", "_s + p.country + u'\n';
    text += u"👤 البائع: "_s + p.userName.value_or(u"مستخدم"_s) + u'\n';
    text += u'\n';
    text += u"📝 الوصف:\n"_s;
    text += p.description + u'\n';
    text += u'\n';
    text += u"🔗 رابط المنتج: "_s + productAddress(webSite, p.id) + u"\n    "_s;
    return text;
}

// Compares the state before and after, so an answer that changes nothing leaves the count alone: 5
// goes to 6 from off to on, and stays 5 from on to on. Removal stops at 0 when the known count was
// already behind.
qint64 MarketplaceRules::favoritesAfterToggle(qint64 count, bool wasFavorite, bool nowFavorite) {
    if (nowFavorite)
        return wasFavorite ? count : count + 1;
    return wasFavorite ? std::max<qint64>(count - 1, 0) : count;
}

QString MarketplaceRules::publishedDate(const QDateTime& createdAt) {
    // Local time is taken before the date, since near midnight the day can differ from the one in
    // UTC.
    const QDate d = createdAt.toLocalTime().date();
    return QString::number(d.day()) + u'/' + QString::number(d.month()) + u'/' +
           QString::number(d.year());
}

} // namespace halvio
