// The Quran reader screen against the stand-in on a scripted player: the first view, text
// sizes, the surah and hizb sheets, playing from an ayah's control and pausing from the bar,
// bookmarks, and screenshots at 500, 900 and 1400 px, light and dark (page, night mode, player
// bar, surah and hizb sheets).
#include "app/core/app_theme.h"
#include "app/quran/quran_page.h"
#include "app/quran/quran_reader.h"
#include "backend/tools_service/tools_stand_in.h"
#include "platform/store/preference_store.h"
#include "platform/tools/quran_text_client.h"
#include "platform/ui/navigator.h"
#include "tests/app/quran/scripted_quran_player.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::QuranPage;
using halvio::test::click;
using halvio::test::findByName;
using halvio::test::waitFor;

namespace {

QString text(QWidget* root, const QString& name) {
    auto* label = findByName<QLabel>(root, name);
    return label ? label->text() : QString();
}

} // namespace

class QuranPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstViewAndSizes();
    void sheetsAndBookmarks();
    void playAndPauseFromTheBar();
    void tappedRowOutlivesItsClick_data();
    void tappedRowOutlivesItsClick();
    void screenshots_data();
    void screenshots();

private:
    // Members are destroyed in reverse order, so the window goes before the player and the client,
    // which the page holds only as raw pointers. Keep the window declared after both. The page
    // pointer owns nothing.
    struct Shown {
        std::unique_ptr<halvio::tools::QuranTextClient> client;
        std::unique_ptr<ScriptedQuranPlayer> player;
        std::unique_ptr<QWidget> window;
        QuranPage* page = nullptr;
    };
    std::unique_ptr<Shown> show(int width = 900);

    halvio::toolsservice::ToolsStandIn m_standIn;
    // Holds prefs.json and serves as the download folder. It is declared before the store, so the
    // folder is removed only after the store is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<halvio::PreferenceStore> m_prefs;
};

void QuranPageTest::initTestCase() {
    // If this fails, QtTest skips the test slots, so none of them runs without a service to ask.
    QVERIFY(m_standIn.listen() != 0);
    m_prefs = std::make_unique<halvio::PreferenceStore>(m_dir.filePath(u"prefs.json"_s));
}

std::unique_ptr<QuranPageTest::Shown> QuranPageTest::show(int width) {
    auto s = std::make_unique<Shown>();
    s->client = std::make_unique<halvio::tools::QuranTextClient>(
        halvio::tools::ToolsServiceSettings::fromJson(m_standIn.clientSettings()));
    s->player = std::make_unique<ScriptedQuranPlayer>();
    QuranPage::Options options;
    options.client = s->client.get();
    options.player = s->player.get();
    options.preferences = m_prefs.get();
    options.downloadFolder = m_dir.path();
    s->window = std::make_unique<QWidget>();
    // The direction is set on the window by hand, so the right-edge check in firstViewAndSizes
    // does not hang on the system's language.
    s->window->setLayoutDirection(Qt::RightToLeft);
    s->page = new QuranPage(options);
    auto* nav = new halvio::Navigator(s->page, s->window.get());
    auto* l = new QVBoxLayout(s->window.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    s->window->resize(width, 820);
    s->window->show();
    return s;
}

void QuranPageTest::firstViewAndSizes() {
    auto s = show();
    QWidget* w = s->window.get();
    // Checked without a wait: the page number and the total must be there before any text has
    // arrived. The surah name below comes with the text and is waited for.
    QCOMPARE(text(w, u"quranPageLabel"_s), u"الصفحة 1 من 604"_s);
    QVERIFY(waitFor([&] { return text(w, u"quranSurahName"_s) == u"سورة الفاتحة"_s; }));
    QVERIFY(!findByName<QPushButton>(w, u"quranPrevPage"_s)->isEnabled());
    QVERIFY(findByName<QPushButton>(w, u"quranNextPage"_s)->isEnabled());
    // Each verse reads from the right edge, its first line level with its number.
    auto* verse = findByName<QLabel>(w, u"quranAyahText_7"_s);
    QVERIFY(verse);
    // In a right-to-left widget Qt mirrors a plain AlignLeft to the right. Resolving the alignment
    // against the direction gives the edge the reader really sees, whichever flag the label was
    // given.
    const Qt::Alignment shown =
        QStyle::visualAlignment(verse->layoutDirection(), verse->alignment());
    QVERIFY(shown & Qt::AlignRight);
    QVERIFY(shown & Qt::AlignTop);
    QCOMPARE(text(w, u"quranFontSize"_s), u"حجم الخط: 24"_s);
    // The button is looked up again for every press, so the loop does not rely on it surviving a
    // change of size.
    for (int i = 0; i < 10; ++i)
        click(findByName(w, u"quranFontPlus"_s));
    QCOMPARE(text(w, u"quranFontSize"_s), u"حجم الخط: 40"_s);
    for (int i = 0; i < 15; ++i)
        click(findByName(w, u"quranFontMinus"_s));
    QCOMPARE(text(w, u"quranFontSize"_s), u"حجم الخط: 16"_s);
    // The player bar is not there before the first playback.
    QVERIFY(!findByName(w, u"quranPlayerBar"_s)->isVisible());
}

void QuranPageTest::sheetsAndBookmarks() {
    auto s = show();
    QWidget* w = s->window.get();
    // The first page must have its text before a sheet moves the reader on, or a late answer could
    // mix with the next request.
    QVERIFY(waitFor([&] { return findByName(w, u"quranAyahText_1"_s); }));
    // Surah 112 opens the page its first ayah lies on.
    click(findByName(w, u"quranIndex"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"quranSurahEntry_112"_s); }));
    click(findByName(w, u"quranSurahEntry_112"_s));
    QVERIFY(waitFor([&] { return text(w, u"quranPageLabel"_s) == u"الصفحة 604 من 604"_s; }));
    QVERIFY(!findByName<QPushButton>(w, u"quranNextPage"_s)->isEnabled());
    // Hizb 2 asks for page 11, which the service does not have: an empty page, the number kept.
    click(findByName(w, u"quranHizbs"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"quranHizbEntry_2"_s); }));
    QCOMPARE(findByName<QPushButton>(w, u"quranHizbEntry_2"_s)->text(),
             u"الحزب 2\nمن صفحة 11 إلى 21"_s);
    click(findByName(w, u"quranHizbEntry_2"_s));
    // Waiting for the sheet to go as well matters: right after the click the reader may not have
    // begun to load, and isLoading alone would already pass.
    QVERIFY(waitFor(
        [&] { return !s->page->reader().isLoading() && !findByName(w, u"quranHizbSheet"_s); }));
    QVERIFY(waitFor([&] { return !s->page->reader().isLoading(); }));
    QCOMPARE(text(w, u"quranPageLabel"_s), u"الصفحة 604 من 604"_s);
    // Ayahs are numbered through the whole Quran. Of 6236, the last three surahs hold 4, 5 and 6,
    // so surah 112 begins at 6236 - 15 + 1 = 6222. Its absence shows that the old text of page 604
    // was cleared although the label still names that page.
    QVERIFY(!findByName(w, u"quranAyahText_6222"_s));

    // Bookmarking twice lists the page once; removing the last one hides the block.
    click(findByName(w, u"quranBookmark"_s));
    click(findByName(w, u"quranBookmark"_s));
    QVERIFY(findByName(w, u"quranBookmark_604"_s));
    // Comparing the whole list also shows that no bookmark came over from another test through the
    // shared store.
    QCOMPARE(s->page->reader().bookmarks(), QList<int>{604});
    QVERIFY(findByName(w, u"quranBookmarks"_s)->isVisible());
    click(findByName(w, u"quranBookmarkRemove_604"_s));
    QVERIFY(!findByName(w, u"quranBookmarks"_s)->isVisible());
}

void QuranPageTest::playAndPauseFromTheBar() {
    auto s = show();
    QWidget* w = s->window.get();
    QVERIFY(waitFor([&] { return findByName(w, u"quranAyahPlay_3"_s); }));
    click(findByName(w, u"quranAyahPlay_3"_s));
    // Playback does not have to start within the click, so the reader is polled until it names
    // ayah 3.
    QVERIFY(waitFor([&] { return s->page->reader().currentAyahNumber() == 3; }));
    QVERIFY(findByName(w, u"quranPlayerBar"_s)->isVisible());
    QVERIFY(findByName(w, u"quranPlayPause"_s)->isVisible());
    QVERIFY(findByName(w, u"quranAyahPlay_3"_s)->property("playing").toBool());
    // Both signals carry milliseconds: 65000 is one minute and five seconds, shown as 01:05, and
    // 3000 is shown as 00:03.
    Q_EMIT s->player->durationChanged(65000);
    Q_EMIT s->player->positionChanged(3000);
    QCOMPARE(text(w, u"quranDuration"_s), u"01:05"_s);
    QCOMPARE(text(w, u"quranPosition"_s), u"00:03"_s);
    // Pausing from the bar hides it; the ayah's own control shows play again.
    click(findByName(w, u"quranPlayPause"_s));
    // No wait here: the pause has to clear the current ayah before the click returns.
    QVERIFY(!s->page->reader().currentAyahNumber());
    QVERIFY(!findByName(w, u"quranPlayPause"_s)->isVisible());
    QVERIFY(!findByName(w, u"quranAyahPlay_3"_s)->property("playing").toBool());
    // The bar's room stays once something played.
    QVERIFY(findByName(w, u"quranPlayerBar"_s)->isVisible());
}

// A tap on a row's own button rebuilds the list it sits in. The button must survive its click
// (Qt still touches it after the click returns) and leave the page at once.
void QuranPageTest::tappedRowOutlivesItsClick_data() {
    QTest::addColumn<QString>("button");
    QTest::addRow("ayah play") << u"quranAyahPlay_2"_s;
    QTest::addRow("bookmark open") << u"quranBookmarkOpen_1"_s;
    QTest::addRow("bookmark remove") << u"quranBookmarkRemove_1"_s;
}

void QuranPageTest::tappedRowOutlivesItsClick() {
    QFETCH(QString, button);
    auto s = show();
    QWidget* w = s->window.get();
    QVERIFY(waitFor([&] { return findByName(w, u"quranAyahPlay_2"_s); }));
    // Every row sets the bookmark, even the one that taps the play button, so all three start from
    // the same page and need the same cleanup.
    click(findByName(w, u"quranBookmark"_s));
    QVERIFY(findByName(w, u"quranBookmark_1"_s));
    // A QPointer turns null when its widget is deleted. That lets the checks below tell a living
    // button from a deleted one, where a raw pointer would dangle.
    QPointer<QWidget> tapped = findByName(w, button);
    QVERIFY(tapped);
    click(tapped);
    QVERIFY(tapped);
    // The button still exists but is already hidden and taken out of the window's tree, so a
    // search from the window can no longer find it.
    QVERIFY(!tapped->isVisible());
    QVERIFY(!w->isAncestorOf(tapped));
    // Gone once the loop runs again.
    QVERIFY(waitFor([&] { return !tapped; }));
    if (button == u"quranBookmarkRemove_1"_s)
        QVERIFY(s->page->reader().bookmarks().isEmpty());
    // The store outlives this window, so the bookmark is removed here; otherwise the next row
    // would start with page 1 already marked.
    m_prefs->remove(halvio::QuranReader::kBookmarksKey);
}

void QuranPageTest::screenshots_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // Three widths, each in light and dark, give six rows.
    for (int width : {500, 900, 1400}) {
        QTest::addRow("%d light", width) << width << false;
        QTest::addRow("%d dark", width) << width << true;
    }
}

void QuranPageTest::screenshots() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    // The theme belongs to the whole application and is applied before show(), so the window is
    // built with it from the start.
    halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                        : halvio::AppTheme::getLightTheme(u"default"_s));
    // Gives for example 500_dark, so the six rows write to different names.
    const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
    auto s = show(width);
    QWidget* w = s->window.get();
    QVERIFY(waitFor([&] { return findByName(w, u"quranAyahPlay_1"_s); }));
    halvio::test::saveScreenshot(w, u"quran_page_"_s + suffix);
    click(findByName(w, u"quranAyahPlay_2"_s));
    QVERIFY(waitFor([&] { return s->page->reader().currentAyahNumber() == 2; }));
    Q_EMIT s->player->durationChanged(5000);
    // 1800 of 5000 ms is 36 percent, which puts the picture partway through the ayah.
    Q_EMIT s->player->positionChanged(1800);
    halvio::test::saveScreenshot(w, u"quran_player_"_s + suffix);
    s->page->toggleNightMode();
    halvio::test::saveScreenshot(w, u"quran_night_"_s + suffix);
    // Switched back, so that the sheets are pictured without night mode.
    s->page->toggleNightMode();
    click(findByName(w, u"quranIndex"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"quranSurahEntry_1"_s); }));
    // An entry can exist before the sheet has finished appearing, so the picture waits a little
    // longer.
    QTest::qWait(350);
    halvio::test::saveScreenshot(w, u"quran_surahs_"_s + suffix);
    // The key goes to the widget that has the focus, which may be in the sheet, and to the window
    // if there is none. The surah sheet must be gone before the hizb sheet is opened.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !findByName(w, u"quranSurahSheet"_s); }));
    click(findByName(w, u"quranHizbs"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"quranHizbEntry_1"_s); }));
    QTest::qWait(350);
    halvio::test::saveScreenshot(w, u"quran_hizbs_"_s + suffix);
    // Put back to light, since the theme would otherwise stay on for whatever runs next in this
    // process.
    halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
}

HALVIO_REGISTER_TEST(QuranPageTest)
#include "quran_page_test.moc"
