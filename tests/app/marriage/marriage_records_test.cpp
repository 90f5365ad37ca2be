// The marriage records and the pure screen rules: reading rows (defaults, refusals), the
// hidden-name rule, the Arabic wording, relative and clock times, the editor's checks, the
// home filter and the links of a message.
#include "app/marriage/contact_request.h"
#include "app/marriage/marriage_chat.h"
#include "app/marriage/marriage_message.h"
#include "app/marriage/marriage_profile.h"
#include "app/marriage/marriage_rules.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// The smallest row the tests build on: two ids and a creation time, enough for
// MarriageProfile::fromJson to accept it. Each test inserts its own keys on top, so a refusal can
// be put down to the inserted value.
QJsonObject profileRow() {
    return {
        {u"id"_s, u"p1"_s}, {u"user_id"_s, u"u1"_s}, {u"created_at"_s, u"2026-01-02T03:04:05Z"_s}};
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a twin ending in _data, the twin runs
// first to fill a table, and the slot then runs once per row with QFETCH reading that row's
// columns. The column names and types in the two must therefore match exactly. No state is kept
// between slots.
class MarriageRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A sparse row takes the defaults; an unknown enumeration name reads as the first value.
    void profileDefaults() {
        QJsonObject row = profileRow();
        // Snake case is not the stored spelling of this goal, so it counts as an unknown name and
        // falls back to marriage. The camel-case spelling inserted further down is the one that is
        // recognised.
        row.insert(u"goal"_s, u"serious_relationship"_s);
        const MarriageProfile p = MarriageProfile::fromJson(row);
        QCOMPARE(p.gender, Gender::male);
        QCOMPARE(p.marital_status, MaritalStatus::single);
        QCOMPARE(p.goal, MarriageGoal::marriage);
        QVERIFY(p.hide_name_until_approval && p.hide_image_until_approval && p.is_active);
        QVERIFY(!p.is_verified && !p.profile_image_url && p.contact_methods.isEmpty());
        QVERIFY(!p.updated_at);
        // The name is hidden by default, so the gender word and the city stand in for it. The row
        // has no city, which is why the expected text ends in a space.
        QCOMPARE(p.getDisplayName(false), u"ذكر من "_s);
        row.insert(u"goal"_s, u"seriousRelationship"_s);
        QCOMPARE(MarriageProfile::fromJson(row).goal, MarriageGoal::seriousRelationship);
    }

    // Values of the wrong kind refuse the row; so does a missing creation time.
    void wrongKindsRefuseTheRow_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("number as name") << u"name"_s << QJsonValue(5);
        QTest::newRow("text as age") << u"age"_s << QJsonValue(u"30"_s);
        QTest::newRow("fraction as age") << u"age"_s << QJsonValue(30.5);
        QTest::newRow("text as flag") << u"is_active"_s << QJsonValue(u"true"_s);
        // The outer value is a proper object here; it is the number inside it that must cause the
        // refusal, so the check has to reach into the contact values.
        QTest::newRow("number in contacts")
            << u"contact_methods"_s << QJsonValue(QJsonObject{{u"whatsapp"_s, 966}});
        QTest::newRow("list as contacts") << u"contact_methods"_s << QJsonValue(QJsonArray{});
        // A JSON null replaces the valid time of the base row and must be treated like an absent
        // one.
        QTest::newRow("no creation time") << u"created_at"_s << QJsonValue(QJsonValue::Null);
        QTest::newRow("bad creation time") << u"created_at"_s << QJsonValue(u"yesterday"_s);
    }
    void wrongKindsRefuseTheRow() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject row = profileRow();
        // insert() overwrites an existing key, so the created_at rows replace the good time while
        // the other rows add a key the base row lacks.
        row.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MarriageProfile::fromJson(row));
    }

    // The full form keeps every field through a round trip (the offline cache's form).
    void profileRoundTrip() {
        MarriageProfile p;
        p.id = u"p"_s;
        p.user_id = u"u"_s;
        p.name = u"سارة"_s;
        p.gender = Gender::female;
        p.age = 29;
        p.goal = MarriageGoal::seriousRelationship;
        p.marital_status = MaritalStatus::widowed;
        p.profile_image_url = u"https://x/y.png"_s;
        p.contact_methods = {{u"email"_s, u"s@x.com"_s}};
        // The time is built in UTC so that the text expected below ends in Z and reads 08:00 in
        // whatever zone the test runs.
        p.created_at = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
        p.updated_at = p.created_at.addSecs(60);
        p.is_verified = true;
        const QJsonObject json = p.toJson();
        // Only twelve fields are set above, yet 22 keys are expected: fields left at their
        // defaults are written too. A field added to or dropped from toJson() changes this number.
        QCOMPARE(json.size(), 22);
        QCOMPARE(json[u"goal"_s].toString(), u"seriousRelationship"_s);
        QCOMPARE(json[u"created_at"_s].toString(), u"2026-03-01T08:00:00.000Z"_s);
        const MarriageProfile back = MarriageProfile::fromJson(json);
        // The two JSON forms are compared, not the structs. A key that toJson() left out would be
        // missing on both sides and go unnoticed here, which is what the count above guards
        // against.
        QCOMPARE(back.toJson(), json);
    }

    // The display name, marital status words and photo rule by flag and approval.
    void wording_data() {
        // The enumerations travel through the table as int and are cast back in wording().
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hideName");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("hidden woman") << int(Gender::female) << int(MaritalStatus::single) << true
                                      << false << u"أنثى من إربد"_s << u"عزباء"_s;
        QTest::newRow("approved woman") << int(Gender::female) << int(MaritalStatus::divorced)
                                        << true << true << u"ليلى"_s << u"مطلقة"_s;
        // Not approved, but the name is not hidden either, so the real name shows: approval
        // matters only while the flag is set.
        QTest::newRow("shown man") << int(Gender::male) << int(MaritalStatus::widowed) << false
                                   << false << u"ليلى"_s << u"أرمل"_s;
        QTest::newRow("hidden man") << int(Gender::male) << int(MaritalStatus::divorced) << true
                                    << false << u"ذكر من إربد"_s << u"مطلق"_s;
    }
    void wording() {
        QFETCH(int, gender);
        QFETCH(int, status);
        QFETCH(bool, hideName);
        QFETCH(bool, approved);
        MarriageProfile p;
        p.name = u"ليلى"_s;
        p.city = u"إربد"_s;
        p.gender = Gender(gender);
        p.marital_status = MaritalStatus(status);
        p.hide_name_until_approval = hideName;
        // QTEST compares with the named column of the current row, so "shown" and "statusText"
        // need no QFETCH.
        QTEST(p.getDisplayName(approved), "shown");
        QTEST(p.maritalStatusText(), "statusText");
        p.profile_image_url = u"https://x/p.png"_s;
        // The image address is set first, so only the flag and the approval decide. With the flag
        // at its default of true, the photo waits for approval; once the flag is cleared, it shows
        // without one.
        QVERIFY(!p.showsPhoto(false));
        QVERIFY(p.showsPhoto(true));
        p.hide_image_until_approval = false;
        QVERIFY(p.showsPhoto(false));
    }

    void requestsAndChats() {
        const QJsonObject row{{u"id"_s, u"r"_s},
                              {u"sender_id"_s, u"a"_s},
                              {u"receiver_id"_s, u"b"_s},
                              {u"sent_at"_s, u"2026-01-01T00:00:00Z"_s},
                              {u"status"_s, u"declined"_s}};
        const ContactRequest r = ContactRequest::fromJson(row);
        // "declined" is not among the stored names (pending, accepted, rejected), so the status
        // falls back to pending instead of refusing the row.
        QCOMPARE(r.status, ContactRequestStatus::pending);
        // Five keys went in and seven come out, so toJson() also writes fields that the row did
        // not carry.
        QCOMPARE(r.toJson().keys().size(), 7);
        QJsonObject noTime = row;
        noTime.remove(u"sent_at"_s);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ContactRequest::fromJson(noTime));
        MarriageChat chat;
        chat.user1_id = u"a"_s;
        chat.user2_id = u"b"_s;
        QCOMPARE(chat.getOtherUserName(u"a"_s), u"المستخدم الثاني"_s);
        // Any id other than user1_id gets the "first user" wording, even one such as "z" that
        // belongs to neither side of the chat.
        QCOMPARE(chat.getOtherUserName(u"z"_s), u"المستخدم الأول"_s);
        QCOMPARE(chat.otherUserId(u"b"_s), u"a"_s);
        // Once a name is known it wins over the numbered placeholder.
        chat.other_user_name = u"سلمى"_s;
        QCOMPARE(chat.getOtherUserName(u"a"_s), u"سلمى"_s);
    }

    // Each request status and message kind is written under the backend's name and read back.
    void storedNames_data() {
        QTest::addColumn<bool>("request");
        QTest::addColumn<QString>("name");
        for (const QString& name : {u"pending"_s, u"accepted"_s, u"rejected"_s})
            QTest::newRow(qPrintable(u"request "_s + name)) << true << name;
        for (const QString& name : {u"text"_s, u"image"_s, u"file"_s})
            QTest::newRow(qPrintable(u"message "_s + name)) << false << name;
    }
    void storedNames() {
        QFETCH(bool, request);
        QFETCH(QString, name);
        // Name to value and back must give the same name. If "rejected" were not recognised, for
        // example, it would come back as "pending" and the comparison would fail.
        if (request)
            QCOMPARE(contactRequestStatusName(contactRequestStatusFromName(name)), name);
        else
            QCOMPARE(messageTypeName(messageTypeFromName(name)), name);
        // An unknown kind of message is read as text, so the row is still usable.
        QCOMPARE(messageTypeFromName(u"video"_s), MessageType::text);
    }

    void relativeTimes_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-30) << u"الآن"_s;
        QTest::newRow("59 s") << qint64(59) << u"الآن"_s;
        QTest::newRow("60 s") << qint64(60) << u"منذ 1 دقيقة"_s;
        // Units are rounded down: 86,340 seconds are 23.98 hours and read as 23, and the 25 hours
        // of the next row read as 1 day.
        QTest::newRow("23 h 59 m") << qint64(23 * 3600 + 59 * 60) << u"منذ 23 ساعة"_s;
        QTest::newRow("25 h") << qint64(25 * 3600) << u"منذ 1 يوم"_s;
        // Days are the largest unit reached here; 12 days are not turned into weeks, and the 5
        // spare seconds are dropped.
        QTest::newRow("12 days") << qint64(12 * 86400 + 5) << u"منذ 12 يوم"_s;
    }
    void relativeTimes() {
        QFETCH(qint64, seconds);
        // A fixed "now" is passed in, so the result does not depend on the system clock. A
        // positive number of seconds lies in the past, a negative one in the future.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        QTEST(MarriageChat::relativeTime(now.addSecs(-seconds), now), "text");
    }

    void clockTimes_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // On the 12-hour clock hour 0 is written as 12 with the morning mark, while 12:30 keeps
        // its 12 and takes the afternoon mark. Hours have no leading zero, minutes have two
        // digits.
        QTest::newRow("00:05") << QTime(0, 5) << u"12:05 ص"_s;
        QTest::newRow("09:07") << QTime(9, 7) << u"9:07 ص"_s;
        QTest::newRow("12:30") << QTime(12, 30) << u"12:30 م"_s;
        QTest::newRow("23:59") << QTime(23, 59) << u"11:59 م"_s;
    }
    void clockTimes() {
        QFETCH(QTime, time);
        QTEST(MarriageMessage::clockTime(time), "text");
    }

    // A stored UTC time shows on the reader's clock.
    void messageTimeIsLocal() {
        const QJsonObject row{{u"created_at"_s, u"2026-05-05T21:15:00Z"_s}};
        const MarriageMessage m = MarriageMessage::fromJson(row);
        // The expected time is converted with the machine's own zone, so the test holds anywhere.
        // At UTC+3, for example, 21:15 becomes 00:15 the next day.
        const QTime local =
            QDateTime(QDate(2026, 5, 5), QTime(21, 15), Qt::UTC).toLocalTime().time();
        QCOMPARE(m.getFormattedTime(), MarriageMessage::clockTime(local));
        // The row names no sender, and a null user id must match that.
        QVERIFY(m.isFromCurrentUser(QString()));
    }

    void editorChecks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << u"name"_s << u"   "_s << u"يرجى إدخال الاسم"_s;
        // Three characters with the spaces, but one after trimming: the length is judged on the
        // trimmed name.
        QTest::newRow("one letter")
            << u"name"_s << u" أ "_s << u"الاسم يجب أن يكون حرفين على الأقل"_s;
        QTest::newRow("two letters") << u"name"_s << u"أم"_s << QString();
        QTest::newRow("no age") << u"age"_s << u" "_s << u"يرجى إدخال العمر"_s;
        QTest::newRow("17") << u"age"_s << u"17"_s << u"العمر يجب أن يكون بين 18 و 100"_s;
        QTest::newRow("18") << u"age"_s << u" 18 "_s << QString();
        // A leading plus sign is accepted as part of the number, and 100 itself is within the
        // range.
        QTest::newRow("100") << u"age"_s << u"+100"_s << QString();
        QTest::newRow("101") << u"age"_s << u"101"_s << u"العمر يجب أن يكون بين 18 و 100"_s;
        // Text that does not parse as a whole number in Western digits gets the range message, not
        // the one for an empty field.
        QTest::newRow("eastern digits")
            << u"age"_s << u"١٨"_s << u"العمر يجب أن يكون بين 18 و 100"_s;
        QTest::newRow("decimal") << u"age"_s << u"25.5"_s << u"العمر يجب أن يكون بين 18 و 100"_s;
        QTest::newRow("49 characters")
            << u"description"_s << QString(49, u'و') << u"الوصف يجب أن يكون 50 حرف على الأقل"_s;
        QTest::newRow("50 characters") << u"description"_s << QString(50, u'و') << QString();
        // Blank text is caught before the length check, so it gets the "please enter" message and
        // not the 50-character one.
        QTest::newRow("blank description")
            << u"description"_s << u"  "_s << u"يرجى إدخال وصف شخصي"_s;
    }
    void editorChecks() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const std::optional<QString> error = field == u"name"_s ? MarriageRules::nameError(text)
                                             : field == u"age"_s
                                                 ? MarriageRules::ageError(text)
                                                 : MarriageRules::descriptionError(text);
        // No error is turned into an empty string, which equals the QString() that the passing
        // rows expect.
        QCOMPARE(error.value_or(QString()), message);
    }

    void homeFilter_data() {
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("minAge");
        QTest::addColumn<int>("maxAge");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("none") << -1 << -1 << -1 << QString() << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("women") << int(Gender::female) << -1 << -1 << QString()
                               << QStringList{u"b"_s, u"c"_s};
        // Both bounds are inclusive: with 30 to 30, the profile aged exactly 30 stays.
        QTest::newRow("exactly 30") << -1 << 30 << 30 << QString() << QStringList{u"b"_s};
        // Reversed bounds are not swapped; no age is both at least 40 and at most 20, so the
        // result is empty.
        QTest::newRow("min above max") << -1 << 40 << 20 << QString() << QStringList{};
        // The city matches on a part of the name and ignores case, so "AMM" finds "Amman". The
        // filter text is not trimmed, so the leading space in the next row makes it match nothing.
        QTest::newRow("city of another case") << -1 << -1 << -1 << u"AMM"_s << QStringList{u"a"_s};
        QTest::newRow("untrimmed city") << -1 << -1 << -1 << u" amm"_s << QStringList{};
    }
    void homeFilter() {
        QFETCH(int, gender);
        QFETCH(int, minAge);
        QFETCH(int, maxAge);
        QFETCH(QString, city);
        const auto make = [](const QString& id, Gender g, int age, const QString& c) {
            MarriageProfile p;
            p.id = id;
            p.gender = g;
            p.age = age;
            p.city = c;
            return p;
        };
        const QList<MarriageProfile> all{make(u"a"_s, Gender::male, 25, u"Amman"_s),
                                         make(u"b"_s, Gender::female, 30, u"جدة"_s),
                                         make(u"c"_s, Gender::female, 41, u"مكة"_s)};
        // A criterion left unset does not filter. In the table, -1 and a null city mean "leave it
        // unset".
        MarriageRules::Filter f;
        if (gender >= 0)
            f.gender = Gender(gender);
        if (minAge >= 0)
            f.minAge = minAge;
        if (maxAge >= 0)
            f.maxAge = maxAge;
        if (!city.isNull())
            f.city = city;
        QStringList kept;
        for (const MarriageProfile& p : MarriageRules::filtered(all, f))
            kept << p.id;
        // Lists compare in order, so filtered() must also keep the order of its input.
        QTEST(kept, "kept");
    }

    // Web and mail addresses become links (scheme hidden, final stop left out); anything that
    // would not open as http(s) or mailto stays text.
    void messageLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bare site, full stop")
            << u"زوروا example.com."_s << u"https://example.com"_s << u"example.com"_s;
        QTest::newRow("https") << u"https://a.org/x?y=1"_s << u"https://a.org/x?y=1"_s
                               << u"a.org/x?y=1"_s;
        QTest::newRow("mail") << u"راسلني على me@mail.com"_s << u"mailto:me@mail.com"_s
                              << u"me@mail.com"_s;
        QTest::newRow("script") << u"javascript:alert(1)"_s << QString() << QString();
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString() << QString();
        // Dots between digits or after a single letter do not make a web address, so version
        // numbers stay plain text.
        QTest::newRow("version") << u"v1.2 و 6.5"_s << QString() << QString();
    }
    void messageLinks() {
        QFETCH(QString, text);
        QFETCH(QString, href);
        QFETCH(QString, shown);
        const QString html = MarriageRules::linkedHtml(text, u"blue"_s);
        if (href.isEmpty()) {
            // An empty href in the table means that no link may appear at all; the return then
            // ends this row only.
            QVERIFY2(!html.contains(u"<a "_s), qPrintable(html));
            return;
        }
        QVERIFY2(html.contains(u"href=\""_s + href.toHtmlEscaped() + u"\""_s), qPrintable(html));
        // The ">" before the text and the "</a>" after it pin the whole visible label: a scheme
        // left in front or a full stop left at the end would break the match.
        QVERIFY2(html.contains(u">"_s + shown.toHtmlEscaped() + u"</a>"_s), qPrintable(html));
    }

    // A run without spaces (a 100,000-character message) gets break chances, so it wraps;
    // the text itself stays whole.
    void longRunsWrap() {
        const QString html = MarriageRules::linkedHtml(QString(100000, u'ك'), u"blue"_s);
        // Integer division gives 3,333, so there must be on average at least one zero-width space
        // (U+200B) for every 30 characters.
        QVERIFY(html.count(QChar(0x200B)) >= 100000 / 30);
        QString bare = html;
        bare.remove(QChar(0x200B));
        // With the break characters removed, the output must equal the input, which also shows
        // that plain text gains no tags.
        QCOMPARE(bare, QString(100000, u'ك'));
    }
};

// The class carries Q_OBJECT inside a .cpp file, so moc's output has to be included after its
// definition, at the end of the file.
HALVIO_REGISTER_TEST(MarriageRecordsTest)
#include "marriage_records_test.moc"
