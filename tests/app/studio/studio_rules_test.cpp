// The studio's rules as tables: periods and their texts, counts read from rows, changes, how a
// load puts its sources together (fallbacks included), compact numbers, slices, hour and
// weekday slots, the content order, the log's snippet, rows and titles.
#include "app/core/text_snippet.h"
#include "app/studio/activity_log_entry.h"
#include "app/studio/activity_log_rules.h"
#include "app/studio/analytics_api.h"
#include "app/studio/analytics_rules.h"
#include "platform/supabase/backend_error.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

using Rows = QList<QJsonObject>;
using Reals = QList<double>;

namespace {

// Builds one row of daily counts with the keys the rules read. There is no shares key, so a test
// that expects shares must supply them by another way. The day goes in as plain text, unchecked,
// which lets a case pass a full timestamp or an impossible date such as 2025-13-40.
QJsonObject daily(const QString& day, int views, int likes = 0, int comments = 0, int gained = 0,
                  int lost = 0) {
    return {{u"day"_s, day},
            {u"views"_s, views},
            {u"likes"_s, likes},
            {u"comments"_s, comments},
            {u"followers_gained"_s, gained},
            {u"followers_lost"_s, lost}};
}

} // namespace

// Qt Test runs each private slot. A slot named with _data fills a table, and its partner runs once
// for each row of it, fetching the columns by name, so a column's name and type must match its
// QFETCH. The rules are called directly with inputs built here and a fixed "now", so a result
// depends on neither the clock nor a backend.
class StudioRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The reading rule for counts: a JSON number loses its fraction, a text counts only when all
    // of it is an integer, and the rest of the values tried here give 0 instead of an error.
    void counts_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("count");
        QTest::newRow("integer") << QJsonValue(12) << qint64(12);
        QTest::newRow("real truncated") << QJsonValue(7.9) << qint64(7);
        // Truncation goes towards zero; rounding down would give -3 here.
        QTest::newRow("negative real") << QJsonValue(-2.5) << qint64(-2);
        QTest::newRow("decimal text") << QJsonValue(u"42"_s) << qint64(42);
        QTest::newRow("text abc") << QJsonValue(u"abc"_s) << qint64(0);
        // Stricter than the real 7.9 above: a text is not cut at its point, so the result is 0 and
        // not 4.
        QTest::newRow("text with a point") << QJsonValue(u"4.5"_s) << qint64(0);
        // 1e30 lies far outside qint64, whose limit is about 9.2e18. Converting such a double is
        // undefined in C++, so the range has to be tested before the cast.
        QTest::newRow("1e30 is no count") << QJsonValue(1e30) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        // QJsonObject hands back Undefined for a key it does not hold, so this is the case of a
        // row without the column.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("bool") << QJsonValue(true) << qint64(0);
    }
    void counts() {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, count);
        QCOMPARE(AnalyticsRules::toInt(value), count);
    }

    // Change in percent: (current - previous) / previous * 100, with the zero divisor handled
    // apart.
    void changes_data() {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("change");
        QTest::newRow("0 from 0") << 0.0 << 0.0 << 0.0;
        // With nothing before there is no ratio to take, so growth from 0 counts as 100 whatever
        // its size, while 0 from 0 stays 0.
        QTest::newRow("5 from 0") << 5.0 << 0.0 << 100.0;
        QTest::newRow("15 from 10") << 15.0 << 10.0 << 50.0;
        QTest::newRow("5 from 10") << 5.0 << 10.0 << -50.0;
        // The net of followers can be negative, and the divisor keeps its sign: (5 - (-5)) / -5 *
        // 100 = -200.
        QTest::newRow("net 5 from -5") << 5.0 << -5.0 << -200.0;
    }
    void changes() {
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(double, change);
        QCOMPARE(AnalyticsRules::change(current, previous), change);
    }

    // Below 1000 in size a number is written in full. From there it is divided by 1000 or by
    // 1,000,000 and written with one decimal, the unit's word following without a space.
    void compactNumbers_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        QTest::newRow("-12") << qint64(-12) << u"-12"_s;
        QTest::newRow("1000") << qint64(1000) << u"1.0ألف"_s;
        QTest::newRow("12345") << qint64(12345) << u"12.3ألف"_s;
        // The unit is chosen by the size without the sign, otherwise -2500 would be written in
        // full like -12.
        QTest::newRow("-2500") << qint64(-2500) << u"-2.5ألف"_s;
        // The unit is chosen before rounding: 999.999 thousands rounds to 1000.0 and does not move
        // up to millions.
        QTest::newRow("999999 stays in thousands") << qint64(999999) << u"1000.0ألف"_s;
        QTest::newRow("1000000") << qint64(1000000) << u"1.0م"_s;
        QTest::newRow("1500000") << qint64(1500000) << u"1.5م"_s;
    }
    void compactNumbers() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(AnalyticsRules::formatCompactNumber(n), text);
    }

    // Expected days are inclusive at both ends, and the previous period has as many days as the
    // current one and ends the day before it starts. An invalid QDate means that nothing was
    // picked. The preset travels as an int and is cast back in periods().
    void periods_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QDate>("pickedFirst");
        QTest::addColumn<QDate>("pickedLast");
        QTest::addColumn<QString>("firstDay");
        QTest::addColumn<QString>("lastDay");
        QTest::addColumn<QString>("previousFirst");
        QTest::addColumn<QString>("previousLast");
        const QDate none;
        // Today is one of the seven days: 4 to 10 March. The seven before them are 25 to 28
        // February and 1 to 3 March.
        QTest::newRow("7 days on 10 March")
            << int(AnalyticsRangePreset::days7) << none << none << u"2025-03-04"_s
            << u"2025-03-10"_s << u"2025-02-25"_s << u"2025-03-03"_s;
        QTest::newRow("28 days") << int(AnalyticsRangePreset::days28) << none << none
                                 << u"2025-02-11"_s << u"2025-03-10"_s << u"2025-01-14"_s
                                 << u"2025-02-10"_s;
        // Counted in days and not in calendar years: the previous period holds 29 February 2024,
        // so its 365 days start on 12 March 2023 and not on the 11th.
        QTest::newRow("365 days") << int(AnalyticsRangePreset::days365) << none << none
                                  << u"2024-03-11"_s << u"2025-03-10"_s << u"2023-03-12"_s
                                  << u"2024-03-10"_s;
        QTest::newRow("custom without a range is 7 days")
            << int(AnalyticsRangePreset::custom) << none << none << u"2025-03-04"_s
            << u"2025-03-10"_s << u"2025-02-25"_s << u"2025-03-03"_s;
        QTest::newRow("custom 1 to 5 March")
            << int(AnalyticsRangePreset::custom) << QDate(2025, 3, 1) << QDate(2025, 3, 5)
            << u"2025-03-01"_s << u"2025-03-05"_s << u"2025-02-24"_s << u"2025-02-28"_s;
        // A single day is a period of length one, so it is compared with the day before it.
        QTest::newRow("one picked day")
            << int(AnalyticsRangePreset::custom) << QDate(2025, 3, 5) << QDate(2025, 3, 5)
            << u"2025-03-05"_s << u"2025-03-05"_s << u"2025-03-04"_s << u"2025-03-04"_s;
        // A long range across leap years, ending after "now", which must not shorten it. Both
        // periods hold 2558 days: seven years with two leap days plus 1 January 2027, against
        // seven years with one leap day plus 30 and 31 December 2012.
        QTest::newRow("2020-01-01 to next year")
            << int(AnalyticsRangePreset::custom) << QDate(2020, 1, 1) << QDate(2027, 1, 1)
            << u"2020-01-01"_s << u"2027-01-01"_s << u"2012-12-30"_s << u"2019-12-31"_s;
    }
    void periods() {
        QFETCH(int, preset);
        QFETCH(QDate, pickedFirst);
        QFETCH(QDate, pickedLast);
        QFETCH(QString, firstDay);
        QFETCH(QString, lastDay);
        QFETCH(QString, previousFirst);
        QFETCH(QString, previousLast);
        // A fixed local moment in place of the clock; the presets in the table count back from
        // this day.
        const QDateTime now(QDate(2025, 3, 10), QTime(14, 0));
        std::optional<AnalyticsDayRange> picked;
        // Without a picked range the optional stays empty, and that is how the custom preset comes
        // to its seven days.
        if (pickedFirst.isValid())
            picked = AnalyticsDayRange{pickedFirst, pickedLast};
        const AnalyticsPeriod period =
            AnalyticsRules::effectiveRange(AnalyticsRangePreset(preset), picked, now);
        QCOMPARE(AnalyticsRules::dayText(period.start), firstDay);
        QCOMPARE(AnalyticsRules::dayText(period.end), lastDay);
        // The previous period comes back as a pair of day texts, ready to compare, and not as
        // moments like period.start and period.end.
        const auto [pf, pl] = AnalyticsRules::previousDays(period);
        QCOMPARE(pf, previousFirst);
        QCOMPARE(pl, previousLast);
        if (picked) {
            // The last picked day counts whole.
            QCOMPARE(period.end.time(), QTime(23, 59, 59, 999));
            // QTime ends at milliseconds, so the flag tells instantText to write the day's last
            // microsecond instead. Only the tail is compared, because the hour in UTC depends on
            // the time zone of the machine running the test.
            QVERIFY(AnalyticsRules::instantText(period.end, period.endsAtDayEnd)
                        .contains(u".999999+00:00"_s));
        } else {
            // A preset ends at this very moment and starts at the same time of day: seven days run
            // from 4 March 14:00, six days back, to 10 March 14:00. The first day is therefore not
            // counted from midnight.
            QCOMPARE(period.end, now);
            QCOMPARE(period.start.time(), QTime(14, 0));
        }
    }

    void instantsAreUtcWithOffset() {
        // The zone is given, so the result is the same on each machine: 14:05 at three hours east
        // is 11:05 in UTC. The offset is written as +00:00, where Qt's own ISO text for a UTC time
        // ends in Z.
        const QDateTime at(QDate(2025, 3, 1), QTime(14, 5, 9, 123), QTimeZone(3 * 3600));
        QCOMPARE(AnalyticsRules::instantText(at), u"2025-03-01T11:05:09.123+00:00"_s);
    }

    // Steps 5 to 12 of a load, each rule by the inputs that show it.
    void assembling_data() {
        // Engagement is likes, comments and shares together as a percentage of views. In Totals
        // the first number is the views and the last the shares, as the positive net case shows
        // with its 5 views and 2 shares.
        QTest::addColumn<Rows>("dailyRows");
        QTest::addColumn<AnalyticsApi::Totals>("content");
        QTest::addColumn<AnalyticsApi::Totals>("interactions");
        QTest::addColumn<qint64>("netFallback");
        QTest::addColumn<qint64>("periodShares");
        QTest::addColumn<bool>("previousRead");
        QTest::addColumn<Rows>("previousRows");
        QTest::addColumn<qint64>("views");
        QTest::addColumn<qint64>("shares");
        QTest::addColumn<qint64>("net");
        QTest::addColumn<double>("engagement");
        QTest::addColumn<double>("viewsChange"); // -1: no change
        using T = AnalyticsApi::Totals;
        // The daily rows bring no shares, so the period's own count of 4 is taken: (10 + 6 + 4) /
        // 200 gives 10 percent. The previous period was read and is empty, hence a change of 100.
        QTest::newRow("daily rows with shares of the period")
            << Rows{daily(u"2025-03-09"_s, 200, 10, 6)} << T{} << T{} << qint64(0) << qint64(4)
            << true << Rows{} << qint64(200) << qint64(4) << qint64(0) << 10.0 << 100.0;
        // Daily rows exist but hold no views, so the 12 from the interactions stand in, and the
        // rate uses them too: 3 / 12 is 25 percent. The likes still come from the daily row.
        QTest::newRow("zero views take the event count")
            << Rows{daily(u"2025-03-09"_s, 0, 3)} << T{} << T{12, 0, 0, 0} << qint64(0) << qint64(0)
            << true << Rows{} << qint64(12) << qint64(0) << qint64(0) << 25.0 << 100.0;
        // With no rows at all the net comes from the fallback, but only when that is above zero;
        // -3 leaves the net at 0.
        QTest::newRow("negative net fallback ignored")
            << Rows{} << T{} << T{} << qint64(-3) << qint64(0) << true << Rows{} << qint64(0)
            << qint64(0) << qint64(0) << 0.0 << 0.0;
        // Without daily rows the content totals supply both views and shares. Their 2 shares win
        // over the period's 9, giving 2 / 5, which is 40 percent.
        QTest::newRow("positive net fallback taken")
            << Rows{} << T{5, 0, 0, 2} << T{} << qint64(4) << qint64(9) << true << Rows{}
            << qint64(5) << qint64(2) << qint64(4) << 40.0 << 100.0;
        // A failed read of the previous period differs from an empty one: an empty one would give
        // 100 here, a failed one gives no change at all.
        QTest::newRow("previous read failed: no change")
            << Rows{daily(u"2025-03-09"_s, 10)} << T{} << T{} << qint64(0) << qint64(0) << false
            << Rows{} << qint64(10) << qint64(0) << qint64(0) << 0.0 << -1.0;
        // 15 views against 10 are 50 percent more. The net of 5 is the current period's alone; the
        // 5 followers lost earlier do not reduce it.
        QTest::newRow("against a previous period")
            << Rows{daily(u"2025-03-09"_s, 15, 0, 0, 5)} << T{} << T{} << qint64(0) << qint64(0)
            << true << Rows{daily(u"2025-03-01"_s, 10, 0, 0, 0, 5)} << qint64(15) << qint64(0)
            << qint64(5) << 0.0 << 50.0;
    }
    void assembling() {
        QFETCH(Rows, dailyRows);
        QFETCH(AnalyticsApi::Totals, content);
        QFETCH(AnalyticsApi::Totals, interactions);
        QFETCH(qint64, netFallback);
        QFETCH(qint64, periodShares);
        QFETCH(bool, previousRead);
        QFETCH(Rows, previousRows);
        QFETCH(qint64, views);
        QFETCH(qint64, shares);
        QFETCH(qint64, net);
        QFETCH(double, engagement);
        QFETCH(double, viewsChange);
        // assemble() works from this structure only, so each mix of sources can be set up without
        // reading anything.
        AnalyticsApi::Inputs in;
        in.daily = dailyRows;
        in.contentTotals = content;
        in.interactions = interactions;
        in.netFallback = netFallback;
        in.periodShares = periodShares;
        // Left unset, the field means that the read failed; an empty list means that it worked and
        // found no rows.
        if (previousRead)
            in.previousRows = previousRows;
        const AnalyticsSnapshot s = AnalyticsApi::assemble(in);
        QCOMPARE(s.views, views);
        QCOMPARE(s.shares, shares);
        QCOMPARE(s.netFollowers, net);
        QCOMPARE(s.engagementRate, engagement);
        // Any negative expectation stands for "no change", so this table cannot express a real
        // fall in views. Such a case would need another marker first.
        QCOMPARE(s.changeViews.has_value(), viewsChange >= 0);
        if (viewsChange >= 0)
            QCOMPARE(*s.changeViews, viewsChange);
        QVERIFY(!s.traffic.isEmpty()); // never empty after a load
    }

    // One builder per source. Each gives points in order of day; what matters is how it fills the
    // values that its source does not have.
    void seriesFallbacks() {
        // Daily rows: the net runs from the first day's own net; there is no shares column.
        const SeriesBundle fromDaily =
            AnalyticsRules::seriesFromDailyRows({daily(u"2025-03-01T00:00:00"_s, 2, 1, 0, 3, 1),
                                                 daily(u"2025-03-02"_s, 1, 0, 1, 0, 4)});
        // The label is only the date part, though the first row came with a time.
        QCOMPARE(fromDaily.labels, (QStringList{u"2025-03-01"_s, u"2025-03-02"_s}));
        // The first day adds 3 - 1 = 2, the second 0 - 4 = -4, so the running net goes from 2 to
        // -2.
        QCOMPARE(fromDaily.cumulativeNet, (Reals{2, -2}));
        // The total adds up the interactions of a day: 2 views and 1 like make 3, then 1 view and
        // 1 comment make 2.
        QCOMPARE(fromDaily.total, (Reals{3, 2}));
        // Zeros and not an empty list, so shares keep one value for each label.
        QCOMPARE(fromDaily.shares, (Reals{0, 0}));
        // Content rows grouped by date text, sorted.
        const SeriesBundle fromContent = AnalyticsRules::seriesFromContentRows(
            {{{u"date"_s, u"2025-03-02"_s}, {u"views"_s, 4}},
             {{u"date"_s, u"2025-03-01 10:00"_s}, {u"views"_s, 1}, {u"shares"_s, 2}},
             {{u"date"_s, u"2025-03-02"_s}, {u"likes"_s, u"3"_s}},
             {{u"views"_s, 100}}});
        // The rows came in with 2 March first and one of them with a time. The row without a date
        // makes no label.
        QCOMPARE(fromContent.labels, (QStringList{u"2025-03-01"_s, u"2025-03-02"_s}));
        // 1 March has 1 view and 2 shares. 2 March joins two rows, 4 views and 3 likes sent as
        // text. The 100 views without a date appear nowhere.
        QCOMPARE(fromContent.total, (Reals{3, 7}));
        // Daily counts only for likes on two days.
        const auto fromCounts = AnalyticsRules::seriesFromDailyCounts(
            {Rows{},
             Rows{{{u"day"_s, u"2025-03-02"_s}, {u"cnt"_s, 2}},
                  {{u"day"_s, u"2025-03-01"_s}, {u"cnt"_s, 1}}},
             Rows{}, Rows{}});
        // The result is optional: it holds a series as soon as one of the four lists has rows.
        QVERIFY(fromCounts);
        QCOMPARE(fromCounts->labels, (QStringList{u"2025-03-01"_s, u"2025-03-02"_s}));
        // The days come from the likes alone, so views get a zero for each of them and stay as
        // long as the labels.
        QCOMPARE(fromCounts->views, (Reals{0, 0}));
        QCOMPARE(fromCounts->likes, (Reals{1, 2}));
        // These counts say nothing about followers, so the net is left empty; zeros would read as
        // a measured standstill.
        QVERIFY(fromCounts->cumulativeNet.isEmpty());
        // With all four lists empty there is no series at all, so the caller can tell this from a
        // series of zeros.
        QVERIFY(!AnalyticsRules::seriesFromDailyCounts({}));
        // Post views per day of creation.
        const SeriesBundle fromPosts = AnalyticsRules::seriesFromPostViews(
            {{{u"created_at"_s, u"2025-03-01T09:00:00Z"_s}, {u"views_count"_s, 3}},
             {{u"created_at"_s, u"2025-03-01T22:00:00Z"_s}, {u"views_count"_s, 2}}});
        // Both posts carry the same date in their texts, so their views join in one point: 3 + 2 =
        // 5.
        QCOMPARE(fromPosts.views, (Reals{5}));
        QCOMPARE(fromPosts.likes, (Reals{0}));
    }

    // Each count becomes its percentage of the sum of all rows, in the order received: 6, 3 and 1
    // of 10 are 60, 30 and 10.
    void slices_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<Reals>("values");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("none") << Rows{} << Reals{} << QStringList{};
        QTest::newRow("6 3 1") << Rows{{{u"label"_s, u"a"_s}, {u"cnt"_s, 6}},
                                       {{u"label"_s, u"b"_s}, {u"cnt"_s, 3}},
                                       {{u"label"_s, u"c"_s}, {u"cnt"_s, 1}}}
                               << Reals{60, 30, 10} << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // A sum of zero must not be divided by; the slice stays, with 0 percent and the text for
        // an unknown label.
        QTest::newRow("missing label, zero total")
            << Rows{{{u"cnt"_s, 0}}} << Reals{0} << QStringList{u"غير معروف"_s};
        // Counts of zero make no row, so two slices are left: 4 of 5 and 1 of 5.
        QTest::newRow("fallback rows: likes 4 shares 1")
            << AnalyticsRules::fallbackTrafficRows(0, 4, 0, 1) << Reals{80, 20}
            << QStringList{u"إعجابات"_s, u"مشاركات"_s};
        // With nothing to show, one placeholder row fills the whole chart. This keeps the traffic
        // list from being empty, as assembling() requires.
        QTest::newRow("fallback rows: nothing") << AnalyticsRules::fallbackTrafficRows(0, 0, 0, 0)
                                                << Reals{100} << QStringList{u"لا بيانات"_s};
    }
    void slices() {
        QFETCH(Rows, rows);
        QFETCH(Reals, values);
        QFETCH(QStringList, labels);
        const QList<AnalyticsSlice> slices =
            AnalyticsRules::toSlices(rows, AnalyticsRules::trafficPalette());
        // A failed QCOMPARE leaves the function, so the indexing below runs only when both lists
        // have the same length.
        QCOMPARE(slices.size(), values.size());
        for (int i = 0; i < slices.size(); ++i) {
            QCOMPARE(slices[i].value, values[i]);
            QCOMPARE(slices[i].label, labels[i]);
            // Colours go by position, not by label. The longest case has three slices, so the
            // palette needs at least three colours here.
            QCOMPARE(slices[i].color, AnalyticsRules::trafficPalette()[i]);
        }
    }

    // Rows land in the slot their key names. 24 and -1 lie outside 0 to 23 and are dropped. The
    // key "9" as text is read like the number 9, and its row replaces the earlier count instead of
    // adding to it.
    void hourAndWeekdaySlots() {
        const auto hours = AnalyticsRules::slots<24>({{{u"hr"_s, 24}, {u"cnt"_s, 5}},
                                                      {{u"hr"_s, -1}, {u"cnt"_s, 5}},
                                                      {{u"hr"_s, 9}, {u"cnt"_s, 2}},
                                                      {{u"hr"_s, u"9"_s}, {u"cnt"_s, 7}},
                                                      {{u"hr"_s, u"abc"_s}, {u"cnt"_s, 4}},
                                                      {{u"hr"_s, 3}, {u"cnt"_s, u"abc"_s}}},
                                                     u"hr"_s);
        // All slots start at zero and must stay so apart from hour 9. Slot 0 shows that the
        // unreadable hour "abc" is skipped and not taken as midnight; slot 3 shows that an
        // unreadable count is 0.
        std::array<qint64, 24> expected{};
        expected[9] = 7; // the later row of hour 9
        QCOMPARE(hours, expected);
        // The weekday rebuild: a Friday with 30 views and a Sunday with 5.
        const auto days = AnalyticsRules::buildActiveDays(
            {daily(u"2025-03-07"_s, 30), daily(u"2025-03-09"_s, 5), daily(u"2025-13-40"_s, 99)});
        // Slot 0 is Sunday and slot 5 Friday, unlike QDate, where Monday is 1 and Sunday 7. The
        // impossible date has no weekday, so its 99 views are left out.
        QCOMPARE(days, (std::array<qint64, 7>{5, 0, 0, 0, 0, 30, 0}));
    }

    // Each key sorts from the highest value down. The three items are built so that views and
    // likes give different orders.
    void contentOrder_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("views") << u"views"_s << QStringList{u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("likes") << u"likes"_s << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("followers") << u"followers"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // c has the most likes but no views: rate 0, below every positive rate.
        QTest::newRow("engagement") << u"engagement"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    }
    void contentOrder() {
        QFETCH(QString, key);
        QFETCH(QStringList, order);
        // Filled by position: after the id and an empty field come views and likes, and the
        // followers are the 3, 1 and 0. A field added to the middle of ContentPerformanceItem
        // would shift these numbers. The engagement rates come to 50, 2 and 0 percent.
        ContentPerformanceItem a{u"a"_s, {}, 10, 5, 0, 0, 3, {}, {}};
        ContentPerformanceItem b{u"b"_s, {}, 100, 2, 0, 0, 1, {}, {}};
        ContentPerformanceItem c{u"c"_s, {}, 0, 50, 0, 0, 0, {}, {}};
        const QList<ContentPerformanceItem> items{a, b, c};
        QStringList got;
        for (const auto& item : AnalyticsRules::sortContent(items, key))
            got.append(item.id);
        QCOMPARE(got, order);
        QCOMPARE(items.first().id, u"a"_s); // the input keeps its order
    }

    void contentPerformanceGroups() {
        Rows rows;
        // Three rows of one content with dates out of order, the last without a title, so that
        // sum, title and date each show which row they came from.
        rows.append({{u"content_id"_s, u"p"_s},
                     {u"title"_s, u"first"_s},
                     {u"views"_s, 1},
                     {u"date"_s, u"2025-03-01"_s}});
        rows.append({{u"content_id"_s, u"p"_s},
                     {u"title"_s, u"later"_s},
                     {u"views"_s, 2},
                     {u"date"_s, u"2025-03-03"_s}});
        rows.append({{u"content_id"_s, u"p"_s}, {u"views"_s, 3}, {u"date"_s, u"2025-03-02"_s}});
        // 25 more contents, each with as many views as its number. With "p" there are 26 groups,
        // more than the 20 that are kept.
        for (int i = 0; i < 25; ++i)
            rows.append({{u"content_id"_s, QString::number(i)}, {u"views"_s, i}});
        const QList<ContentPerformanceItem> items =
            AnalyticsRules::mapContentRows(AnalyticsRules::groupContentPerformance(rows));
        // Views from 24 down to 7 make 18 items, and "p" and "6" with 6 views each fill the last
        // two places. A lower sum for "p" would drop it from the list.
        QCOMPARE(items.size(), 20);
        QCOMPARE(items.first().id, u"24"_s);
        // Looked up by id, because "p" ties with "6" and its exact place is not part of the rule.
        const auto p =
            std::find_if(items.begin(), items.end(), [](const auto& i) { return i.id == u"p"_s; });
        QVERIFY(p != items.end());
        // The views of the three rows add up: 1 + 2 + 3.
        QCOMPARE(p->views, 6);
        QCOMPARE(p->title, u"first"_s);
        QCOMPARE(p->createdAt->date(), QDate(2025, 3, 2)); // the last date received
    }

    // Days and net values run in parallel, one entry each for every row that has a day, in the
    // order received.
    void netDailyRows() {
        const AnalyticsApi::NetDaily ok = AnalyticsApi::netDailyFromRows(
            {{{u"day"_s, u"2025-03-01"_s}, {u"net"_s, -3}},
             {{u"net"_s, 5}},
             {{u"day"_s, u"2025-03-02"_s}, {u"net"_s, QJsonValue::Null}},
             {{u"day"_s, u"2025-03-03"_s}, {u"net"_s, 0}}});
        // The row without a day is skipped together with its 5, which keeps the two lists aligned.
        // A null net still keeps its day and counts as 0.
        QCOMPARE(ok.days, (QStringList{u"2025-03-01"_s, u"2025-03-02"_s, u"2025-03-03"_s}));
        QCOMPARE(ok.net, (Reals{-3, 0, 0}));
        // One unreadable net fails the whole load (the page shows its error).
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            AnalyticsApi::netDailyFromRows({{{u"day"_s, u"2025-03-01"_s}, {u"net"_s, u"abc"_s}}}));
    }

    // A snippet is trimmed and holds at most 140 UTF-16 units, followed by an ellipsis when
    // something was cut off.
    void snippets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("short, trimmed") << u"  hi  "_s << u"hi"_s;
        QTest::newRow("150 characters") << QString(150, u'a') << QString(140, u'a') + u"…"_s;
        QTest::newRow("10,000 characters") << QString(10000, u'b') << QString(140, u'b') + u"…"_s;
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        // The emoji takes units 140 and 141, so a plain cut at 140 would keep half of it and leave
        // invalid text. The cut moves back to 139.
        QTest::newRow("surrogate pair at the cut")
            << QString(139, u'c') + emoji + u"tail"_s << QString(139, u'c') + u"…"_s;
        // A text that already ends in half a pair and an ellipsis loses the half, and the ellipsis
        // is not doubled.
        QTest::newRow("an earlier cut that split a pair")
            << QString(139, u'c') + emoji.left(1) + u"…"_s << QString(139, u'c') + u"…"_s;
        // The text is 141 units long with its ellipsis, over the limit, yet it comes back
        // unchanged. Taking a snippet of a snippet is therefore harmless.
        QTest::newRow("an earlier sound cut stays")
            << QString(140, u'd') + u"…"_s << QString(140, u'd') + u"…"_s;
    }
    void snippets() {
        QFETCH(QString, text);
        QFETCH(QString, snippet);
        QCOMPARE(TextSnippet::of(text), snippet);
    }

    // One log row as the backend sends it, whether it can be read, whether it keeps extra data and
    // which post it opens. An empty last column means that it opens none.
    void logRows_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hasExtra");
        QTest::addColumn<QString>("opens");
        const QString at = u"2025-03-01T10:00:00.000Z"_s;
        // The target is the comment, so the post to open comes from the extra data. The id may be
        // a number here and a text in the cases below.
        QTest::newRow("comment opens its post")
            << QJsonObject{{u"id"_s, 5},
                           {u"type"_s, u"delete_comment"_s},
                           {u"target_id"_s, u"c1"_s},
                           {u"extra_data"_s, QJsonObject{{u"post_id"_s, u"p1"_s}}},
                           {u"created_at"_s, at}}
            << true << true << u"p1"_s;
        // Extra data of the wrong kind is dropped without failing the row. For an action on a post
        // the target itself is the post, so nothing is lost for opening it.
        QTest::newRow("extra data not an object") << QJsonObject{{u"id"_s, u"6"_s},
                                                                 {u"type"_s, u"like_post"_s},
                                                                 {u"target_id"_s, u"p2"_s},
                                                                 {u"extra_data"_s, QJsonArray{1}},
                                                                 {u"created_at"_s, at}}
                                                  << true << false << u"p2"_s;
        QTest::newRow("profile opens nothing") << QJsonObject{{u"id"_s, u"7"_s},
                                                              {u"type"_s, u"update_profile"_s},
                                                              {u"target_id"_s, u"u1"_s},
                                                              {u"created_at"_s, at}}
                                               << true << false << QString();
        // The date is required: a text that cannot be parsed makes the whole row unreadable.
        QTest::newRow("created_at not a date")
            << QJsonObject{{u"id"_s, u"8"_s}, {u"created_at"_s, u"yesterday"_s}} << false << false
            << QString();
    }
    void logRows() {
        QFETCH(QJsonObject, row);
        QFETCH(bool, readable);
        QFETCH(bool, hasExtra);
        QFETCH(QString, opens);
        if (!readable) {
            // Unreadable rows are reported by an exception, so there is no entry to check any
            // further.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ActivityLogEntry::fromMap(row));
            return;
        }
        const ActivityLogEntry e = ActivityLogEntry::fromMap(row);
        QCOMPARE(e.extraData.has_value(), hasExtra);
        // A missing post id is turned into an empty text so that it can be compared with the
        // column.
        QCOMPARE(ActivityLogRules::postIdToOpen(e).value_or(QString()), opens);
        // The moment stays in UTC and is not moved to the zone of the machine.
        QCOMPARE(e.createdAt.timeSpec(), Qt::UTC);
    }

    void logTitlesAndErrors() {
        QCOMPARE(ActivityLogRules::titleForType(u"share_post"_s), u"شاركت منشوراً"_s);
        // An unknown type is shown as its raw text, and the next line gives it the general history
        // icon, so a new type in the log still shows as a row.
        QCOMPARE(ActivityLogRules::titleForType(u"made_up"_s), u"made_up"_s);
        QCOMPARE(ActivityLogRules::iconForType(u"made_up"_s), u"history"_s);
        // Neither the backend's text nor the names of its objects reach the user.
        const supabase::BackendError missing(supabase::BackendError::Kind::Rest, 404,
                                             u"relation \"activity_logs\" does not exist"_s,
                                             u"42P01"_s);
        const QString missingText = ActivityLogRules::friendlyErrorMessage(missing);
        QVERIFY(!missingText.contains(u"activity_logs"_s));
        QVERIFY(!missingText.contains(u".sql"_s));
        // An error of another kind takes the general message, which must not carry the backend's
        // detail either.
        const supabase::BackendError other(supabase::BackendError::Kind::Rest, 500,
                                           u"internal detail"_s, u"XX000"_s);
        QVERIFY(!ActivityLogRules::friendlyErrorMessage(other).contains(u"internal"_s));
    }
};

HALVIO_REGISTER_TEST(StudioRulesTest)

} // namespace halvio
#include "studio_rules_test.moc"
