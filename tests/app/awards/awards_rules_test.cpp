// The rules of the medal and level screens as tables: medal progress and eligibility, the
// percent texts of the card and the detail page, the pyramid's band widths, the rates in
// Eastern Arabic digits, the tips of each level, the verification progress and messages, and
// the bad input the screens meet (stored counts, profile rows, reasons).
#include "app/awards/awards_api.h"
#include "app/awards/medal_catalogue.h"
#include "app/awards/medal_detail_page.h"
#include "app/awards/pyramid_chart.h"
#include "app/awards/user_awards_page.h"
#include "app/awards/user_badges_popup.h"
#include "app/awards/user_levels_overview_page.h"
#include "app/awards/user_statistics_page.h"
#include "app/awards/user_stats.h"
#include "app/core/user_facing_error.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

using StatsMap = QMap<QString, qint64>;

// Qt Test runs a slot such as medalProgress once for each row that medalProgress_data adds, and
// QFETCH looks the columns up by name, so names and types must agree between the two. The class
// has no fields: a row takes nothing from an earlier one, and a slot can be run alone.
class AwardsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Card and detail are separate columns because one percent is turned into text by two rules:
    // the card cuts the fraction off, the detail page rounds. Eligibility is a third column, since
    // a shown 100% does not prove that the conditions are met.
    void medalProgress_data() {
        QTest::addColumn<int>("medal");
        QTest::addColumn<StatsMap>("stats");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("eligible");
        using S = StatsMap;
        QTest::newRow("all zero") << 1 << S{} << u"0%"_s << u"0%"_s << false;
        QTest::newRow("newcomer met")
            << 6 << S{{u"followers"_s, 20}, {u"views"_s, 50}} << u"100%"_s << u"100%"_s << true;
        // The two texts differ, so the percent lies between 7.5 and 8: cut it is 7%, rounded it is
        // 8%.
        QTest::newRow("bronze from the newcomer's counts")
            << 3 << S{{u"followers"_s, 20}, {u"views"_s, 50}} << u"7%"_s << u"8%"_s << false;
        // Three conditions are met and likes stand at 1999 of 2000, or 0.9995. The mean is 3.9995
        // / 4 = 99.9875%, cut to 99% on the card and rounded to 100% on the detail page, while the
        // medal is still not earned.
        QTest::newRow("gold one like short")
            << 1
            << S{{u"followers"_s, 1000}, {u"views"_s, 10000}, {u"posts"_s, 50}, {u"likes"_s, 1999}}
            << u"99%"_s << u"100%"_s << false;
        // The surplus of followers is capped at that condition's own share: 1 for followers and 0
        // for views average to 50%. Without the cap, the followers would hide the missing views.
        QTest::newRow("above a threshold counts once")
            << 6 << S{{u"followers"_s, 2000}, {u"views"_s, 0}} << u"50%"_s << u"50%"_s << false;
        // With no conditions the result is 0% and not eligible, however large the counts, so such
        // a medal cannot be earned through statistics.
        QTest::newRow("manager has no conditions")
            << 7 << S{{u"followers"_s, 100000}} << u"0%"_s << u"0%"_s << false;
    }
    void medalProgress() {
        QFETCH(int, medal);
        QFETCH(StatsMap, stats);
        QFETCH(QString, card);
        QFETCH(QString, detail);
        QFETCH(bool, eligible);
        const MedalEntry entry = MedalCatalogue::entry(medal);
        const MedalProgress p =
            MedalCatalogue::_computeProgressAndEligibility(entry.conditions, stats);
        QCOMPARE(UserAwardsPage::cardPercent(p.percent), card);
        QCOMPARE(MedalDetailPage::roundedPercent(p.percent), detail);
        QCOMPARE(p.eligible, eligible);
    }

    void conditionsFromStoredValues_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"followers"_s, 1}}) << 1 << true;
        // Text holding an object is parsed like the object itself. The statistics used below have
        // no views, yet the threshold of 0 is met, so a missing count is taken as 0.
        QTest::newRow("json text") << QJsonValue(u"{\"followers\":1,\"views\":0}"_s) << 2 << true;
        // An array inside the text and a bare number both end as an empty map, which is not
        // eligible.
        QTest::newRow("text not an object") << QJsonValue(u"[1]"_s) << 0 << false;
        QTest::newRow("a number") << QJsonValue(3) << 0 << false;
        // The condition is kept, hence the count of 1, but it blocks eligibility. Dropping it
        // would give a count of 0, and reading it as 0 would let the 5 followers pass.
        QTest::newRow("threshold not a number")
            << QJsonValue(QJsonObject{{u"followers"_s, u"many"_s}}) << 1 << false;
    }
    void conditionsFromStoredValues() {
        QFETCH(QJsonValue, value);
        QFETCH(int, count);
        QFETCH(bool, eligible);
        const auto conditions = MedalCatalogue::_normalizeMap(value);
        QCOMPARE(conditions.size(), count);
        const MedalProgress p =
            MedalCatalogue::_computeProgressAndEligibility(conditions, {{u"followers"_s, 5}});
        QCOMPARE(p.eligible, eligible);
    }

    void medalLooks() {
        QCOMPARE(MedalCatalogue::_fallbackMedals().size(), 8);
        // The newcomer's page header is red although its card is cyan.
        QCOMPARE(MedalCatalogue::_gradientForMedal(u"newcomer"_s).first, QColor(0x26C6DA));
        QCOMPARE(MedalCatalogue::_detailGradientForKey(u"newcomer"_s).first, QColor(0xB71C1C));
        // An unknown key still gets a gradient but has an empty image path, so a caller has to
        // cope with a medal that has no picture.
        QCOMPARE(MedalCatalogue::_gradientForMedal(u"other"_s).first, QColor(0x455A64));
        QVERIFY(MedalCatalogue::imagePath(u"other"_s).isEmpty());
        // Walking the catalogue makes a medal added without its picture fail here, with its key as
        // the message.
        for (const MedalEntry& e : MedalCatalogue::_fallbackMedals())
            QVERIFY2(QFile::exists(MedalCatalogue::imagePath(e.key)), qPrintable(e.key));
        QCOMPARE(MedalCatalogue::_humanReadableCondition(u"recent_followers_growth"_s, 50),
                 u"زيادة المتابعين خلال الفترة الأخيرة: 50 (يُحتاج مراجعة)"_s);
    }

    // The factors follow 0.34 + 0.66 * value / max: 300 of 1000 gives 0.34 + 0.198 = 0.538, and
    // the largest value gives 1.0. The base of 0.34 keeps a band with a tiny value wide enough to
    // see.
    void pyramidWidths_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<double>("factor");
        QTest::newRow("shares") << 10LL << 1000LL << 0.3466;
        QTest::newRow("comments") << 50LL << 1000LL << 0.373;
        QTest::newRow("engagement") << 300LL << 1000LL << 0.538;
        QTest::newRow("views") << 1000LL << 1000LL << 1.0;
        // A maximum of 0 must give the base width; 0 / 0 would be NaN, which fails the comparison
        // below.
        QTest::newRow("no positive value") << 0LL << 0LL << 0.34;
    }
    void pyramidWidths() {
        QFETCH(qint64, value);
        QFETCH(qint64, max);
        QFETCH(double, factor);
        QVERIFY(qAbs(PyramidChart::factorFor(value, max) - factor) < 1e-9);
    }

    void ratesInEasternDigits_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("views");
        QTest::addColumn<QString>("text");
        // Five interactions without a view read as 100%, while nothing at all reads as 0% in the
        // last row. A plain division would give infinity here and NaN there.
        QTest::newRow("no views") << 5LL << 0LL << u"١٠٠.٠%"_s;
        // 56 / 1234 is 0.0454, shown with one decimal as 4.5%. The digits are Eastern Arabic, the
        // point and the percent sign are not.
        QTest::newRow("engagement of 1234 views") << 56LL << 1234LL << u"٤.٥%"_s;
        QTest::newRow("nothing") << 0LL << 0LL << u"٠.٠%"_s;
    }
    void ratesInEasternDigits() {
        QFETCH(qint64, count);
        QFETCH(qint64, views);
        QFETCH(QString, text);
        QCOMPARE(UserStatisticsPage::_pct(UserStatisticsPage::ratioOf(count, views)), text);
    }

    void levelTips_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        // The tips of the current level describe the next one: a beginner reads what the
        // intermediate level asks for. The count of 7 includes this heading.
        QTest::newRow("current beginner") << int(UserLevel::Beginner) << true << true << 7
                                          << u"للانتقال إلى مستوى \"متوسط\" تحتاج إلى:"_s;
        QTest::newRow("current legend") << int(UserLevel::Legend) << true << true << 3
                                        << u"تهانينا! لقد وصلت إلى أعلى مستوى في المنصة 🏆"_s;
        QTest::newRow("locked") << int(UserLevel::Expert) << false << false << 6
                                << u"هذا المستوى مقفل حاليًا"_s;
        QTest::newRow("reached") << int(UserLevel::Newbie) << false << true << 5
                                 << u"مبروك! لقد حققت متطلبات هذا المستوى بالفعل"_s;
    }
    void levelTips() {
        QFETCH(int, level);
        QFETCH(bool, current);
        QFETCH(bool, unlocked);
        QFETCH(int, count);
        QFETCH(QString, first);
        const QStringList tips =
            UserLevelsOverviewPage::_getTipsForLevel(UserLevel(level), current, unlocked);
        // A failed QCOMPARE leaves the function, so checking the size first keeps first() from
        // running on an empty list.
        QCOMPARE(tips.size(), count);
        QCOMPARE(tips.first(), first);
        // The count of 7 singles out the current beginner's row; another row with seven tips would
        // enter this block too.
        if (count == 7) {
            QCOMPARE(tips[1], u"جمع 100 متابع"_s);
            QCOMPARE(tips[2], u"نشر 25 منشور على الأقل"_s);
            QCOMPARE(tips[3], u"الحصول على 1000 مشاهدة إجمالية"_s);
        }
    }

    // The level cards' entrance: each card's part of the run, its overshoot and its end.
    void entranceScale_data() {
        // Low and high bound the scale, so the shape of the curve may change within them. Where
        // both are equal, as before a card's turn or after its end, the value must be exact.
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("first at the start") << 0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("first on its way") << 0 << 0.1 << 0.3 << 0.9;
        // A low bound above 1 demands a real overshoot, not just arrival at full size.
        QTest::newRow("first past its size") << 0 << 0.35 << 1.0001 << 1.2;
        QTest::newRow("first done") << 0 << 0.5 << 1.0 << 1.0;
        QTest::newRow("third before its turn") << 2 << 0.2 << 0.0 << 0.0;
        // Same bounds as the first card at 0.1: the third card starts 0.2 later, which fits a
        // delay of 0.1 per index.
        QTest::newRow("third on its way") << 2 << 0.3 << 0.3 << 0.9;
        QTest::newRow("last before its turn") << 7 << 0.7 << 0.0 << 0.0;
        // The last card's part is cut at the run's end: [0.7, 1.0].
        QTest::newRow("last near the end") << 7 << 0.95 << 1.0 << 1.2;
        QTest::newRow("last at the end") << 7 << 1.0 << 1.0 << 1.0;
    }
    void entranceScale() {
        QFETCH(int, index);
        QFETCH(double, progress);
        QFETCH(double, low);
        QFETCH(double, high);
        const double scale = UserLevelsOverviewPage::cardScale(index, progress);
        QVERIFY2(scale >= low && scale <= high, qPrintable(QString::number(scale)));
    }

    void badgesPopupMedals_data() {
        QTest::addColumn<QList<int>>("granted");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("none") << QList<int>{} << QStringList{};
        // Medal 1 is granted but adds no key; the popup shows just the newcomer for this pair.
        QTest::newRow("bronze and newcomer") << QList<int>{1, 6} << QStringList{u"newcomer"_s};
        // The keys do not follow the order of the ids: 7 is the manager and 8 the founder, yet the
        // founder leads.
        QTest::newRow("founder first, once")
            << QList<int>{7, 8} << QStringList{u"founder"_s, u"manager"_s};
    }
    void badgesPopupMedals() {
        QFETCH(QList<int>, granted);
        QFETCH(QStringList, keys);
        QCOMPARE(UserBadgesPopup::medalKeysOf(granted), keys);
        QCOMPARE(UserBadgesPopup::title(UserLevel::Celebrity), u"المستوى 7 - نجم صاعد"_s);
    }

    void verificationProgress_data() {
        QTest::addColumn<qint64>("followers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("met");
        QTest::newRow("9999") << 9999LL << u"أنت قريب من الوصول!"_s << false;
        // The message does not change when the goal is reached; blueMet is what tells 10000 from
        // 9999.
        QTest::newRow("10000") << 10000LL << u"أنت قريب من الوصول!"_s << true;
        QTest::newRow("9000") << 9000LL << u"أنت قريب من الوصول!"_s << false;
        QTest::newRow("7000") << 7000LL << u"واصل النمو لزيادة متابعيك"_s << false;
        QTest::newRow("6999") << 6999LL << u"واصل النشر لزيادة متابعيك"_s << false;
    }
    void verificationProgress() {
        QFETCH(qint64, followers);
        QFETCH(QString, message);
        QFETCH(bool, met);
        const UserStats s = UserStats::fromProfile({{u"followers_count"_s, followers}}, 0);
        QCOMPARE(s.followersStatusMessage(), message);
        QCOMPARE(s.blueMet(), met);
        // Progress is the share of 10000 followers, cut to whole percents: 9999 gives 0.9999 * 100
        // = 99.99, so 99, and 9999 / 100 is 99 in integers.
        QCOMPARE(QString::number(int(s.followersProgress() * 100)),
                 QString::number(std::min<qint64>(100, followers / 100)));
    }

    // A field of the wrong type must throw instead of turning into 0 or false, which would look
    // like real data. A missing field is accepted, as the empty row shows.
    void badProfileRowsFailTheLoad_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<bool>("ok");
        QTest::newRow("followers text") << QJsonObject{{u"followers_count"_s, u"abc"_s}} << false;
        QTest::newRow("time not iso")
            << QJsonObject{{u"verification_requested_at"_s, u"yesterday"_s}} << false;
        QTest::newRow("flag not bool") << QJsonObject{{u"is_verified"_s, u"yes"_s}} << false;
        QTest::newRow("server time")
            << QJsonObject{{u"verification_requested_at"_s, u"2026-12-17T05:16:07.123456+00:00"_s},
                           {u"verification_status"_s, u"pending"_s}}
            << true;
        QTest::newRow("no row") << QJsonObject{} << true;
    }
    void badProfileRowsFailTheLoad() {
        QFETCH(QJsonObject, row);
        QFETCH(bool, ok);
        bool loaded = true;
        // Declared outside the try block so that the loaded values can be examined after it.
        UserStats s;
        try {
            s = UserStats::fromProfile(row, 0);
        } catch (const std::exception&) {
            loaded = false;
        }
        QCOMPARE(loaded, ok);
        if (ok && row.contains(u"verification_requested_at"_s)) {
            QVERIFY(s.verificationRequestedAt && s.verificationRequestedAt->isValid());
            QVERIFY(s.bluePending());
        }
        // The empty row must also give 11 keys, so toJson writes fields that the profile row did
        // not have.
        if (ok)
            QCOMPARE(s.toJson().keys().size(), 11);
    }

    void rejectionReasons_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("refused");
        // Blank input is allowed and means that no reason is sent, which differs from a refused
        // one.
        QTest::newRow("blanks") << u"   "_s << QString() << false;
        QTest::newRow("trimmed") << u"  ضعيف  "_s << u"ضعيف"_s << false;
        QTest::newRow("ten thousand") << QString(10000, u'x') << QString() << true;
    }
    void rejectionReasons() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(bool, refused);
        try {
            const std::optional<QString> reason = AwardsApi::rejectionReason(typed);
            QVERIFY(!refused);
            QCOMPARE(reason.value_or(QString()), sent);
            // value_or turns a missing reason into an empty text, so this second check is needed
            // to tell the two apart.
            QCOMPARE(reason.has_value(), !sent.isEmpty());
        } catch (const UserFacingError& e) {
            // The refusal must carry 500 in its message, in Western digits. The sent column is not
            // read for a refused row.
            QVERIFY(refused);
            QVERIFY(e.message().contains(u"500"_s));
        }
    }

    void countsOfRows() {
        // A row without the column adds 0, so the sum is 2 + 0. Text in the column throws instead,
        // so a bad row cannot quietly lower a total.
        QCOMPARE(AwardsApi::sumColumn(QJsonArray{QJsonObject{{u"v"_s, 2}}, QJsonObject{}}, u"v"_s),
                 2);
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            AwardsApi::sumColumn(QJsonArray{QJsonObject{{u"v"_s, u"abc"_s}}}, u"v"_s));
    }
};

// Placed inside the namespace, so the class name needs no qualifier. The moc include below is
// required because a Q_OBJECT class is defined in a .cpp file.
HALVIO_REGISTER_TEST(AwardsRulesTest)

} // namespace halvio
#include "awards_rules_test.moc"
