#include "app/core/json_row.h"
#include "tests/app/core/core_tests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {

// A model that needs its id: every other row is unreadable.
struct IdOnly {
    QString id;
    // Returning nullopt is how a model reports an unreadable row to listFromRows(), which then
    // leaves it out.
    static std::optional<IdOnly> fromMap(const QJsonObject& map) {
        const JsonRow row(map);
        if (!row.maybeText(u"id"))
            return std::nullopt;
        return IdOnly{row.text(u"id")};
    }
};

// Anything but a JSON object at the top gives an empty row, so a typing slip in a test row shows
// up as missing values.
QJsonObject parsedRow(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class JsonRowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("snake key finds camelCase")
            << QByteArray(R"({"avatarUrl":"a.png"})") << u"text"_s << QStringList{u"avatar_url"_s}
            << u"a.png"_s;
        QTest::newRow("camelCase key finds snake")
            << QByteArray(R"({"avatar_url":"a.png"})") << u"text"_s << QStringList{u"avatarUrl"_s}
            << u"a.png"_s;
        // A null counts as absent, so the search goes on to the next key instead of ending with an
        // empty text.
        QTest::newRow("null is missing: next key")
            << QByteArray(R"({"name":null,"full_name":"F"})") << u"text"_s
            << QStringList{u"name"_s, u"full_name"_s} << u"F"_s;
        QTest::newRow("first present key wins")
            << QByteArray(R"({"name":"N","full_name":"F"})") << u"text"_s
            << QStringList{u"name"_s, u"full_name"_s} << u"N"_s;
        // Numbers are not turned into text, although text is turned into numbers.
        QTest::newRow("a number is no text")
            << QByteArray(R"({"name":5})") << u"text"_s << QStringList{u"name"_s} << u"<none>"_s;
        QTest::newRow("whole number from text") << QByteArray(R"({"count":" 12 "})") << u"integer"_s
                                                << QStringList{u"count"_s} << u"12"_s;
        // Cut towards zero: -3.7 gives -3, where rounding down would give -4.
        QTest::newRow("real truncated") << QByteArray(R"({"count":-3.7})") << u"integer"_s
                                        << QStringList{u"count"_s} << u"-3"_s;
        // The whole text has to be a number; the leading 12 is not taken from 12a.
        QTest::newRow("text that is no number") << QByteArray(R"({"count":"12a"})") << u"integer"_s
                                                << QStringList{u"count"_s} << u"<none>"_s;
        QTest::newRow("flag from text") << QByteArray(R"({"is_on":" Yes "})") << u"flag"_s
                                        << QStringList{u"isOn"_s} << u"true"_s;
        QTest::newRow("flag from zero")
            << QByteArray(R"({"is_on":0})") << u"flag"_s << QStringList{u"is_on"_s} << u"false"_s;
        QTest::newRow("missing flag keeps the default")
            << QByteArray(R"({})") << u"flag"_s << QStringList{u"is_on"_s} << u"<none>"_s;
        // The value of meta is a string that itself holds JSON, and it must read the same as the
        // nested object in the next row.
        QTest::newRow("map from JSON text")
            << QJsonDocument(QJsonObject{{u"meta"_s, u"{\"a\":1}"_s}}).toJson() << u"object"_s
            << QStringList{u"meta"_s} << u"{\"a\":1}"_s;
        QTest::newRow("native map") << QByteArray(R"({"meta":{"a":1}})") << u"object"_s
                                    << QStringList{u"meta"_s} << u"{\"a\":1}"_s;
        QTest::newRow("text list from JSON text, other members left out")
            << QJsonDocument(QJsonObject{{u"tags"_s, u"[\"x\",2,\"y\"]"_s}}).toJson()
            << u"textList"_s << QStringList{u"tags"_s} << u"x,y"_s;
        // Without a zone the time is taken as UTC, not local time, so the result is the same on
        // every machine. The microseconds are cut to milliseconds: .123456 becomes .123.
        QTest::newRow("database time without zone is UTC")
            << QByteArray(R"({"created_at":"2026-01-02 03:04:05.123456"})") << u"time"_s
            << QStringList{u"createdAt"_s} << u"2026-01-02T03:04:05.123Z"_s;
        // An offset of hours alone is accepted: 05:04:05 at +02 is 03:04:05 UTC.
        QTest::newRow("short zone offset")
            << QByteArray(R"({"at":"2026-01-02 05:04:05+02"})") << u"time"_s << QStringList{u"at"_s}
            << u"2026-01-02T03:04:05.000Z"_s;
        QTest::newRow("unreadable time")
            << QByteArray(R"({"at":"soon"})") << u"time"_s << QStringList{u"at"_s} << u"<none>"_s;
    }
    void reads() {
        QFETCH(QByteArray, row);
        QFETCH(QString, kind);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        const JsonRow r(parsedRow(row));
        // The views point into the strings of keys, so keys must stay alive and unchanged until
        // the last read.
        QList<QStringView> views;
        for (const QString& k : keys)
            views.append(k);
        // A table row may name one or two keys; a third would be ignored here.
        const JsonRow::Keys k =
            keys.size() == 1 ? JsonRow::Keys(views[0]) : JsonRow::Keys({views[0], views[1]});
        QString got;
        if (kind == u"text"_s) {
            got = r.maybeText(k).value_or(u"<none>"_s);
        } else if (kind == u"integer"_s) {
            const auto v = r.maybeInteger(k);
            got = v ? QString::number(*v) : u"<none>"_s;
            // The form with a default must agree with the optional one and return 99 only when no
            // number could be read.
            QCOMPARE(r.integer(k, 99), v.value_or(99));
        } else if (kind == u"flag"_s) {
            // A bool cannot express absence, so has() is asked first to tell a missing flag from a
            // false one.
            got = !r.has(k) ? u"<none>"_s : r.flag(k) ? u"true"_s : u"false"_s;
        } else if (kind == u"object"_s) {
            got = QString::fromUtf8(QJsonDocument(r.object(k)).toJson(QJsonDocument::Compact));
        } else if (kind == u"textList"_s) {
            got = r.textList(k).join(u',');
        } else if (kind == u"time"_s) {
            const QDateTime t = r.time(k);
            got = t.isValid() ? t.toString(Qt::ISODateWithMs) : u"<none>"_s;
        }
        QCOMPARE(got, expected);
    }

    void otherSpelling_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("other");
        QTest::newRow("snake") << u"avatar_url"_s << u"avatarUrl"_s;
        QTest::newRow("camel") << u"lastSeenAt"_s << u"last_seen_at"_s;
        // A single word is spelled the same both ways, so there is no second key to try and the
        // result is empty.
        QTest::newRow("one word") << u"id"_s << QString();
    }
    void otherSpelling() {
        QFETCH(QString, key);
        QFETCH(QString, other);
        QCOMPARE(JsonRow::otherSpelling(key), other);
    }

    // One malformed row never blanks a list: it is left out and counted.
    void listSkipsUnreadableRows_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("skipped");
        // Of the four members, the first object and the JSON text hold an id; the number 5 and the
        // object with only x do not. That gives a and b with two left out.
        const QJsonArray members{QJsonObject{{u"id"_s, u"a"_s}}, 5, u"{\"id\":\"b\"}"_s,
                                 QJsonObject{{u"x"_s, 1}}};
        const QByteArray list = QJsonDocument(members).toJson(QJsonDocument::Compact);
        QTest::newRow("native list, a row as JSON text")
            << QJsonValue(members) << QStringList{u"a"_s, u"b"_s} << 2;
        QTest::newRow("whole answer as JSON text")
            << QJsonValue(QString::fromUtf8(list)) << QStringList{u"a"_s, u"b"_s} << 2;
        // An answer that is not a list yields no rows and counts nothing as skipped, even though
        // this object alone would be readable.
        QTest::newRow("no list") << QJsonValue(QJsonObject{{u"id"_s, u"a"_s}}) << QStringList()
                                 << 0;
    }
    void listSkipsUnreadableRows() {
        QFETCH(QJsonValue, answer);
        QFETCH(QStringList, ids);
        QFETCH(int, skipped);
        // Starts at a value no row expects, so the test also fails if the count is never written,
        // including when it should be 0.
        int left = -1;
        const QList<IdOnly> list = listFromRows<IdOnly>(answer, &left);
        QStringList got;
        for (const IdOnly& m : list)
            got << m.id;
        QCOMPARE(got, ids);
        QCOMPARE(left, skipped);
    }
};

HALVIO_CORE_TEST(JsonRowTest)
#include "json_row_test.moc"
