// The marketplace's pure parts: rows to models and back, price texts, category clean-up,
// colours and icons, the filters' map and sort orders, the form readings, the contact links,
// and pictures made ready for storage from their bytes.
#include "app/core/json_row.h"
#include "app/marketplace/create_product_wizard.h"
#include "app/marketplace/marketplace_filters.h"
#include "app/marketplace/marketplace_product.h"
#include "app/marketplace/marketplace_rules.h"
#include "app/marketplace/marketplace_search_bar.h"
#include "app/marketplace/product_category.h"
#include "app/marketplace/product_form_rules.h"
#include "platform/media/upload_picture.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::MarketplaceProduct;
using halvio::MarketplaceRules;
using halvio::ProductCategory;
using halvio::ProductFormRules;
using halvio::media::UploadPicture;

namespace {

// One valid ISO time serves as creation, update and expiry, so the time fields of a test row stay
// readable unless a test replaces one of them.
const QString kTime = u"2026-03-05T10:00:00Z"_s;

// The base row fromMap accepts: id, creation, update and expiry. Tests lay extra keys over it, so
// a refusal can only come from the key they added or replaced.
QJsonObject minimalRow() {
    return {{u"id"_s, u"p1"_s},
            {u"created_at"_s, kTime},
            {u"updated_at"_s, kTime},
            {u"expires_at"_s, kTime}};
}

// parentId is left unset, so the result counts as a main category until a test sets it. `subs`
// keeps two cases apart: nullopt means no list at all, an empty list means a list without entries.
ProductCategory category(const QString& id, const QString& name, int order,
                         std::optional<QList<ProductCategory>> subs = std::nullopt) {
    ProductCategory c;
    c.id = id;
    c.nameAr = name;
    c.sortOrder = order;
    c.createdAt = QDateTime::fromString(kTime, Qt::ISODate);
    c.subcategories = subs;
    return c;
}

// Gives real file bytes for a drawn image, so the picture tests need no files on disk. `format` is
// a Qt format name such as "PNG".
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit from the low end without a table. It
// starts from all ones and is inverted at the end; leaving out either step gives a checksum PNG
// readers reject.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to
        // 0xFFFFFF89 and flip the upper 24 bits too.
        crc ^= quint8(byte);
        // `0u - (crc & 1u)` is 0 when the low bit is clear and all ones when it is set, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG header claiming `side` × `side` pixels and nothing after it: measured, never decoded.
QByteArray hugePngHeader(quint32 side) {
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    // The chunk type goes into the same array as the data because the checksum covers both, but
    // not the length field in front of them.
    QByteArray ihdr("IHDR");
    // PNG numbers are big-endian, so the highest byte goes first: 20000 is 0x4E20 and becomes 00
    // 00 4E 20. The same loop then runs again for the height.
    for (int shift = 24; shift >= 0; shift -= 8)
        ihdr.append(char((side >> shift) & 0xFF));
    for (int shift = 24; shift >= 0; shift -= 8)
        ihdr.append(char((side >> shift) & 0xFF));
    // The length is passed explicitly because the text holds zero bytes; without it the array
    // would stop at the first one.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    // The length counts the data only: 4 bytes of width, 4 of height and 5 more make 13, or 0x0D.
    // The four letters of the type are not included.
    png.append(QByteArray("\x00\x00\x00\x0D", 4));
    png.append(ihdr);
    // A matching checksum lets a reader accept the header and report the size, so the case fails
    // on its pixel count and not as a damaged file.
    const quint32 crc = crc32(ihdr);
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xFF));
    return png;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Where a slot has a partner ending
// in `_data`, the partner fills a table first and the slot then runs once per row, reading its
// columns by name through QFETCH. Column names and types must therefore match in both. The tests
// share no members, so each can be run alone.
class MarketplaceRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests, so the filter sheet and the search bar are built right to
    // left.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    // Rows the model takes and refuses, with the defaults of what is missing.
    void rowsToProducts_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("only id and times") << QJsonObject{} << true;
        QTest::newRow("whole price") << QJsonObject{{u"price"_s, 150}} << true;
        QTest::newRow("price as text") << QJsonObject{{u"price"_s, u"abc"_s}} << false;
        // Text is not converted to a number even when it reads as one: "150" is refused just as
        // "abc" is.
        QTest::newRow("numeric text price") << QJsonObject{{u"price"_s, u"150"_s}} << false;
        // QJsonValue() is a JSON null. Inserting it leaves the key in the row with a null value,
        // so this covers a null expiry and not an absent key.
        QTest::newRow("no expiry") << QJsonObject{{u"expires_at"_s, QJsonValue()}} << false;
        QTest::newRow("unreadable time") << QJsonObject{{u"created_at"_s, u"yesterday"_s}} << false;
        // A count with a fraction refuses the whole row; it is not rounded to 1 or 2.
        QTest::newRow("count as real") << QJsonObject{{u"views_count"_s, 1.5}} << false;
        // The elements are checked as well as the array itself: a list of numbers is refused.
        QTest::newRow("images not texts") << QJsonObject{{u"images"_s, QJsonArray{1, 2}}} << false;
        QTest::newRow("flag as text") << QJsonObject{{u"is_free"_s, u"true"_s}} << false;
        QTest::newRow("custom fields a list")
            << QJsonObject{{u"custom_fields"_s, QJsonArray{}}} << false;
    }
    void rowsToProducts() {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, accepted);
        QJsonObject row = minimalRow();
        // insert replaces a key that is already there, which is how a case can spoil one of the
        // times of the base row.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        const std::optional<MarketplaceProduct> p = MarketplaceProduct::fromMap(row);
        // Compared before the early return, so a refused row still has its verdict checked. Only
        // accepted rows go on to the defaults.
        QCOMPARE(p.has_value(), accepted);
        if (!p)
            return;
        // None of the accepted cases sets any of the fields below, so these are the model's own
        // defaults for missing keys.
        QCOMPARE(p->currency, u"MAD"_s);
        QCOMPARE(p->country, u"Morocco"_s);
        QCOMPARE(p->condition, halvio::ProductCondition::used);
        QCOMPARE(p->status, halvio::ProductStatus::active);
        QVERIFY(p->phoneEnabled && p->whatsappEnabled && p->chatEnabled);
        QCOMPARE(p->quantity, 1);
        QVERIFY(!p->userName && !p->isFavorited && !p->brand && !p->latitude);
    }

    // One row the model refuses in a page of 20 is left out; the other 19 stay, in order.
    void oneBadRowInAPage_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("price as text") << u"price"_s << QJsonValue(u"abc"_s);
        QTest::newRow("no expiry") << u"expires_at"_s << QJsonValue();
    }
    void oneBadRowInAPage() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonArray rows;
        for (int i = 0; i < 20; ++i) {
            QJsonObject row = minimalRow();
            row.insert(u"id"_s, QString::number(i));
            // Only the row with id 7 is spoiled. Once it is dropped the later rows move up one
            // place, so index 7 holds id 8, which shows both the gap and the kept order.
            if (i == 7)
                row.insert(key, value);
            rows.append(row);
        }
        int skipped = 0;
        const QList<MarketplaceProduct> page =
            halvio::listFromRows<MarketplaceProduct>(rows, &skipped);
        QCOMPARE(skipped, 1);
        QCOMPARE(page.size(), 19);
        QCOMPARE(page[7].id, u"8"_s);
    }

    void enumTexts_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("expected");
        QTest::newRow("new") << u"new"_s << int(halvio::ProductCondition::newCondition);
        QTest::newRow("refurbished")
            << u"refurbished"_s << int(halvio::ProductCondition::refurbished);
        // The stored text is "new", while the enumerator is newCondition because `new` is a C++
        // keyword. The enumerator's name is not a stored text, so it falls back to used, and so
        // does "New", as the match is case-sensitive.
        QTest::newRow("enum name") << u"newCondition"_s << int(halvio::ProductCondition::used);
        QTest::newRow("capital") << u"New"_s << int(halvio::ProductCondition::used);
    }
    void enumTexts() {
        QFETCH(QString, condition);
        QFETCH(int, expected);
        QJsonObject row = minimalRow();
        row.insert(u"condition"_s, condition);
        // A status the model does not know does not refuse the row; it is read as active. A text
        // of the wrong value is thus treated more mildly than a value of the wrong type.
        row.insert(u"status"_s, u"archived"_s);
        const auto p = MarketplaceProduct::fromMap(row);
        QVERIFY(p);
        QCOMPARE(int(p->condition), expected);
        QCOMPARE(p->status, halvio::ProductStatus::active);
    }

    // toMap keeps the 30 stored keys and nothing joined; read back it is the same listing.
    void productRoundTrip() {
        QJsonObject row = minimalRow();
        // Condition and status differ from their defaults, so a key lost by toMap would show up as
        // used or active after reading back.
        row.insert(u"condition"_s, u"new"_s);
        row.insert(u"status"_s, u"sold"_s);
        row.insert(u"images"_s, QJsonArray{u"https://x/1.jpg"_s});
        row.insert(u"user_name"_s, u"سلمى"_s);
        row.insert(u"brand"_s, u"ماركة"_s);
        row.insert(u"quantity"_s, 4);
        row.insert(u"latitude"_s, 33.5);
        const auto p = MarketplaceProduct::fromMap(row);
        QVERIFY(p);
        const QJsonObject map = p->toMap();
        // The exact count fails when a key is added to or dropped from toMap, so a change to the
        // stored keys has to be made here too.
        QCOMPARE(map.size(), 30);
        QVERIFY(!map.contains(u"user_name"_s) && !map.contains(u"brand"_s));
        // Proves that the key is present with a null. A missing key would give an undefined value,
        // for which isNull() is false.
        QVERIFY(map.value(u"video_url"_s).isNull());
        const auto back = MarketplaceProduct::fromMap(map);
        QVERIFY(back);
        QCOMPARE(back->condition, halvio::ProductCondition::newCondition);
        QCOMPARE(back->status, halvio::ProductStatus::sold);
        QCOMPARE(back->images, p->images);
        QCOMPARE(back->createdAt, p->createdAt);
        QCOMPARE(back->latitude, std::optional<double>(33.5));
        QVERIFY(!back->userName && !back->brand);
        // The quantity of 4 is not among the stored keys, so reading the map back gives the
        // default of 1.
        QCOMPARE(back->quantity, 1);
        // The favourite mark changes on the copy while the count stays as it was: copyWith does
        // not adjust the count to match the mark.
        const MarketplaceProduct liked = p->copyWith(std::nullopt, true);
        QCOMPARE(liked.favoritesCount, p->favoritesCount);
        QVERIFY(liked.isFavorite());
        QCOMPARE(p->copyWith(), *p);
    }

    void formattedPrice_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("negotiable");
        QTest::addColumn<QString>("text");
        // Free wins over the price: 100 with the flag set still shows the word for free. A price
        // of zero without the flag reads as "price by agreement" instead.
        QTest::newRow("free") << 100.0 << true << false << u"مجاني"_s;
        QTest::newRow("zero") << 0.0 << false << false << u"السعر عند الاتفاق"_s;
        QTest::newRow("whole") << 150.0 << false << false << u"150 MAD"_s;
        // Whole prices show no decimals and the others show two, so 99.5 becomes 99.50. The note
        // about negotiation follows the currency.
        QTest::newRow("negotiable") << 99.5 << false << true << u"99.50 MAD (قابل للتفاوض)"_s;
        QTest::newRow("one and a half") << 1.5 << false << false << u"1.50 MAD"_s;
        // Guards against the exponent form: a default number-to-text conversion with six digits
        // would give 1.23457e+06.
        QTest::newRow("large") << 1234567.0 << false << false << u"1234567 MAD"_s;
    }
    void formattedPrice() {
        QFETCH(double, price);
        QFETCH(bool, free);
        QFETCH(bool, negotiable);
        QFETCH(QString, text);
        MarketplaceProduct p;
        p.price = price;
        p.isFree = free;
        p.isNegotiable = negotiable;
        QCOMPARE(p.formattedPrice(), text);
    }

    // Categories: defaults, nested rows, and the round trip without subcategories.
    void categoryRows() {
        QJsonObject row{{u"id"_s, u"c1"_s}, {u"name_ar"_s, u"كتب"_s}, {u"created_at"_s, kTime}};
        auto c = ProductCategory::fromMap(row);
        QVERIFY(c);
        QCOMPARE(c->color, u"#2196F3"_s);
        QVERIFY(c->isActive && c->sortOrder == 0 && !c->parentId && !c->hasSubcategories());
        // The nested row has no name and is still accepted; its id and creation time are enough.
        row.insert(u"subcategories"_s,
                   QJsonArray{QJsonObject{
                       {u"id"_s, u"s1"_s}, {u"parent_id"_s, u"c1"_s}, {u"created_at"_s, kTime}}});
        c = ProductCategory::fromMap(row);
        QVERIFY(c && c->hasSubcategories());
        // toMap leaves the subcategories out, so the list comes back as nullopt and not as an
        // empty list.
        const auto back = ProductCategory::fromMap(c->toMap());
        QVERIFY(back && !back->subcategories);
        // This nested row lacks its creation time. One refused subcategory refuses the whole
        // parent, unlike a page of products, where only the bad row is skipped.
        row.insert(u"subcategories"_s, QJsonArray{QJsonObject{{u"id"_s, u"s2"_s}}});
        QVERIFY(!ProductCategory::fromMap(row));
        QVERIFY(!ProductCategory::fromMap({{u"id"_s, u"x"_s}}));
        ProductCategory empty = category(u"e"_s, u"فارغ"_s, 0, QList<ProductCategory>());
        QVERIFY(!empty.hasSubcategories());
    }

    // One per id, one per trimmed lower-cased name with the subcategories merged, then sorted.
    void categoriesMerged() {
        const ProductCategory s1 = category(u"s1"_s, u"هواتف"_s, 0);
        const ProductCategory s2 = category(u"s2"_s, u"حواسيب"_s, 0);
        // Shares its id with s2 but has another name, to show which of the two survives the merge.
        ProductCategory s2later = category(u"s2"_s, u"حواسيب محمولة"_s, 0);
        const ProductCategory s3 = category(u"s3"_s, u"شاشات"_s, 0);
        const QList<ProductCategory> input{
            category(u"b"_s, u"كتب"_s, 5),
            category(u"a"_s, u"Electronics"_s, 2, QList<ProductCategory>{s1, s2, s1}),
            category(u"b"_s, u"كتب ثانية"_s, 1),
            category(u"a2"_s, u"  electronics "_s, 0, QList<ProductCategory>{s2later, s3}),
            category(u"c"_s, u"كتب "_s, 3)};
        // The second "b" goes because its id is taken. "a2" joins "a" and "c" joins the first "b",
        // since their names match once trimmed and lower-cased. Two remain, and "a" with order 2
        // comes before "b" with order 5, though "b" was first in the input.
        const QList<ProductCategory> out = MarketplaceRules::cleanCategories(input);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].id, u"a"_s);
        QCOMPARE(out[0].nameAr, u"Electronics"_s);
        QCOMPARE(out[1].id, u"b"_s);
        QStringList subs;
        for (const ProductCategory& s : *out[0].subcategories)
            subs << s.id + u':' + s.nameAr;
        // The repeated s1 appears once. The later s2 replaces the earlier one's name but keeps its
        // place, and s3 is added at the end. All three have order 0, so the order seen is that of
        // first appearance.
        QCOMPARE(subs, (QStringList{u"s1:هواتف"_s, u"s2:حواسيب محمولة"_s, u"s3:شاشات"_s}));
        // A list of subcategories alone has no main category.
        QList<ProductCategory> onlySubs{category(u"x"_s, u"x"_s, 0)};
        onlySubs[0].parentId = u"p"_s;
        QVERIFY(MarketplaceRules::mainCategories(onlySubs).isEmpty());
    }

    void colours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const QColor fallback = QColor::fromRgb(0x25, 0x63, 0xEB);
        // Six digits get full opacity, FF in front. Eight digits are read as alpha, red, green,
        // blue, so the next case keeps its alpha of 0x80.
        QTest::newRow("six hex") << u"#2196F3"_s << QColor::fromRgba(0xFF2196F3);
        QTest::newRow("eight hex keeps alpha") << u"#802196F3"_s << QColor::fromRgba(0x802196F3);
        // Without "#" the text is read as a decimal number, so hex letters make it unreadable and
        // the fallback is used.
        QTest::newRow("hex letters no hash") << u"2196F3"_s << fallback;
        // The decimal value is taken as the whole 32-bit colour: 123456 is 0x0001E240, so its
        // alpha is 0.
        QTest::newRow("decimal") << u"123456"_s << QColor::fromRgba(123456);
        // Three digits are not doubled as in CSS. FF is put in front and the result read as one
        // number: FFabc is 0x000FFABC, which has alpha 0.
        QTest::newRow("three hex") << u"#abc"_s << QColor::fromRgba(0x000FFABC);
        QTest::newRow("empty") << QString() << fallback;
        QTest::newRow("blanks around") << u" #000000 "_s << QColor::fromRgba(0xFF000000);
        QTest::newRow("words") << u"red"_s << fallback;
    }
    void colours() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        // Compares the packed 32-bit values, so a difference in alpha alone also fails.
        QCOMPARE(MarketplaceRules::parseColor(text).rgba(), colour.rgba());
    }

    void icons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("known") << u"smartphone"_s << u"smartphone"_s;
        // The lookup ignores case and returns the lower-case name; an unknown or empty name gives
        // "category".
        QTest::newRow("capitals") << u"Directions_Car"_s << u"directions_car"_s;
        QTest::newRow("unknown") << u"rocket"_s << u"category"_s;
        QTest::newRow("empty") << QString() << u"category"_s;
    }
    void icons() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(MarketplaceRules::iconFor(name), icon);
    }

    // The five sort values map to their orders; anything else is the newest first.
    void sortOrders_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("newest") << u"created_at"_s << u"created_at"_s << false;
        QTest::newRow("cheapest") << u"price"_s << u"price"_s << true;
        // The direction is part of the value: the same column sorts upwards for "price" and
        // downwards for "price DESC".
        QTest::newRow("dearest") << u"price DESC"_s << u"price"_s << false;
        QTest::newRow("views") << u"views_count"_s << u"views_count"_s << false;
        QTest::newRow("favourites") << u"favorites_count"_s << u"favorites_count"_s << false;
        // The value is matched against the known ones and is not passed on as a column name, so
        // even a plausible column such as "user_id" ends up as newest first.
        QTest::newRow("injection") << u"id;drop"_s << u"created_at"_s << false;
        QTest::newRow("other column") << u"user_id"_s << u"created_at"_s << false;
    }
    void sortOrders() {
        QFETCH(QString, value);
        QFETCH(QString, column);
        QFETCH(bool, ascending);
        // The parentheses around the Order keep the macro from splitting it at the comma between
        // the braces.
        QCOMPARE(MarketplaceRules::orderFor(value), (MarketplaceRules::Order{column, ascending}));
    }

    // The sheet's map: empty values for what is not chosen, the full range hands no price.
    void filterSheetMap() {
        // Declared outside the sheets because their callbacks write to these by reference and must
        // not outlive them.
        QList<QVariantMap> applied;
        int resets = 0;
        {
            halvio::MarketplaceFilters sheet(
                {category(u"c1"_s, u"كتب"_s, 0)}, {}, [&](QVariantMap m) { applied << m; },
                [&] { ++resets; });
            sheet._applyFilters();
        }
        QCOMPARE(applied.size(), 1);
        const halvio::ProductFilters none = halvio::ProductFilters::fromMap(applied.first());
        // An untouched price range spans everything, so it gives neither a lower nor an upper
        // limit, and no filter is narrowed by accident.
        QVERIFY(!none.categoryId && !none.city && !none.minPrice && !none.maxPrice);
        QCOMPARE(none.sortBy, u"created_at"_s);
        halvio::ProductFilters given;
        given.minPrice = 2000;
        given.city = u"فاس"_s;
        given.condition = u"used"_s;
        // This sheet is given no categories at all, yet the chosen id must survive: opening and
        // applying the sheet must not drop a filter it cannot show.
        given.categoryId = u"not-offered"_s;
        given.sortBy = u"price"_s;
        halvio::MarketplaceFilters sheet(
            {}, given, [&](QVariantMap m) { applied << m; }, [&] { ++resets; });
        const halvio::ProductFilters back = halvio::ProductFilters::fromMap(sheet.filterMap());
        QCOMPARE(back.minPrice, std::optional<double>(2000));
        // Only the lower end was moved. The upper end still stands at its limit, so it gives no
        // maximum.
        QVERIFY(!back.maxPrice);
        QCOMPARE(back.categoryId, std::optional<QString>(u"not-offered"_s));
        QCOMPARE(back.city, std::optional<QString>(u"فاس"_s));
        // The chosen condition's chip again clears it.
        auto* used = halvio::test::findByName<QAbstractButton>(
            &sheet, u"marketplaceFiltersCondition_used"_s);
        QVERIFY(used && used->isChecked());
        // The chip starts checked from the given filters, so one click clears the condition and
        // does not choose another.
        QTest::mouseClick(used, Qt::LeftButton);
        QVERIFY(!halvio::ProductFilters::fromMap(sheet.filterMap()).condition);
        // Reset calls its callback once and also returns the sheet's own controls to the defaults,
        // so the map read afterwards equals fresh filters.
        sheet._resetFilters();
        QCOMPARE(resets, 1);
        QCOMPARE(halvio::ProductFilters::fromMap(sheet.filterMap()), halvio::ProductFilters());
    }

    // Submitting trims and skips blank text; the clear button always searches without text.
    void searchBar() {
        QStringList searched;
        int filters = 0;
        halvio::MarketplaceSearchBar bar([&](QString t) { searched << t; }, [&] { ++filters; });
        // Blank text neither calls the callback nor starts the searching state.
        bar.field()->setText(u"   "_s);
        bar._performSearch();
        QVERIFY(searched.isEmpty() && !bar.isSearching());
        bar.field()->setText(u"  دراجة "_s);
        bar._performSearch();
        QVERIFY(bar.isSearching());
        // Submitting again while a search is shown as running is not held back, which is why the
        // trimmed text appears twice in the list below.
        bar._performSearch();
        bar._clearSearch();
        QCOMPARE(searched, (QStringList{u"دراجة"_s, u"دراجة"_s, QString()}));
        // The searching state ends later, through the event loop, so the test keeps processing
        // events for up to three seconds and does not check at once.
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isSearching(), 3000);
    }

    void prices_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("price");
        // An empty price field is accepted as 0, not reported as an error.
        QTest::newRow("empty") << QString() << std::optional<double>(0);
        QTest::newRow("decimal") << u"12.5"_s << std::optional<double>(12.5);
        // Arabic-Indic digits and the Arabic decimal separator are read like 12.5; the next case
        // uses the Eastern forms of the digits.
        QTest::newRow("arabic indic") << u"١٢٫٥"_s << std::optional<double>(12.5);
        QTest::newRow("eastern digits") << u"۳۰۰"_s << std::optional<double>(300);
        QTest::newRow("negative") << u"-5"_s << std::optional<double>();
        QTest::newRow("letters") << u"abc"_s << std::optional<double>();
        // Larger than a double can hold, which ends near 1.8e308. The next case fits a double
        // easily and is refused for being above the form's own limit.
        QTest::newRow("overflow") << u"1e309"_s << std::optional<double>();
        QTest::newRow("too large") << u"999999999999"_s << std::optional<double>();
        QTest::newRow("two points") << u"1.2.3"_s << std::optional<double>();
    }
    void prices() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, price);
        QCOMPARE(ProductFormRules::parsePrice(text), price);
        // A price the parser refuses must also have a message, so the two functions cannot
        // disagree and leave the user without an explanation.
        if (!price)
            QVERIFY(!ProductFormRules::priceError(text).isEmpty());
    }

    // The forms' other checks and readings.
    void formReadings() {
        QCOMPARE(ProductFormRules::parseQuantity(u"3"_s), 3);
        QCOMPARE(ProductFormRules::parseQuantity(u"٤"_s), 4);
        // A quantity that is not a whole number falls back to 1; it is not cut to 2. Zero is
        // raised to 1 as well.
        QCOMPARE(ProductFormRules::parseQuantity(u"2.5"_s), 1);
        QCOMPARE(ProductFormRules::parseQuantity(u"0"_s), 1);
        QCOMPARE(ProductFormRules::titleError(QString()), std::optional<QString>(u"مطلوب"_s));
        QVERIFY(!ProductFormRules::titleError(u"   "_s));
        // The message names the limit of 200, so changing that limit means changing this check.
        const auto tooLong = ProductFormRules::titleError(QString(10000, u'ع'));
        QVERIFY(tooLong && tooLong->contains(u"200"_s));
        const QStringList six{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
        const QStringList eight = six + QStringList{u"7"_s, u"8"_s};
        // The wizard keeps the first six of eight pictures. A later choice replaces the earlier
        // one entirely, and an empty choice leaves it as it was.
        QCOMPARE(ProductFormRules::wizardSelection({}, eight), six);
        QCOMPARE(ProductFormRules::wizardSelection(six, {u"a"_s, u"b"_s}),
                 (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(ProductFormRules::wizardSelection(six, {}), six);
        // The edit form adds up to the same six: with 4 pictures stored only 2 of the 5 new ones
        // fit. In the next case 4 stored and 2 waiting already make six, so "c" is dropped.
        QCOMPARE(ProductFormRules::editAppend(4, {}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}),
                 (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(ProductFormRules::editAppend(4, {u"a"_s, u"b"_s}, {u"c"_s}),
                 (QStringList{u"a"_s, u"b"_s}));
        // The text for the form field keeps one decimal on a whole price, unlike formattedPrice,
        // which shows 150 without any.
        QCOMPARE(ProductFormRules::priceFieldText(150), u"150.0"_s);
        QCOMPARE(ProductFormRules::priceFieldText(12.5), u"12.5"_s);
    }

    // Telephone and WhatsApp get "+" and digits only; nothing opens without a digit.
    void contactLinks_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("whatsApp");
        // Everything but the digits and the leading plus falls away, including the path and the
        // query. The telephone link keeps the plus; the WhatsApp link goes without it.
        QTest::newRow("path and query")
            << u"+212 600-000000/../x?text=hi"_s << u"tel:+212600000000"_s
            << u"https://wa.me/212600000000"_s;
        QTest::newRow("script") << u"javascript:alert(1)"_s << u"tel:1"_s << u"https://wa.me/1"_s;
        // No digit means no link at all. The empty texts here stand for nullopt, which the test
        // turns into an empty string before comparing.
        QTest::newRow("no digit") << u"javascript:alert()"_s << QString() << QString();
        QTest::newRow("arabic digits") << u"٠٦١٢"_s << u"tel:0612"_s << u"https://wa.me/0612"_s;
        // A plus counts only at the front; between digits it is dropped.
        QTest::newRow("plus in the middle")
            << u"06+12"_s << u"tel:0612"_s << u"https://wa.me/0612"_s;
    }
    void contactLinks() {
        QFETCH(QString, number);
        QFETCH(QString, tel);
        QFETCH(QString, whatsApp);
        QCOMPARE(MarketplaceRules::telLink(number).value_or(QString()), tel);
        QCOMPARE(MarketplaceRules::whatsAppLink(u"https://wa.me/"_s, number).value_or(QString()),
                 whatsApp);
        // A plain http base gives no link, whatever the number.
        QVERIFY(!MarketplaceRules::whatsAppLink(u"http://wa.me"_s, number));
    }

    void shareText() {
        MarketplaceProduct p;
        // The blank in the id must come out as %20 in the link, and the base address's closing
        // slash must not be doubled.
        p.id = u"p 1"_s;
        p.title = u"دراجة"_s;
        p.price = 150;
        p.city = u"فاس"_s;
        p.description = u"جيدة"_s;
        const QString text = MarketplaceRules::shareText(p, u"https://halvio.app/"_s);
        // The variation selector after the first emoji is written as an escape because it is
        // invisible in an editor, and the comparison fails without it.
        QVERIFY(text.startsWith(u"🛍\uFE0F دراجة\n\n💰 السعر: 150 MAD\n"_s));
        // Country and seller were not set: the country comes from the model's default, and a
        // missing seller name is replaced by the word for "user".
        QVERIFY(text.contains(u"📍 الموقع: فاس, Morocco\n👤 البائع: مستخدم\n"_s));
        // The text ends with a line break and four blanks, which are part of what is expected
        // here.
        QVERIFY(text.endsWith(u"🔗 رابط المنتج: https://halvio.app/product/p%201\n    "_s));
    }

    // Pictures: the kind from the bytes, the size measured before decoding, the output
    // encoded again in its own type.
    void picturesPrepared_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("type");
        QImage image(64, 48, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(Qt::blue);
        const QByteArray jpeg = encoded(image, "JPEG");
        const QByteArray png = encoded(image, "PNG");
        using P = UploadPicture::Problem;
        QTest::newRow("jpeg") << jpeg << int(P::None) << u"image/jpeg"_s;
        QTest::newRow("png named anything") << png << int(P::None) << u"image/png"_s;
        QTest::newRow("html") << QByteArray("<html><script>x</script></html>") << int(P::NotPicture)
                              << QString();
        // The first three bytes are enough to be taken for a JPEG, so the failure comes from
        // decoding and is Unreadable, not NotPicture.
        QTest::newRow("corrupted jpeg")
            << jpeg.left(3) + QByteArray(200, 'z') << int(P::Unreadable) << QString();
        // 20000 × 20000 is 400 million pixels, about 1.6 GB at four bytes each, so the size has to
        // be refused from the header alone.
        QTest::newRow("20000 squared")
            << hugePngHeader(20000) << int(P::TooManyPixels) << QString();
        // 50 << 20 is 52,428,800 bytes behind a JPEG start. It must be reported as too large, not
        // as unreadable.
        QTest::newRow("50 MB") << QByteArray("\xFF\xD8\xFF") + QByteArray(50 << 20, '\0')
                               << int(P::TooLarge) << QString();
    }
    void picturesPrepared() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problem);
        QFETCH(QString, type);
        const UploadPicture::Prepared out = UploadPicture::prepare(bytes, 80);
        QCOMPARE(int(out.problem), problem);
        // A refused picture has an empty content type, so a caller cannot store it under a
        // leftover one.
        QCOMPARE(out.contentType, type);
        if (out.ok()) {
            // Both sides are yes-or-no answers: the output's own bytes must say PNG exactly when
            // the reported type does. The next line shows that the output can be decoded again.
            QCOMPARE(UploadPicture::sniff(out.bytes.left(16)) == u"png"_s, type == u"image/png"_s);
            QVERIFY(!QImage::fromData(out.bytes).isNull());
        } else {
            QVERIFY(!UploadPicture::problemText(out.problem).isEmpty());
        }
    }
};

// Creates the QApplication that the widgets and simulated clicks need, then runs the slots. The
// .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same unit.
QTEST_MAIN(MarketplaceRulesTest)
#include "marketplace_rules_test.moc"
