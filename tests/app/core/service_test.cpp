/*
 * Pins the pure helpers of SupabaseService with tables of input and expected output: reading
 * integers and booleans from loose values, making time-based ids, correcting server times and
 * choosing the language to store. The static helpers need no session and keep no state between
 * rows. Only adjustServerTime works on the shared instance, whose offset the test sets and puts
 * back to zero.
 */
#include "app/core/supabase_service.h"
#include "tests/app/core/core_tests.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

using OptInt = std::optional<qint64>;
// Needed for QtTest to store the optional in a data column; an empty OptInt there means the value
// is not readable as an integer.
Q_DECLARE_METATYPE(OptInt)

class ServiceHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseInt_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<OptInt>("expected");
        QTest::newRow("none") << QVariant() << OptInt();
        QTest::newRow("int") << QVariant(12) << OptInt(12);
        // This is 2^53 + 1, which a double cannot hold: going through one would give
        // 9007199254740992, so the row proves that 64-bit integers are read directly.
        QTest::newRow("big") << QVariant(qint64(9007199254740993LL)) << OptInt(9007199254740993LL);
        QTest::newRow("12.9") << QVariant(12.9) << OptInt(12);
        // Fractions are cut toward zero, so -3.7 gives -3; rounding down would give -4.
        QTest::newRow("-3.7") << QVariant(-3.7) << OptInt(-3);
        QTest::newRow("text 12") << QVariant(u"12"_s) << OptInt(12);
        QTest::newRow("text -7 spaced") << QVariant(u" -7 "_s) << OptInt(-7);
        // Text must be a whole decimal number once the spaces around it are trimmed: "12.5" is
        // refused although the number 12.5 would be cut to 12.
        QTest::newRow("text 12.5") << QVariant(u"12.5"_s) << OptInt();
        QTest::newRow("text abc") << QVariant(u"abc"_s) << OptInt();
        QTest::newRow("text hex") << QVariant(u"0x1F"_s) << OptInt();
        QTest::newRow("empty text") << QVariant(u""_s) << OptInt();
        QTest::newRow("bool") << QVariant(true) << OptInt();
        QTest::newRow("nan") << QVariant(qQNaN()) << OptInt();
        QTest::newRow("json 42.0") << QVariant::fromValue(QJsonValue(42.0)) << OptInt(42);
        QTest::newRow("json null") << QVariant::fromValue(QJsonValue()) << OptInt();
    }
    void parseInt() {
        QFETCH(QVariant, value);
        QFETCH(OptInt, expected);
        QCOMPARE(SupabaseService::_parseInt(value), expected);
        // The JSON form of the same value reads the same.
        const QJsonValue json = QJsonValue::fromVariant(value);
        // The qint64, boolean and NaN rows are checked in their QVariant form only; the others,
        // such as 12 or "abc", must read the same from JSON.
        if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Bool &&
            !(value.typeId() == QMetaType::Double && qIsNaN(value.toDouble())))
            QCOMPARE(SupabaseService::_parseInt(json), expected);
    }

    void asBool_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        // Text is trimmed and compared without regard to case, so "  YES " counts as yes.
        QTest::newRow(" YES ") << QJsonValue(u"  YES "_s) << true;
        QTest::newRow("t") << QJsonValue(u"t"_s) << true;
        QTest::newRow("Y") << QJsonValue(u"Y"_s) << true;
        QTest::newRow("1 text") << QJsonValue(u"1"_s) << true;
        QTest::newRow("no") << QJsonValue(u"no"_s) << false;
        // "on" is not among the accepted words and reads as false, like other unknown text.
        QTest::newRow("on") << QJsonValue(u"on"_s) << false;
        QTest::newRow("empty") << QJsonValue(u""_s) << false;
        QTest::newRow("none") << QJsonValue() << false;
        QTest::newRow("2") << QJsonValue(2) << true;
        // A number is true when it is not zero, whatever its sign or size.
        QTest::newRow("-0.5") << QJsonValue(-0.5) << true;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("0.0") << QJsonValue(0.0) << false;
        QTest::newRow("list") << QJsonValue(QJsonArray{true}) << false;
    }
    void asBool() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, expected);
        QCOMPARE(SupabaseService::_asBool(value), expected);
        // The same value goes through the QVariant overload, so the two overloads cannot drift
        // apart.
        QCOMPARE(SupabaseService::_asBool(value.toVariant()), expected);
    }

    void generateUuid_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // The id is the milliseconds followed by 1000 plus the microseconds within that
        // millisecond: 1700000000123042 gives 1700000000123 and 1042. Adding 1000 keeps the suffix
        // at four digits.
        QTest::newRow("micro part 0") << qint64(1700000000123000) << u"17000000001231000"_s;
        QTest::newRow("micro part 999") << qint64(1700000000123999) << u"17000000001231999"_s;
        QTest::newRow("micro part 42") << qint64(1700000000123042) << u"17000000001231042"_s;
    }
    void generateUuid() {
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        const std::chrono::system_clock::time_point t{std::chrono::microseconds(micros)};
        QCOMPARE(SupabaseService::_generateUuid(t), expected);
    }

    void generateUuidWithinOneMillisecond() {
        using namespace std::chrono;
        const system_clock::time_point base{microseconds(1700000000123000)};
        // Five microseconds past the base give the suffix 1005, and six give 1006.
        const QString a = SupabaseService::_generateUuid(base + microseconds(5));
        const QString b = SupabaseService::_generateUuid(base + microseconds(5));
        const QString c = SupabaseService::_generateUuid(base + microseconds(6));
        QCOMPARE(a, b); // same microsecond: the same text
        QVERIFY(a != c);
        QCOMPARE(a.left(13), c.left(13)); // only the suffix differs
        // Without an argument the current time is used, so only the range of the suffix can be
        // checked.
        const QString now = SupabaseService::_generateUuid();
        const int suffix = now.right(4).toInt();
        QVERIFY(suffix >= 1000 && suffix <= 1999);
    }

    void adjustServerTime() {
        SupabaseService& svc = SupabaseService::instance();
        const QDateTime local =
            QDateTime(QDate(2026, 1, 2), QTime(15, 30), Qt::OffsetFromUTC, 3 * 3600);
        svc.postsServerTimeOffset = std::chrono::milliseconds(0);
        QDateTime out = svc.adjustServerTime(local);
        // QDateTime compares instants, not zones, so the move to UTC needs its own check: 15:30 at
        // +3 hours becomes 12:30.
        QCOMPARE(out.timeSpec(), Qt::UTC);
        QCOMPARE(out, local); // the same instant
        QCOMPARE(out.time(), QTime(12, 30));

        // The server clock runs 90 s ahead of the device.
        svc.postsServerTimeOffset = std::chrono::milliseconds(90'000);
        out = svc.adjustServerTime(local);
        // The offset is subtracted, so with the server 90 s ahead 12:30:00 UTC becomes 12:28:30.
        QCOMPARE(out, local.addSecs(-90));
        QCOMPARE(out.timeSpec(), Qt::UTC);

        QVERIFY(!svc.adjustServerTime(QDateTime()).isValid()); // no failure on bad input
        // The offset lives on the shared instance and would shift times in later tests.
        svc.postsServerTimeOffset = std::chrono::milliseconds(0);
    }

    void languageUpdate_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QJsonObject>("metadata");
        QTest::addColumn<QString>("written"); // empty: no update
        QTest::newRow("arabic device") << u"ar_SA"_s << QJsonObject() << u"ar"_s;
        // Only the part before the separator counts, and a language outside the supported ones
        // falls back to "en".
        QTest::newRow("hebrew under iw") << u"iw_IL"_s << QJsonObject() << u"en"_s;
        QTest::newRow("indonesian under in") << u"in"_s << QJsonObject() << u"en"_s;
        QTest::newRow("french") << u"fr-CA"_s << QJsonObject() << u"fr"_s;
        // Metadata holding another language is overwritten: the script and region are dropped and
        // "zh" replaces "en".
        QTest::newRow("chinese") << u"zh_Hans_CN"_s << QJsonObject{{u"lang"_s, u"en"_s}} << u"zh"_s;
        QTest::newRow("german gives en") << u"de_DE"_s << QJsonObject() << u"en"_s;
        QTest::newRow("already ar") << u"ar_EG"_s << QJsonObject{{u"lang"_s, u"ar"_s}} << QString();
        QTest::newRow("already en") << u"iw"_s << QJsonObject{{u"lang"_s, u"en"_s}} << QString();
        // A value that is not text cannot equal the language, so it is treated as unset and
        // written over.
        QTest::newRow("lang not a text") << u"ar"_s << QJsonObject{{u"lang"_s, 1}} << u"ar"_s;
    }
    void languageUpdate() {
        QFETCH(QString, device);
        QFETCH(QJsonObject, metadata);
        QFETCH(QString, written);
        QCOMPARE(SupabaseService::_languageUpdateFor(device, metadata).value_or(QString()),
                 written);
    }
};

HALVIO_CORE_TEST(ServiceHelpersTest)
#include "service_test.moc"
