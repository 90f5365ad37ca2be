/*
 * Qt Test cases for a post shared inside another post. One group builds the preview from a post
 * already at hand and checks which media, text and author it shows and what a tap asks for; the
 * other gives the widget an id and a loader and follows it from loading to ready or failed. Rows
 * come from a data function and are fetched by column name. The loaders are coroutines that sleep
 * a few milliseconds, so a test can look before and after the answer. Media addresses come from a
 * local server that has to be started first.
 */
#include "app/media/feed_audio_player.h"
#include "app/media/feed_video_player.h"
#include "app/post_card/body/colored_text_post.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/post_body_text.h"
#include "app/post_card/body/shared_missing_notice.h"
#include "app/post_card/body/shared_post_preview.h"
#include "app/post_card/body/shared_post_widget.h"
#include "tests/app/media/media_test_server.h"
#include "tests/app/post_body/post_body_fixtures.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QLabel>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::BodyHost;
using halvio::test::bodyPost;
using halvio::test::waitFor;

// Test data columns are stored by meta type, so the enum has to be known there before addColumn
// and QFETCH can carry it.
Q_DECLARE_METATYPE(SharedPostWidget::State)

class BodySharedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test and its data function, so the server is up
    // when the rows ask it for addresses.
    void initTestCase();
    void originalMediaByType_data();
    void originalMediaByType();
    void originalTextForm_data();
    void originalTextForm();
    void authorArrivesLater();
    void tapsAskForTheOriginal();
    void missingNotice();
    void widgetStates_data();
    void widgetStates();
    void widgetGoneWhileLoading();
    void widgetExcerpt_data();
    void widgetExcerpt();

private:
    std::unique_ptr<test::MediaTestServer> m_server;
};

void BodySharedTest::initTestCase() {
    m_server = std::make_unique<test::MediaTestServer>();
    // A failure here stops the whole run: Qt Test executes no test function once initTestCase has
    // failed.
    QVERIFY(m_server->listening());
}

void BodySharedTest::originalMediaByType_data() {
    QTest::addColumn<Post>("original");
    // The name includes the namespace, because it is compared with what the meta object reports.
    QTest::addColumn<QString>("view"); // class name, empty: none
    const auto local = [this](const QString& name) { return m_server->url(name); };

    Post voice = bodyPost(u"رسالة صوتية"_s);
    voice.type = PostType::Voice;
    voice.mediaUrl = local(u"v.m4a"_s);
    QTest::newRow("voice") << voice << u"halvio::FeedAudioPlayer"_s;
    Post video = bodyPost();
    video.type = PostType::Video;
    video.mediaUrl = local(u"v.mp4"_s);
    // Marking the video sensitive must not change which view is built: the player is still
    // expected.
    video.isSensitive = true;
    QTest::newRow("video") << video << u"halvio::FeedVideoPlayer"_s;
    Post link = bodyPost(u"مقال"_s);
    link.linkUrl = u"https://news.example/a"_s;
    QTest::newRow("link without inline links") << link << u"halvio::LinkPreview"_s;
    // Copied from the row above, so the link address stays set and the inline links are the one
    // difference. They alone make the preview disappear.
    Post inlined = link;
    inlined.linkMeta = QJsonObject{
        {u"inline_links"_s,
         QJsonArray{QJsonObject{{u"start"_s, 0}, {u"end"_s, 2}, {u"url"_s, u"x.example"_s}}}}};
    QTest::newRow("link with inline links") << inlined << QString();
    Post grid = bodyPost();
    grid.mediaUrls = QStringList{local(u"g1.png"_s), local(u"g2.png"_s)};
    QTest::newRow("pictures") << grid << u"halvio::FeedMultiImage"_s;
    Post textOnly = bodyPost(u"نص فقط"_s);
    QTest::newRow("text only") << textOnly << QString();
}

void BodySharedTest::originalMediaByType() {
    QFETCH(Post, original);
    QFETCH(QString, view);
    auto* preview = new SharedPostPreview(original, {}, {});
    BodyHost host(preview);
    QWidget* media = preview->mediaView();
    // A missing view is turned into an empty string, so one comparison covers both the rows with a
    // view and those without.
    QCOMPARE(media ? QString::fromLatin1(media->metaObject()->className()) : QString(), view);
}

void BodySharedTest::originalTextForm_data() {
    QTest::addColumn<QString>("bgColor");
    QTest::addColumn<bool>("colored");
    QTest::newRow("coloured") << u"#FF5722"_s << true;
    // White means the plain form however it is written: three digits, lower case or surrounded by
    // blanks. A colour without its # also falls back to plain text.
    QTest::newRow("lower-case white") << u"#fff"_s << false;
    QTest::newRow("white with blanks") << u" #FFFFFF "_s << false;
    QTest::newRow("without #") << u"FF5722"_s << false;
}

void BodySharedTest::originalTextForm() {
    QFETCH(QString, bgColor);
    QFETCH(bool, colored);
    Post original = bodyPost(u"نص المنشور الأصلي"_s);
    original.bgColor = bgColor;
    SharedPostPreview preview(original, {}, {});
    QCOMPARE(qobject_cast<ColoredTextPost*>(preview.textView()) != nullptr, colored);
    // Checking both casts makes a missing view, or one of a third class, fail in either case; the
    // first check alone would accept it for the plain rows.
    QCOMPARE(qobject_cast<PostBodyText*>(preview.textView()) != nullptr, !colored);
}

void BodySharedTest::authorArrivesLater() {
    Post original = bodyPost(u"أهلا"_s);
    original.userName = u"الاسم المخزن"_s;
    int asked = 0;
    PostBodyServices services;
    services.fetchAuthor = [&](QString userId) -> QCoro::Task<std::optional<BodyAuthor>> {
        ++asked;
        // Compared before the sleep and kept in a local, which lives in the coroutine frame. After
        // the suspension nothing captured by reference is read.
        const bool mine = userId == original.userId;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!mine)
            co_return std::nullopt;
        co_return BodyAuthor{u"الاسم الحالي"_s, true};
    };
    auto* preview = new SharedPostPreview(original, services, {});
    // No event loop has run since the constructor, so the 20 ms answer cannot have arrived and the
    // stored name is what shows.
    QCOMPARE(preview->authorText(), u"الاسم المخزن"_s); // before the answer
    BodyHost host(preview);
    QVERIFY(waitFor([&] { return preview->authorVerified(); }));
    QCOMPARE(preview->authorText(), u"الاسم الحالي"_s);
    // One preview asks for its author once, even though it was shown and updated in between.
    QCOMPARE(asked, 1);

    // A failed read keeps the stored name and no mark.
    services.fetchAuthor = [](QString) -> QCoro::Task<std::optional<BodyAuthor>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        throw std::runtime_error("offline");
    };
    auto* failed = new SharedPostPreview(original, services, {});
    BodyHost other(failed);
    // A failed read changes nothing that could be waited for, so the test waits a fixed 40 ms,
    // well past the 5 ms after which the loader throws.
    QTest::qWait(40);
    QCOMPARE(failed->authorText(), u"الاسم المخزن"_s);
    QVERIFY(!failed->authorVerified());
}

void BodySharedTest::tapsAskForTheOriginal() {
    Post original = bodyPost(u"نص يفتح المنشور"_s);
    original.type = PostType::Image;
    original.mediaUrl = m_server->servePicture(u"shared_tap.png"_s, {400, 300}, Qt::darkBlue);
    auto* preview = new SharedPostPreview(original, {}, {});
    BodyHost host(preview);
    QStringList asked;
    connect(preview, &SharedPostPreview::openOriginalRequested, this,
            [&](const Post& post) { asked << post.id; });
    QString author;
    connect(preview, &SharedPostPreview::authorTapped, this,
            [&](const QString& id, const QString&) { author = id; });
    // The point is relative to the text view, near its top left corner.
    QTest::mouseClick(preview->textView(), Qt::LeftButton, {}, QPoint(5, 5));
    // Comparing the whole list also catches a tap that is reported twice.
    QCOMPARE(asked, QStringList{original.id});
    QTest::mouseClick(test::findByName(preview, u"sharedAuthor"_s), Qt::LeftButton);
    QCOMPARE(author, original.userId);
}

void BodySharedTest::missingNotice() {
    SharedMissingNotice notice;
    QCOMPARE(notice.findChild<QLabel*>(u"sharedMissingText"_s)->text(),
             u"تعذّر العثور على المنشور الأصلي أو لم يعد متاحًا"_s);
}

void BodySharedTest::widgetStates_data() {
    // The loader reads this number to choose its ending. No post and an exception both have to
    // lead to the failed state.
    QTest::addColumn<int>("outcome"); // 0 post, 1 nothing, 2 failure
    QTest::addColumn<SharedPostWidget::State>("state");
    QTest::newRow("post") << 0 << SharedPostWidget::State::Ready;
    QTest::newRow("nothing") << 1 << SharedPostWidget::State::Failed;
    QTest::newRow("failure") << 2 << SharedPostWidget::State::Failed;
}

void BodySharedTest::widgetStates() {
    QFETCH(int, outcome);
    QFETCH(SharedPostWidget::State, state);
    const Post stored = [] {
        Post p = bodyPost(u"منشور مشارك"_s);
        p.likesCount = 12;
        p.commentsCount = 3;
        return p;
    }();
    QString askedFor;
    PostBodyServices services;
    services.loadPost = [&](QString id) -> QCoro::Task<std::optional<Post>> {
        // Noted before the sleep, so the id is recorded even when the loader goes on to throw.
        askedFor = id;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (outcome == 2)
            throw std::runtime_error("HTTP 500");
        if (outcome == 1)
            co_return std::nullopt;
        co_return stored;
    };
    int taps = 0;
    // The callback counts taps, which shows later whether the widget passed the click on.
    auto* widget = new SharedPostWidget(stored.id, services, [&] { ++taps; });
    QCOMPARE(widget->state(), SharedPostWidget::State::Loading); // before the answer
    const auto labels = widget->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* l) { return l->text() == u"جاري تحميل المنشور..."_s; }));
    BodyHost host(widget);
    QVERIFY(waitFor([&] { return widget->state() != SharedPostWidget::State::Loading; }));
    QCOMPARE(widget->state(), state);
    QCOMPARE(askedFor, stored.id);
    // The new state's box is shown on the next turn of the event loop.
    const QString shownText =
        state == SharedPostWidget::State::Ready ? u"منشور مشارك"_s : u"لا يمكن تحميل المنشور"_s;
    QVERIFY(waitFor([&] { return test::findByText(widget, shownText) != nullptr; }));
    // The same click is sent in both states: a ready widget reports it once, a failed one has to
    // ignore it.
    QTest::mouseClick(widget, Qt::LeftButton);
    if (state == SharedPostWidget::State::Ready) {
        QCOMPARE(widget->findChild<QLabel*>(u"sharedWidgetLikes"_s)->text(), u"12"_s);
        QCOMPARE(widget->findChild<QLabel*>(u"sharedWidgetComments"_s)->text(), u"3"_s);
        QVERIFY(test::findByText(widget, u"اضغط للعرض"_s));
        QCOMPARE(taps, 1);
    } else {
        QCOMPARE(taps, 0);
    }
}

void BodySharedTest::widgetGoneWhileLoading() {
    bool answered = false;
    PostBodyServices services;
    services.loadPost = [&](QString) -> QCoro::Task<std::optional<Post>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        answered = true;
        co_return bodyPost(u"متأخر"_s);
    };
    auto widget = std::make_unique<SharedPostWidget>(u"any"_s, services);
    // Destroyed before the event loop turns, so the loader is still asleep at this point and
    // answers with no widget left.
    widget.reset();
    QVERIFY(waitFor([&] { return answered; }));
    // Gives work queued by the late answer a chance to run while the test is still active; passing
    // means that nothing touched the destroyed widget and crashed.
    QCoreApplication::processEvents();
}

void BodySharedTest::widgetExcerpt_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::newRow("100 whole") << 100 << 100;
    // One letter over the limit: 100 letters are kept and three dots added, which gives 103,
    // longer than the text it came from.
    QTest::newRow("101 cut") << 101 << 103;
}

void BodySharedTest::widgetExcerpt() {
    QFETCH(int, length);
    QFETCH(int, shown);
    const QString excerpt = SharedPostWidget::excerptFor(QString(length, u'س'));
    QCOMPARE(excerpt.size(), shown);
    QCOMPARE(excerpt.endsWith(u"..."_s), length > 100);
}

int runBodySharedTests(int argc, char** argv) {
    BodySharedTest test;
    // The result is zero when every test passed, so a caller can use it as an exit status.
    return QTest::qExec(&test, argc, argv);
}

#include "body_shared_test.moc"
