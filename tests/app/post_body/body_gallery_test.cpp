/*
 * Builds each post body form as a real widget and saves a screenshot of it, so the result is a set
 * of pictures to look at; the checks cover only that a form exists, its images settle, the window
 * keeps its width and the file is written. The data function crosses form names with two themes
 * and two widths, and each row's name goes to a factory that returns a widget in a card-like
 * frame. Pictures, the map and the sound come from a test server that is set up once and shared by
 * the rows, so it must be listening before a form is made.
 */
#include "app/core/app_theme.h"
#include "app/media/sensitive_content_cover.h"
#include "app/post_card/body/colored_text_post.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/live_ended_post_widget.h"
#include "app/post_card/body/live_recorded_video_widget.h"
#include "app/post_card/body/location_map_preview.h"
#include "app/post_card/body/post_body_text.h"
#include "app/post_card/body/post_content_wrapper.h"
#include "app/post_card/body/post_media.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/body/profile_update_body.h"
#include "app/post_card/body/shared_missing_notice.h"
#include "app/post_card/body/shared_post_preview.h"
#include "app/post_card/body/shared_post_widget.h"
#include "app/post_card/body/smart_skeleton.h"
#include "app/post_card/body/static_map_tile_source.h"
#include "platform/ui/network_image.h"
#include "tests/app/media/media_test_server.h"
#include "tests/app/post_body/post_body_fixtures.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::bodyPost;
using halvio::test::waitFor;

namespace {

// Several forms share this text, so the collapsed and expanded pictures differ by widget state and
// not by wording. It also carries two hashtags and a mention.
const QString kLongText =
    u"يوم جميل في المدينة القديمة مع الأصدقاء #سفر #ذكريات، شكراً @ليلى على التنظيم الرائع. "
    "تجولنا في الأسواق وتذوقنا أطيب الأطعمة وشاهدنا الغروب من أعلى القلعة، وكانت تجربة لا تنسى "
    "سنكررها قريباً إن شاء الله مع كل من فاته هذا اليوم."_s;

// The card-like frame a body form is photographed in: surface colour, the card's side insets.
QWidget* cardFrame(QWidget* body, bool inset) {
    // The card has no parent yet; the gallery's window takes it over through its layout.
    auto* card = new QWidget;
    card->setObjectName(u"galleryCard"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    // The colour is read inside the callback, so a theme change picks up the new one. The id
    // selector keeps the background from spreading to the widgets inside the card.
    AppTheme::onThemeChange(card, [card] {
        card->setStyleSheet(
            u"#galleryCard { background:%1; }"_s.arg(AppTheme::getSurfaceColor(card).name()));
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 6, 0, 6);
    // An inset body gets 16 pixels on either side, so a 500 wide card leaves 468 for it. Media,
    // coloured text and skeletons pass false and run from edge to edge.
    if (inset)
        column->addWidget(new PostContentWrapper(body, QMargins(16, 8, 16, 8)));
    else
        column->addWidget(body);
    return card;
}

// True once no visible image is still loading. Hidden images are skipped so that they cannot hold
// up the wait, and a tree without images passes at once.
bool imagesSettled(QWidget* root) {
    for (auto* image : root->findChildren<NetworkImage*>())
        if (image->isVisible() && image->state() == NetworkImage::State::Loading)
            return false;
    return true;
}

} // namespace

// QtTest runs initTestCase once, then gallery for each row of gallery_data. The fields therefore
// live across rows, longer than the window that a single row builds.
class BodyGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void gallery_data();
    void gallery();

private:
    // Returns a widget without a parent, or null for a name it does not know.
    QWidget* makeForm(const QString& form);
    QStringList pictures(const QString& tag, int count);

    std::unique_ptr<test::MediaTestServer> m_server;
    // The location forms receive these two sources as raw pointers, so they are kept here, where
    // they outlive each row's window.
    std::unique_ptr<StaticMapTileSource> m_tiles;
    std::unique_ptr<StaticMapTileSource> m_noTiles;
    QString m_clip;
    QString m_audio;
};

void BodyGalleryTest::initTestCase() {
    m_server = std::make_unique<test::MediaTestServer>();
    // A failure here makes QtTest skip the gallery rows, which could not load their pictures
    // without the server.
    QVERIFY(m_server->listening());
    // A local stand-in for the map picture service.
    m_server->servePicture(u"staticmap.php"_s, {800, 450}, QColor(0x8D, 0xB5, 0x8F));
    // An empty name yields the server's base address. The source adds staticmap.php itself, which
    // is why the picture above is served under exactly that name.
    m_tiles = std::make_unique<StaticMapTileSource>(QUrl(m_server->url(QString())));
    // With an empty base address the source gives no valid picture address, which is what the
    // offline form needs.
    m_noTiles = std::make_unique<StaticMapTileSource>(QUrl());
    m_audio = m_server->url(u"tone.wav"_s);
    // The level climbs from 0.3 at t = 0 to 0.9 at t = 3, so the sound is not uniform over its
    // length.
    m_server->serve(u"tone.wav"_s,
                    test::makeWav(3, 8000, [](double t) { return 0.3 + 0.6 * (t / 3); }),
                    "audio/wav");
    // Not served: the player shows its own state without decoding (a decoding player is the
    // media area's to photograph, and its teardown is not safe to repeat here).
    m_clip = m_server->url(u"clip.mp4"_s);
}

// Registers the pictures on the server and returns their addresses. The form name serves as the
// tag, so two forms never share a file name: images_2 gives images_2_0.png and images_2_1.png.
// Callers that take first() must ask for at least one.
QStringList BodyGalleryTest::pictures(const QString& tag, int count) {
    static const QColor colors[] = {QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32),
                                    QColor(0xC6, 0x28, 0x28), QColor(0x6A, 0x1B, 0x9A),
                                    QColor(0xEF, 0x6C, 0x00), QColor(0x00, 0x83, 0x8F)};
    QStringList urls;
    // Colours repeat after six: in images_7 the last picture has index 6, and 6 % 6 = 0 gives it
    // the first colour again.
    for (int i = 0; i < count; ++i)
        urls << m_server->servePicture(u"%1_%2.png"_s.arg(tag).arg(i), {800, 600}, colors[i % 6]);
    return urls;
}

// Maps a form name to a framed widget. Each branch returns, so the first match wins, and many of
// them register pictures on the server on the way, which is why the server must be up. A new form
// needs a branch here as well as an entry in gallery_data.
QWidget* BodyGalleryTest::makeForm(const QString& form) {
    Post post = bodyPost(kLongText);
    if (form == u"text_short")
        return cardFrame(new PostBodyText(bodyPost(u"صباح الخير يا أصدقاء #جمعة_مباركة"_s),
                                          u"صباح الخير يا أصدقاء #جمعة_مباركة"_s, {}),
                         true);
    if (form == u"text_collapsed")
        return cardFrame(new PostBodyText(post, post.content, {}), true);
    // Same post and text as the collapsed form; only the option differs.
    if (form == u"text_expanded")
        return cardFrame(new PostBodyText(post, post.content, {.expanded = true}), true);
    if (form == u"text_links") {
        const QString text =
            u"تفاصيل الفعالية هنا https://events.example/riyadh وكذلك www.tickets.example"_s;
        return cardFrame(new PostBodyText(bodyPost(text), text, {}), true);
    }
    if (form == u"text_inline_link") {
        Post p = bodyPost(u"اقرأ التقرير الكامل على موقعنا اليوم"_s);
        // The range counts characters from zero: the third word fills positions 13 to 18, and 19
        // is the position just after it. Changing the sentence means recounting both numbers.
        p.linkMeta = QJsonObject{
            {u"inline_links"_s,
             QJsonArray{QJsonObject{
                 {u"start"_s, 13}, {u"end"_s, 19}, {u"url"_s, u"https://news.example/report"_s}}}}};
        return cardFrame(new PostBodyText(p, p.content, {}), true);
    }
    if (form == u"coloured")
        return cardFrame(
            new ColoredTextPost(u"الحياة أجمل مع من نحب ❤️ #حب"_s,
                                u"#1E88E5"_s),
            false);
    // No colour is given, so the widget has to choose its own background, here under a long text
    // instead of a short one.
    if (form == u"coloured_default")
        return cardFrame(new ColoredTextPost(kLongText, std::nullopt), false);
    if (form == u"custom_text") {
        // Text, size and alignment travel as one JSON string while the two colours are separate
        // fields. The post keeps its ordinary content too, and the wording differs, so the picture
        // shows which of them was drawn.
        post.customText =
            uR"({"text":"إعلان: افتتاح فرعنا الجديد","size":"large","align":"center"})"_s;
        post.customBackgroundColor = u"#FFF3E0"_s;
        post.customTextColor = u"#E65100"_s;
        return cardFrame(new PostBodyText(post, post.content, {}), true);
    }
    if (form.startsWith(u"images_")) {
        // Drops the seven characters of the prefix, so images_5 gives 5. A suffix that is not a
        // number would give 0 and an empty list.
        const int n = form.mid(7).toInt();
        Post p = bodyPost();
        const QStringList urls = pictures(form, n);
        // A lone picture goes into mediaUrl and takes the single layout; a list in mediaUrls takes
        // the grid.
        if (n == 1)
            p.mediaUrl = urls.first();
        else
            p.mediaUrls = urls;
        return cardFrame(PostMedia::buildMediaBlock(p, {}, nullptr), false);
    }
    if (form == u"before_after") {
        Post p = bodyPost();
        const QStringList urls = pictures(form, 2);
        p.isBeforeAfter = true;
        p.beforeImage = urls[0];
        p.afterImage = urls[1];
        return cardFrame(PostMedia::buildMediaBlock(p, {}, nullptr), false);
    }
    if (form == u"slider") {
        Post p = bodyPost();
        p.isSlider = true;
        p.sliderImages = pictures(form, 3);
        // The label is created under the parent it is handed, which then owns it. The same builder
        // fills both bar slots.
        const MediaBarBuilder bar = [](QWidget* parent) {
            auto* l = new QLabel(u"١٢ إعجاب · ٣ تعليقات · مشاركة واحدة"_s, parent);
            return l;
        };
        return cardFrame(PostMedia::buildMediaBlock(p, {bar, bar}, nullptr), false);
    }
    if (form == u"video") {
        Post p = bodyPost();
        // The .mp4 ending alone selects the video player, so the address need not answer.
        p.mediaUrl = m_clip;
        return cardFrame(PostMedia::buildMediaBlock(p, {}, nullptr), false);
    }
    if (form == u"audio") {
        Post p = bodyPost();
        p.mediaUrl = m_audio;
        // Unlike the pictures and the video, the audio player is framed with the side insets.
        return cardFrame(PostMedia::buildMediaBlock(p, {}, nullptr), true);
    }
    if (form == u"profile_update" || form == u"cover_update") {
        // The wording matters: updateFor reads the kind of update from this text, so a phrase it
        // does not recognise would give no update at all.
        Post p = bodyPost(form == u"cover_update" ? u"قام بتحديث صورة الغلاف"_s
                                                  : u"قام بتحديث صورة ملفه الشخصي"_s);
        p.mediaUrl = pictures(form, 1).first();
        return cardFrame(new ProfileUpdateBody(p, PostMedia::updateFor(p.content), {}), true);
    }
    if (form == u"shared") {
        Post original = bodyPost(u"المنشور الأصلي مع صورة من الرحلة #سفر"_s);
        original.userName = u"خالد العمري"_s;
        original.type = PostType::Image;
        original.mediaUrl = pictures(form, 1).first();
        // The sharer's line and the preview are stacked in a plain column, because the frame takes
        // a single body widget.
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new QLabel(u"سارة أحمد شارك منشورًا"_s));
        layout->addWidget(new SharedPostPreview(original, {}, {}));
        return cardFrame(column, true);
    }
    if (form == u"shared_missing")
        return cardFrame(new SharedMissingNotice, true);
    if (form == u"shared_widget") {
        PostBodyServices services;
        Post stored = bodyPost(kLongText);
        stored.mediaUrl = pictures(form, 1).first();
        // The loader ignores the id and hands back the same post without suspending. The post is
        // captured by value because the loader may be called after this block has returned, when a
        // reference would dangle.
        services.loadPost = [stored](QString) -> QCoro::Task<std::optional<Post>> {
            co_return stored;
        };
        return cardFrame(new SharedPostWidget(stored.id, services), true);
    }
    if (form == u"link_preview") {
        const QJsonObject meta{
            {u"title"_s, u"افتتاح معرض الكتاب الدولي"_s},
            {u"description"_s, u"يستقبل المعرض أكثر من ألف دار نشر من ثلاثين دولة."_s},
            {u"image"_s, pictures(form, 1).first()}};
        return cardFrame(new LinkPreview(u"https://books.example/fair"_s, meta), true);
    }
    if (form == u"link_preview_label") {
        // Only a label, with no title, description or picture, to show the preview with its other
        // fields absent.
        const QJsonObject meta{{u"label"_s, u"احجز تذكرتك الآن"_s}};
        return cardFrame(new LinkPreview(u"https://tickets.example/book"_s, meta), true);
    }
    if (form == u"location" || form == u"location_offline") {
        // Both location forms use the same place; only the tile source differs, so the pictures
        // can be compared directly.
        Post p = bodyPost();
        p.locationName = u"الرياض، حي العليا"_s;
        p.locationLatitude = 24.7136;
        p.locationLongitude = 46.6753;
        return cardFrame(
            new LocationMapPreview(p, form == u"location" ? m_tiles.get() : m_noTiles.get()), true);
    }
    if (form == u"sensitive") {
        auto* image = PostMedia::buildMedia(pictures(form, 1).first(), nullptr, nullptr);
        return cardFrame(new SensitiveContentCover(image), false);
    }
    if (form == u"live_ended" || form == u"live_recorded") {
        Post p = bodyPost(u"🔴 أمسية شعرية مع الأصدقاء\n\nسارة يشكركم على المتابعة والتفاعل الرائع "
                          "معنا!\n\n📊 إحصائيات البث:\n👥 عدد المشاهدين: 120\n⏱\uFE0F مدة البث: 45 "
                          "دقيقة\n\n#بث_مباشر #شكراً_لكم"_s);
        p.likesCount = 37;
        // No recording to decode: the frame shows its waiting spinner.
        if (form == u"live_ended")
            return cardFrame(new LiveEndedPostWidget(p), true);
        return cardFrame(new LiveRecordedVideoWidget(p), true);
    }
    if (form == u"skeleton")
        return cardFrame(new PostSkeleton, false);
    // Six characters of prefix are cut, so smart_poll asks for the poll skeleton.
    if (form.startsWith(u"smart_"))
        return cardFrame(SmartSkeleton::forPostType(form.mid(6)), false);
    // The gallery turns this null into a failure that names the form.
    return nullptr;
}

// The 37 forms in two themes and two widths make 148 rows.
void BodyGalleryTest::gallery_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    const QStringList forms{u"text_short"_s,
                            u"text_collapsed"_s,
                            u"text_expanded"_s,
                            u"text_links"_s,
                            u"text_inline_link"_s,
                            u"coloured"_s,
                            u"coloured_default"_s,
                            u"custom_text"_s,
                            u"images_1"_s,
                            u"images_2"_s,
                            u"images_3"_s,
                            u"images_4"_s,
                            u"images_5"_s,
                            u"images_7"_s,
                            u"before_after"_s,
                            u"slider"_s,
                            u"video"_s,
                            u"audio"_s,
                            u"profile_update"_s,
                            u"cover_update"_s,
                            u"shared"_s,
                            u"shared_missing"_s,
                            u"shared_widget"_s,
                            u"link_preview"_s,
                            u"link_preview_label"_s,
                            u"location"_s,
                            u"location_offline"_s,
                            u"sensitive"_s,
                            u"live_ended"_s,
                            u"live_recorded"_s,
                            u"skeleton"_s,
                            u"smart_text"_s,
                            u"smart_link"_s,
                            u"smart_image"_s,
                            u"smart_video"_s,
                            u"smart_audio"_s,
                            u"smart_poll"_s};
    for (const QString& form : forms)
        for (const bool dark : {false, true})
            for (const int width : {500, 1280})
                QTest::addRow("%s_%s_%d", qPrintable(form), dark ? "dark" : "light", width)
                    << form << dark << width;
}

void BodyGalleryTest::gallery() {
    QFETCH(QString, form);
    QFETCH(bool, dark);
    QFETCH(int, width);
    // Set before any widget is made, since the window's background colour below is read once.
    test::BodyLook look(dark);
    QWidget* content = makeForm(form);
    QVERIFY2(content, qPrintable(form));
    // Once the content is in the layout this pointer owns the whole tree, so a failing check that
    // returns early still frees it.
    auto window = std::make_unique<QWidget>();
    window->setObjectName(u"galleryWindow"_s);
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(u"#galleryWindow { background:%1; }"_s.arg(
        AppTheme::getBackgroundColor(window.get()).name()));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(content);
    // The height is provisional; the width is already final, because wrapped text gets its height
    // from it.
    window->resize(width, 200);
    window->show();
    QVERIFY(waitFor([&] { return imagesSettled(window.get()); }, 5000));
    QTest::qWait(150); // players and pictures lay themselves out once loaded
    // adjustSize may also change the width, so the next line restores the row's width and takes
    // the height from the size hint, with a floor of 120: a hint of 90 gives 120, a hint of 640
    // stays.
    window->adjustSize();
    window->resize(width, qMax(120, window->sizeHint().height()));
    // Lets the resize and the repaint go through before the picture is taken.
    QTest::qWait(50);
    QVERIFY(window->width() >= width - 1);
    // Builds names such as post_body_shared_dark_500, distinct for each row, so no row overwrites
    // another's picture.
    const QString path = test::saveScreenshot(
        window.get(), u"post_body_%1_%2_%3"_s.arg(form, dark ? u"dark"_s : u"light"_s).arg(width));
    QVERIFY(QFile::exists(path));
}

// Entry point for a runner that holds several test classes; the result is zero only when nothing
// failed.
int runBodyGalleryTests(int argc, char** argv) {
    BodyGalleryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "body_gallery_test.moc"
