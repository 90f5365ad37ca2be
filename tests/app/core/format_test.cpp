/*
 * Pins down the texts and decisions of the small formatting helpers: relative and short times,
 * shortened counts, Eastern Arabic digits, error messages, and the mentions and hashtags found in
 * a text. Most tests are tables in which a _data function gives inputs and expected results and
 * the function of the same name runs once per row. Times are measured against the fixed kNow, so
 * the results do not depend on the clock. Rows sit on both sides of each limit, because that is
 * where a changed comparison or rounding shows first.
 */
#include "app/core/error_utils.h"
#include "app/core/number_format_util.h"
#include "app/core/text_parser.h"
#include "app/core/time_utils.h"
#include "app/core/user_facing_error.h"
#include "platform/async/cancelled_error.h"
#include "platform/async/timeout_error.h"
#include "platform/supabase/backend_error.h"
#include "tests/app/core/core_tests.h"

#include <QtTest/QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;

namespace {
// Passed as the current time to both time formatters, so that a row such as 59 s cannot slip over
// its limit while the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
// These are qint64 because a data row must stream exactly the type its column declares; for the
// same reason a plain 0 is written as qint64(0).
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
} // namespace

class FormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Units change at 10 s, 60 s, 60 min, 24 h, 7 d, 30 d and 365 d, and the count is cut, not
    // rounded: 119 s is still one minute. A count of one has its own wording without a digit.
    void relativeTime_data() {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << qint64(0) << u"الآن"_s;
        QTest::newRow("9.999 s") << qint64(9999) << u"الآن"_s;
        QTest::newRow("10 s") << 10 * kSecond << u"منذ ١٠ ثانية"_s;
        QTest::newRow("59 s") << 59 * kSecond << u"منذ ٥٩ ثانية"_s;
        QTest::newRow("60 s") << 60 * kSecond << u"منذ دقيقة واحدة"_s;
        QTest::newRow("119 s") << 119 * kSecond << u"منذ دقيقة واحدة"_s;
        QTest::newRow("2 min") << 2 * kMinute << u"منذ ٢ دقائق"_s;
        QTest::newRow("59 min") << 59 * kMinute << u"منذ ٥٩ دقائق"_s;
        QTest::newRow("60 min") << kHour << u"منذ ساعة واحدة"_s;
        QTest::newRow("119 min") << 119 * kMinute << u"منذ ساعة واحدة"_s;
        QTest::newRow("2 h") << 2 * kHour << u"منذ ٢ ساعات"_s;
        QTest::newRow("23 h") << 23 * kHour << u"منذ ٢٣ ساعات"_s;
        QTest::newRow("24 h") << kDay << u"منذ يوم واحد"_s;
        QTest::newRow("47 h") << 47 * kHour << u"منذ يوم واحد"_s;
        QTest::newRow("2 d") << 2 * kDay << u"منذ ٢ أيام"_s;
        QTest::newRow("6 d") << 6 * kDay << u"منذ ٦ أيام"_s;
        QTest::newRow("7 d") << 7 * kDay << u"منذ أسبوع"_s;
        QTest::newRow("13 d") << 13 * kDay << u"منذ أسبوع"_s;
        QTest::newRow("14 d") << 14 * kDay << u"منذ ٢ أسابيع"_s;
        // 29 / 7 = 4 whole weeks; the month takes over only at 30 days.
        QTest::newRow("29 d") << 29 * kDay << u"منذ ٤ أسابيع"_s;
        QTest::newRow("30 d") << 30 * kDay << u"منذ شهر"_s;
        QTest::newRow("59 d") << 59 * kDay << u"منذ شهر"_s;
        QTest::newRow("60 d") << 60 * kDay << u"منذ ٢ أشهر"_s;
        // Months are 30 days long, so 364 / 30 gives 12 months just before the year starts at 365.
        QTest::newRow("364 d") << 364 * kDay << u"منذ ١٢ أشهر"_s;
        QTest::newRow("365 d") << 365 * kDay << u"منذ سنة"_s;
        QTest::newRow("729 d") << 729 * kDay << u"منذ سنة"_s;
        QTest::newRow("730 d") << 730 * kDay << u"منذ ٢ سنوات"_s;
        // A negative age puts the time one minute after kNow; clocks that differ a little must not
        // produce a negative span.
        QTest::newRow("future") << -kMinute << u"الآن"_s;
    }
    void relativeTime() {
        QFETCH(qint64, agoMs);
        QFETCH(QString, expected);
        QCOMPARE(formatRelativeTime(kNow.addMSecs(-agoMs), kNow), expected);
    }

    void relativeTimeIgnoresZones() {
        // The same instant written in another zone is the same span.
        const QDateTime t = kNow.addSecs(-3 * 3600).toOffsetFromUtc(3 * 3600);
        // Here t reads 12:00 at +03:00, the same wall clock as kNow's 12:00 UTC. Comparing the
        // written hours would give no span at all, while the instants lie three hours apart.
        QCOMPARE(formatRelativeTime(t, kNow), u"منذ ٣ ساعات"_s);
    }

    // The same limits as the relative form, except that seconds are counted from zero and one word
    // per unit serves every count.
    void shortTime_data() {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 s") << qint64(0) << u"٠ ث"_s;
        QTest::newRow("5 s") << 5 * kSecond << u"٥ ث"_s;
        QTest::newRow("59 s") << 59 * kSecond << u"٥٩ ث"_s;
        QTest::newRow("60 s") << kMinute << u"١ د"_s;
        QTest::newRow("59 min") << 59 * kMinute << u"٥٩ د"_s;
        QTest::newRow("60 min") << kHour << u"١ س"_s;
        QTest::newRow("23 h") << 23 * kHour << u"٢٣ س"_s;
        QTest::newRow("24 h") << kDay << u"١ ي"_s;
        QTest::newRow("6 d") << 6 * kDay << u"٦ ي"_s;
        QTest::newRow("7 d") << 7 * kDay << u"١ أسبوع"_s;
        QTest::newRow("29 d") << 29 * kDay << u"٤ أسبوع"_s;
        QTest::newRow("30 d") << 30 * kDay << u"١ شهر"_s;
        QTest::newRow("364 d") << 364 * kDay << u"١٢ شهر"_s;
        QTest::newRow("365 d") << 365 * kDay << u"١ سنة"_s;
        // 1000 / 365 = 2 whole years; the remaining 270 days are dropped.
        QTest::newRow("1000 d") << 1000 * kDay << u"٢ سنة"_s;
        QTest::newRow("future") << -kMinute << u"٠ ث"_s;
    }
    void shortTime() {
        QFETCH(qint64, agoMs);
        QFETCH(QString, expected);
        QCOMPARE(formatShortTime(kNow.addMSecs(-agoMs), kNow), expected);
    }

    // An exact multiple of its unit is shown without a decimal, as 1000 is; other counts get one
    // decimal place.
    void prettyCount_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << u"٠"_s;
        QTest::newRow("999") << qint64(999) << u"٩٩٩"_s;
        QTest::newRow("1000") << qint64(1000) << u"١ ألف"_s;
        QTest::newRow("1234") << qint64(1234) << u"١.٢ ألف"_s;
        // 1.25 has an exact binary form, so it is a true half and goes up to 1.3.
        QTest::newRow("1250 exact half up") << qint64(1250) << u"١.٣ ألف"_s;
        // The double nearest to 1.15 lies slightly below it, so one decimal gives 1.1. Scaling the
        // value before rounding could turn this into 1.2.
        QTest::newRow("1150 below half in binary") << qint64(1150) << u"١.١ ألف"_s;
        QTest::newRow("1500") << qint64(1500) << u"١.٥ ألف"_s;
        QTest::newRow("100000") << qint64(100000) << u"١٠٠ ألف"_s;
        // The unit is chosen before the rounding: 999.999 thousand becomes 1000.0 thousand and
        // does not move up to one million.
        QTest::newRow("999999") << qint64(999999) << u"١٠٠٠.٠ ألف"_s;
        QTest::newRow("1000000") << qint64(1000000) << u"١ مليون"_s;
        QTest::newRow("2500000") << qint64(2500000) << u"٢.٥ مليون"_s;
        // 1.999999999 rounds to 2.0 and keeps its decimal, because the count is not an exact
        // multiple of the unit.
        QTest::newRow("1999999999") << qint64(1999999999) << u"٢.٠ مليار"_s;
        QTest::newRow("3000000000") << qint64(3000000000LL) << u"٣ مليار"_s;
        QTest::newRow("-5") << qint64(-5) << u"-٥"_s;
    }
    void prettyCount() {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(NumberFormatUtil::prettyCount(count), expected);
    }

    void easternDigitsOnlyTouchDigits() {
        // The colon, the letters, the minus sign and the decimal point have to come through
        // unchanged.
        QCOMPARE(NumberFormatUtil::toEasternArabicDigits(u"12:05 pm -3.5"_s), u"١٢:٠٥ pm -٣.٥"_s);
        QCOMPARE(NumberFormatUtil::toEasternArabicDigits(u"0123456789"_s), u"٠١٢٣٤٥٦٧٨٩"_s);
    }

    // The text is matched without regard to case and anywhere in the message, so capitals or words
    // around a known phrase make no difference.
    void networkError_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("network");
        QTest::newRow("host lookup, capitals") << u"Failed HOST LOOKUP: 'x.co'"_s << true;
        QTest::newRow("dns anywhere") << u"resolver said DnS no"_s << true;
        QTest::newRow("socket") << u"SocketException: refused"_s << true;
        QTest::newRow("unreachable") << u"Network is unreachable"_s << true;
        QTest::newRow("timed out") << u"Connection timed out"_s << true;
        QTest::newRow("no address") << u"No address associated with hostname"_s << true;
        QTest::newRow("client") << u"ClientException with SocketFailed"_s << true;
        QTest::newRow("plain") << u"duplicate key value"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void networkError() {
        QFETCH(QString, text);
        QFETCH(bool, network);
        const std::runtime_error e(text.toStdString());
        QCOMPARE(ErrorUtils::isNetworkError(&e), network);
        // An error caught by reference and one kept as an exception_ptr must be judged alike,
        // since callers may hold either.
        QCOMPARE(ErrorUtils::isNetworkError(std::make_exception_ptr(e)), network);
        // The caller's fallback is shown only for errors that are not network errors; otherwise
        // the offline text replaces it.
        const QString shown = ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الرسالة"_s);
        QCOMPARE(shown, network ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                                : u"تعذّر إرسال الرسالة"_s);
    }

    // The program's own errors are told by their kind: a service that answered held the
    // connection whatever its message says; only a realtime or client error is read as text.
    void ownErrorsTellByKind_data() {
        using Kind = supabase::BackendError::Kind;
        QTest::addColumn<int>("kind"); // -1: TimeoutError, -2: CancelledError
        QTest::addColumn<bool>("network");
        QTest::newRow("query answered") << int(Kind::Rest) << false;
        QTest::newRow("sign-in answered") << int(Kind::Auth) << false;
        QTest::newRow("storage answered") << int(Kind::Storage) << false;
        QTest::newRow("function answered") << int(Kind::Functions) << false;
        QTest::newRow("no answer") << int(Kind::Network) << true;
        QTest::newRow("answer too late") << int(Kind::Timeout) << true;
        QTest::newRow("channel, by its text") << int(Kind::Realtime) << true;
        QTest::newRow("awaited work too late") << -1 << true;
        QTest::newRow("request dropped") << -2 << false;
    }
    // Every BackendError here carries the same text, which would count as a network error if it
    // were read. A Rest error that still gives false therefore proves that the kind decides.
    void ownErrorsTellByKind() {
        QFETCH(int, kind);
        QFETCH(bool, network);
        std::exception_ptr error;
        // The two negative markers are handled before the cast, so they never reach BackendError
        // as a kind.
        if (kind == -1)
            error = std::make_exception_ptr(TimeoutError());
        else if (kind == -2)
            error = std::make_exception_ptr(CancelledError());
        else
            error = std::make_exception_ptr(supabase::BackendError(
                supabase::BackendError::Kind(kind), 0, u"Failed host lookup: dns"_s));
        QCOMPARE(ErrorUtils::isNetworkError(error), network);
    }

    void friendlyMessageFallsBackToErrorText() {
        // An empty exception_ptr must be accepted and is no network error.
        QVERIFY(!ErrorUtils::isNetworkError(std::exception_ptr()));
        const UserFacingError user(u"المستخدم غير مسجل دخول"_s);
        QCOMPARE(ErrorUtils::userFriendlyMessage(user), u"المستخدم غير مسجل دخول"_s);
        QCOMPARE(ErrorUtils::userFriendlyMessage(std::make_exception_ptr(user), QString()),
                 u"المستخدم غير مسجل دخول"_s);
        // With no fallback text given, the error's own message is shown.
        QCOMPARE(ErrorUtils::userFriendlyMessage(std::runtime_error("boom"), QString()), u"boom"_s);
    }

    void mentionsAndHashtags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<QStringList>("hashtags");
        QTest::newRow("empty") << QString() << QStringList() << QStringList();
        // An @ inside a word starts a mention too, and a dot belongs to the name, so an e-mail
        // address yields its domain part.
        QTest::newRow("email") << u"write to ali@example.com"_s << QStringList{u"@example.com"_s}
                               << QStringList();
        QTest::newRow("joined tags")
            << u"#one#two"_s << QStringList() << QStringList{u"#one"_s, u"#two"_s};
        QTest::newRow("lone signs") << u"# @ end"_s << QStringList() << QStringList();
        // Matches keep the order of the text and repeats are not merged; a caller that needs each
        // name once has to do that itself.
        QTest::newRow("order and duplicates") << u"@سارة قالت #مرحبا لـ @علي و@سارة #مرحبا"_s
                                              << QStringList{u"@سارة"_s, u"@علي"_s, u"@سارة"_s}
                                              << QStringList{u"#مرحبا"_s, u"#مرحبا"_s};
        QTest::newRow("mention stops at tag")
            << u"@a#b"_s << QStringList{u"@a"_s} << QStringList{u"#b"_s};
        // A user name never holds Arabic punctuation; a tag keeps what follows it.
        QTest::newRow("Arabic punctuation after names")
            << u"شكراً @layla، و@omar؛ هل رأيت @sara؟ #قراءة،"_s
            << QStringList{u"@layla"_s, u"@omar"_s, u"@sara"_s} << QStringList{u"#قراءة،"_s};
    }
    void mentionsAndHashtags() {
        QFETCH(QString, text);
        QFETCH(QStringList, mentions);
        QFETCH(QStringList, hashtags);
        QCOMPARE(TextParser::extractMentions(text), mentions);
        QCOMPARE(TextParser::extractHashtags(text), hashtags);
    }

    void hashtagName() {
        // Outer spaces and one # are removed.
        QCOMPARE(TextParser::getHashtagName(u"  #سفر  "_s), u"سفر"_s);
        // The first # goes wherever it stands, not only at the start.
        QCOMPARE(TextParser::getHashtagName(u"ab#cd"_s), u"abcd"_s);
        // Only one # is removed, so the second stays in the name.
        QCOMPARE(TextParser::getHashtagName(u"##x"_s), u"#x"_s);
    }
};

HALVIO_CORE_TEST(FormatTest)
#include "format_test.moc"
