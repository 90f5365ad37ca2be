// The listing model and the forms' pure rules: strict reading of rows (a malformed row is
// refused, not misread), the cache round trip, the formatters, and the number, phone, time and
// share texts the screens build.
#include "app/core/json_row.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_property.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/text_direction.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Currency;
using halvio::PropertyImage;
using halvio::PropertyPurpose;
using halvio::PropertyType;
using halvio::RealEstateProperty;
namespace rules = halvio::property_rules;

namespace {

// A row as the backend sends it, through the JSON parser (whole numbers stay whole).
QJsonObject row(const QByteArray& extra = {}) {
    // The smallest row that is accepted. Its times come in two spellings, +00:00 (once with
    // microseconds) and Z, and both have to be read.
    QByteArray text =
        "{\"id\":\"p1\",\"user_id\":\"u1\",\"title\":\"شقة\",\"created_at\":\"2026-01-01T10:00:00."
        "123456+00:00\", "
        "\"updated_at\":\"2026-01-02T10:00:00+00:00\",\"expires_at\":\"2026-04-01T10:00:00Z\"";
    // The extra keys go after the basic ones, so a repeated key such as title or created_at
    // replaces the good value with the one under test. The caller writes them without a leading
    // comma.
    if (!extra.isEmpty())
        text += ',' + extra;
    text += '}';
    // Text that is not valid JSON would end as an empty object and be refused for the wrong
    // reason, so extra has to be a well-formed list of keys and values.
    return QJsonDocument::fromJson(text).object();
}

RealEstateProperty priced(double price, Currency currency = Currency::usd) {
    RealEstateProperty p;
    p.price = price;
    p.currency = currency;
    return p;
}

} // namespace

// The slots share no state; each builds its own rows or properties, so they can be run singly and
// in any order.
class RealEstateModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Absent keys take the table's defaults; unknown kinds fall back, never fail.
    void defaultsAndFallbacks() {
        // Three cases in one row: a kind that does not exist, a currency in small letters and a
        // purpose that is null. The remaining checks are about keys the row does not have.
        const RealEstateProperty p = RealEstateProperty::fromJson(
            row("\"property_type\":\"castle\",\"currency\":\"usd\",\"purpose\":null"));
        QCOMPARE(int(p.propertyType), int(PropertyType::apartment));
        QCOMPARE(int(p.purpose), int(PropertyPurpose::sale));
        QCOMPARE(int(p.currency), int(Currency::usd));
        QCOMPARE(p.floors, 1);
        QVERIFY(p.allowAppMessages);
        QVERIFY(p.isActive);
        QVERIFY(!p.isFavorite);
        QVERIFY(!p.ownerName);
        QVERIFY(p.images.isEmpty());
        // Spelling counts: Villa with a capital is not recognised and becomes an apartment, while
        // SAR in capitals is read.
        QCOMPARE(int(halvio::propertyTypeFromString(u"Villa"_s)), int(PropertyType::apartment));
        QCOMPARE(int(halvio::currencyFromString(u"SAR"_s)), int(Currency::sar));
    }

    void malformedRowsAreRefused_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("accepted");
        // What counts is the value, not how it is written: 2.0 is whole and passes, 2.5 is refused
        // and not cut down to 2.
        QTest::newRow("bedrooms 2.0 reads as 2") << QByteArray("\"bedrooms\":2.0") << true;
        QTest::newRow("bedrooms with a fraction") << QByteArray("\"bedrooms\":2.5") << false;
        QTest::newRow("bedrooms whole") << QByteArray("\"bedrooms\":2") << true;
        // Prices and areas may have fractions, but a whole number in the JSON has to be accepted
        // for them too.
        QTest::newRow("price whole") << QByteArray("\"price\":1500") << true;
        QTest::newRow("area whole") << QByteArray("\"area\":120") << true;
        QTest::newRow("price as text") << QByteArray("\"price\":\"1500\"") << false;
        // One wrong element refuses the whole row; the list is not shortened to its good entries.
        QTest::newRow("features with a number") << QByteArray("\"features\":[\"مسبح\",3]") << false;
        QTest::newRow("flag as number") << QByteArray("\"is_active\":1") << false;
        QTest::newRow("title as number") << QByteArray("\"title\":5") << false;
        // Unlike purpose, the expiry has no default to fall back on, so null is refused.
        QTest::newRow("expiry null") << QByteArray("\"expires_at\":null") << false;
        QTest::newRow("creation unreadable") << QByteArray("\"created_at\":\"yesterday\"") << false;
        // The photo has an id and an address but no created_at, and a malformed photo takes its
        // listing with it.
        QTest::newRow("photo without time")
            << QByteArray("\"property_images\":[{\"id\":\"i1\",\"image_url\":\"x\"}]") << false;
    }
    void malformedRowsAreRefused() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, accepted);
        bool ok = true;
        // Only std::invalid_argument counts as a refusal. An exception of another type is not
        // caught here and so cannot pass for one.
        try {
            RealEstateProperty::fromJson(row(extra));
        } catch (const std::invalid_argument&) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
    }

    // A refused row leaves its list; the others stay, in order.
    void oneBadRowLeavesOnlyItself() {
        QJsonObject a = row();
        a[u"id"_s] = u"a"_s;
        // The bad row stands between two good ones, so the test also shows that reading goes on
        // after a refusal.
        QJsonObject b = row("\"bedrooms\":2.5");
        b[u"id"_s] = u"b"_s;
        QJsonObject c = row();
        c[u"id"_s] = u"c"_s;
        const QJsonArray rows{a, b, c};
        int skipped = 0;
        const QList<RealEstateProperty> list =
            halvio::listFromRows<RealEstateProperty>(rows, &skipped);
        QCOMPARE(skipped, 1);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, u"a"_s);
        QCOMPARE(list[1].id, u"c"_s);
    }

    // The cache map keeps every column and drops photos, mark and owner.
    void cacheRoundTrip() {
        // A favourite mark, an owner name and a photo are put in on purpose: their absence at the
        // end then shows that the cache dropped them, not that they were missing from the start.
        const RealEstateProperty p = RealEstateProperty::fromJson(
            row("\"district\":\"العليا\",\"latitude\":24.7,\"longitude\":46.6,\"price\":999.5,"
                "\"currency\":\"SAR\", "
                "\"area\":120.6,\"bedrooms\":3,\"features\":[\"مسبح\",\"حديقة\"],\"contact_phone\":"
                "\"+9665\", "
                "\"allow_app_messages\":false,\"is_featured\":true,\"views_count\":7,\"is_"
                "favorite\":true, "
                "\"owner_name\":\"سارة\",\"property_images\":[{\"id\":\"i\",\"image_url\":\"https:/"
                "/x/y.jpg\", \"created_at\":\"2026-01-01T00:00:00Z\"}]"));
        const QJsonObject map = p.toJson();
        // The exact count catches a column that is added or lost without a check of its own here.
        // It has to change together with the columns that toJson() writes.
        QCOMPARE(map.size(), 32);
        // The map goes through text and back, as a cache on disk would, so numbers have to survive
        // being printed and parsed.
        const RealEstateProperty back = RealEstateProperty::fromJson(
            QJsonDocument::fromJson(QJsonDocument(map).toJson()).object());
        QCOMPARE(back.district, p.district);
        QCOMPARE(back.latitude, p.latitude);
        QCOMPARE(back.price, 999.5);
        QCOMPARE(int(back.currency), int(Currency::sar));
        QCOMPARE(back.bedrooms, 3);
        QCOMPARE(back.features, p.features);
        QCOMPARE(back.contactPhone, p.contactPhone);
        QVERIFY(!back.allowAppMessages);
        QVERIFY(back.isFeatured);
        QCOMPARE(back.viewsCount, 7);
        // Compared with the property that was read first and not with the text of the row, because
        // QDateTime keeps milliseconds and the row gives microseconds.
        QCOMPARE(back.createdAt, p.createdAt);
        QCOMPARE(back.expiresAt, p.expiresAt);
        QVERIFY(back.images.isEmpty());
        QVERIFY(!back.isFavorite);
        QVERIFY(!back.ownerName);
        // A missing key would give an undefined value, for which isNull() is false. So this shows
        // that an empty column is written as null and not left out.
        QVERIFY(map.value(u"address"_s).isNull());
    }

    void formattedPrice_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("currency");
        QTest::addColumn<QString>("expected");
        // The suffix is chosen by the price before rounding. 999499 is 999.499 thousand and gives
        // 999K; 999500 is still below a million, so it rounds to 1000K. From 1000000 on there is
        // one decimal: 1049999 is 1.049999 million and gives 1.0M.
        QTest::newRow("0") << 0.0 << int(Currency::usd) << u"0 $"_s;
        QTest::newRow("999") << 999.0 << int(Currency::eur) << u"999 €"_s;
        QTest::newRow("1000") << 1000.0 << int(Currency::usd) << u"1K $"_s;
        QTest::newRow("999499") << 999499.0 << int(Currency::usd) << u"999K $"_s;
        QTest::newRow("999500") << 999500.0 << int(Currency::usd) << u"1000K $"_s;
        QTest::newRow("1000000") << 1000000.0 << int(Currency::usd) << u"1.0M $"_s;
        QTest::newRow("1049999") << 1049999.0 << int(Currency::usd) << u"1.0M $"_s;
        QTest::newRow("1.5M riyals") << 1500000.0 << int(Currency::sar) << u"1.5M ر.س"_s;
    }
    void formattedPrice() {
        QFETCH(double, price);
        QFETCH(int, currency);
        QFETCH(QString, expected);
        const RealEstateProperty p = priced(price, Currency(currency));
        QCOMPARE(p.getFormattedPrice(), expected);
        // Shown, every price reads from the right, whatever its sign or suffix.
        const QString shown = halvio::real_estate_ui::shownPrice(p);
        // isRightToLeft() goes by the first character with a strong direction. In a plain 1K $
        // that is the Latin K, so something has to stand in front of the price to turn it.
        QVERIFY(shown.isRightToLeft());
        QVERIFY(shown.endsWith(expected));
        // Applying the direction a second time changes nothing, so a text that is already prepared
        // can pass through again.
        QCOMPARE(halvio::TextDirection::rightToLeftLine(shown), shown);
    }

    void addressAreaPhotoAndAge() {
        RealEstateProperty p;
        p.city = u"جدة"_s;
        // An address that is present but empty counts as none: the city stands alone, with no
        // separator after it.
        p.address = u""_s;
        QCOMPARE(p.getFullAddress(), u"جدة"_s);
        p.city.clear();
        p.district = u"الروضة"_s;
        QCOMPARE(p.getFullAddress(), u", الروضة"_s);
        QCOMPARE(p.getFormattedArea(), QString());
        // The area is rounded to a whole number, so 120.6 becomes 121.
        p.area = 120.6;
        QCOMPARE(p.getFormattedArea(), u"121 م²"_s);

        QVERIFY(!p.getMainImage());
        PropertyImage a;
        a.imageUrl = u"A"_s;
        PropertyImage b;
        b.imageUrl = u"B"_s;
        p.images = {a, b};
        // With no photo marked as main the first one stands in; once the second is marked, it wins
        // whatever its place.
        QCOMPARE(*p.getMainImage(), u"A"_s);
        p.images[1].isMain = true;
        QCOMPARE(*p.getMainImage(), u"B"_s);

        // One moment is taken and handed to each check, so the edges below do not shift while the
        // test runs.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // 6 * 24 + 23 is 167 hours, one short of seven days, and still new. Exactly seven days, as
        // in the next case, is not.
        p.createdAt = now.addSecs(-(6 * 24 + 23) * 3600);
        QVERIFY(p.isNew(now));
        p.createdAt = now.addDays(-7);
        QVERIFY(!p.isNew(now));
        // A creation time ahead of now, as from a clock that runs fast, still counts as new.
        p.createdAt = now.addSecs(3600);
        QVERIFY(p.isNew(now));
        // Days are counted whole, so 23 hours are 0 days.
        p.createdAt = now.addSecs(-23 * 3600);
        QCOMPARE(p.daysSinceCreated(now), 0);
    }

    // Prices and areas: ASCII numbers only; what the parser refuses is never a number.
    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << u" 1500 "_s << true << 1500.0;
        QTest::newRow("decimal") << u"12.5"_s << true << 12.5;
        QTest::newRow("exponent") << u"1e3"_s << true << 1000.0;
        // Reading a number says nothing about whether it makes sense: -5 is read here, and
        // listingProblem() refuses it as a price.
        QTest::newRow("negative") << u"-5"_s << true << -5.0;
        QTest::newRow("letters") << u"abc"_s << false << 0.0;
        QTest::newRow("eastern digits") << u"١٢٣"_s << false << 0.0;
        // 1e400 lies beyond the range of a double and has to be refused, not read as infinity.
        QTest::newRow("too large") << u"1e400"_s << false << 0.0;
        QTest::newRow("empty") << u""_s << false << 0.0;
        QTest::newRow("thousands comma") << u"1,500"_s << false << 0.0;
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto parsed = rules::parseNumber(text);
        QCOMPARE(bool(parsed), valid);
        // A refused text leaves an empty optional, which must not be dereferenced; the 0.0 in
        // those rows is only a filler.
        if (valid)
            QCOMPARE(*parsed, value);
    }

    // What a listing may not be written with, said in Arabic.
    void listingProblems_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("ordinary") << u"title"_s << u"شقة"_s << false;
        QTest::newRow("blank title") << u"title"_s << u"   "_s << true;
        QTest::newRow("10,000-character title") << u"title"_s << QString(10000, u'x') << true;
        QTest::newRow("negative price") << u"price"_s << u"-5"_s << true;
        QTest::newRow("phone with path and query") << u"phone"_s << u"+966/../x?#@"_s << true;
        QTest::newRow("phone digits") << u"phone"_s << u"+966501234567"_s << false;
        QTest::newRow("whatsapp with a space") << u"whatsapp"_s << u"966 50"_s << true;
    }
    void listingProblems() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        // Each row starts from a listing that is acceptable and changes one field, so a refusal
        // can come only from that field. A field name that matches none of the branches would
        // leave the listing as it is.
        RealEstateProperty p;
        p.title = u"شقة"_s;
        if (field == u"title"_s)
            p.title = value;
        if (field == u"price"_s)
            p.price = value.toDouble();
        if (field == u"phone"_s)
            p.contactPhone = value;
        if (field == u"whatsapp"_s)
            p.contactWhatsapp = value;
        QCOMPARE(!rules::listingProblem(p).isEmpty(), refused);
    }

    void messagesAndLinks() {
        // The limit is inclusive: 20000 characters pass and 20001 do not.
        QVERIFY(rules::messageProblem(QString(20000, u'x')).isEmpty());
        QVERIFY(!rules::messageProblem(QString(20001, u'x')).isEmpty());
        // Local time, not the stored zone.
        const QDateTime utc(QDate(2026, 3, 1), QTime(18, 5), Qt::UTC);
        // The expected text is worked out with the machine's own zone, so the test holds wherever
        // it runs.
        QCOMPARE(rules::messageTime(utc), utc.toLocalTime().toString(u"HH:mm"_s));
        // Only the digits of the number go into the link, so +966 50 becomes 96650, and the slash
        // that ends the base address is not doubled.
        QCOMPARE(rules::whatsappUrl(u"https://chat.example/"_s, u"+966 50"_s),
                 u"https://chat.example/96650"_s);
        QCOMPARE(rules::decimalText(950), u"950.0"_s);
        QCOMPARE(rules::decimalText(12.5), u"12.5"_s);
        // The text must keep all the digits. Printed with the usual six significant digits,
        // 1234567.25 would come back as a different number.
        QCOMPARE(rules::parseNumber(rules::decimalText(1234567.25)), 1234567.25);
    }

    void shareTexts() {
        RealEstateProperty p = priced(250000, Currency::usd);
        p.title = u"فيلا"_s;
        p.city = u"دبي"_s;
        p.description = u"واسعة"_s;
        p.purpose = PropertyPurpose::rent;
        p.propertyType = PropertyType::villa;
        const QStringList lines = rules::detailsShareText(p).split(u'\n');
        // The text ends with a line break and four spaces, which split() returns as a tenth line
        // of its own.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[0], u"🏠 فيلا"_s);
        QCOMPARE(lines[2], u"للإيجار - فيلا"_s);
        QCOMPARE(lines[3], u"💰 250K $"_s);
        QCOMPARE(lines[9], u"    "_s);
        const QString settings = rules::settingsShareText(p);
        // This text has the same facts as the other one but indents each line by two spaces, so
        // the two cannot share one expected text.
        QVERIFY(settings.startsWith(u"  🏠 فيلا\n\n  للإيجار - فيلا\n  💰 250K $\n  📍 دبي"_s));
        QVERIFY(settings.endsWith(u"منصة العقارات الموثوقة\n    "_s));
    }
};

HALVIO_REGISTER_TEST(RealEstateModelTest)
#include "real_estate_model_test.moc"
