// Stories between signed-in clients against halvio-backend: A posts, B sees them in the bar and
// the viewer, B's view and like reach A's lists and notifications, C (blocked by A) sees none,
// a deletion leaves B's bar; the sheet's checks and the archive; screenshots of every screen.
#include "app/chats/chats_api.h"
#include "app/core/app_theme.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/post_card/post_card_api.h"
#include "app/stories/add_story_sheet.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_bar.h"
#include "app/stories/stories_context.h"
#include "app/stories/stories_stream.h"
#include "app/stories/stories_visibility.h"
#include "app/stories/story_archive_page.h"
#include "app/stories/story_card.h"
#include "app/stories/story_video_player.h"
#include "app/stories/story_viewer_page.h"
#include "platform/media/video_player.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/notifier.h"
#include "platform/ui/snack_bar.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QMainWindow>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::await;
using test::waitFor;

namespace {

// The bar's entry of one author; none when the bar shows none (other tests post meanwhile, so
// the author need not come first).
std::optional<Story> entryOf(const StoriesBar* bar, const QString& userId) {
    // The entry is returned as a copy, so it stays usable after the bar's live list has changed.
    for (const Story& s : bar->shown())
        if (s.userId == userId)
            return s;
    return std::nullopt;
}

// One user on a client of their own, with the story calls over it.
struct Side {
    // The members are destroyed from the last to the first: the context and the api go before the
    // objects they point to, and the client goes last. Keep this order when adding a service.
    std::unique_ptr<test::SignedInClient> user;
    std::unique_ptr<MediaApi> media;
    std::unique_ptr<PostCardApi> cards;
    std::unique_ptr<NotificationsApi> notifications;
    std::unique_ptr<ChatsApi> chats;
    // The api and the context point to this same notifier, so a story created through the api is
    // announced to the screens built on the context. It counts up by one for each story created.
    Notifier<int> refresh{0};
    std::unique_ptr<StoriesApi> api;
    StoriesContext context;

    // Builds from the client upwards, each object before the one that takes its pointer. As the
    // context keeps addresses of this object's own members, a Side must stay where it was made and
    // outlive the widgets that use its context.
    Side(const test::BackendHarness& harness, const QString& tag) {
        user = std::make_unique<test::SignedInClient>(harness, harness.createUser(tag));
        media = std::make_unique<MediaApi>(user->client());
        cards = std::make_unique<PostCardApi>(user->client());
        notifications = std::make_unique<NotificationsApi>(user->client());
        chats = std::make_unique<ChatsApi>(user->client(), notifications.get());
        StoriesApi::Services s;
        s.media = media.get();
        s.cards = cards.get();
        s.notifications = notifications.get();
        s.chats = chats.get();
        s.refresh = &refresh;
        api = std::make_unique<StoriesApi>(user->client(), s);
        context.api = api.get();
        context.refresh = &refresh;
        // The box is named after the user's id, so two sides in one test do not share stored
        // values.
        context.box = &Box::open(u"stories-test-"_s + user->userId());
        // Answers that the link was opened without starting a browser. linksOpenOnlyTheWeb puts
        // its own recorder here.
        context.openUrl = [](const QUrl&) { return true; };
    }
    // Runs while the api and the services still exist, since members are destroyed only after the
    // destructor's body.
    ~Side() { user->settle(); }
};

// The window takes ownership of the content, so destroying or resetting it also deletes the widget
// the test made with new. Tests declare their windows after the sides, which makes the widgets go
// before the context they use.
std::unique_ptr<QMainWindow> windowOf(QWidget* content, int width) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(content);
    window->resize(width, 820);
    window->show();
    return window;
}

// The names among `names` that are shown but reach past `window`'s edges (clipped or pushed out).
QStringList outsideTheWindow(QWidget* window, const QStringList& names) {
    QStringList out;
    // Names that are missing or hidden are passed over, so an empty result says only that what is
    // shown fits. A test that needs a control to be there must check that separately.
    for (const QString& name : names) {
        QWidget* w = test::findByName(window, name);
        if (!w || !w->isVisible())
            continue;
        // The control's rectangle is moved into the window's coordinates before the comparison. In
        // a window 500 wide, a button at x 480 that is 40 wide ends at 519, past the last column
        // 499, and is reported.
        const QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(shown))
            out.append(name);
    }
    return out;
}

// The shown buttons that bear the close sign.
int closeButtonsShown(QWidget* window) {
    // Recognises a close button by its picture and not by its object name, so a second one drawn
    // by another widget, such as the video's controls, is counted as well.
    int n = 0;
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->icon().isNull())
            continue;
        // The reference sign is drawn in white at the button's own icon size, because the two
        // images must agree pixel for pixel to count.
        const QSize at = b->iconSize();
        if (b->icon().pixmap(at).toImage() ==
            Icons::pixmap(u"close"_s, Qt::white, at.width()).toImage())
            ++n;
    }
    return n;
}

// Fills every style field a text story uses, with colours and weight written in the same form that
// sheetOutgoing expects from the sheet.
StoriesApi::NewStory textStory(const QString& text) {
    StoriesApi::NewStory s;
    s.type = StoryType::text;
    s.text = text;
    s.bgColor = u"#1976D2"_s;
    s.textColor = u"#FFFFFF"_s;
    s.fontWeight = u"FontWeight.w700"_s;
    s.fontSize = 28;
    return s;
}

// A green picture story with a caption and a link near its foot.
// A blue picture with a red disc in its middle, 0.8 of its short side across: a stretched
// picture turns the disc into an ellipse, a crop or a fit keeps it round.
QByteArray discPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1976D2));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE53935));
    // A 400 × 200 picture gets a disc of 0.8 × 200 = 160, from x 120 to 280 and y 20 to 180, so
    // blue is left on all four sides for the edge checks.
    const double d = 0.8 * std::min(size.width(), size.height());
    p.drawEllipse(QRectF(size.width() / 2.0 - d / 2, size.height() / 2.0 - d / 2, d, d));
    // The painter has to finish before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture story made from the disc picture, with a caption and a link. The caption's place is
// given as fractions of the width and height: half way across and 0.8 of the way down.
StoriesApi::NewStory gardenPicture(QSize size) {
    StoriesApi::NewStory s;
    s.type = StoryType::image;
    s.mediaBytes = discPicture(size);
    s.mediaExtension = u"png"_s;
    s.overlayText = u"في الحديقة"_s;
    s.overlayLink = u"https://example.org/garden"_s;
    s.overlayX = 0.5;
    s.overlayY = 0.8;
    return s;
}

// The disc is (229, 57, 53) and the ground (25, 118, 210). An even blend of the two, about (127,
// 87, 131), passes neither isRed nor isBlue, so a softened edge is counted as neither colour.
bool isRed(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}
bool isBlue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 90;
}

// The disc's width and height in `shot`, measured through `centre`.
QSize discAt(const QImage& shot, QPoint centre) {
    // Walks outwards from the centre in four directions for as long as the next pixel is red, so
    // it measures the disc along one row and one column. The centre itself is taken to be red.
    // Each loop tests the image's border first, so no pixel outside is read.
    int left = centre.x(), right = centre.x(), top = centre.y(), bottom = centre.y();
    while (left > 0 && isRed(shot.pixel(left - 1, centre.y())))
        --left;
    while (right < shot.width() - 1 && isRed(shot.pixel(right + 1, centre.y())))
        ++right;
    while (top > 0 && isRed(shot.pixel(centre.x(), top - 1)))
        --top;
    while (bottom < shot.height() - 1 && isRed(shot.pixel(centre.x(), bottom + 1)))
        ++bottom;
    // Both ends are included, hence the 1: red from column 120 to 279 is 160 wide.
    return {right - left + 1, bottom - top + 1};
}

} // namespace

// One backend and one temporary directory serve all cases, while each case that needs users signs
// in its own. The application's theme is shared as well, so a case that turns it dark sets it back
// to light.
class StoriesFlowTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;
    // The directory is removed with the test object. Cases share it, so they use different file
    // names.
    QTemporaryDir files;

    // The file is closed on return, so the bytes are on disk before the path is used. Empty bytes
    // still create the file, and the oversized video case relies on that.
    QString fileWith(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Writes the block straight into the table with the admin request. A QVERIFY that fails in a
    // helper marks the test as failed but returns only from the helper.
    void block(const Side& blocker, const Side& blocked) {
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/blocks"_s,
                           QJsonObject{{u"user_id"_s, blocker.user->userId()},
                                       {u"blocked_user_id"_s, blocked.user->userId()}})
                    .ok());
    }

private Q_SLOTS:
    void initTestCase() {
        SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        QVERIFY(files.isValid());
        // The light theme and the right-to-left layout are the starting state for every case, and
        // the pixel checks and screenshots depend on them.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        qApp->setLayoutDirection(Qt::RightToLeft);
    }

    // A's text and picture stories reach B's bar and viewer; B's view and like reach A; C,
    // blocked by A, sees nothing anywhere; A's deletion leaves B's bar.
    void storiesBetweenUsers() {
        Side a(harness, u"story-a"_s), b(harness, u"story-b"_s), c(harness, u"story-c"_s);
        // The block is in place before the first story, so there is no moment in which C could
        // have loaded one.
        block(a, c);
        QVERIFY(await(a.api->createStory(textStory(u"صباح الخير"_s))).ok());
        StoriesApi::NewStory picture = gardenPicture(QSize(60, 90));
        // The picture is posted second, which makes it the newest and so the one expected first in
        // the bar, the viewer and the archive.
        picture.effect = u"sepia"_s;
        const auto posted = await(a.api->createStory(picture));
        QVERIFY2(posted.ok(), qPrintable(posted.describe()));
        // Two stories created, two announcements.
        QCOMPARE(a.refresh.value(), 2);

        // B's bar: one card for A, showing the newest (the picture).
        auto* bBar = new StoriesBar(b.context);
        auto bWindow = windowOf(bBar, 900);
        QVERIFY(waitFor([&] { return entryOf(bBar, a.user->userId()).has_value(); }));
        QCOMPARE(entryOf(bBar, a.user->userId())->type, StoryType::image);

        // C: nothing in the bar, the ring test or a plain read.
        auto* cBar = new StoriesBar(c.context);
        auto cWindow = windowOf(cBar, 500);
        // The wait ends only when loading is over. Before that the list could be empty for B as
        // well, and finding none of A's stories would prove nothing.
        QVERIFY(waitFor([&] { return !cBar->showsSkeletons(); }));
        for (const Story& s : cBar->shown())
            QVERIFY(s.userId != a.user->userId());
        // An error would count as "has a story" and fail the check, so C must really be told no.
        QVERIFY(!await(c.api->userHasActiveStory(a.user->userId())).valueOr(true));
        const auto archive = await(a.api->fetchUserStoriesArchive(a.user->userId()));
        QVERIFY(archive.ok());
        QCOMPARE(archive.value->size(), 2);
        // The archive lists the newest first, so this is the picture's id, which the checks below
        // use for views, likes and deletion.
        const QString pictureId = archive.value->first().id;
        QVERIFY(!await(c.api->fetchStoryById(pictureId)).valueOr(std::nullopt));
        QVERIFY(await(b.api->userHasActiveStory(a.user->userId())).valueOr(false));

        // B opens A's stories: the picture first, a view counted, then a like.
        auto* viewer = new StoryViewerPage(b.context, a.user->userId());
        Navigator::of(bBar).push(viewer);
        // The viewer deletes itself when it closes. The guarded pointer turns null then, and the
        // waits test it before they touch the page.
        QPointer<StoryViewerPage> alive(viewer);
        // Waits for the stories and also for the counted view, because A's list of viewers is read
        // further down.
        QVERIFY(waitFor(
            [&] { return alive && alive->stories().size() == 2 && alive->viewsCount() == 1; }));
        QCOMPARE(viewer->stories().first().id, pictureId);
        QVERIFY(!viewer->isOwner());
        QVERIFY(!test::findByName(viewer, u"storyViewerDelete"_s)->isVisible());
        QVERIFY(test::findByName(viewer, u"storyLinkChip"_s)->isVisible());
        // The like is awaited to its end, so the checks on the count and on A's lists see the
        // finished state.
        QVERIFY(await(viewer->_toggleLike()).ok());
        QVERIFY(viewer->isLiked());
        QCOMPARE(viewer->likesCount(), 1);

        // A failed read falls back to an empty list here and fails the size check. For B below,
        // the fallback is a list with one empty object, so an error cannot pass for the empty
        // answer that is expected.
        const QList<QJsonObject> viewers = await(a.api->getStoryViewers(pictureId)).valueOr({});
        QCOMPARE(viewers.size(), 1);
        QCOMPARE(viewers.first().value(u"id"_s).toString(), b.user->userId());
        QCOMPARE(await(a.api->getStoryReactions(pictureId)).valueOr({}).size(), 1);
        // B may not read A's lists.
        QVERIFY(await(b.api->getStoryViewers(pictureId)).valueOr({{}}).isEmpty());
        // The query names receiver, sender and type, so exactly one notification must exist for
        // this one like, and it must point to the picture.
        const QJsonValue told = harness.adminRest(
            "GET", u"/rest/v1/notifications?receiver_id=eq."_s + a.user->userId() +
                       u"&type=eq.story_reaction&sender_id=eq."_s + b.user->userId());
        QCOMPARE(told.toArray().size(), 1);
        QCOMPARE(told.toArray().first().toObject().value(u"ref_id"_s).toString(), pictureId);

        // Next story, then past the last one: the viewer closes.
        viewer->_next();
        QCOMPARE(viewer->currentIndex(), 1);
        QCOMPARE(viewer->stories().at(1).type, StoryType::text);
        // The text story is the last of the two, so this step goes past the end and the page
        // closes itself.
        viewer->_next();
        QVERIFY(waitFor([&] { return !alive; }));

        // A deletes the picture: B's bar drops it and shows the text story.
        QVERIFY(await(a.api->deleteStory(pictureId)).ok());
        // The live list drops it without a refresh.
        QVERIFY(waitFor([&] {
            // The text story is still live, so A's entry must stay and only change its id. A
            // moment in which the entry is missing does not end the wait.
            const std::optional<Story> entry = entryOf(bBar, a.user->userId());
            return entry && entry->id != pictureId;
        }));
        // B cannot delete A's remaining story.
        const QString textId = entryOf(bBar, a.user->userId())->id;
        // B's call comes back without an error even though it removes nothing, so the proof is in
        // the next step, where A can still read the story.
        QVERIFY(await(b.api->deleteStory(textId)).ok());
        QVERIFY(await(a.api->fetchStoryById(textId)).valueOr(std::nullopt).has_value());
    }

    // A story's link opens only on the web, after the reader agreed; every tap is recorded.
    void linksOpenOnlyTheWeb_data() {
        // An empty second column means that the link must not be opened at all.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web, spaces around")
            << u"  https://example.org/x  "_s << u"https://example.org/x"_s;
        QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
    }
    // Creates a story with the link, taps its chip in the viewer, then follows one of two ways: a
    // refusal in the snack bar, or a question whose button opens the link. Both ways must leave a
    // record of the tap.
    void linksOpenOnlyTheWeb() {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        Side a(harness, u"story-link-a"_s), b(harness, u"story-link-b"_s);
        // Declared before the window, so the list is still alive for as long as the viewer can
        // call the recorder that refers to it.
        QList<QUrl> asked;
        // Replaces the stub before the viewer is built from the context, and keeps each address it
        // is asked to open.
        b.context.openUrl = [&asked](const QUrl& url) {
            asked.append(url);
            return true;
        };
        StoriesApi::NewStory picture;
        picture.type = StoryType::image;
        picture.mediaBytes = test::filledPng(QSize(20, 20), Qt::blue);
        picture.mediaExtension = u"png"_s;
        // The link is sent as given, spaces included, so the trimming is the application's work
        // and not the test's.
        picture.overlayLink = link;
        QVERIFY(await(a.api->createStory(picture)).ok());
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        auto* viewer = new StoryViewerPage(b.context, a.user->userId());
        Navigator::of(root).push(viewer);
        QVERIFY(waitFor([&] { return viewer->stories().size() == 1; }));
        test::click(test::findByName(viewer, u"storyLinkChip"_s));
        if (opened.isEmpty()) {
            QVERIFY(
                waitFor([&] { return lastSnackBarText(viewer) == u"لا يمكن فتح هذا الرابط"_s; }));
        } else {
            // The button is looked for in the whole window, not inside the viewer, and the pointer
            // is set by the wait itself once the button appears.
            QWidget* open = nullptr;
            QVERIFY(waitFor(
                [&] { return (open = test::findByName(window.get(), u"storyLinkOpen"_s)); }));
            test::click(open);
            QVERIFY(waitFor([&] { return !asked.isEmpty(); }));
            QCOMPARE(asked.first().toString(), opened);
        }
        const QString tag = QString::fromUtf8(QUrl::toPercentEncoding(link.trimmed()));
        QVERIFY(waitFor([&] {
            // The count goes by the link alone and not by user, so records of other taps on the
            // same link may be included. Hence at least one, not exactly one.
            return harness.adminRest("GET", u"/rest/v1/link_clicks?tag=eq."_s + tag)
                       .toArray()
                       .size() >= 1;
        }));
        // Checked last, after the tap's record has arrived, so the tap has been dealt with by the
        // time the list is found empty.
        if (opened.isEmpty())
            QVERIFY(asked.isEmpty());
    }

    // A video story: the bar's card, the viewer's player and the story's length from the video.
    void videoStories() {
        // The clip is 320 × 240 and 3 seconds long, and the story's length is compared with those
        // 3 seconds below. An empty path means that no clip could be made, and the case is
        // skipped.
        const QString clip = test::makeClip(files.path(), u"story.mp4"_s, 320, 240, 3, {});
        if (clip.isEmpty())
            QSKIP("no ffmpeg here");
        Side a(harness, u"story-video-a"_s), b(harness, u"story-video-b"_s);
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        StoriesApi::NewStory video;
        video.type = StoryType::video;
        video.mediaBytes = file.readAll();
        video.mediaExtension = u"mp4"_s;
        const auto posted = await(a.api->createStory(video));
        QVERIFY2(posted.ok(), qPrintable(posted.describe()));
        // Dark for the screenshot at the end; the last step goes back to light for the cases that
        // follow.
        AppTheme::apply(*qApp, AppTheme::getDarkTheme(u"default"_s));
        auto* bar = new StoriesBar(b.context);
        auto window = windowOf(bar, 500);
        QVERIFY(waitFor([&] { return entryOf(bar, a.user->userId()).has_value(); }));
        QCOMPARE(entryOf(bar, a.user->userId())->type, StoryType::video);
        auto* viewer = new StoryViewerPage(b.context, a.user->userId());
        Navigator::of(bar).push(viewer);
        // The player appears only some time after the page is pushed, so the test waits for it
        // before asking it anything.
        QVERIFY(waitFor([&] { return viewer->videoPlayer() != nullptr; }));
        // The player reports the clip's 3 seconds, and the story runs for them.
        QVERIFY(waitFor([&] { return viewer->storyDuration() == 3; }, 30000));
        QVERIFY(viewer->videoPlayer()->isInitialized());
        // Gives the window time to paint before it is captured.
        QTest::qWait(300);
        test::saveScreenshot(window.get(), u"story_viewer_video_500_dark"_s);
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }

    // The viewer closes at once when the author has nothing to show.
    void viewerClosesOnNothing() {
        Side b(harness, u"story-lonely"_s);
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        // The new user opens their own stories and has none. The guarded pointer is taken before
        // the push, so the page can close at any time afterwards.
        auto* viewer = new StoryViewerPage(b.context, b.user->userId());
        QPointer<StoryViewerPage> alive(viewer);
        Navigator::of(root).push(viewer);
        QVERIFY(waitFor([&] { return !alive; }));
    }

    // A picked video plays in the sheet's preview under its play mark; the mute toggle sets the
    // player's volume; a picture picked next frees the player and its decoder.
    void sheetPreviewPlaysThePickedVideo() {
        const QString clip = test::makeClip(files.path(), u"pick.mp4"_s, 320, 240, 2, {});
        if (clip.isEmpty())
            QSKIP("no ffmpeg here");
        // The context stays empty, as this case uses only the sheet's preview and publishes
        // nothing.
        StoriesContext context;
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        auto* sheet = new AddStorySheet(context, {}, root);
        sheet->resize(480, 760);
        sheet->show();
        // Players of other cases may still count, so the end of the test compares with this number
        // and not with zero.
        const int decodersBefore = media::MediaPlayback::liveDecoders();
        // The second argument says whether the file is a video. The value inside the outcome tells
        // whether the sheet took the file.
        const auto used = await(sheet->useMedia(clip, true));
        QVERIFY(used.ok() && *used.value);
        QVERIFY(waitFor([&] { return sheet->videoController() != nullptr; }));
        auto* mark = test::findByName(sheet, u"storyVideoPlayMark"_s);
        QVERIFY(mark && mark->isVisible());
        test::click(mark);
        // A shown frame proves that the video is decoded and drawn, which the playing flag alone
        // would not.
        QVERIFY(waitFor([&] { return sheet->videoController()->framesShown() > 0; }, 15000));
        QVERIFY(sheet->videoController()->isPlaying());
        test::saveScreenshot(window.get(), u"story_sheet_video_500_light"_s);
        QCOMPARE(sheet->videoController()->volume(), 1.0f);
        test::click(test::findByName(sheet, u"storyVideoMuteToggle"_s));
        QVERIFY(sheet->isMuted());
        QCOMPARE(sheet->videoController()->volume(), 0.0f);
        // The same mark that started the video pauses it.
        test::click(mark);
        QVERIFY(waitFor([&] { return !sheet->videoController()->isPlaying(); }));

        const QString picture = fileWith(
            u"after.png"_s, test::encodedImage(QImage(60, 60, QImage::Format_RGB32), "PNG"));
        // Picking a picture must clear all the video left behind: the controller, the mute state
        // and the decoder. The decoder count is compared without a further wait, so the decoder
        // has to be gone by the time useMedia answers.
        const auto again = await(sheet->useMedia(picture, false));
        QVERIFY(again.ok() && *again.value);
        QCOMPARE(sheet->videoController(), nullptr);
        QVERIFY(!sheet->isMuted());
        QCOMPARE(media::MediaPlayback::liveDecoders(), decodersBefore);
    }

    void sheetRefusesBadMedia_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("message");
        QByteArray corrupt = test::encodedImage(QImage(40, 40, QImage::Format_RGB32), "JPEG");
        // Thirty bytes keep the beginning of a real JPEG and drop the picture data, so the format
        // is recognised but decoding fails.
        corrupt.truncate(30);
        QTest::newRow("corrupted JPEG")
            << corrupt << u"bad.jpg"_s << false << u"تعذّر قراءة الصورة"_s;
        // The header announces 20000 × 20000 pixels of three bytes, 1.2 GB, and only 64 bytes
        // follow. The expected message is about the dimensions, so they must be judged from the
        // header before decoding is tried.
        QTest::newRow("20000 x 20000")
            << QByteArray("P6\n20000 20000\n255\n") + QByteArray(64, '\0') << u"huge.ppm"_s << false
            << u"أبعاد الصورة كبيرة جدًا"_s;
        // Empty bytes are the sign for the test to make the large file itself.
        QTest::newRow("200 MB video")
            << QByteArray() << u"big.mp4"_s << true << u"حجم الفيديو يتجاوز 100 ميغابايت"_s;
    }
    void sheetRefusesBadMedia() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(bool, video);
        QFETCH(QString, message);
        QString path = fileWith(name, bytes);
        // Grows the empty file to 200 × 1048576 = 209715200 bytes, twice the 100 MB limit, without
        // writing any content.
        if (bytes.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(qint64(200) << 20)); // sparse
        }
        StoriesContext context;
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        auto* sheet = new AddStorySheet(context, {}, root);
        sheet->resize(480, 700);
        sheet->show();
        const auto used = await(sheet->useMedia(path, video));
        // A refusal is no error: the call succeeds with the value false, and the reason is shown
        // in the snack bar. The sheet must stay a text story with no file chosen.
        QVERIFY(used.ok());
        QVERIFY(!*used.value);
        QCOMPARE(lastSnackBarText(sheet), message);
        QVERIFY(sheet->mediaPath().isEmpty());
        QCOMPARE(sheet->storyType(), StoryType::text);
    }

    // A prefill address that answers with a web page is not taken as a picture.
    void prefillRefusesPages() {
        // A small server on this machine, on a port the system picks, answers from the event loop
        // while the test waits for the sheet.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                const QByteArray body = "<html><script>alert(1)</script></html>";
                // The address ends in .jpg but the answer says text/html and holds a page, so
                // judging by the file name would accept it. The length is computed from the body
                // to keep the answer complete.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                              body);
                // The socket closes only after the pending bytes are written, so the whole answer
                // still goes out.
                socket->disconnectFromHost();
            });
        });
        StoriesContext context;
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        auto* sheet = new AddStorySheet(context, {}, root);
        const QString address = u"http://127.0.0.1:%1/photo.jpg"_s.arg(server.serverPort());
        // As with a refused file, the call itself ends well and only the snack bar tells that
        // nothing was taken.
        QVERIFY(await(sheet->_prepareInitialMedia(address)).ok());
        QCOMPARE(lastSnackBarText(sheet), u"الملف المشارك ليس صورة أو فيديو"_s);
        QVERIFY(sheet->mediaPath().isEmpty());
    }

    // What a publication would send, and the tools' limits.
    void sheetOutgoing() {
        StoriesContext context;
        context.box = &Box::open(u"stories-test-sheet"_s);
        // Emptied before the sheet opens, since the sheet receives this box through its context
        // and a value left under the key could otherwise affect the text.
        context.box->put(u"draft_story_text"_s, QString());
        auto* root = new QWidget;
        auto window = windowOf(root, 500);
        AddStorySheet::open(root, context, {});
        AddStorySheet* sheet = nullptr;
        // open returns nothing the test could keep, so the sheet is searched for in the window
        // until it appears.
        QVERIFY(waitFor([&] { return (sheet = window->findChild<AddStorySheet*>()) != nullptr; }));
        test::findByName<QTextEdit>(sheet, u"storyTextField"_s)->setPlainText(u"  كلمة  "_s);
        // The text is trimmed, and the untouched tools give the default colours, weight and size.
        // A font family is left unset until one is chosen.
        StoriesApi::NewStory s = sheet->outgoing();
        QCOMPARE(*s.text, u"كلمة"_s);
        QCOMPARE(*s.bgColor, u"#4267B2"_s);
        QCOMPARE(*s.textColor, u"#FFFFFF"_s);
        QCOMPARE(*s.fontWeight, u"FontWeight.w600"_s);
        QCOMPARE(*s.fontSize, 18.0);
        QVERIFY(!s.fontFamily);
        // White letters would vanish on a white ground, so the text colour must turn black by
        // itself.
        sheet->setBackgroundColor(QColor(Qt::white));
        QCOMPARE(*sheet->outgoing().textColor, u"#000000"_s);
        // The size starts at 18, and five steps of -2 would give 8; it must stop at the lower
        // limit of 10.
        for (int i = 0; i < 5; ++i)
            sheet->stepFontSize(-2);
        QCOMPARE(sheet->fontSize(), 10.0);
        // Four steps end at "none" again. The single step taken later with the picture then gives
        // "grayscale".
        for (int i = 0; i < 4; ++i)
            sheet->cycleEffect();
        QCOMPARE(sheet->effect(), u"none"_s);

        // A picture: the caption's place, no size or effect without them.
        const QString picture = fileWith(u"p.png"_s, test::filledPng(QSize(300, 400), Qt::red));
        // From here on the sheet holds a picture, and the text typed before must no longer be
        // sent.
        QVERIFY(*await(sheet->useMedia(picture, false)).value);
        s = sheet->outgoing();
        QCOMPARE(s.type, StoryType::image);
        // The caption starts in the middle: 0.5 across goes with the named place "center".
        QCOMPARE(*s.overlayPosition, u"center"_s);
        QCOMPARE(*s.overlayX, 0.5);
        QVERIFY(!s.fontSize && !s.effect && !s.text);
        // A drag far beyond the picture is held at 0.05 from the left and 0.95 from the top, so
        // the caption cannot leave it.
        sheet->dragOverlay(-10000, 10000);
        QCOMPARE(sheet->overlayX(), 0.05);
        QCOMPARE(sheet->overlayY(), 0.95);
        sheet->setOverlayText(u"على الشاطئ"_s);
        sheet->setOverlayLink(u"  https://example.org  "_s);
        sheet->cycleEffect();
        s = sheet->outgoing();
        QCOMPARE(*s.overlayLink, u"https://example.org"_s);
        QCOMPARE(*s.effect, u"grayscale"_s);
        // The named place follows the dragged height: 0.95 counts as "bottom".
        QCOMPARE(*s.overlayPosition, u"bottom"_s);
        QTest::qWait(300);
    }

    // Publishing from the sheet stores the story; the archive lists pictures and videos apart.
    void publishAndArchive() {
        // One story goes through the sheet and one straight through the api, and both must be in
        // the archive.
        Side a(harness, u"story-archive"_s);
        auto* root = new QWidget;
        auto window = windowOf(root, 900);
        AddStorySheet::open(root, a.context, {});
        AddStorySheet* sheet = nullptr;
        QVERIFY(waitFor([&] { return (sheet = window->findChild<AddStorySheet*>()) != nullptr; }));
        // The sheet deletes itself after publishing, so its end is seen through a guarded pointer
        // and the plain one is not used afterwards.
        QPointer<AddStorySheet> alive(sheet);
        QTest::qWait(300);
        test::findByName<QTextEdit>(sheet, u"storyTextField"_s)->setPlainText(u"قصتي"_s);
        QVERIFY(await(sheet->_submit()).ok());
        QVERIFY(waitFor([&] { return !alive; }));
        StoriesApi::NewStory picture;
        picture.type = StoryType::image;
        picture.mediaBytes = test::filledPng(QSize(50, 50), QColor(0x1976D2));
        picture.mediaExtension = u"png"_s;
        QVERIFY(await(a.api->createStory(picture)).ok());

        // Runs narrow in light and wide in dark. The window is local to the loop, so each page is
        // gone before the next theme is set.
        for (const bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            auto* page = new StoryArchivePage(a.context);
            auto archiveWindow = windowOf(page, dark ? 1400 : 500);
            QVERIFY(waitFor([&] { return page->state() == StoryArchivePage::State::Loaded; }));
            // Two stories in all, one of them a picture and none a video: the text story is part
            // of the full list but falls under neither of these two types.
            QCOMPARE(page->stories().size(), 2);
            QCOMPARE(StoryArchivePage::ofType(page->stories(), StoryType::image).size(), 1);
            QCOMPARE(StoryArchivePage::ofType(page->stories(), StoryType::video).size(), 0);
        }
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }

    // A picked picture gone before publishing is said in Arabic; the sheet stays open.
    void publishingAPictureGoneFromDisk() {
        Side a(harness, u"story-gone"_s);
        auto* root = new QWidget;
        auto window = windowOf(root, 900);
        auto* sheet = new AddStorySheet(a.context, {}, root);
        sheet->show();
        const QString picture = fileWith(u"gone.png"_s, test::filledPng(QSize(60, 80), Qt::blue));
        // The sheet takes the picture while the file still exists. Removing it afterwards makes
        // the reading fail at publication and not at the choice.
        QVERIFY(*await(sheet->useMedia(picture, false)).value);
        QVERIFY(QFile::remove(picture));
        // The failure is handled inside the sheet, so the awaited call still ends well. The prefix
        // of the message names the action and the rest gives the reason.
        QVERIFY(await(sheet->_submit()).ok());
        QCOMPARE(lastSnackBarText(sheet), u"فشل نشر القصة: تعذّرت قراءة الملف المختار"_s);
        QVERIFY(sheet->isVisible());
    }

    // Pictures keep their proportions: the bar's card fits the whole picture inside itself,
    // scaled up or down until it meets the card's sides; the archive's cell is covered, the
    // picture cropped, never stretched, in rounded corners.
    void picturesKeepTheirShape_data() {
        // The first two rows have the same proportions at a tenth of the size, so the small one
        // shows that a picture is scaled up too. The third makes the height the longer side.
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(400, 200);
        QTest::newRow("small and wide") << QSize(40, 20);
        QTest::newRow("tall") << QSize(200, 400);
    }
    void picturesKeepTheirShape() {
        QFETCH(QSize, size);
        Side a(harness, u"story-shape"_s);
        StoriesApi::NewStory picture;
        picture.type = StoryType::image;
        // No caption or link is set, so nothing is drawn over the disc that is measured.
        picture.mediaBytes = discPicture(size);
        picture.mediaExtension = u"png"_s;
        QVERIFY(await(a.api->createStory(picture)).ok());
        const auto archive = await(a.api->fetchUserStoriesArchive(a.user->userId()));
        QVERIFY(archive.ok() && archive.value->size() == 1);
        const Story story = archive.value->first();

        // The bar's card: fitted and centred.
        auto* holder = new QWidget;
        auto* card = new StoryCard(story, holder);
        auto window = windowOf(holder, 500);
        QVERIFY(waitFor([&] { return card->hasPicture(); }, 15000));
        QTest::qWait(50);
        const QImage shot = card->grab().toImage();
        // The smaller of the two ratios is the largest scale at which the whole picture still fits
        // the card.
        const double scale = std::min(double(StoryCard::kWidth) / size.width(),
                                      double(StoryCard::kHeight) / size.height());
        // Before scaling, the disc is 160 for the 400 × 200 picture and 16 for the 40 × 20 one.
        // The scale brings both to the same expected size.
        const int disc = int(0.8 * std::min(size.width(), size.height()) * scale);
        const QPoint middle(StoryCard::kWidth / 2, StoryCard::kHeight / 2);
        const QSize seen = discAt(shot, middle);
        // A small picture's edge is blurred by its scaling: a few per cent either way.
        const auto near = [](int measured, int expected) {
            // Allows a twentieth of the expected size but never less than 3 pixels: 8 for a disc
            // of 160, 3 for one of 40.
            return std::abs(measured - expected) <= std::max(3, expected / 20);
        };
        // Width and height are also compared with each other more strictly, so a slight stretch
        // that stays within the tolerance for a large disc is still caught.
        QVERIFY2(
            near(seen.width(), disc) && near(seen.height(), disc) &&
                std::abs(seen.width() - seen.height()) <= 3,
            qPrintable(
                u"disc %1 × %2, expected %3"_s.arg(seen.width()).arg(seen.height()).arg(disc)));
        if (size.width() > size.height()) {
            // Wide: it reaches both sides, and the card shows above and below it.
            QVERIFY(isBlue(shot.pixel(2, middle.y())));
            QVERIFY(isBlue(shot.pixel(StoryCard::kWidth - 3, middle.y())));
            // The point lies above the picture. Half the picture's height is 0.625 of the disc, so
            // with a disc of 160 the picture ends 100 above the middle, while this point is 160
            // above it.
            QVERIFY(!isBlue(shot.pixel(20, middle.y() - disc)));
        } else {
            // The tall picture has to reach the top of the card, so blue is expected 3 pixels
            // below the edge.
            QVERIFY(isBlue(shot.pixel(20, 3)));
        }
        // Removes the card before the archive page takes over the same window variable.
        window.reset();

        // The archive's cell: covered, the disc round and 0.8 of the cell across.
        auto* page = new StoryArchivePage(a.context);
        window = windowOf(page, 900);
        QVERIFY(waitFor([&] { return page->state() == StoryArchivePage::State::Loaded; }));
        QWidget* cell = nullptr;
        NetworkImage* image = nullptr;
        // The cell is looked up anew at each try, so no pointer to a cell from an earlier layout
        // is kept. The picture must also have finished loading.
        QVERIFY(waitFor([&] {
            cell = test::findByName(page, u"storyArchiveCell"_s);
            image = cell ? cell->findChild<NetworkImage*>(u"storyArchiveCellPicture"_s) : nullptr;
            return image && image->state() == NetworkImage::State::Ready;
        }));
        QTest::qWait(300);
        const QImage tile = cell->grab().toImage();
        QCOMPARE(tile.width(), tile.height());
        const int side = tile.width();
        // Covering scales the short side to the cell, so the disc is 0.8 of the cell whatever the
        // picture's shape: 400 × 200 in a cell of 100 becomes 200 × 100, with a disc of 80.
        const QSize inCell = discAt(tile, QPoint(side / 2, side / 2));
        QVERIFY2(near(inCell.width(), int(0.8 * side)) && near(inCell.height(), int(0.8 * side)) &&
                     std::abs(inCell.width() - inCell.height()) <= 3,
                 qPrintable(u"disc %1 × %2 in a cell of %3"_s.arg(inCell.width())
                                .arg(inCell.height())
                                .arg(side)));
        // Blue close to the sides and the top shows that no bare strip is left. The corner pixel
        // must not be blue, because the rounding cuts it away.
        for (const QPoint edge :
             {QPoint(2, side / 2), QPoint(side - 3, side / 2), QPoint(side / 2, 2)})
            QVERIFY(isBlue(tile.pixel(edge)));
        QVERIFY(!isBlue(tile.pixel(0, 0)));
    }

    // The bar in both themes, and the close button hiding every bar.
    void barLooksAndHides() {
        Side a(harness, u"story-looks"_s);
        QVERIFY(await(a.api->createStory(textStory(u"نص قصير للقصة"_s))).ok());
        // Each round builds a new bar after the theme is set and waits until the author's own
        // story shows in it.
        for (const bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            auto* bar = new StoriesBar(a.context);
            auto window = windowOf(bar, 500);
            QVERIFY(waitFor([&] { return entryOf(bar, a.user->userId()).has_value(); }));
        }
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        // Both bars are built on one context and so share its visibility. Closing the first must
        // therefore fold the second to a height of 0.
        auto* one = new StoriesBar(a.context);
        auto* two = new StoriesBar(a.context);
        auto w1 = windowOf(one, 500);
        auto w2 = windowOf(two, 500);
        test::click(test::findByName(one, u"storiesBarClose"_s));
        QVERIFY(a.context.visibility.hidden.value());
        QCOMPARE(two->height(), 0);
        a.context.visibility.hidden.set(false);
    }
    // Every stories screen at each width and theme, its controls inside the window: the bar,
    // the viewer on each kind of story, the add-story sheet (text, then a picture) and the
    // archive.
    void screensAtEveryWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three widths in two themes make six rows, named like "500 light".
        for (const int w : {500, 900, 1400}) {
            QTest::addRow("%d light", w) << w << false;
            QTest::addRow("%d dark", w) << w << true;
        }
    }
    void screensAtEveryWidth() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Goes into the names of clips, pictures and screenshots, such as "500_dark", so that no
        // row overwrites the files of another.
        const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        // QVERIFY and QCOMPARE return from the function when they fail. The guard restores the
        // light theme on every way out, so a failed dark row does not affect the next one.
        const auto lightAgain =
            qScopeGuard([] { AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s)); });
        Side a(harness, u"story-shots-a"_s), b(harness, u"story-shots-b"_s);
        // Oldest first: the viewer shows the newest first.
        const QString clip =
            test::makeClip(files.path(), u"shots_%1.mp4"_s.arg(suffix), 320, 240, 2, {});
        // Without a clip the video story is left out and the rest of the case runs with two kinds
        // instead of three.
        if (!clip.isEmpty()) {
            QFile file(clip);
            QVERIFY(file.open(QIODevice::ReadOnly));
            StoriesApi::NewStory video;
            video.type = StoryType::video;
            video.mediaBytes = file.readAll();
            video.mediaExtension = u"mp4"_s;
            QVERIFY(await(a.api->createStory(video)).ok());
        }
        QVERIFY(await(a.api->createStory(textStory(u"قصة نصية أطول قليلًا لترى كيف تلتف الأسطر"_s)))
                    .ok());
        // Posted last, so the viewer starts with the picture, then shows the text and, when there
        // is one, the video.
        QVERIFY(await(a.api->createStory(gardenPicture(QSize(640, 360)))).ok());

        auto* bar = new StoriesBar(b.context);
        auto window = windowOf(bar, width);
        QVERIFY(waitFor([&] { return entryOf(bar, a.user->userId()).has_value(); }));
        QTest::qWait(200);
        // Checks the bar alone, before the viewer is pushed over it.
        QCOMPARE(outsideTheWindow(window.get(), {u"storiesBarClose"_s, u"storiesStrip"_s}),
                 QStringList());
        test::saveScreenshot(window.get(), u"stories_bar_"_s + suffix);

        auto* viewer = new StoryViewerPage(b.context, a.user->userId());
        Navigator::of(bar).push(viewer);
        const int kinds = clip.isEmpty() ? 2 : 3;
        // All the stories must be loaded before the loop, which reads them by index and steps
        // through them.
        QVERIFY(waitFor([&] { return viewer->stories().size() == kinds; }));
        const QStringList viewerControls{u"storyViewerClose"_s, u"storyLikeButton"_s,
                                         u"storyReplyButton"_s, u"storyLinkChip"_s,
                                         u"storyLikesCount"_s};
        for (int i = 0; i < kinds; ++i) {
            // Makes sure that the checks and the screenshot of this round belong to story i.
            QCOMPARE(viewer->currentIndex(), i);
            const StoryType type = viewer->stories().at(i).type;
            // Only a video needs this wait: until its player is initialised, the screenshot would
            // not show the finished screen.
            if (type == StoryType::video)
                QVERIFY(waitFor(
                    [&] { return viewer->videoPlayer() && viewer->videoPlayer()->isInitialized(); },
                    30000));
            QTest::qWait(300);
            // Controls that a kind of story does not show, such as the link chip on a text, are
            // passed over, so one list of names serves every kind.
            QCOMPARE(outsideTheWindow(window.get(), viewerControls), QStringList());
            // One close button, whatever the kind: the video's controls hide with another sign.
            QCOMPARE(closeButtonsShown(window.get()), 1);
            const QString kind = type == StoryType::video  ? u"video"_s
                                 : type == StoryType::text ? u"text"_s
                                                           : u"image"_s;
            test::saveScreenshot(window.get(), u"story_viewer_%1_%2"_s.arg(kind, suffix));
            // No step after the last story, because that would close the viewer.
            if (i + 1 < kinds)
                viewer->_next();
        }
        // Frees the bar's window before the sheet gets a fresh one of the same width.
        window.reset();

        auto* root = new QWidget;
        window = windowOf(root, width);
        AddStorySheet::open(root, a.context, {});
        AddStorySheet* sheet = nullptr;
        QVERIFY(waitFor([&] { return (sheet = window->findChild<AddStorySheet*>()) != nullptr; }));
        QTest::qWait(300);
        test::findByName<QTextEdit>(sheet, u"storyTextField"_s)->setPlainText(u"قصتي"_s);
        // These names are checked twice, first with the text story and again after a picture is
        // chosen, since the preview changes and could push the buttons out.
        const QStringList sheetControls{u"addStoryClose"_s, u"storyPublish"_s, u"storyTextField"_s,
                                        u"storyFontSize"_s};
        QCOMPARE(outsideTheWindow(window.get(), sheetControls), QStringList());
        test::saveScreenshot(window.get(), u"add_story_sheet_text_"_s + suffix);
        const QString still =
            fileWith(u"sheet_%1.png"_s.arg(suffix), test::filledPng(QSize(360, 640), Qt::red));
        // The picture is upright, 360 × 640, and turns the open sheet from a text story into a
        // picture story.
        QVERIFY(*await(sheet->useMedia(still, false)).value);
        sheet->setOverlayText(u"على الشاطئ"_s);
        QTest::qWait(300);
        QCOMPARE(outsideTheWindow(window.get(), sheetControls), QStringList());
        test::saveScreenshot(window.get(), u"add_story_sheet_image_"_s + suffix);
        window.reset();

        auto* archive = new StoryArchivePage(a.context);
        window = windowOf(archive, width);
        QVERIFY(waitFor([&] { return archive->state() == StoryArchivePage::State::Loaded; }));
        // The sheet was never submitted, so the archive holds just the stories made at the start.
        // The cast gives both sides of the comparison the same type, as QCOMPARE expects.
        QCOMPARE(archive->stories().size(), qsizetype(kinds));
        QTest::qWait(300);
        QCOMPARE(outsideTheWindow(window.get(), {u"storyArchiveTitle"_s, u"storyArchiveTabs"_s}),
                 QStringList());
        test::saveScreenshot(window.get(), u"story_archive_"_s + suffix);
    }
};

HALVIO_REGISTER_TEST(StoriesFlowTest)
#include "stories_flow_test.moc"
