// The tool pages: the zakat form's currencies, labels, amounts and notice, the age from a birth
// date, the calculator's keys in a window, the prayer times from the stand-in, and screenshots
// of each at 500, 900 and 1400 px, light and dark.
#include "app/core/app_theme.h"
#include "app/tools/age_calculator_page.h"
#include "app/tools/calculator_key.h"
#include "app/tools/calculator_page.h"
#include "app/tools/prayer_times_page.h"
#include "app/tools/tasbeeh_page.h"
#include "app/tools/world_clocks_page.h"
#include "app/tools/zakat_calculator_page.h"
#include "app/tools/zakat_rules.h"
#include "backend/tools_service/tools_stand_in.h"
#include "platform/tools/quran_text_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::AgeCalculatorPage;
using halvio::ZakatCalculatorPage;
using halvio::ZakatRules;
using halvio::test::click;
using halvio::test::findByName;
using halvio::test::waitFor;

namespace {

// A name that matches no label gives an empty string, so a missing label fails the caller's
// comparison instead of being dereferenced as null.
QString text(QWidget* root, const QString& name) {
    auto* label = findByName<QLabel>(root, name);
    return label ? label->text() : QString();
}

// The returned window owns the page through setParent, so a test's raw page pointer is good only
// while the window lives. There is no layout between them: both are sized by hand, and a later
// resize of the window alone would leave the page at its old width.
std::unique_ptr<QWidget> window(QWidget* page, int width) {
    auto w = std::make_unique<QWidget>();
    w->setLayoutDirection(Qt::RightToLeft);
    page->setParent(w.get());
    w->resize(width, 760);
    page->resize(width, 760);
    w->show();
    return w;
}

} // namespace

class ToolPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void currencySearch_data();
    void currencySearch();
    void amounts_data();
    void amounts();
    void zakatForm();
    void ages_data();
    void ages();
    void calculatorWindow();
    void prayerTimes();
    void worldClocksTickWhileShown();
    void screenshots_data();
    void screenshots();

private:
    // Started once in initTestCase and alive as long as the test object. Clients take their
    // settings from it, so it has to be listening before one is built.
    halvio::toolsservice::ToolsStandIn m_standIn;
};

// Qt Test runs this before the other slots and skips them when it fails, so no test meets a
// service that did not start.
void ToolPagesTest::initTestCase() {
    QVERIFY(m_standIn.listen() != 0);
}

void ToolPagesTest::currencySearch_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");
    // QStringList compares in order, so these rows fix the order of the currencies as well as
    // their choice. An empty search gives all 16, and the dinar row below keeps its five in the
    // same relative order.
    QTest::newRow("all") << QString()
                         << QStringList{u"SAR"_s, u"AED"_s, u"USD"_s, u"EUR"_s, u"GBP"_s, u"EGP"_s,
                                        u"IQD"_s, u"JOD"_s, u"KWD"_s, u"LBP"_s, u"LYD"_s, u"MAD"_s,
                                        u"OMR"_s, u"QAR"_s, u"TND"_s, u"YER"_s};
    QTest::newRow("dinar") << u"دينار"_s
                           << QStringList{u"IQD"_s, u"JOD"_s, u"KWD"_s, u"LYD"_s, u"TND"_s};
    QTest::newRow("code lower case") << u"usd"_s << QStringList{u"USD"_s};
    QTest::newRow("nothing") << u"xyz"_s << QStringList{};
}

void ToolPagesTest::currencySearch() {
    QFETCH(QString, search);
    QFETCH(QStringList, codes);
    QStringList got;
    for (const ZakatRules::Currency& c : ZakatRules::matching(search))
        got << c.code;
    QCOMPARE(got, codes);
}

void ToolPagesTest::amounts_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("zakat");
    QTest::newRow("ten thousand") << u"10000"_s << u"10,000.00"_s << u"250.00"_s;
    // 1234567.891 × 0.025 = 30864.197…, shown as 30,864.20. In the next row 12.5 × 0.025 = 0.3125,
    // shown as 0.31.
    QTest::newRow("grouped millions") << u"1234567.891"_s << u"1,234,567.89"_s << u"30,864.20"_s;
    QTest::newRow("small") << u"12.5"_s << u"12.50"_s << u"0.31"_s;
    QTest::newRow("exponent") << u"1e3"_s << u"1,000.00"_s << u"25.00"_s;
}

void ToolPagesTest::amounts() {
    QFETCH(QString, field);
    QFETCH(QString, total);
    QFETCH(QString, zakat);
    // The zakat is worked out from the amount as read, not from the formatted total, so rounding
    // happens only when each figure is written.
    const double amount = ZakatRules::readAmount(field);
    QCOMPARE(ZakatRules::formatAmount(amount), total);
    QCOMPARE(ZakatRules::formatAmount(ZakatRules::zakatOf(amount)), zakat);
}

// The steps build on each other: the currency left selected by the last search is the one the
// results further down are printed in.
void ToolPagesTest::zakatForm() {
    auto* page = new ZakatCalculatorPage;
    auto w = window(page, 900);
    auto* search = findByName<QLineEdit>(page, u"zakatSearch"_s);
    auto* currency = findByName<QComboBox>(page, u"zakatCurrency"_s);
    QCOMPARE(currency->count(), 16);
    QCOMPARE(text(page, u"zakatAmountLabel"_s), u"قيمة الأصول (ريال سعودي):"_s);
    search->setText(u"دينار"_s);
    // The count is checked with no wait, so the list has to be refilled within the setText call
    // itself. The first match then becomes the current currency, and the amount label follows it.
    QCOMPARE(currency->count(), 5);
    QCOMPARE(currency->currentData().toString(), u"IQD"_s);
    QCOMPARE(text(page, u"zakatAmountLabel"_s), u"قيمة الأصول (دينار عراقي):"_s);
    // No match: an empty list, the labels unchanged.
    search->setText(u"xyz"_s);
    QCOMPARE(currency->count(), 0);
    QCOMPARE(text(page, u"zakatAmountLabel"_s), u"قيمة الأصول (دينار عراقي):"_s);
    // Goes from an empty list back to one entry, which must be selected again by itself. USD stays
    // chosen for the rest of the test.
    search->setText(u"usd"_s);
    QCOMPARE(currency->currentData().toString(), u"USD"_s);

    // Empty, negative and unreadable amounts show the notice and no result.
    auto* amount = findByName<QLineEdit>(page, u"zakatAmount"_s);
    QWidget* result = findByName(page, u"zakatResultCard"_s);
    QWidget* notice = findByName(page, u"zakatNotice"_s);
    // Zero is refused along with the others. The first value is a null string, which clears the
    // field.
    for (const QString& bad : {QString(), u"-5"_s, u"abc"_s, u"0"_s}) {
        amount->setText(bad);
        click(findByName(page, u"zakatCalculate"_s));
        QVERIFY(notice->isVisible());
        QVERIFY(result->isHidden());
    }
    // Nothing is clicked here: the notice has to go away on its own within the limit.
    QVERIFY(waitFor([&] { return !notice->isVisible(); }, 6000));
    amount->setText(u"10000"_s);
    click(findByName(page, u"zakatCalculate"_s));
    QVERIFY(result->isVisible());
    QCOMPARE(text(page, u"zakatTotal"_s), u"إجمالي الأصول: 10,000.00 USD"_s);
    QCOMPARE(text(page, u"zakatDue"_s), u"مقدار الزكاة الواجبة (2.5%): 250.00 USD"_s);
    // A later bad amount leaves the result as it was.
    amount->setText(u"-1"_s);
    click(findByName(page, u"zakatCalculate"_s));
    QCOMPARE(text(page, u"zakatTotal"_s), u"إجمالي الأصول: 10,000.00 USD"_s);
}

void ToolPagesTest::ages_data() {
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("days");
    QTest::newRow("birthday") << QDate(1990, 5, 17) << QDate(2026, 5, 17) << 36 << 0 << 0;
    // 35 years reach 17 May 2025, 11 months more reach 17 April 2026, and 29 days are left to 16
    // May.
    QTest::newRow("day before") << QDate(1990, 5, 17) << QDate(2026, 5, 16) << 35 << 11 << 29;
    // One month after 31 January 2024 is held to 29 February, the last day of that month, which
    // leaves one day to 1 March.
    QTest::newRow("borrow february") << QDate(2000, 1, 31) << QDate(2024, 3, 1) << 24 << 1 << 1;
    // With no 29 February in 2001, the anniversary falls on the 28th and the year counts as
    // complete. The next row does the same with a month: 31 March plus one month is 30 April.
    QTest::newRow("leap day") << QDate(2000, 2, 29) << QDate(2001, 2, 28) << 1 << 0 << 0;
    QTest::newRow("month end") << QDate(2000, 3, 31) << QDate(2000, 4, 30) << 0 << 1 << 0;
    QTest::newRow("same day") << QDate(2026, 1, 1) << QDate(2026, 1, 1) << 0 << 0 << 0;
}

void ToolPagesTest::ages() {
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(int, years);
    QFETCH(int, months);
    QFETCH(int, days);
    const AgeCalculatorPage::Age age = AgeCalculatorPage::ageOn(birth, today);
    QCOMPARE(age.years, years);
    QCOMPARE(age.months, months);
    QCOMPARE(age.days, days);
    // The day total is the plain distance between the dates, independent of how the years, months
    // and days were split.
    QCOMPARE(age.totalDays, birth.daysTo(today));
    // A birth date one day after today gives -1, so a negative total is how a future date can be
    // told from a valid age, where the total is zero or more.
    QCOMPARE(AgeCalculatorPage::ageOn(today.addDays(1), today).totalDays, -1);
}

void ToolPagesTest::calculatorWindow() {
    auto* page = new halvio::CalculatorPage;
    auto w = window(page, 500);
    // The keys go through the real buttons, while the outcome is read from the page's rules
    // straight after the last click: 7 ÷ 2 = 3.5.
    for (const QString& key : {u"7"_s, u"÷"_s, u"2"_s, u"="_s})
        click(page->key(key));
    QCOMPARE(page->rules().result(), u"3.5"_s);
    click(page->key(u"C"_s));
    // Clearing puts the result back to "0", not to an empty text; only the expression becomes
    // empty.
    QCOMPARE(page->rules().result(), u"0"_s);
    QCOMPARE(page->rules().expression(), QString());
    // Every one of the 24 keys is there and enabled.
    for (const QString& key : halvio::CalculatorRules::keys()) {
        // Checked first so that a missing key is named in the failure and the next line never
        // dereferences null.
        QVERIFY2(page->key(key), qPrintable(key));
        QVERIFY(page->key(key)->isEnabled());
    }
}

void ToolPagesTest::prayerTimes() {
    // Declared before the window so that it is destroyed after it: the page is built on this
    // client and goes with the window.
    halvio::tools::QuranTextClient client(
        halvio::tools::ToolsServiceSettings::fromJson(m_standIn.clientSettings()));
    auto* page = new halvio::PrayerTimesPage(client);
    auto w = window(page, 900);
    // Holds only because the event loop has not run since the page was built; a wait placed above
    // this line could let the load finish.
    QVERIFY(page->isLoading());
    QVERIFY(waitFor([&] { return !page->isLoading(); }));
    QCOMPARE(text(page, u"prayerTime_Fajr"_s), u"04:52"_s);
    QCOMPARE(text(page, u"prayerTime_Isha"_s), u"19:52"_s);
    // A city the service does not know says so.
    bool done = false;
    // load() is started by hand here, so its end is caught through a flag set when the task
    // completes. The wait below runs the event loop that lets it get there.
    QCoro::connect(page->load(u"Atlantis"_s), page, [&] { done = true; });
    QVERIFY(waitFor([&] { return done; }));
    QCOMPARE(text(page, u"prayerError"_s), u"تعذّر تحميل أوقات الصلاة"_s);
}

void ToolPagesTest::worldClocksTickWhileShown() {
    auto* page = new halvio::WorldClocksPage;
    auto w = window(page, 900);
    // show() returns before the window system has put the window on screen, so the ticking is
    // checked only after exposure.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(page->isTicking());
    // Covered by another page, or its window hidden: nothing on screen changes.
    page->hide();
    QVERIFY(!page->isTicking());
    page->show();
    QVERIFY(page->isTicking());
    // Hiding the window hides the page without a hide() call on the page itself, a different path
    // from the one above. Both must stop the ticking at once, since no events are processed before
    // the checks.
    w->hide();
    QVERIFY(!page->isTicking());
}

void ToolPagesTest::screenshots_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (int width : {500, 900, 1400}) {
        QTest::addRow("%d light", width) << width << false;
        QTest::addRow("%d dark", width) << width << true;
    }
}

void ToolPagesTest::screenshots() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    // Applied before the pages are built, so each one is constructed under the theme it is
    // pictured in.
    halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                        : halvio::AppTheme::getLightTheme(u"default"_s));
    // Keeps the six rows' pictures apart, as in "500_dark". The blocks below each have their own
    // scope, so one page's window is gone before the next is made.
    const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
    {
        auto* page = new halvio::CalculatorPage;
        auto w = window(page, width);
        for (const QString& key : {u"1"_s, u"÷"_s, u"3"_s, u"="_s})
            click(page->key(key));
        halvio::test::saveScreenshot(w.get(), u"calculator_result_"_s + suffix);
        // Goes on from the result of 1 ÷ 3 and presses = with the bracket still open, which brings
        // up the error display.
        for (const QString& key : {u"×"_s, u"("_s, u"2"_s, u"="_s})
            click(page->key(key));
        halvio::test::saveScreenshot(w.get(), u"calculator_error_"_s + suffix);
    }
    {
        auto* page = new ZakatCalculatorPage;
        auto w = window(page, width);
        findByName<QLineEdit>(page, u"zakatSearch"_s)->setText(u"دينار"_s);
        halvio::test::saveScreenshot(w.get(), u"zakat_filtered_"_s + suffix);
        findByName<QLineEdit>(page, u"zakatAmount"_s)->setText(u"1234567.891"_s);
        page->calculate();
        // Lets the event loop run for a while so the result has settled before its picture. The
        // notice further down is pictured at once, because it hides itself after a time.
        QTest::qWait(350);
        halvio::test::saveScreenshot(w.get(), u"zakat_result_"_s + suffix);
        findByName<QLineEdit>(page, u"zakatAmount"_s)->setText(u"-5"_s);
        page->calculate();
        halvio::test::saveScreenshot(w.get(), u"zakat_notice_"_s + suffix);
    }
    {
        auto* page = new halvio::TasbeehPage;
        auto w = window(page, width);
        // The taps are made without waiting for the page's loading to end; the wait comes after
        // them, so the picture shows the count once loading is over.
        for (int i = 0; i < 35; ++i)
            page->tap();
        QVERIFY(waitFor([&] { return !page->isLoading(); }));
        halvio::test::saveScreenshot(w.get(), u"tasbeeh_"_s + suffix);
    }
    {
        auto w = window(new halvio::WorldClocksPage, width);
        halvio::test::saveScreenshot(w.get(), u"world_clocks_"_s + suffix);
    }
    {
        auto w = window(new AgeCalculatorPage, width);
        halvio::test::saveScreenshot(w.get(), u"age_"_s + suffix);
    }
    {
        // The client again comes before the window, so it outlives the page that uses it.
        halvio::tools::QuranTextClient client(
            halvio::tools::ToolsServiceSettings::fromJson(m_standIn.clientSettings()));
        auto* page = new halvio::PrayerTimesPage(client);
        auto w = window(page, width);
        QVERIFY(waitFor([&] { return !page->isLoading(); }));
        halvio::test::saveScreenshot(w.get(), u"prayer_times_"_s + suffix);
    }
    // The theme is set on the application, not on a window, so it would carry over into whatever
    // test runs next.
    halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
}

HALVIO_REGISTER_TEST(ToolPagesTest)
#include "tool_pages_test.moc"
