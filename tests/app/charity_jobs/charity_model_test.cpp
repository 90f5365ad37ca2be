// The charity item and the screens' pure rules: parsing and its failures, the round trip, the
// age text, the form's messages, the dialled number, the count after a toggle, the pick limit,
// the filter's cache keys and the checks pictures pass before they are read.
#include "app/charity_jobs/charity/charity_item.h"
#include "app/charity_jobs/charity/charity_pictures.h"
#include "app/charity_jobs/charity/charity_rules.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::CharityItem;
using halvio::CharityRules;

namespace {

// A complete row of 22 keys that the tests copy and then change a key or two at a time. The type,
// category, condition and delivery method all differ from the parser's fallbacks (request, not
// donation; books, not other), so a field lost on the way can't pass by falling back to the same
// value.
QJsonObject fullMap() {
    return {
        {u"id"_s, u"4b0c7f3e-1111-4a4a-9c9c-000000000001"_s},
        {u"user_id"_s, u"4b0c7f3e-2222-4a4a-9c9c-000000000002"_s},
        {u"user_name"_s, u"سارة"_s},
        {u"user_avatar"_s, u"https://example.com/a.jpg"_s},
        {u"is_verified"_s, true},
        {u"is_anonymous"_s, false},
        {u"title"_s, u"كتب مدرسية"_s},
        {u"description"_s, u"كتب الصف الثالث كاملة"_s},
        {u"type"_s, u"request"_s},
        {u"category"_s, u"books"_s},
        {u"condition"_s, u"used"_s},
        {u"delivery_method"_s, u"charity"_s},
        {u"city"_s, u"جدة"_s},
        {u"country"_s, u"السعودية"_s},
        {u"phone_number"_s, u"+966551234567"_s},
        {u"images"_s, QJsonArray{u"https://example.com/1.jpg"_s, u"https://example.com/2.jpg"_s}},
        {u"is_urgent"_s, true},
        {u"is_completed"_s, true},
        {u"is_active"_s, false},
        {u"interest_count"_s, 7},
        {u"created_at"_s, u"2026-03-01T10:00:00.000Z"_s},
        {u"completed_at"_s, u"2026-03-02T10:00:00.000Z"_s}};
}

// Returns an empty path when the file can't be opened. The QFile closes as it goes out of scope,
// so the bytes are on disk before the caller reads the path.
QString writePicture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

} // namespace

// Each slot ending in _data fills the rows for the slot named before it, which Qt Test then runs
// once per row. The class holds no state, so every slot can run alone.
class CharityModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every field survives toJson and fromJson, the anonymous display too.
    void roundTrip() {
        const CharityItem item = CharityItem::fromJson(fullMap());
        QCOMPARE(item.type, halvio::CharityType::request);
        QCOMPARE(item.category, halvio::CharityCategory::books);
        QCOMPARE(item.images.size(), 2);
        // Compared as an optional, so an absent number fails the comparison and is never
        // dereferenced.
        QCOMPARE(item.phoneNumber, std::optional<QString>(u"+966551234567"_s));
        QVERIFY(item.completedAt.has_value());
        // This relies on the item's equality: a field that toJson drops shows up here only if the
        // two items compare unequal.
        QCOMPARE(CharityItem::fromJson(item.toJson()), item);
        // As many keys as fullMap has. A new key in toJson breaks this count, a reminder to add it
        // to fullMap as well so that the round trip covers it.
        QCOMPARE(item.toJson().size(), 22);
        QJsonObject anonymous = fullMap();
        anonymous.insert(u"is_anonymous"_s, true);
        anonymous.insert(u"user_name"_s, halvio::charity::anonymousName());
        anonymous.insert(u"user_avatar"_s, QString());
        const CharityItem hidden = CharityItem::fromJson(anonymous);
        QCOMPARE(CharityItem::fromJson(hidden.toJson()).userName, u"متبرع كريم"_s);
        QCOMPARE(CharityItem::fromJson(hidden.toJson()).userAvatar, QString());
        // The item is const, so the new count comes on a copy; the next line checks that another
        // field came along with it.
        QCOMPARE(item.withInterestCount(3).interestCount, 3);
        QCOMPARE(item.withInterestCount(3).title, item.title);
    }

    // What fails the parse and what falls back.
    void parsing_data() {
        // Each row changes one key of fullMap. When the row still parses, "field" is the key read
        // back from toJson and "expected" its text, where an empty text means JSON null.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Undefined stands for an absent key, which is not the same as a JSON null; parsing()
        // turns it into a removal.
        const QJsonValue gone(QJsonValue::Undefined);
        // An unknown name of a choice falls back and does not fail, so one unfamiliar category
        // does not cost the whole item.
        QTest::newRow("unknown category")
            << u"category"_s << QJsonValue(u"toys"_s) << true << u"category"_s << u"other"_s;
        // Names are matched with their case: "request" is known, but "Request" falls back to
        // donation.
        QTest::newRow("capitalised type")
            << u"type"_s << QJsonValue(u"Request"_s) << true << u"type"_s << u"donation"_s;
        QTest::newRow("condition in capitals")
            << u"condition"_s << QJsonValue(u"NEW_ITEM"_s) << true << u"condition"_s << u"good"_s;
        QTest::newRow("no delivery")
            << u"delivery_method"_s << gone << true << u"delivery_method"_s << u"hand"_s;
        QTest::newRow("no phone") << u"phone_number"_s << gone << true << u"phone_number"_s
                                  << QString();
        // A completion date that can't be read becomes no date, and the item still parses.
        QTest::newRow("completion not a date") << u"completed_at"_s << QJsonValue(u"yesterday"_s)
                                               << true << u"completed_at"_s << QString();
        QTest::newRow("no user name")
            << u"user_name"_s << gone << true << u"user_name"_s << u"مستخدم"_s;
        // The parser itself demands a country. The default for rows without one is filled in by
        // the service's mapRows, which rowMapping checks.
        QTest::newRow("no country") << u"country"_s << gone << false << QString() << QString();
        // A count must be a whole number: 2.5 is refused, not rounded to 2 or 3.
        QTest::newRow("count 2.5")
            << u"interest_count"_s << QJsonValue(2.5) << false << QString() << QString();
        // Text is not converted, even when it spells a number; the flag given as "true" below
        // follows the same rule.
        QTest::newRow("count as text")
            << u"interest_count"_s << QJsonValue(u"2"_s) << false << QString() << QString();
        QTest::newRow("title a number")
            << u"title"_s << QJsonValue(5) << false << QString() << QString();
        QTest::newRow("flag as text")
            << u"is_urgent"_s << QJsonValue(u"true"_s) << false << QString() << QString();
        // One element of the wrong kind fails the whole item; it is not dropped from the list.
        QTest::newRow("a picture not text")
            << u"images"_s << QJsonValue(QJsonArray{1}) << false << QString() << QString();
        QTest::newRow("no id") << u"id"_s << gone << false << QString() << QString();
    }
    void parsing() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, parses);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QJsonObject map = fullMap();
        if (value.isUndefined())
            map.remove(key);
        else
            map.insert(key, value);
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CharityItem::fromJson(map));
            // There is no item to look at after a failed parse, and the remaining columns are
            // empty for these rows.
            return;
        }
        // Going back through toJson lets one test compare any field by its key and as text,
        // whatever C++ type holds it.
        const QJsonObject back = CharityItem::fromJson(map).toJson();
        // isNull is false for an absent key, so this also demands that toJson writes the key with
        // a null and does not leave it out.
        if (expected.isEmpty())
            QVERIFY(back.value(field).isNull());
        else
            QCOMPARE(back.value(field).toString(), expected);
    }

    // The age in whole units, Western digits, and "الآن" for the future and under a minute.
    void formattedTime_data() {
        // Rows sit on both sides of each change of unit. A negative number puts the creation time
        // after now.
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 seconds") << qint64(59) << u"الآن"_s;
        QTest::newRow("60 seconds") << qint64(60) << u"منذ 1 دقيقة"_s;
        // 23 * 3600 + 59 * 60 = 86340 seconds; divided by 3600 that is 23.98, cut down to 23 hours
        // and not rounded up to a day.
        QTest::newRow("23:59") << qint64(23 * 3600 + 59 * 60) << u"منذ 23 ساعة"_s;
        QTest::newRow("24 hours") << qint64(86400) << u"منذ 1 يوم"_s;
        // 432007 seconds hold five whole days of 86400; the 7 left over are dropped.
        QTest::newRow("five days") << qint64(5 * 86400 + 7) << u"منذ 5 يوم"_s;
        QTest::newRow("future") << qint64(-3600) << u"الآن"_s;
    }
    void formattedTime() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        CharityItem item = CharityItem::fromJson(fullMap());
        // The same instant sets the creation time and measures the age. Two readings of the clock
        // could let the 59-second row slip into a full minute.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        item.createdAt = now.addSecs(-secondsAgo);
        QCOMPARE(item.formattedTime(now), text);
        // An item without a creation date still parses, and its age reads as the present moment.
        QJsonObject undated = fullMap();
        undated.remove(u"created_at"_s);
        QCOMPARE(CharityItem::fromJson(undated).formattedTime(), u"الآن"_s);
    }

    // The service's row mapping: owner display, the country's default, a malformed row skipped.
    void rowMapping() {
        // The row still carries a real name, an avatar and the verified flag, so the checks below
        // prove that the mapping hides them for an anonymous owner.
        QJsonObject anonymous = fullMap();
        anonymous.insert(u"is_anonymous"_s, true);
        anonymous.insert(u"user_id"_s, QString());
        anonymous.remove(u"country"_s);
        QJsonObject noOwner = fullMap();
        // A default QJsonValue is JSON null: the keys are there but hold nothing, as for an item
        // whose owner has no profile data.
        noOwner.insert(u"user_name"_s, QJsonValue());
        noOwner.insert(u"is_verified"_s, QJsonValue());
        QJsonObject undated = fullMap();
        // The parser accepts an item without a creation date, but the mapping counts such a row as
        // skipped.
        undated.remove(u"created_at"_s);
        QJsonObject badCount = fullMap();
        badCount.insert(u"interest_count"_s, 2.5);
        int skipped = 0;
        // Of five rows, the anonymous one and the one without an owner's data come through in
        // their order. The undated row, the count of 2.5 and the element that is not an object are
        // skipped, which gives 2 and 3.
        const QList<CharityItem> items = halvio::CharityService::mapRows(
            QJsonArray{anonymous, undated, noOwner, badCount, u"text"_s}, &skipped);
        QCOMPARE(items.size(), 2);
        QCOMPARE(skipped, 3);
        QCOMPARE(items[0].userName, u"متبرع كريم"_s);
        QCOMPARE(items[0].userAvatar, QString());
        // fullMap says verified; a badge beside an anonymous name would tell something about the
        // owner.
        QVERIFY(!items[0].isVerified);
        QCOMPARE(items[0].country, u"السعودية"_s);
        QCOMPARE(items[1].userName, u"مستخدم"_s);
        QVERIFY(!items[1].isVerified);
    }

    // The form's messages, counted on the trimmed text.
    void formRules_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Two spaces on each side of five characters. An empty message means that the field is
        // accepted.
        QTest::newRow("title of five") << u"title"_s << u"  كتب١٢  "_s << QString();
        // Ten characters with the spaces but four without them, so counting before trimming would
        // let it through.
        QTest::newRow("four letters in spaces")
            << u"title"_s << u"   عنوا   "_s << u"العنوان قصير جداً"_s;
        // Blank text gets the message asking for a title, not the one about a short title, so the
        // check for emptiness comes first.
        QTest::newRow("title blank") << u"title"_s << u"   "_s << u"يرجى إدخال العنوان"_s;
        QTest::newRow("description of 10") << u"description"_s << u"1234567890"_s << QString();
        QTest::newRow("description of 9")
            << u"description"_s << u"123456789"_s << u"الوصف قصير جداً"_s;
        QTest::newRow("description of 100000") << u"description"_s << QString(100000, u'x')
                                               << u"الوصف طويل جداً (الحد الأقصى 5000 حرف)"_s;
        QTest::newRow("city of spaces") << u"city"_s << u"    "_s << u"يرجى إدخال المدينة"_s;
        // The phone is optional: an empty field is no error.
        QTest::newRow("phone empty") << u"phone"_s << QString() << QString();
        QTest::newRow("phone with spaces") << u"phone"_s << u"+966 55 123 4567"_s << QString();
        QTest::newRow("phone with a path")
            << u"phone"_s << u"05/../?#x"_s
            << u"رقم الهاتف غير صالح: أرقام فقط مع + في البداية إن لزم"_s;
    }
    void formRules() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Any field name other than the first three goes to the phone rule, so a new row with a
        // mistyped name would test the wrong rule.
        const QString got = field == u"title"         ? CharityRules::titleError(text)
                            : field == u"description" ? CharityRules::descriptionError(text)
                            : field == u"city"        ? CharityRules::cityError(text)
                                                      : CharityRules::phoneError(text);
        QCOMPARE(got, message);
    }

    // Only digits with a leading "+" are dialled; anything else opens nothing.
    void dialLink_data() {
        // An empty link means that no valid URL is made and nothing can be dialled.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("link");
        QTest::newRow("local") << u"0551234567"_s << u"tel:0551234567"_s;
        // Spaces and hyphens are dropped and the leading plus is kept.
        QTest::newRow("international") << u"+966 55-123-4567"_s << u"tel:+966551234567"_s;
        // The digits are not picked out of such text: it is refused whole, not dialled as 05.
        QTest::newRow("path and query") << u"05/../?#x"_s << QString();
        QTest::newRow("another scheme") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("plus inside") << u"05+51"_s << QString();
    }
    void dialLink() {
        QFETCH(QString, number);
        QFETCH(QString, link);
        const QUrl url = CharityRules::dialLink(number);
        // An invalid URL is compared as empty text, so refused numbers need no branch of their
        // own.
        QCOMPARE(url.isValid() ? url.toString() : QString(), link);
    }

    // The count after a toggle never double counts and never goes below 0.
    void countAfterToggle_data() {
        // "was" and "now" are the mark before and after the call; the count moves only when they
        // differ.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("was");
        QTest::addColumn<bool>("now");
        QTest::addColumn<int>("after");
        QTest::newRow("new mark") << 0 << false << true << 1;
        QTest::newRow("taken back") << 1 << true << false << 0;
        // The mark was already on, so 4 stays 4; adding one for every "now" would count the same
        // person twice.
        QTest::newRow("already marked") << 4 << true << true << 4;
        // Taking one from a count of 0 would give -1; the result is held at 0.
        QTest::newRow("never below 0") << 0 << true << false << 0;
        QTest::newRow("unmarked stays") << 3 << false << false << 3;
    }
    void countAfterToggle() {
        QFETCH(int, count);
        QFETCH(bool, was);
        QFETCH(bool, now);
        QFETCH(int, after);
        QCOMPARE(CharityRules::countAfterToggle(count, was, now), after);
    }

    // Earlier picks first, at most five; the filter narrows by its choices and keys its cache.
    void picksAndFilters() {
        const QStringList six{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
        QCOMPARE(halvio::CharityPictures::merged({}, six), six.mid(0, 5));
        // Three earlier picks and four new ones make seven; the first five are kept, so "f" and
        // "g" fall away and no earlier pick is pushed out.
        QCOMPARE(halvio::CharityPictures::merged({u"a"_s, u"b"_s, u"c"_s},
                                                 {u"d"_s, u"e"_s, u"f"_s, u"g"_s}),
                 (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
        // The "all" choice in either list means no limit: an empty city and no category.
        const halvio::CharityFilter none = CharityRules::filterFor(u"الكل"_s, u"الكل"_s);
        QVERIFY(none.city.isEmpty() && !none.category);
        // With no filter the key is the base name itself.
        QCOMPARE(CharityRules::cacheKey(u"charity_donations_cache"_s, none),
                 u"charity_donations_cache"_s);
        const halvio::CharityFilter jeddahBooks = CharityRules::filterFor(u"جدة"_s, u"كتب"_s);
        QCOMPARE(jeddahBooks.city, u"جدة"_s);
        QCOMPARE(jeddahBooks.category, std::optional(halvio::CharityCategory::books));
        const QString key = CharityRules::cacheKey(u"charity_donations_cache"_s, jeddahBooks);
        // A filtered list needs a key of its own, or it would overwrite the full list. The city's
        // name must not appear in the key as it was typed.
        QVERIFY(key != u"charity_donations_cache"_s && !key.contains(u"جدة"_s));
        QCOMPARE(CharityRules::categoryChoices().size(), 8);
        QCOMPARE(CharityRules::cityChoices().size(), 10);
    }

    // A picture is checked by its contents, size and dimensions before anything reads it whole.
    void pictureChecks_data() {
        // The kind selects the bytes that pictureChecks builds; "usable" says whether the picture
        // must be accepted.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("a real jpeg") << u"jpeg"_s << true;
        // The contents decide and not the file's ending: PNG bytes under a .jpg name are fine,
        // HTML under the same name is not.
        QTest::newRow("a png named jpg") << u"png"_s << true;
        QTest::newRow("html named jpg") << u"html"_s << false;
        QTest::newRow("corrupted jpeg") << u"corrupt"_s << false;
        QTest::newRow("20000 x 20000") << u"huge"_s << false;
        QTest::newRow("40 MB") << u"heavy"_s << false;
        QTest::newRow("missing") << u"missing"_s << false;
    }
    void pictureChecks() {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        // This JPEG is also the base of two bad files. "corrupt" keeps its first 40 bytes and
        // fills the rest with zeros; "heavy" appends 40 MB of zeros to the complete picture, so
        // its size is what sets it apart.
        const QByteArray jpeg = halvio::test::encodedImage(small, "JPEG", 90);
        QByteArray bytes;
        if (kind == u"jpeg")
            bytes = jpeg;
        else if (kind == u"png")
            bytes = halvio::test::encodedImage(small, "PNG");
        else if (kind == u"html")
            bytes = "<html><body><script>alert(1)</script></body></html>";
        else if (kind == u"corrupt")
            bytes = jpeg.left(40) + QByteArray(200, '\x00');
        else if (kind == u"huge") {
            // A PNG header that claims 20,000 x 20,000 pixels.
            QImage tiny(1, 1, QImage::Format_RGB32);
            tiny.fill(Qt::red);
            bytes = halvio::test::encodedImage(tiny, "PNG");
            // PNG stores its numbers with the high byte first, whatever the byte order of the
            // machine.
            const quint32 side = qToBigEndian<quint32>(20000);
            // In a PNG the width sits at byte 16 and the height at byte 20, after the 8-byte
            // signature and the first chunk's length and name. The file stays tiny while its
            // header claims 400 million pixels.
            bytes.replace(16, 4, reinterpret_cast<const char*>(&side), 4);
            bytes.replace(20, 4, reinterpret_cast<const char*>(&side), 4);
        } else if (kind == u"heavy")
            bytes = jpeg + QByteArray(40 * 1024 * 1024, '\x00');
        // For "missing" the path is only composed and no file is written. The other kinds all
        // share one .jpg name, so the name gives nothing away.
        const QString path = kind == u"missing" ? dir.filePath(u"nothing.jpg"_s)
                                                : writePicture(dir, u"p.jpg"_s, bytes);
        const auto problem = halvio::CharityPictures::problemWith(path);
        QCOMPARE(!problem.has_value(), usable);
        // A refusal must carry a text, since an empty reason would leave the user with nothing to
        // read.
        if (problem)
            QVERIFY(!problem->isEmpty());
        // Also called for the refused files, where it only has to return. For a good one, 64 x 48
        // scaled until its height fills 100 is 133 wide, hence the limit below.
        const QImage thumb = halvio::CharityPictures::thumbnail(path, QSize(100, 100));
        if (usable)
            QVERIFY(!thumb.isNull() && thumb.width() <= 133);
    }
};

// The test class is declared in this source file, so moc's output has to be included here; without
// it the class's meta-object would not link.
QTEST_MAIN(CharityModelTest)
#include "charity_model_test.moc"
