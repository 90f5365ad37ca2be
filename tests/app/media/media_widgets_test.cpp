/*
 * Checks the media widgets in real windows, feeding them pictures from a test server that the
 * fixture owns. Widgets load by URL, so the checks first wait for a state and then compare
 * geometry, sampled pixels, hit counts or the navigator's current page. Slots with a `_data` twin
 * run once per row of it. initTestCase has to come first: it starts the server that later slots
 * dereference and sets the light theme that WidgetsLook returns to. The entry point is a named
 * function, so its caller must already have created the QApplication.
 */
#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "app/media/feed_image.h"
#include "app/media/feed_multi_image.h"
#include "app/media/full_screen_image_page.h"
#include "app/media/full_screen_image_viewer.h"
#include "app/media/upload_progress_bar.h"
#include "platform/media/zoom_image_view.h"
#include "platform/ui/navigator.h"
#include "tests/app/media/media_test_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest/QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::waitFor;

namespace {

// A top-level window of a given size holding one widget at the top, the rest empty; a page
// (`fill`) takes the whole window, as the navigator gives it.
struct WidgetsHost {
    // Owns the content as well: adding it to the layout makes it a child of this window. Widgets
    // created with a bare `new` in the tests are therefore freed with the host, and pointers to
    // them end there.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Without `fill`, the trailing stretch takes the spare height, so the content keeps the height
    // it asks for and the height checks measure the widget and not the window.
    explicit WidgetsHost(QWidget* content, QSize size = {480, 900}, bool fill = false) {
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content, fill ? 1 : 0);
        if (!fill)
            layout->addStretch(1);
        window->show();
    }
};

// Applies the light or dark theme for one block, light again after it.
struct WidgetsLook {
    // The theme is set on the whole application, so declare this before the host in a block:
    // locals are destroyed in reverse order, and the widgets are then gone before the theme
    // switches back.
    explicit WidgetsLook(bool dark) {
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
    }
    // Also runs when a failing check returns early from the slot, so a dark round can't leak into
    // the next test.
    ~WidgetsLook() { AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s)); }
};

// Registers `count` pictures of 800 x 600 and returns their URLs in order. The tag keeps the names
// of different tests apart on the shared server.
QStringList servePictures(test::MediaTestServer& server, const QString& tag, int count) {
    static const QColor colors[] = {QColor(0x1565C0), QColor(0x2E7D32), QColor(0xC62828),
                                    QColor(0x6A1B9A), QColor(0xEF6C00), QColor(0x00838F)};
    QStringList urls;
    // With the tag "pager" and a count of 3 this serves pager_0.png to pager_2.png, the last in
    // 0xC62828, the red that the pager test samples. A seventh picture would repeat the first
    // colour.
    for (int i = 0; i < count; ++i)
        urls << server.servePicture(u"%1_%2.png"_s.arg(tag).arg(i), {800, 600}, colors[i % 6]);
    return urls;
}

// Asks whether the tiles have settled, not whether they succeeded: a tile in the Error state
// counts too. A grid without tiles gives true at once.
bool allLoaded(FeedMultiImage& grid) {
    for (int i = 0; i < grid.tileCount(); ++i)
        if (grid.tile(i)->state() == NetworkImage::State::Loading ||
            grid.tile(i)->state() == NetworkImage::State::Empty)
            return false;
    return true;
}

// The pictures have finished fading in over their placeholders.
bool fadesDone(QWidget& widget) {
    // Finds the animations through QObject parentage, at any depth below the widget. With no
    // animation present the answer is true, so it means something only after the pictures have
    // loaded.
    for (const QVariantAnimation* fade : widget.findChildren<QVariantAnimation*>())
        if (fade->state() == QAbstractAnimation::Running)
            return false;
    return true;
}

} // namespace

class MediaWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void progressBarValues_data();
    void progressBarValues();
    void progressBarAnimatesAndCancels();
    void progressBarScreenshots();
    void feedImageHeight_data();
    void feedImageHeight();
    void feedImageLoadsAndOpensFull();
    void badPicturesShowTheTile_data();
    void badPicturesShowTheTile();
    void gridLayouts_data();
    void gridLayouts();
    void gridTapsOpenThePager();
    void pagerZoomAndControls();

private:
    // Shared by the slots, so served names and hit counts carry over from one to the next. The
    // count for feed_wide.png can be exact because a single slot asks for that name.
    std::unique_ptr<test::MediaTestServer> m_server;
};

// A failed check here makes Qt Test skip the test functions, so they can rely on a listening
// server.
void MediaWidgetsTest::initTestCase() {
    m_server = std::make_unique<test::MediaTestServer>();
    QVERIFY(m_server->listening());
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

// The rows sit on the edges of the rules. 0.005 is 0.5 % and rounds up to 1%. 0.989 and 0.99 both
// read 99%, yet only the second is green, so the colour has to follow the raw progress and not the
// rounded text. "pdf" and an empty type both expect the upload icon.
void MediaWidgetsTest::progressBarValues_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("icon");
    const QColor red(0xF44336), orange(0xFF9800), blue(0x2196F3), green(0x4CAF50);
    QTest::newRow("start") << 0.0 << u"video"_s << u"0%"_s << red << u"videocam"_s;
    QTest::newRow("half rounds up") << 0.005 << u"image"_s << u"1%"_s << red << u"image"_s;
    QTest::newRow("half") << 0.5 << u"audio"_s << u"50%"_s << orange << u"audiotrack"_s;
    QTest::newRow("three quarters") << 0.75 << u"pdf"_s << u"75%"_s << blue << u"upload"_s;
    QTest::newRow("just under green") << 0.989 << u""_s << u"99%"_s << blue << u"upload"_s;
    QTest::newRow("green") << 0.99 << u"video"_s << u"99%"_s << green << u"videocam"_s;
    QTest::newRow("done") << 1.0 << u"video"_s << u"100%"_s << green << u"videocam"_s;
}

// The three helpers are static, so the rows need no widget and no window.
void MediaWidgetsTest::progressBarValues() {
    QFETCH(double, progress);
    QFETCH(QString, fileType);
    QFETCH(QString, percent);
    QFETCH(QColor, color);
    QFETCH(QString, icon);
    QCOMPARE(UploadProgressBar::percentText(progress), percent);
    QCOMPARE(UploadProgressBar::colorFor(progress), color);
    QCOMPARE(UploadProgressBar::iconNameFor(fileType), icon);
}

void MediaWidgetsTest::progressBarAnimatesAndCancels() {
    // The callback holds this by reference. It is declared before the host, so it outlives the
    // bar.
    int cancels = 0;
    auto* bar = new UploadProgressBar(0.2, {}, u"image"_s, [&cancels] { ++cancels; });
    WidgetsHost host(bar, {480, 300});
    QCOMPARE(bar->title(), UploadProgressBar::uploadingText());
    // Settles the start value first, so the samples taken below belong to the move towards 0.8
    // alone.
    QTRY_COMPARE_WITH_TIMEOUT(bar->displayedProgress(), 0.2, 2000);

    // From 0.2 to 0.8 over 300 ms, passing through the values between.
    bar->setProgress(0.8);
    QList<double> seen;
    QElapsedTimer clock;
    clock.start();
    // Samples about every 15 ms, roughly 20 values over a 300 ms move. The 3 second limit keeps a
    // stuck bar from hanging the test; the comparison after the loop then fails.
    while (bar->displayedProgress() < 0.8 && clock.elapsed() < 3000) {
        QTest::qWait(15);
        seen << bar->displayedProgress();
    }
    QCOMPARE(bar->displayedProgress(), 0.8);
    // One sample strictly between 0.25 and 0.75 is enough to show movement. A bar that jumped
    // straight to its target would yield none.
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](double v) { return v > 0.25 && v < 0.75; }));
    QCOMPARE(bar->percentText(), u"80%"_s);

    // The fill starts at the left edge in the right-to-left interface as well.
    QCOMPARE(bar->layoutDirection(), Qt::RightToLeft);
    // Goes down to 0.3 so that the two samples fall on different sides of the fill's end. In a bar
    // 480 wide they are at x = 46 and x = 434, while 0.3 of the 408 px between the 36 px insets
    // ends near x = 158.
    bar->setProgress(0.3);
    QTRY_COMPARE_WITH_TIMEOUT(bar->displayedProgress(), 0.3, 2000);
    const QImage shot = bar->grab().toImage();
    // The product 57.6 is cut to 57, which makes the sum 113. It mirrors the bar's vertical
    // layout, so a change of spacing there has to be repeated here or the samples miss the track.
    const int trackY = 16 + 20 + int(48 * 1.2) + 16 + 4;
    const QColor nearLeft = shot.pixelColor(16 + 20 + 10, trackY);
    const QColor nearRight = shot.pixelColor(bar->width() - 16 - 20 - 10, trackY);
    // Red (under the shimmer) on the left, the grey track on the right.
    QVERIFY2(nearLeft.red() - nearLeft.green() > 50, qPrintable(nearLeft.name()));
    // Compares channels with each other and not with an exact colour: nearly equal red and green
    // mean grey, whatever the exact shade of the track.
    QVERIFY2(qAbs(nearRight.red() - nearRight.green()) < 20, qPrintable(nearRight.name()));

    test::click(test::findByName(bar, u"upload_progress_cancel"_s));
    QCOMPARE(cancels, 1);
}

void MediaWidgetsTest::progressBarScreenshots() {
    for (const bool dark : {false, true}) {
        WidgetsLook look(dark);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        const QList<QPair<double, QString>> rows{
            {0.2, u"video"_s}, {0.5, u"image"_s}, {0.8, u"audio"_s}, {1.0, u"file"_s}};
        QList<UploadProgressBar*> bars;
        for (const auto& [progress, kind] : rows) {
            auto* bar = new UploadProgressBar(progress, u"%1_clip.mp4"_s.arg(kind), kind, {});
            layout->addWidget(bar);
            bars << bar;
        }
        // The factor 4 is the number of rows above; a row added there needs a higher window here.
        WidgetsHost host(column, {480, 4 * bars.first()->sizeHint().height()});
        // Waits until each bar shows exactly its target, so the picture is not taken in the middle
        // of an animation.
        QVERIFY(waitFor([&] {
            return std::all_of(bars.begin(), bars.end(),
                               [](auto* b) { return b->displayedProgress() == b->progress(); });
        }));
        test::saveScreenshot(host.window.get(), dark ? u"media_upload_progress_dark"_s
                                                     : u"media_upload_progress_light"_s);
    }
}

void MediaWidgetsTest::feedImageHeight_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<bool>("fullWidth");
    QTest::addColumn<double>("height");
    // At full width the height follows the proportions: 1280 * 500 / 1000 = 640. That exceeds 0.6
    // * 720 = 432, so 432 wins. In the next row the limit is 0.6 * 1600 = 960 and 640 stands.
    QTest::newRow("wide picture, clamped to 0.6 of the window")
        << QSize(1280, 720) << QSize(1000, 500) << true << 432.0;
    QTest::newRow("from the proportions") << QSize(1280, 1600) << QSize(1000, 500) << true << 640.0;
    // An invalid QSize stands for a picture that is not loaded yet. The fallback is 11/18 of the
    // width, here about 244.44.
    QTest::newRow("not loaded, full width")
        << QSize(400, 800) << QSize() << true << 400.0 * 11 / 18;
    QTest::newRow("not loaded, rounded") << QSize(400, 800) << QSize() << false << 480.0;
    // A natural width of 0 can't serve as a divisor, so the expected height is the same fallback
    // as for a picture that is not loaded.
    QTest::newRow("zero width reported")
        << QSize(400, 800) << QSize(0, 300) << true << 400.0 * 11 / 18;
    // The proportions give 400 * 10 / 100 = 40, which is raised to 220.
    QTest::newRow("tiny picture, lower bound")
        << QSize(400, 800) << QSize(100, 10) << true << 220.0;
    // Here the upper limit, 0.6 * 300 = 180, lies below the lower bound of 220. The lower bound
    // has to win, though a plain clamp with crossed bounds would be undefined.
    QTest::newRow("window too low for the range")
        << QSize(400, 300) << QSize(100, 100) << true << 220.0;
}

void MediaWidgetsTest::feedImageHeight() {
    QFETCH(QSize, window);
    QFETCH(QSize, natural);
    QFETCH(bool, fullWidth);
    QFETCH(double, height);
    // The tolerance is needed because 400 * 11 / 18 has no exact value; heightFor returns the
    // height unrounded.
    QVERIFY(qAbs(FeedImage::heightFor(window, natural, fullWidth) - height) < 0.01);
}

void MediaWidgetsTest::feedImageLoadsAndOpensFull() {
    const QString url = m_server->servePicture(u"feed_wide.png"_s, {1000, 500}, QColor(0x1565C0));
    auto* image = new FeedImage(url);
    WidgetsHost host(image, {1280, 720});
    QTRY_VERIFY_WITH_TIMEOUT(image->resolved(), 10000);
    QCOMPARE(image->naturalSize(), QSize(1000, 500));
    // The same case as the first row of feedImageHeight: 640 from the proportions, limited to 432.
    QCOMPARE(image->height(), 432);

    test::click(test::findByName(image, u"feed_image_full"_s));
    Navigator& navigator = Navigator::of(image);
    QTRY_VERIFY(qobject_cast<FullScreenImagePage*>(navigator.currentPage()));
    auto* page = qobject_cast<FullScreenImagePage*>(navigator.currentPage());
    // Ready has to come before the hit count is read; a second fetch still under way might not
    // have been counted yet.
    QTRY_COMPARE_WITH_TIMEOUT(page->view()->state(), media::ZoomImageView::State::Ready, 10000);
    // The same picture: the loader's memory cache answered, nothing was fetched again.
    QCOMPARE(m_server->hits(u"feed_wide.png"_s), 1);
    test::saveScreenshot(host.window.get(), u"media_full_screen_image"_s);

    // A single tap on the picture closes the page (once a double tap is ruled out).
    test::click(page->view());
    // Only the address of the page is compared. It must not be dereferenced here, since the
    // navigator may already have deleted it.
    QTRY_VERIFY_WITH_TIMEOUT(navigator.currentPage() != page, 3000);
}

void MediaWidgetsTest::badPicturesShowTheTile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The null array means that nothing is served under this name. The next row's QByteArray("")
    // is empty but not null, so that one is served with a body of zero bytes.
    QTest::newRow("missing") << u"bad_missing.png"_s << QByteArray();
    QTest::newRow("zero bytes") << u"bad_empty.png"_s << QByteArray("");
    QTest::newRow("extension lies") << u"bad_text.png"_s << QByteArray("this is no picture");
    // The first 60 bytes of a real picture: it begins like a valid file but ends too early to
    // decode.
    QTest::newRow("truncated") << u"bad_cut.png"_s
                               << test::MediaTestServer::picture({400, 300}, Qt::red).left(60);
}

void MediaWidgetsTest::badPicturesShowTheTile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // Tests isNull and not isEmpty; with isEmpty the zero-byte row would turn into a second
    // missing-file row.
    if (!bytes.isNull())
        m_server->serve(name, bytes, "image/png");
    auto* image = new FeedImage(m_server->url(name));
    WidgetsHost host(image, {400, 800});
    // A failed load also counts as resolved, otherwise this wait would run out in each row.
    QTRY_VERIFY_WITH_TIMEOUT(image->resolved(), 10000);
    QCOMPARE(image->image()->state(), NetworkImage::State::Error);
    // The fallback height, and the broken-image tile drawn grey.
    QCOMPARE(image->height(), qRound(400.0 * 11 / 18));
    // The sample lies 20 px in from the top left corner. Red and blue within 20 of each other pass
    // as grey.
    const QColor middle = image->grab().toImage().pixelColor(20, 20);
    QVERIFY2(qAbs(middle.red() - middle.blue()) < 20, qPrintable(middle.name()));
}

// At a width of 480 a half-width cell is 240 high, so two pictures need one row (240) and three to
// six need two (480). At most four tiles are shown and the rest is counted: 6 pictures give 4
// tiles and "+2".
void MediaWidgetsTest::gridLayouts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("beforeAfter");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<QString>("more");
    QTest::addColumn<int>("height"); // at a width of 480; -1: the FeedImage's own
    QTest::newRow("1") << 1 << false << int(FeedMultiImage::Layout::Single) << 0 << u""_s << -1;
    QTest::newRow("2") << 2 << false << int(FeedMultiImage::Layout::Grid) << 2 << u""_s << 240;
    QTest::newRow("3") << 3 << false << int(FeedMultiImage::Layout::Grid) << 3 << u""_s << 480;
    QTest::newRow("4") << 4 << false << int(FeedMultiImage::Layout::Grid) << 4 << u""_s << 480;
    QTest::newRow("5") << 5 << false << int(FeedMultiImage::Layout::Grid) << 4 << u"+1"_s << 480;
    QTest::newRow("6") << 6 << false << int(FeedMultiImage::Layout::Grid) << 4 << u"+2"_s << 480;
    // Before-and-after takes precedence over the grid and shows two tiles even when three URLs are
    // given.
    QTest::newRow("before-after") << 3 << true << int(FeedMultiImage::Layout::BeforeAfter) << 2
                                  << u""_s << 200;
    // A single picture can't form a pair, so the flag gives way to the Single layout, which has no
    // tiles.
    QTest::newRow("before-after of one")
        << 1 << true << int(FeedMultiImage::Layout::Single) << 0 << u""_s << -1;
}

void MediaWidgetsTest::gridLayouts() {
    QFETCH(int, count);
    QFETCH(bool, beforeAfter);
    QFETCH(int, layout);
    QFETCH(int, tiles);
    QFETCH(QString, more);
    QFETCH(int, height);
    // Served once, ahead of the loop, so both themes show the same URLs. Rows with equal counts
    // reuse the same names.
    const QStringList urls = servePictures(*m_server, u"grid%1"_s.arg(count), count);
    for (const bool dark : {false, true}) {
        WidgetsLook look(dark);
        auto* grid = new FeedMultiImage(urls, {}, true, beforeAfter);
        WidgetsHost host(grid, {480, 900});
        QCOMPARE(int(grid->layoutKind()), layout);
        QCOMPARE(grid->tileCount(), tiles);
        QCOMPARE(grid->moreText(), more);
        if (height >= 0)
            QTRY_COMPARE(grid->height(), height);
        // Single has no tile to ask for a rectangle. QRect::right() is left + width - 1, so a tile
        // that touches the right edge of a 480 px grid reports 479.
        if (tiles > 0) {
            // Reading order runs from the right in the Arabic interface.
            QCOMPARE(grid->tileRect(0).right(), grid->width() - 1);
            QCOMPARE(grid->tileRect(1).left(), 0);
            // Loading is awaited before the fades: until a picture has arrived no fade is running,
            // and fadesDone would pass too early.
            QTRY_VERIFY_WITH_TIMEOUT(allLoaded(*grid), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(fadesDone(*grid), 10000);
        }
        if (beforeAfter && tiles == 2) {
            QVERIFY(test::findByText(grid, u"قبل"_s));
            QVERIFY(test::findByText(grid, u"بعد"_s));
            // Both labels sit next to the gap between the halves.
            auto* before = test::findByName(grid, u"feed_before_label"_s);
            auto* after = test::findByName(grid, u"feed_after_label"_s);
            // With the first tile on the right, "before" must begin left of x = 260 and "after"
            // must end right of x = 220 in a 480 px grid. A label pushed to the outer edge of its
            // half fails.
            QVERIFY(before->geometry().left() < grid->width() / 2 + 20);
            QVERIFY(after->geometry().right() > grid->width() / 2 - 20);
        }
        // Data tags may hold spaces, so "before-after of one" becomes
        // media_grid_before-after_of_one_dark as a name.
        test::saveScreenshot(grid,
                             u"media_grid_%1_%2"_s.arg(
                                 QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'),
                                 dark ? u"dark"_s : u"light"_s));
    }
}

void MediaWidgetsTest::gridTapsOpenThePager() {
    const QStringList five = servePictures(*m_server, u"tap5"_s, 5);
    auto* grid = new FeedMultiImage(five);
    WidgetsHost host(grid, {480, 900});
    QTRY_COMPARE(grid->height(), 480);
    Navigator& navigator = Navigator::of(grid);

    // The fourth tile (+1) opens the pager on the fourth picture; the fifth is reachable.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->tileRect(3).center());
    QTRY_VERIFY(qobject_cast<FullScreenImageViewer*>(navigator.currentPage()));
    auto* viewer = qobject_cast<FullScreenImageViewer*>(navigator.currentPage());
    // The index counts from 0 and the position text from 1, so index 3 reads "4 / 5".
    QCOMPARE(viewer->currentIndex(), 3);
    QCOMPARE(viewer->count(), 5);
    QCOMPARE(viewer->positionText(), u"4 / 5"_s);
    QTest::keyClick(viewer, Qt::Key_Left); // forward in a right-to-left interface
    QCOMPARE(viewer->currentIndex(), 4);
    // One step beyond the last picture: the pager stops there and doesn't wrap round to the first.
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(viewer->currentIndex(), 4);
    test::click(test::findByName(viewer, u"image_viewer_close"_s));
    QTRY_VERIFY(navigator.currentPage() != viewer);

    // Three pictures: the empty cell beside the third opens the first.
    auto* three = new FeedMultiImage(servePictures(*m_server, u"tap3"_s, 3));
    WidgetsHost host3(three, {480, 900});
    QTRY_COMPARE(three->height(), 480);
    // For 480 x 480 this is the point (120, 360), in the lower left cell. The third picture fills
    // the lower right one, because the order runs from the right.
    const QPoint emptyCell(three->width() / 4, three->height() * 3 / 4);
    QCOMPARE(three->tileAt(emptyCell), 0);
    QTest::mouseClick(three, Qt::LeftButton, {}, emptyCell);
    Navigator& navigator3 = Navigator::of(three);
    QTRY_VERIFY(qobject_cast<FullScreenImageViewer*>(navigator3.currentPage()));
    QCOMPARE(qobject_cast<FullScreenImageViewer*>(navigator3.currentPage())->currentIndex(), 0);

    // A before-and-after pair has no tap action.
    auto* pair = new FeedMultiImage(servePictures(*m_server, u"tappair"_s, 2), {}, true, true);
    WidgetsHost hostPair(pair, {480, 900});
    // Remembered before the click, so that the comparison below proves no page was pushed.
    QWidget* rootPair = Navigator::of(pair).currentPage();
    QTest::mouseClick(pair, Qt::LeftButton, {}, pair->rect().center());
    // There is no event to wait for when nothing should happen, so this gives an unwanted page
    // time to appear.
    QTest::qWait(50);
    QCOMPARE(Navigator::of(pair).currentPage(), rootPair);
}

void MediaWidgetsTest::pagerZoomAndControls() {
    const QStringList urls = servePictures(*m_server, u"pager"_s, 3);
    for (const bool dark : {false, true}) {
        WidgetsLook look(dark);
        // An index past the end opens the last picture.
        auto* viewer = new FullScreenImageViewer(urls, 9, {.actionBar = [](QWidget* parent) {
                                                     return new QLabel(u"صف التفاعل"_s, parent);
                                                 }});
        // `fill` makes the viewer as large as the window; the pixel sample and tap positions below
        // count on 480 x 800.
        WidgetsHost host(viewer, {480, 800}, true);
        QCOMPARE(viewer->size(), QSize(480, 800));
        QCOMPARE(viewer->currentIndex(), 2);
        QCOMPARE(viewer->positionText(), u"3 / 3"_s);
        // Kept for the whole round, since later checks need this very object to survive page
        // changes.
        media::ZoomImageView* last = viewer->page(2);
        QTRY_COMPARE_WITH_TIMEOUT(last->state(), media::ZoomImageView::State::Ready, 10000);
        // The third picture (red) fills the page's width (its size label is in the middle).
        const QColor middle = host.window->grab().toImage().pixelColor(60, 400);
        // The third colour, 0xC62828, is (198, 40, 40) and meets all three limits. An 800 x 600
        // picture fitted to a width of 480 is 360 high and, centred in 800, covers y = 220 to 580,
        // so the point (60, 400) lies on it.
        QVERIFY2(middle.red() > 150 && middle.green() < 100 && middle.blue() < 100,
                 qPrintable(middle.name()));
        test::saveScreenshot(host.window.get(),
                             dark ? u"media_image_pager_dark"_s : u"media_image_pager_light"_s);
        // Light runs first, so the gestures below are tried once, in the light round; the dark
        // round ends with its screenshot.
        if (dark)
            break;

        // Double tap: 2.5 from fit, back to fit from any zoom, a pinch-like zoom included.
        QTest::mouseDClick(last, Qt::LeftButton, {}, last->rect().center());
        QCOMPARE(last->zoomScale(), 2.5);
        // Calls the handler directly with the page index, so no second pair of mouse events can
        // run together with the first.
        viewer->_onDoubleTap(2);
        QCOMPARE(last->zoomScale(), 1.0);
        // The factor multiplies the current zoom: 1.0 * 1.5 = 1.5, a scale that double taps alone
        // don't reach.
        last->zoomAbout(1.5, last->rect().center());
        QCOMPARE(last->zoomScale(), 1.5);
        // Another page leaves this one's zoom alone.
        viewer->setCurrentIndex(0);
        viewer->setCurrentIndex(2);
        // The same pointer as before: the viewer kept the page while another was current, and its
        // zoom with it.
        QCOMPARE(viewer->page(2), last);
        QCOMPARE(last->zoomScale(), 1.5);
        viewer->_onDoubleTap(2);
        // Stricter than a scale of 1.0, because an identity transform also rules out a leftover
        // shift.
        QVERIFY(last->zoom().isIdentity());
        // The range holds: 1.0 to 4.0.
        for (int i = 0; i < 20; ++i)
            last->zoomAbout(1.5, {10, 10});
        // From 1.0, three steps of 1.5 reach 3.375 and the fourth would give about 5.06, so it
        // stops at 4.0 and the remaining steps change nothing.
        QCOMPARE(last->zoomScale(), 4.0);

        // A single tap hides the controls, another shows them.
        QVERIFY(viewer->controlsVisible());
        QTest::mouseClick(last, Qt::LeftButton, {}, {30, 300});
        QTRY_VERIFY(!viewer->controlsVisible());
        QVERIFY(!test::findByName(viewer, u"image_viewer_close"_s)->isVisible());
        // Waits out the double-click interval; otherwise the second click could pair with the
        // first and count as a double tap.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(last, Qt::LeftButton, {}, {30, 300});
        QTRY_VERIFY(viewer->controlsVisible());
    }
}

// Returns the result of qExec, which is 0 only when no test failed.
int runMediaWidgetsTests(int argc, char** argv) {
    MediaWidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "media_widgets_test.moc"
