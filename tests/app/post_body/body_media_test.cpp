/*
 * Checks how a post's media is classified and laid out, and how the widgets built from it behave.
 * Table-driven tests cover the pure decisions, such as kind by file ending, layout precedence,
 * update phrases, picture sizes and map addresses. The other tests build a widget, mostly show it
 * in a host window, and then read its state, waiting where a picture or an author's name arrives
 * later. One local server is started before the tests and shared by them; an address it was never
 * given a file for plays the part of a broken picture.
 */
#include "app/media/cached_image.h"
#include "app/media/feed_audio_player.h"
#include "app/media/feed_image.h"
#include "app/media/feed_multi_image.h"
#include "app/media/feed_video_player.h"
#include "app/media/sensitive_content_cover.h"
#include "app/post_card/body/before_after_view.h"
#include "app/post_card/body/location_map_preview.h"
#include "app/post_card/body/post_content_wrapper.h"
#include "app/post_card/body/post_media.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/body/post_slider_viewer.h"
#include "app/post_card/body/profile_update_body.h"
#include "app/post_card/body/skeleton_clock.h"
#include "app/post_card/body/smart_skeleton.h"
#include "app/post_card/body/static_map_tile_source.h"
#include "app/post_card/body/text_encoding_utils.h"
#include "tests/app/media/media_test_server.h"
#include "tests/app/post_body/post_body_fixtures.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest/QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::BodyHost;
using halvio::test::bodyPost;
using halvio::test::waitFor;

// QtTest stores table cells by meta type, so these enums must be declared, at global scope, before
// they can be column types.
Q_DECLARE_METATYPE(PostMedia::Kind)
Q_DECLARE_METATYPE(PostMedia::Layout)
Q_DECLARE_METATYPE(PostMedia::Update)
Q_DECLARE_METATYPE(SmartSkeleton::Kind)

namespace {

// Serves one fixed picture under whatever name a test asks for.
struct FixedTiles : MapTileSource {
    QUrl answer;
    // Records each requested size so a test can check it; mutable because imageUrl is const.
    mutable QList<QSize> asked;
    QUrl imageUrl(double, double, QSize pixels) const override {
        asked << pixels;
        return answer;
    }
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name and is not run as a test
// itself.
class BodyMediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void kindByEnding_data();
    void kindByEnding();
    void layoutChoice_data();
    void layoutChoice();
    void updatePhrases_data();
    void updatePhrases();
    void mediaBlockViews_data();
    void mediaBlockViews();
    void beforeAfterWithoutPictures();
    void sliderBuildsPagesWhenShown();
    void profileUpdateTakesTheProfileName();
    void profileUpdateGoneBeforeTheName();
    void sensitiveCoverReveals();
    void contentWrapperBoundsTheText();
    void skeletonKinds_data();
    void skeletonKinds();
    void skeletonsShareOneClock();
    void mapPixelSize_data();
    void mapPixelSize();
    void staticMapAddress();
    void coordinates_data();
    void coordinates();
    void externalMap_data();
    void externalMap();
    void mapDrawsOfflineWithoutSource();
    void mapUsesTheTileSource();

private:
    // Shared by the tests, so a name served in one stays served in the next. The tests that need a
    // failing picture depend on slide_missing.png and no_tile.png never being registered.
    std::unique_ptr<test::MediaTestServer> m_server;
};

void BodyMediaTest::initTestCase() {
    m_server = std::make_unique<test::MediaTestServer>();
    QVERIFY(m_server->listening());
}

// The kind comes from the ending of the path, whatever its letter case, and an ending outside the
// known ones gives None.
void BodyMediaTest::kindByEnding_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<PostMedia::Kind>("kind");
    QTest::newRow("jpg") << u"https://cdn.example/a.jpg"_s << PostMedia::Kind::Image;
    QTest::newRow("webp with query")
        << u"https://cdn.example/a.webp?token=1"_s << PostMedia::Kind::Image;
    QTest::newRow("upper-case MP4") << u"https://cdn.example/CLIP.MP4"_s << PostMedia::Kind::Video;
    // The address as a whole ends in .jpg, but only inside the query, so looking at the last
    // characters would wrongly give Image.
    QTest::newRow("mov and a query")
        << u"https://cdn.example/v.mov?x=.jpg"_s << PostMedia::Kind::Video;
    QTest::newRow("m4a") << u"https://cdn.example/a.m4a"_s << PostMedia::Kind::Audio;
    QTest::newRow("ogg") << u"https://cdn.example/a.ogg"_s << PostMedia::Kind::Audio;
    QTest::newRow("pdf") << u"https://cdn.example/a.pdf"_s << PostMedia::Kind::None;
    QTest::newRow("no ending") << u"https://cdn.example/media/123"_s << PostMedia::Kind::None;
    // A bare file name without scheme or host must work too.
    QTest::newRow("plain name") << u"photo.PNG"_s << PostMedia::Kind::Image;
}

void BodyMediaTest::kindByEnding() {
    QFETCH(QString, address);
    QFETCH(PostMedia::Kind, kind);
    QCOMPARE(PostMedia::kindFor(address), kind);
}

// Each row holds a post, the layout it should get and whether it has a full-width block. The last
// two are separate answers: a cover update has the Single layout and still no block.
void BodyMediaTest::layoutChoice_data() {
    QTest::addColumn<Post>("post");
    QTest::addColumn<PostMedia::Layout>("layout");
    QTest::addColumn<bool>("block");

    Post none = bodyPost(u"نص"_s);
    QTest::newRow("nothing") << none << PostMedia::Layout::None << false;
    // The flag is enough, even though neither picture is set.
    Post flagOnly = bodyPost();
    flagOnly.isBeforeAfter = true;
    QTest::newRow("before/after flag alone") << flagOnly << PostMedia::Layout::BeforeAfter << true;
    // Here the flag is not set: having both pictures is enough, and they take precedence over
    // mediaUrl.
    Post pair = bodyPost();
    pair.beforeImage = u"a.jpg"_s;
    pair.afterImage = u"b.jpg"_s;
    pair.mediaUrl = u"c.jpg"_s;
    QTest::newRow("both images win over media") << pair << PostMedia::Layout::BeforeAfter << true;
    Post single = bodyPost();
    single.mediaUrl = u"c.jpg"_s;
    single.mediaUrls = QStringList{u"d.jpg"_s, u"e.jpg"_s};
    QTest::newRow("media wins over the list") << single << PostMedia::Layout::Single << true;
    // The slider flag does not count without pictures, so the choice moves on to the two entries
    // in mediaUrls.
    Post emptySlider = bodyPost();
    emptySlider.isSlider = true;
    emptySlider.sliderImages = QStringList{};
    emptySlider.mediaUrls = QStringList{u"d.jpg"_s, u"e.jpg"_s};
    QTest::newRow("empty slider falls to the grid")
        << emptySlider << PostMedia::Layout::MultiImage << true;
    Post slider = bodyPost();
    slider.isSlider = true;
    slider.sliderImages = QStringList{u"d.jpg"_s};
    QTest::newRow("slider") << slider << PostMedia::Layout::Slider << true;
    Post update = bodyPost(u"قام بتحديث صورة الغلاف"_s);
    update.mediaUrl = u"c.jpg"_s;
    QTest::newRow("cover update has no block") << update << PostMedia::Layout::Single << false;
    // updateFor recognises this spelling as a profile photo, as the phrase table below shows, yet
    // the full-width check does not, so the block stays. The two decisions use different phrases,
    // and merging them would break this row.
    Post variant = bodyPost(u"قام بتحديث صورته الشخصيه"_s);
    variant.mediaUrl = u"c.jpg"_s;
    QTest::newRow("variant the card's list lacks") << variant << PostMedia::Layout::Single << true;
    // Reading the UTF-8 bytes as Latin-1 turns each two-byte Arabic letter into two wrong
    // characters. The phrase is found only if the text is repaired before matching; otherwise this
    // row would report a block.
    Post broken = bodyPost(QString::fromLatin1(u"قام بتحديث صورة الغلاف"_s.toUtf8()));
    broken.mediaUrl = u"c.jpg"_s;
    QTest::newRow("update text read as latin-1") << broken << PostMedia::Layout::Single << false;
}

void BodyMediaTest::layoutChoice() {
    QFETCH(Post, post);
    QFETCH(PostMedia::Layout, layout);
    QFETCH(bool, block);
    QCOMPARE(PostMedia::layoutFor(post), layout);
    QCOMPARE(PostMedia::hasFullWidthMedia(post), block);
}

// The phrase is searched for inside the content, so some rows leave out the leading verb and still
// match.
void BodyMediaTest::updatePhrases_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<PostMedia::Update>("update");
    QTest::newRow("profile") << u"قام بتحديث صورة ملفه الشخصي"_s << PostMedia::Update::ProfilePhoto;
    QTest::newRow("profile variant")
        << u"بتحديث صورته الشخصيه"_s << PostMedia::Update::ProfilePhoto;
    QTest::newRow("cover") << u"بتحديث صورة غلافه"_s << PostMedia::Update::CoverPhoto;
    // The cover phrase stands first in the text, so the result follows the order of the checks and
    // not the position in the text.
    QTest::newRow("both: profile first")
        << u"بتحديث صورة الغلاف و بتحديث الصورة الشخصية"_s << PostMedia::Update::ProfilePhoto;
    // The word for picture alone is not enough; the update phrase has to be there.
    QTest::newRow("none") << u"صورة جديدة"_s << PostMedia::Update::None;
}

void BodyMediaTest::updatePhrases() {
    QFETCH(QString, content);
    QFETCH(PostMedia::Update, update);
    QCOMPARE(PostMedia::updateFor(content), update);
}

// QtTest calls this after initTestCase, so the server already exists when the addresses are built.
void BodyMediaTest::mediaBlockViews_data() {
    QTest::addColumn<Post>("post");
    QTest::addColumn<QString>("view");
    // Loopback addresses only: the views start loading as soon as they are made.
    const auto local = [this](const QString& name) { return m_server->url(name); };
    Post image = bodyPost();
    image.mediaUrl = local(u"a.jpg"_s);
    QTest::newRow("image") << image << u"halvio::FeedImage"_s;
    Post video = bodyPost();
    video.mediaUrl = local(u"a.MP4"_s);
    QTest::newRow("video") << video << u"halvio::FeedVideoPlayer"_s;
    Post audio = bodyPost();
    audio.mediaUrl = local(u"a.mp3"_s);
    QTest::newRow("audio") << audio << u"halvio::FeedAudioPlayer"_s;
    Post grid = bodyPost();
    grid.mediaUrls = QStringList{local(u"a.jpg"_s), local(u"b.jpg"_s), local(u"c.jpg"_s)};
    QTest::newRow("grid") << grid << u"halvio::FeedMultiImage"_s;
    // A pdf has no view, and the empty class name stands for a block with nothing inside.
    Post unknown = bodyPost();
    unknown.mediaUrl = local(u"a.pdf"_s);
    QTest::newRow("unknown kind") << unknown << QString();
}

void BodyMediaTest::mediaBlockViews() {
    QFETCH(Post, post);
    QFETCH(QString, view);
    // Declared before the block, so the counter outlives the builder that refers to it.
    int statsBuilt = 0;
    const MediaBarBuilder stats = [&](QWidget* parent) {
        ++statsBuilt;
        return new QLabel(u"stats"_s, parent);
    };
    // No parent is given, so the test owns the block. It is examined without being shown.
    std::unique_ptr<QWidget> block(PostMedia::buildMediaBlock(post, {.statsBar = stats}, nullptr));
    QVERIFY(block);
    QCOMPARE(block->layout()->contentsMargins().top(), 8);
    // An unknown kind leaves the layout empty, and the count is checked first because there is no
    // item 0 to ask. The top margin of 8 is expected in that case too.
    QWidget* inner = block->layout()->count() ? block->layout()->itemAt(0)->widget() : nullptr;
    // The meta object reports the class name with its namespace, hence the halvio:: prefix in the
    // table.
    QCOMPARE(inner ? QString::fromLatin1(inner->metaObject()->className()) : QString(), view);
    QCOMPARE(statsBuilt, 0); // bars are built by the full-screen page, not the card
}

// With both addresses empty there are no image widgets, but the height of 300, the two halves and
// their captions must remain.
void BodyMediaTest::beforeAfterWithoutPictures() {
    auto* view = new BeforeAfterView({}, {});
    BodyHost host(view);
    QCOMPARE(view->height(), 300);
    QVERIFY(!view->beforeImage());
    QVERIFY(!view->afterImage());
    // Right to left: the before half is on the right.
    QVERIFY(view->beforeHalf()->x() > view->afterHalf()->x());
    QVERIFY(test::findByText(view->beforeHalf(), u"قبل"_s));
    QVERIFY(test::findByText(view->afterHalf(), u"بعد"_s));
}

void BodyMediaTest::sliderBuildsPagesWhenShown() {
    // Two pictures are served and the third is not, so the last page must end in its error state.
    const QStringList urls{m_server->servePicture(u"slide_a.png"_s, {640, 480}, Qt::darkCyan),
                           m_server->servePicture(u"slide_b.png"_s, {640, 480}, Qt::darkMagenta),
                           m_server->url(u"slide_missing.png"_s)};
    int actionRows = 0;
    // The builder counts its calls, which shows that an action row is made together with its page
    // and not up front.
    auto* slider = new PostSliderViewer(urls,
                                        [&](QWidget* p) {
                                            ++actionRows;
                                            return new QLabel(u"actions"_s, p);
                                        },
                                        {});
    BodyHost host(slider);
    QCOMPARE(slider->pageCount(), 3);
    // Only the first page exists after showing. The zero hits for slide_b.png below confirm that
    // the next picture is not fetched ahead either.
    QCOMPARE(slider->builtPages(), 1);
    QCOMPARE(actionRows, 1);
    QCOMPARE(m_server->hits(u"slide_b.png"_s), 0);
    test::click(test::findByName(slider, u"sliderNext"_s));
    QCOMPARE(slider->currentPage(), 1);
    QCOMPARE(slider->builtPages(), 2);
    // Jumps to the page whose picture is missing. Its error widget is looked up at once and turns
    // visible only when loading has failed, hence the wait.
    slider->showPage(2);
    auto* error = slider->page(2)->findChild<QWidget*>(u"sliderError"_s);
    QVERIFY(waitFor([&] { return error->isVisible(); }));
    QVERIFY(test::findByText(slider->page(2), u"خطأ في تحميل الصورة"_s));
    // On the last of the three pages there is nothing further to go to, so the next button must be
    // hidden.
    QVERIFY(!test::findByName(slider, u"sliderNext"_s)->isVisible());
}

void BodyMediaTest::profileUpdateTakesTheProfileName() {
    Post post = bodyPost(u"قام بتحديث صورة الغلاف"_s);
    post.userName = QString::fromLatin1(u"ليلى"_s.toUtf8()); // stored mis-decoded
    post.mediaUrl = m_server->servePicture(u"cover.png"_s, {800, 300}, Qt::darkGreen);
    PostBodyServices services;
    bool answer = false;
    services.fetchAuthor = [&](QString) -> QCoro::Task<std::optional<BodyAuthor>> {
        // The delay leaves time to read the line as built from the post's own name before the
        // fetched one replaces it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        answer = true;
        co_return BodyAuthor{u"ليلى حسن"_s, true};
    };
    auto* body = new ProfileUpdateBody(post, PostMedia::Update::CoverPhoto, services);
    // Two things are checked here: the broken name is already readable, and the line uses its own
    // wording instead of the post's content.
    QCOMPARE(body->line(), u"قام ليلى بتحديث صورة غلافه"_s); // repaired, before the answer
    BodyHost host(body);
    QVERIFY(body->image());
    QVERIFY(waitFor([&] { return answer; }));
    QCOMPARE(body->line(), u"قام ليلى حسن بتحديث صورة غلافه"_s);
}

// Destroys the body while its author request is still asleep. There is no result to compare; the
// test passes if the late answer arrives without a crash.
void BodyMediaTest::profileUpdateGoneBeforeTheName() {
    PostBodyServices services;
    bool answered = false;
    services.fetchAuthor = [&](QString) -> QCoro::Task<std::optional<BodyAuthor>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        answered = true;
        co_return BodyAuthor{u"اسم"_s, false};
    };
    auto body = std::make_unique<ProfileUpdateBody>(bodyPost(u"بتحديث الصورة الشخصية"_s),
                                                    PostMedia::Update::ProfilePhoto, services);
    // The body was never shown, so the wait below can succeed only if the request had already
    // started by this point.
    body.reset();
    QVERIFY(waitFor([&] { return answered; }));
    QCoreApplication::processEvents(); // the late answer touches nothing
}

void BodyMediaTest::sensitiveCoverReveals() {
    int calls = 0;
    // The callback counts and then throws. The cover must still open, and the exception must not
    // escape into Qt's event handling, which does not support that. Empty title and description
    // ask for the default texts.
    auto* cover = new SensitiveContentCover(new QLabel(u"media"_s), {}, {}, [&] {
        ++calls;
        throw std::runtime_error("ignored");
    });
    BodyHost host(cover);
    QCOMPARE(cover->titleText(), u"محتوى حساس"_s);
    QCOMPARE(cover->descriptionText(), u"قد يحتوي على مشاهد مزعجة أو صادمة"_s);
    // The veil is what hides the media, so its visibility is checked along with the revealed flag.
    auto* veil = cover->findChild<QWidget*>(u"sensitiveVeil"_s);
    QVERIFY(veil->isVisible());
    QTest::mouseClick(cover->revealButton(), Qt::LeftButton);
    QVERIFY(cover->isRevealed());
    QVERIFY(!veil->isVisible());
    QCOMPARE(calls, 1);
    cover->_reveal(); // no way back, and no second call
    QCOMPARE(calls, 1);

    // Given texts replace both defaults.
    SensitiveContentCover titled(new QLabel, u"عنف"_s, u"مشاهد قاسية"_s);
    QCOMPARE(titled.titleText(), u"عنف"_s);
    QCOMPARE(titled.descriptionText(), u"مشاهد قاسية"_s);
}

void BodyMediaTest::contentWrapperBoundsTheText() {
    // Sixty repetitions make the text far wider than the host, and word wrap lets the label accept
    // a narrower width instead of asking for one long line.
    auto* text = new QLabel(u"نص طويل "_s.repeated(60));
    text->setWordWrap(true);
    auto* wrapper = new PostContentWrapper(text, QMargins(16, 8, 16, 8));
    BodyHost host(wrapper, 500);
    // 500 less the two side margins of 16 leaves 468.
    QCOMPARE(wrapper->maximumChildWidth(), 468);
    QVERIFY(text->width() <= 468);
    QCOMPARE(text->geometry().top(), 8);
}

// Types without a skeleton of their own, such as voice and shared, fall back to Text.
void BodyMediaTest::skeletonKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<SmartSkeleton::Kind>("expected");
    QTest::newRow("video") << u"video"_s << SmartSkeleton::Kind::Video;
    QTest::newRow("image") << u"image"_s << SmartSkeleton::Kind::Image;
    QTest::newRow("audio") << u"audio"_s << SmartSkeleton::Kind::Audio;
    QTest::newRow("link") << u"link"_s << SmartSkeleton::Kind::Link;
    QTest::newRow("poll") << u"poll"_s << SmartSkeleton::Kind::Poll;
    QTest::newRow("text") << u"text"_s << SmartSkeleton::Kind::Text;
    QTest::newRow("voice") << u"voice"_s << SmartSkeleton::Kind::Text;
    QTest::newRow("shared") << u"shared"_s << SmartSkeleton::Kind::Text;
}

void BodyMediaTest::skeletonKinds() {
    QFETCH(QString, kind);
    QFETCH(SmartSkeleton::Kind, expected);
    // The factory returns an unparented skeleton, so the test frees it.
    std::unique_ptr<SmartSkeleton> skeleton(SmartSkeleton::forPostType(kind));
    QCOMPARE(skeleton->kind(), expected);
    QCOMPARE(skeleton->showsLinkPreview(), expected == SmartSkeleton::Kind::Link);
    // Every box lies inside the placeholder.
    const QRectF area(0, 0, 480, skeleton->sizeHint().height());
    // Box positions are computed for a sample width of 480 and compared with the height the
    // skeleton asks for, so a box added below without raising the size hint fails here. Touching
    // the edge is allowed.
    for (const auto& box : skeleton->boxesFor(480))
        QVERIFY2(area.contains(box.rect), qPrintable(kind));
}

void BodyMediaTest::skeletonsShareOneClock() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    QList<QWidget*> skeletons;
    for (int i = 0; i < 6; ++i) {
        // Odd positions get a PostSkeleton and even ones a SmartSkeleton, three of each, so both
        // classes must use the same clock. The cast gives the two branches a common type.
        skeletons << (i % 2 ? static_cast<QWidget*>(new PostSkeleton)
                            : SmartSkeleton::forPostType(u"image"_s));
        layout->addWidget(skeletons.last());
    }
    // Read after the six are built but before they are shown. The expected rise of six therefore
    // also shows that a skeleton attaches when it becomes visible, not when it is constructed.
    const int before = SkeletonClock::instance().attachedCount();
    {
        BodyHost host(column, 500, 3000);
        QCOMPARE(SkeletonClock::instance().attachedCount(), before + 6);
        QVERIFY(SkeletonClock::instance().isRunning());
        // One timer for all of them: none of the skeletons owns one.
        for (QWidget* s : skeletons)
            QVERIFY(s->findChildren<QTimer*>().isEmpty());
        // Hiding the parent is enough to detach all six, so skeletons out of view do not keep the
        // clock running.
        column->hide();
        QCOMPARE(SkeletonClock::instance().attachedCount(), before);
    }
    // Skeletons left by something else in the process may keep the clock going, so it must have
    // stopped only if none were attached at the start.
    if (before == 0)
        QVERIFY(!SkeletonClock::instance().isRunning());
}

// Width times ratio is held between 240 and 1280, and nine sixteenths of it between 180 and 720.
// For example, 400 at ratio 2 gives 800 by 450, while 100 at ratio 1 is raised to 240 by 180.
void BodyMediaTest::mapPixelSize_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("400 at 2") << 400.0 << 2.0 << QSize(800, 450);
    QTest::newRow("100 at 1") << 100.0 << 1.0 << QSize(240, 180);
    QTest::newRow("2000 at 1") << 2000.0 << 1.0 << QSize(1280, 720);
    // 300.5 rounds to 301, whose height of 169 lies below the minimum, so the expected value works
    // out as 180.
    QTest::newRow("half rounds up") << 300.5 << 1.0 << QSize(301, 169 < 180 ? 180 : 169);
    // 500 times 1.25 is 625, and 625 * 9 / 16 = 351.56 rounds to 352.
    QTest::newRow("1.25 ratio") << 500.0 << 1.25 << QSize(625, 352);
}

void BodyMediaTest::mapPixelSize() {
    QFETCH(qreal, width);
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    QCOMPARE(LocationMapPreview::pixelSize(width, ratio), pixels);
}

// The whole address is compared, so the order of the parameters counts as well. Latitude comes
// before longitude, the commas are encoded as %2C, and the base's trailing slash must not be
// doubled.
void BodyMediaTest::staticMapAddress() {
    const QString address = StaticMapTileSource::buildOsmStaticMapUrl(
        QUrl(u"https://maps.example/"_s), 33.5, -7.6, 800, 450);
    QCOMPARE(address, u"https://maps.example/staticmap.php?center=33.5%2C-7.6&zoom=15&size=800x450"
                      "&markers=33.5%2C-7.6%2Cred-pushpin&maptype=mapnik"_s);
    // An empty base gives an invalid address, which is how a map learns that it has to draw
    // itself.
    QVERIFY(!StaticMapTileSource(QUrl()).imageUrl(1, 2, {240, 180}).isValid());
}

// Coordinates must read as plain decimals: a whole number keeps its .0 and a tiny one must not
// turn into exponent form. Qt's default six significant digits would shorten 24.713552 to 24.7136.
void BodyMediaTest::coordinates_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 10.0 << u"10.0"_s;
    QTest::newRow("negative") << -7.6 << u"-7.6"_s;
    QTest::newRow("long") << 24.713552 << u"24.713552"_s;
    QTest::newRow("small") << 0.00001 << u"0.00001"_s;
}

void BodyMediaTest::coordinates() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(StaticMapTileSource::coordinateText(value), text);
}

// Coordinates are preferred over the name when both are present, yet without a name there is no
// address at all, even with coordinates.
void BodyMediaTest::externalMap_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("coordinates");
    QTest::addColumn<QString>("expected");
    QTest::newRow("coordinates") << u"الرياض"_s << true
                                 << u"https://maps.example/maps/search/?api=1&query=24.7,46.6"_s;
    // The ampersand in the name has to become %26, or it would end the query value and start
    // another parameter.
    QTest::newRow("name only")
        << u"مقهى & مكتبة"_s << false
        << u"https://maps.example/maps/search/?api=1&query=%D9%85%D9%82%D9%87%D9%89%20%26%20%D9%85%D9%83%D8%AA%D8%A8%D8%A9"_s;
    QTest::newRow("no name") << QString() << true << QString();
}

void BodyMediaTest::externalMap() {
    QFETCH(QString, name);
    QFETCH(bool, coordinates);
    QFETCH(QString, expected);
    Post post = bodyPost();
    // A null name leaves the field unset, which is different from setting it to an empty string.
    if (!name.isNull())
        post.locationName = name;
    if (coordinates) {
        post.locationLatitude = 24.7;
        post.locationLongitude = 46.6;
    }
    const QUrl url = LocationMapPreview::externalMapUrl(post, u"maps.example"_s);
    // Compared fully encoded, since the default text form would decode some of the escapes under
    // test. An invalid address counts as an empty string.
    QCOMPARE(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), expected);
    // Without a host no address can be formed, whatever the post holds.
    QVERIFY(!LocationMapPreview::externalMapUrl(post, QString()).isValid());
}

void BodyMediaTest::mapDrawsOfflineWithoutSource() {
    Post post = bodyPost();
    post.locationName = u"جدة"_s;
    post.locationLatitude = 21.5;
    post.locationLongitude = 39.2;
    // The maps get a pointer to this source, so it is declared ahead of them and of the host.
    const StaticMapTileSource none{QUrl()};
    auto* map = new LocationMapPreview(post, &none);
    QList<QUrl> opened;
    // Replaces the real opener, so the click is recorded and no browser starts.
    map->setLinkOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    map->setExternalMapHost(u"maps.example"_s);
    BodyHost host(map, 500);
    QVERIFY(map->showsDrawnMap());
    QCOMPARE(map->chipText(), u"جدة"_s);
    // The height follows the width at 16 to 9 in whole numbers: a map 500 wide would be 281 high.
    QCOMPARE(map->height(), map->width() * 9 / 16);
    QTest::mouseClick(map, Qt::LeftButton);
    QCOMPARE(opened,
             QList<QUrl>{QUrl(u"https://maps.example/maps/search/?api=1&query=21.5,39.2"_s)});

    post.locationName.reset(); // a tap without a name opens nothing
    LocationMapPreview nameless(post, &none);
    nameless.setExternalMapHost(u"maps.example"_s);
    nameless.setLinkOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QVERIFY(!nameless._openLocationInExternalMap());
    // Still the single address from the first map, so the nameless one did not reach its opener.
    QCOMPARE(opened.size(), 1);
}

void BodyMediaTest::mapUsesTheTileSource() {
    Post post = bodyPost();
    post.locationName = u"الدار البيضاء"_s;
    post.locationLatitude = 33.5;
    post.locationLongitude = -7.6;
    // Kept on the stack and passed by pointer, so the requested sizes can be read back after the
    // map is shown.
    FixedTiles tiles;
    tiles.answer = QUrl(m_server->servePicture(u"tile.png"_s, {800, 450}, Qt::darkYellow));
    auto* map = new LocationMapPreview(post, &tiles);
    BodyHost host(map, 500);
    QVERIFY(!tiles.asked.isEmpty());
    // The request is in device pixels and held to the same limits as pixelSize: a 500 wide map
    // asks for 500 at ratio 1, and at ratio 3 for 1280 instead of 1500.
    QCOMPARE(tiles.asked.last().width(),
             qBound(240, qRound(map->width() * map->devicePixelRatioF()), 1280));
    QVERIFY(waitFor(
        [&] { return map->image() && map->image()->state() == NetworkImage::State::Ready; }));
    QVERIFY(!map->showsDrawnMap());

    // A picture that fails gives the drawn map again.
    FixedTiles broken;
    // The address is valid but nothing is served there, so the source offers a picture and the
    // loading fails. Asking for image() as well shows that a picture was attempted before the
    // drawn map was accepted.
    broken.answer = QUrl(m_server->url(u"no_tile.png"_s));
    auto* fallback = new LocationMapPreview(post, &broken);
    BodyHost other(fallback, 500);
    QVERIFY(waitFor([&] { return fallback->showsDrawnMap() && fallback->image(); }));
}

// Called by a common runner; a nonzero result means that something failed.
int runBodyMediaTests(int argc, char** argv) {
    BodyMediaTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "body_media_test.moc"
