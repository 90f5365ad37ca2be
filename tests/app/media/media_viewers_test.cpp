/*
 * Drives the picture viewers, the page-flip image, the feed image and the send-in-chat dialog as
 * real widgets, with pictures fetched over loopback HTTP. One server is started in initTestCase()
 * and shared by the tests, which publish files under random tags to keep names apart. Callbacks
 * and an in-memory chat directory stand in for the backend and throw on request. Objects lent to
 * widgets are declared before the host window, since the window, destroyed first, deletes its
 * widgets.
 */
#include "app/core/app_theme.h"
#include "app/media/chat_directory.h"
#include "app/media/feed_image.h"
#include "app/media/full_screen_image_page.h"
#include "app/media/full_screen_image_viewer.h"
#include "app/media/heart_burst_effect.h"
#include "app/media/image_viewer.h"
#include "app/media/page_flip_controller.h"
#include "app/media/page_flip_image.h"
#include "app/media/send_in_chat_dialog.h"
#include "platform/media/zoom_image_view.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/media/media_test_server.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::waitFor;

namespace {

// A window whose whole area is given to one widget.
struct ViewersHost {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Adding the content to the layout makes the window its parent, so tests create it with plain
    // new and the host deletes it on leaving scope.
    explicit ViewersHost(QWidget* content, QSize size = {480, 800}) {
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (content)
            layout->addWidget(content);
        window->show();
    }
};

// Chats held in memory; forwarding records what was sent, or fails with `failWith`.
class FakeChats : public ChatDirectory {
public:
    std::optional<QList<ChatSummary>> chats;
    QString failWith;
    bool listFails = false;
    QList<QStringList> sent;

    // A throw inside a coroutine is kept in the task and comes out where the task is awaited, so
    // the caller's own error handling is what gets exercised.
    QCoro::Task<std::optional<QList<ChatSummary>>> fetchChats() override {
        if (listFails)
            throw std::runtime_error("chats unreadable");
        const std::optional<QList<ChatSummary>> copy = chats; // co_return would move a member
        co_return copy;
    }
    QCoro::Task<> forwardMessageToChat(QString chatId, QString mediaUrl,
                                       ChatMediaType type) override {
        // Refusal comes before the append, so sent holds successful forwards alone.
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        sent << QStringList{chatId, mediaUrl, type == ChatMediaType::Image ? u"image"_s : u""_s};
        co_return;
    }
};

// Appends eight hex digits of a fresh UUID, as in turn_3fa09c1e, so each test row publishes its
// pictures under new URLs and nothing kept by URL from an earlier row can answer for them.
QString viewerTag(const QString& stem) {
    return stem + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// With no second argument mediaUrl stays unset and the pictures come from the list alone. The
// creation time is counted back from now, so the post is three hours old whenever the tests run.
Post picturePost(const QStringList& urls, std::optional<QString> mediaUrl = {}) {
    Post post;
    post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    post.userName = u"ليلى"_s;
    post.content = u"صور الرحلة إلى الجبل"_s;
    post.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    post.type = PostType::Image;
    post.mediaUrl = mediaUrl;
    post.mediaUrls = urls;
    post.likesCount = 10;
    post.commentsCount = 2;
    post.sharesCount = 1;
    post.viewsCount = 1500;
    return post;
}

QString shownSnackText(QWidget* context) {
    SnackBar* bar = currentSnackBar(context);
    return bar ? bar->text() : QString();
}

} // namespace

class MediaViewersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void imageUrls_data();
    void imageUrls();
    void formatCount_data();
    void formatCount();
    void likeArithmetic_data();
    void likeArithmetic();
    void failedLikeGoesBack();
    void viewerLooksByPostType();
    void pagesTurnWhileThePagerMoves_data();
    void pagesTurnWhileThePagerMoves();
    void sendInChat_data();
    void sendInChat();
    void viewersTurnInReadingOrder_data();
    void viewersTurnInReadingOrder();
    void viewerScreenshots();

private:
    // Returns the URLs in page order: tag t with count 2 publishes t_0.png and t_1.png. The
    // colours repeat from the fifth picture on, the index being taken modulo 4.
    QStringList pictures(const QString& tag, int count) {
        static const QColor colors[] = {QColor(0x1565C0), QColor(0x2E7D32), QColor(0xC62828),
                                        QColor(0x6A1B9A)};
        QStringList urls;
        for (int i = 0; i < count; ++i)
            urls << m_server->servePicture(u"%1_%2.png"_s.arg(tag).arg(i), {800, 600},
                                           colors[i % 4]);
        return urls;
    }

    std::unique_ptr<test::MediaTestServer> m_server;
};

// QtTest runs this before the other tests and skips them if it fails, so none of them has to check
// the server again. The light theme set here is the one they start from.
void MediaViewersTest::initTestCase() {
    m_server = std::make_unique<test::MediaTestServer>();
    QVERIFY(m_server->listening());
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

// The main picture comes first, then the others in list order with repeats dropped: main a with b,
// a, c gives a, b, c, and b, c, b without a main picture gives b, c.
void MediaViewersTest::imageUrls_data() {
    QTest::addColumn<QString>("mediaUrl");
    QTest::addColumn<QStringList>("mediaUrls");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("main picture listed again")
        << u"a"_s << QStringList{u"b"_s, u"a"_s, u"c"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("list only") << QString() << QStringList{u"b"_s, u"c"_s, u"b"_s}
                               << QStringList{u"b"_s, u"c"_s};
    QTest::newRow("main only") << u"a"_s << QStringList{} << QStringList{u"a"_s};
    QTest::newRow("nothing") << QString() << QStringList{} << QStringList{};
}

void MediaViewersTest::imageUrls() {
    QFETCH(QString, mediaUrl);
    QFETCH(QStringList, mediaUrls);
    QFETCH(QStringList, shown);
    Post post;
    if (!mediaUrl.isEmpty())
        post.mediaUrl = mediaUrl;
    if (!mediaUrls.isEmpty())
        post.mediaUrls = mediaUrls;
    QCOMPARE(ImageViewer::imageUrlsOf(post), shown);
}

// The unit is chosen before rounding to one decimal. So 999999 is still under a million, is
// divided by 1000 to 999.999 and prints as 1000.0K, while 1000000 gives 1.0M. Below 1000 the
// digits stand alone.
void MediaViewersTest::formatCount_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("999") << 999 << u"999"_s;
    QTest::newRow("1000") << 1000 << u"1.0K"_s;
    QTest::newRow("1500") << 1500 << u"1.5K"_s;
    QTest::newRow("999999") << 999999 << u"1000.0K"_s;
    QTest::newRow("1000000") << 1000000 << u"1.0M"_s;
    QTest::newRow("0") << 0 << u"0"_s;
}

void MediaViewersTest::formatCount() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(ImageViewer::_formatCount(n), text);
}

// Going from none or angry to like adds one to the count (10 to 11, 4 to 5), while love and funny
// are already in it and leave it alone. Taking a like back subtracts one but stops at zero. The
// burst is expected in the rows that end in a like.
void MediaViewersTest::likeArithmetic_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<bool>("burst");
    QTest::newRow("none to like") << int(ReactionType::None) << 10 << int(ReactionType::Like) << 11
                                  << true;
    QTest::newRow("like to none") << int(ReactionType::Like) << 10 << int(ReactionType::None) << 9
                                  << false;
    QTest::newRow("like to none, never below zero")
        << int(ReactionType::Like) << 0 << int(ReactionType::None) << 0 << false;
    // A love already counts among the likes.
    QTest::newRow("love to like") << int(ReactionType::Love) << 10 << int(ReactionType::Like) << 10
                                  << true;
    QTest::newRow("funny to like")
        << int(ReactionType::Funny) << 4 << int(ReactionType::Like) << 4 << true;
    QTest::newRow("angry to like")
        << int(ReactionType::Angry) << 4 << int(ReactionType::Like) << 5 << true;
}

void MediaViewersTest::likeArithmetic() {
    QFETCH(int, before);
    QFETCH(int, count);
    QFETCH(int, after);
    QFETCH(int, expectedCount);
    QFETCH(bool, burst);
    Post post = picturePost(pictures(viewerTag(u"like"_s), 1));
    post.currentUserReaction = ReactionType(before);
    post.likesCount = count;
    QStringList sent;
    ImageViewer::Options options;
    options.toggleReaction = [&sent](QString postId, ReactionType kind) -> QCoro::Task<> {
        sent << postId + u':' + toString(kind);
        co_return;
    };
    auto* viewer = new ImageViewer(post, options);
    ViewersHost host(viewer);
    // The viewer and what it sends to are this test's locals: a late task is waited out.
    const auto reacted = test::awaitLocal(viewer->_react());
    QVERIFY2(reacted.ok(), qPrintable(reacted.describe()));
    QCOMPARE(int(viewer->post().currentUserReaction), after);
    QCOMPARE(viewer->post().likesCount, expectedCount);
    QCOMPARE(viewer->bursting(), burst);
    // The viewer sends the kind that was tapped, not the resulting state: taking a like back also
    // goes out as like.
    QCOMPARE(sent, QStringList{post.id + u":like"_s});
    if (burst)
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->bursting(), 2000);
}

void MediaViewersTest::failedLikeGoesBack() {
    Post post = picturePost(pictures(viewerTag(u"likefail"_s), 1));
    post.currentUserReaction = ReactionType::None;
    post.likesCount = 7;
    int calls = 0;
    bool fail = false;
    ImageViewer::Options options;
    options.toggleReaction = [&](QString, ReactionType) -> QCoro::Task<> {
        ++calls;
        if (fail)
            throw std::runtime_error("network down");
        co_return;
    };
    auto* viewer = new ImageViewer(post, options);
    ViewersHost host(viewer);
    auto* like = test::findByName(viewer, u"image_viewer_post_like"_s);
    QVERIFY(like);
    // Two quick taps: like, then unlike, each sent.
    test::click(like);
    test::click(like);
    // The post goes from None and 7 to Like and 8, then back to None and 7. Waiting for both calls
    // matters because the callback reads fail, which must not change while a call is still due.
    QTRY_COMPARE(calls, 2);
    QCOMPARE(int(viewer->post().currentUserReaction), int(ReactionType::None));
    QCOMPARE(viewer->post().likesCount, 7);

    fail = true;
    // This third call throws. _react() must still finish without an error of its own, leave None
    // and 7 in place, and tell the user through the snack bar, whose text ends with the exception
    // message.
    const auto reacted = test::awaitLocal(viewer->_react());
    QVERIFY2(reacted.ok(), qPrintable(reacted.describe()));
    QCOMPARE(int(viewer->post().currentUserReaction), int(ReactionType::None));
    QCOMPARE(viewer->post().likesCount, 7);
    QTRY_COMPARE(shownSnackText(viewer), u"خطأ في التفاعل: network down"_s);
}

void MediaViewersTest::viewerLooksByPostType() {
    const QStringList urls = pictures(viewerTag(u"look"_s), 2);
    Post picture = picturePost(urls);
    auto* viewer = new ImageViewer(picture, {});
    ViewersHost host(viewer);
    QVERIFY(test::findByName(viewer, u"image_viewer_post_views"_s));
    QVERIFY(!viewer->findChild<HeartBurstEffect*>());
    QCOMPARE(viewer->positionText(), u"1 / 2"_s);
    QVERIFY(test::findByName(viewer, u"image_viewer_post_position"_s)->isVisible());

    Post video = picturePost({urls.first()});
    video.type = PostType::Video;
    auto* videoViewer = new ImageViewer(video, {});
    ViewersHost videoHost(videoViewer);
    QVERIFY(!test::findByName(videoViewer, u"image_viewer_post_views"_s));
    QVERIFY(videoViewer->findChild<HeartBurstEffect*>());
    // One picture: no position chip.
    QVERIFY(videoViewer->positionText().isEmpty());
    QVERIFY(!test::findByName(videoViewer, u"image_viewer_post_position"_s)->isVisible());
    // A tap outside the controls hides the author block; another brings it back.
    QVERIFY(videoViewer->infoVisible());
    QTest::mouseClick(videoViewer, Qt::LeftButton, {}, {videoViewer->width() / 2, 120});
    QTRY_VERIFY(!videoViewer->infoVisible());
    QVERIFY(!test::findByName(videoViewer, u"image_viewer_post_author"_s)->isVisible());
}

// The turn is the pager position minus the page index, held between -1 and 1, times 0.35. At
// position 0.5 page 0 gives 0.5 and turns 0.175, page 1 gives -0.5 and turns -0.175; position 3
// with page 0 is held at 1, hence 0.35. A page pivots on its left edge while the difference is
// zero or more, otherwise on its right one.
void MediaViewersTest::pagesTurnWhileThePagerMoves_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("turn");
    QTest::addColumn<bool>("leftEdge");
    QTest::newRow("outgoing half a page") << 0.5 << 0 << 0.175 << true;
    QTest::newRow("incoming half a page") << 0.5 << 1 << -0.175 << false;
    QTest::newRow("beyond one page, held") << 3.0 << 0 << 0.35 << true;
    QTest::newRow("beyond one page, other side") << 0.0 << 3 << -0.35 << false;
    QTest::newRow("at rest") << 2.0 << 2 << 0.0 << true;
}

void MediaViewersTest::pagesTurnWhileThePagerMoves() {
    QFETCH(double, position);
    QFETCH(int, index);
    QFETCH(double, turn);
    QFETCH(bool, leftEdge);
    PageFlipController controller(0);
    // No file of that name is served, so the picture never loads; the turn and pivot are checked
    // from position and index alone.
    auto* page = new PageFlipImage(m_server->url(u"none.png"_s), index, &controller);
    ViewersHost host(page, {400, 600});
    controller.setPage(position);
    QVERIFY(qAbs(page->turn() - turn) < 1e-9);
    QCOMPARE(page->pivotsOnLeftEdge(), leftEdge);
    // The pivot edge stays where it is under the turn.
    const QPointF pivot(leftEdge ? 0.0 : 400.0, 300.0);
    // The pivot is the middle of the edge in a page 400 wide and 600 high; mapping it through the
    // transform must give the same point within rounding error.
    const QPointF moved = page->flipTransform().map(pivot);
    QVERIFY(qAbs(moved.x() - pivot.x()) < 1e-6 && qAbs(moved.y() - pivot.y()) < 1e-6);
    // A move under 0.0001 page is not taken in.
    const int rebuilds = page->rebuilds();
    // A step of 0.00005 is half that threshold, so the rebuild count and the remembered position
    // must both stay as the first setPage() left them.
    controller.setPage(position + 0.00005);
    QCOMPARE(page->rebuilds(), rebuilds);
    QCOMPARE(page->lastPage(), position);
}

// After a successful send the full-screen pages close while the post viewer stays; a refusal
// leaves the page open in both. Rows with an empty snack text end at the dialog, before the text
// would be compared.
void MediaViewersTest::sendInChat_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("pageStays");
    QTest::addColumn<QString>("snack");
    QTest::newRow("pager, sent") << u"pager"_s << u"sent"_s << false << u"تم الإرسال"_s;
    QTest::newRow("pager, refused")
        << u"pager"_s << u"refused"_s << true << u"فشل في الإرسال: chat closed"_s;
    QTest::newRow("single picture, sent") << u"single"_s << u"sent"_s << false << u"تم الإرسال"_s;
    QTest::newRow("post viewer, sent") << u"viewer"_s << u"sent"_s << true << u"تم الإرسال"_s;
    QTest::newRow("post viewer, refused")
        << u"viewer"_s << u"refused"_s << true << u"فشل في الإرسال: chat closed"_s;
    QTest::newRow("no chats") << u"pager"_s << u"empty"_s << true << QString();
    QTest::newRow("chats unreadable") << u"viewer"_s << u"unreadable"_s << true << QString();
    // The chats a card's picture is handed reach the page it opens.
    QTest::newRow("card picture, sent") << u"card"_s << u"sent"_s << false << u"تم الإرسال"_s;
    // Nothing handed: the list says so instead of claiming there are no chats.
    QTest::newRow("pager, none handed") << u"pager"_s << u"none"_s << true << QString();
    QTest::newRow("card picture, none handed") << u"card"_s << u"none"_s << true << QString();
    QTest::newRow("post viewer, none handed") << u"viewer"_s << u"none"_s << true << QString();
}

// Opens the dialog from the given screen and sends the second picture to the second chat. Using
// index 1 for both exposes code that falls back to the first picture or the first chat.
void MediaViewersTest::sendInChat() {
    QFETCH(QString, where);
    QFETCH(QString, outcome);
    QFETCH(bool, pageStays);
    QFETCH(QString, snack);
    const QStringList urls = pictures(viewerTag(u"send"_s), 2);
    FakeChats chats;
    chats.chats = QList<ChatSummary>{{u"c1"_s, u"سارة"_s, QString(), u"مرحبا"_s},
                                     {u"c2"_s, u"عمر"_s, QString(), u"أراك غدا"_s}};
    if (outcome == u"empty")
        chats.chats = QList<ChatSummary>{};
    else if (outcome == u"unreadable")
        chats.listFails = true;
    else if (outcome == u"refused")
        chats.failWith = u"chat closed"_s;
    ChatDirectory* handed = outcome == u"none" ? nullptr : &chats;

    auto* root = new QWidget;
    ViewersHost host(root);
    Navigator& navigator = Navigator::of(root);
    QWidget* page = nullptr;
    if (where == u"pager") {
        auto* pager = new FullScreenImageViewer(urls, 1, {.chats = handed});
        navigator.push(pager);
        pager->chooseMenu(u"send"_s);
        page = pager;
    } else if (where == u"single") {
        auto* single = new FullScreenImagePage(urls.at(1), {.chats = handed});
        navigator.push(single);
        single->chooseMenu(u"send"_s);
        page = single;
    } else if (where == u"card") {
        auto* card = new QWidget;
        auto* image = new FeedImage(urls.at(1), {.chats = handed}, true, card);
        navigator.push(card);
        // The click needs a laid-out image, so its visibility is waited for. This route checks
        // that the directory travels from the feed image to the page it opens.
        QTRY_VERIFY(image->isVisible());
        QTest::mouseClick(image, Qt::LeftButton, {}, image->rect().center());
        auto* single = qobject_cast<FullScreenImagePage*>(navigator.currentPage());
        QVERIFY(single);
        single->chooseMenu(u"send"_s);
        page = single;
    } else {
        ImageViewer::Options options;
        options.chats = handed;
        auto* viewer = new ImageViewer(picturePost(urls), options);
        navigator.push(viewer);
        viewer->setCurrentIndex(1);
        viewer->_openChatPickerAndForward(viewer->imageUrls().at(1));
        page = viewer;
    }
    // page keeps the address for comparison with the current page; the guards turn null when their
    // widgets are deleted, which is how closing is detected without touching freed memory.
    QPointer<QWidget> pageGuard = page;
    QPointer<SendInChatDialog> dialog = SendInChatDialog::shownOn(root);
    QVERIFY(dialog);
    // The dialog may still be loading; polling runs the event loop, so the chat task can finish
    // and settle the dialog in one of its final states.
    QTRY_VERIFY(dialog->state() != SendInChatDialog::State::Loading);
    if (outcome == u"none") {
        QCOMPARE(dialog->state(), SendInChatDialog::State::Unavailable);
        QVERIFY(test::findByText(dialog, u"المحادثات غير متاحة بعد"_s));
        QVERIFY(!test::findByText(dialog, u"لا توجد محادثات"_s));
        test::click(test::findByName(dialog, u"send_in_chat_cancel"_s));
        QTRY_VERIFY(!dialog);
        QCOMPARE(navigator.currentPage(), page);
        return;
    }
    // A directory that throws ends in the same state as an empty one. In both cases cancelling
    // closes the dialog alone and leaves the page current.
    if (outcome == u"empty" || outcome == u"unreadable") {
        QCOMPARE(dialog->state(), SendInChatDialog::State::Empty);
        QVERIFY(test::findByText(dialog, u"لا توجد محادثات"_s));
        test::click(test::findByName(dialog, u"send_in_chat_cancel"_s));
        QTRY_VERIFY(!dialog);
        QCOMPARE(navigator.currentPage(), page);
        return;
    }
    QCOMPARE(dialog->state(), SendInChatDialog::State::Listed);
    QVERIFY(test::findByText(dialog, u"عمر"_s));
    QVERIFY(test::findByText(dialog, u"أراك غدا"_s));
    test::click(test::findByName(dialog, u"send_in_chat_row_1"_s));
    QTRY_VERIFY(!dialog);
    if (outcome == u"sent")
        QCOMPARE(chats.sent, (QList<QStringList>{{u"c2"_s, urls.at(1), u"image"_s}}));
    QTRY_COMPARE(shownSnackText(root), snack);
    if (pageStays) {
        QVERIFY(pageGuard);
        QCOMPARE(navigator.currentPage(), page);
    } else {
        QTRY_VERIFY(!pageGuard);
    }
}

void MediaViewersTest::viewersTurnInReadingOrder_data() {
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("pager, right to left") << u"pager"_s << true;
    QTest::newRow("pager, left to right") << u"pager"_s << false;
    QTest::newRow("post pictures, right to left") << u"post"_s << true;
    QTest::newRow("post pictures, left to right") << u"post"_s << false;
}

// Both picture pages: the arrow keys and a swipe turn in reading order and stop at the ends;
// Escape leaves the page.
void MediaViewersTest::viewersTurnInReadingOrder() {
    QFETCH(QString, viewer);
    QFETCH(bool, rtl);
    const QStringList urls = pictures(viewerTag(u"turn"_s), 3);
    auto* root = new QWidget;
    ViewersHost host(root);
    // Child widgets without a direction of their own inherit it from the window; setting it before
    // the push means the page is laid out that way from the start.
    host.window->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QPointer<QWidget> page;
    // The pager's page() gives the zoom view directly, the post viewer's goes through view();
    // these lambdas hide that so the same steps serve both. They hold plain pointers, so they must
    // not be called after Escape.
    std::function<int()> index;
    std::function<media::ZoomImageView*()> shown;
    if (viewer == u"pager") {
        auto* pager = new FullScreenImageViewer(urls, 0);
        page = pager;
        index = [pager] { return pager->currentIndex(); };
        shown = [pager] { return pager->page(pager->currentIndex()); };
    } else {
        auto* post = new ImageViewer(picturePost(urls), {});
        page = post;
        index = [post] { return post->currentIndex(); };
        shown = [post] { return post->page(post->currentIndex())->view(); };
    }
    Navigator& navigator = Navigator::of(root);
    const PageResult pushed = navigator.push(page);
    QTRY_VERIFY(navigator.currentPage() == page && page->isVisible());

    const Qt::Key forward = rtl ? Qt::Key_Left : Qt::Key_Right;
    const Qt::Key backward = rtl ? Qt::Key_Right : Qt::Key_Left;
    QTest::keyClick(page, forward);
    QCOMPARE(index(), 1);
    QTest::keyClick(page, backward);
    QCOMPARE(index(), 0);
    // Already at the first picture, so this press must change nothing rather than wrap round to
    // the last.
    QTest::keyClick(page, backward);
    QCOMPARE(index(), 0);
    // A drag towards the reading end: leftwards in a left-to-right interface.
    Q_EMIT shown()->swiped(rtl ? 80.0 : -80.0);
    QCOMPARE(index(), 1);
    Q_EMIT shown()->swiped(rtl ? -80.0 : 80.0);
    QCOMPARE(index(), 0);
    // Three presses from 0 give 1, 2 and 2 again, the third picture being the end.
    QTest::keyClick(page, forward);
    QTest::keyClick(page, forward);
    QTest::keyClick(page, forward);
    QCOMPARE(index(), 2);

    QTest::keyClick(page, Qt::Key_Escape);
    // Leaving may make another page current or delete this one as well; either counts, and the
    // null test comes first because the guard may already be empty.
    QTRY_VERIFY(!page || navigator.currentPage() != page);
}

void MediaViewersTest::viewerScreenshots() {
    const QStringList urls = pictures(viewerTag(u"shot"_s), 3);
    for (const bool dark : {false, true}) {
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        Post post = picturePost(urls);
        post.isVerified = true;
        post.currentUserReaction = ReactionType::Like;
        auto* viewer = new ImageViewer(post, {});
        ViewersHost host(viewer, {480, 800});
        // The picture arrives over HTTP, so capturing before Ready would record a viewer without
        // it; ten seconds is the limit.
        QTRY_VERIFY_WITH_TIMEOUT(
            viewer->page(0)->view()->state() == media::ZoomImageView::State::Ready, 10000);
        test::saveScreenshot(host.window.get(), dark ? u"media_post_image_viewer_dark"_s
                                                     : u"media_post_image_viewer_light"_s);
        // Halfway to the next picture, both pages turn.
        viewer->controller()->setPage(0.5);
        // It is enough that the second picture has begun to load: Loading is accepted as well as
        // Ready, so the turning shot may show that page without its picture.
        QTRY_VERIFY(viewer->page(1)->view()->state() == media::ZoomImageView::State::Ready ||
                    viewer->page(1)->view()->state() == media::ZoomImageView::State::Loading);
        if (!dark)
            test::saveScreenshot(host.window.get(), u"media_post_image_viewer_turning"_s);
    }
    // The theme belongs to the whole application, so it is put back for whatever runs after this
    // in the same process.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

int runMediaViewersTests(int argc, char** argv) {
    MediaViewersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "media_viewers_test.moc"
