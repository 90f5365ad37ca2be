/*
 * Drives the widgets around the create bar as a user would: real clicks, then checks on what is
 * shown, stored or signalled. The feed test goes the whole way, from the bar through the post
 * sheet to the backend and back into the feed's list. The other tests build one or two widgets in
 * a bare window, or none at all, and read their state directly. Tests that reach the backend need
 * a valid harness and check it first. Services are handed over as raw pointers and
 * reference-capturing callbacks, so the objects behind them are declared before the widgets and
 * outlive them.
 */
#include "app/composer/composer_draft.h"
#include "app/composer/drafts/anonymous_display_widget.h"
#include "app/composer/drafts/anonymous_toggle_widget.h"
#include "app/composer/drafts/drafts_widget.h"
#include "app/composer/drafts/expandable_fab.h"
#include "app/composer/drafts/post_create_bar.h"
#include "app/composer/new_post_sheet.h"
#include "app/core/app_theme.h"
#include "app/feed/feed_controller.h"
#include "app/feed/page/feed_content.h"
#include "app/media/media_api.h"
#include "app/media/quick_camera_fab.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/new_post.h"
#include "platform/media/camera_capture.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/composer/composer_test_support.h"
#include "tests/support/app_root.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ExpandableFab;
using halvio::FeedContent;
using halvio::PostCreateBar;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// A camera that hands back one prepared photo and counts its uses.
class CountingCamera : public halvio::media::CameraCapture {
public:
    // What both capture methods hand back. Left unset, a capture returns nothing, as if the user
    // had cancelled.
    std::optional<QString> answer;
    int uses = 0;
    bool hasCamera() const override { return true; }
    // QCoro tasks start running at the call, so uses rises even if the caller never awaits the
    // result.
    QCoro::Task<std::optional<QString>> takePhoto(QWidget*) override {
        ++uses;
        const std::optional<QString> picked = answer;
        co_return picked;
    }
    QCoro::Task<std::optional<QString>> recordVideo(QWidget*, int) override {
        ++uses;
        const std::optional<QString> picked = answer;
        co_return picked;
    }
};

// Gives an empty string while no bar is showing, so it can be polled before the snack bar exists.
QString snackText(QWidget* window) {
    halvio::SnackBar* bar = halvio::currentSnackBar(window);
    return bar ? bar->text() : QString();
}

} // namespace

// Each slot is a separate Qt test; a slot ending in _data fills the rows that its namesake is run
// with. The harness is built with the object, before initTestCase runs.
class CreateBarTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

private Q_SLOTS:
    // Qt Test calls this once before the first test. Test mode moves the standard paths away from
    // the user's own files, and the secure store is kept in memory, so both must be set before a
    // client or box is opened.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
    }

    // The bar at the top of the feed opens the composer; its publish reaches the feed.
    void theFeedsCreateBarOpensTheComposerAndPublishes() {
        QVERIFY2(harness.valid(), "no backend fixture");
        SignedInClient author(harness, harness.createUser(u"create-bar"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        halvio::test::ComposerRig rig(author.client(), author.userId());
        // The services take the bare pointer, so this owner has to stay alive as long as the page.
        auto cards = halvio::test::cardContextFor(author.client());
        // A counter used as a signal: raising it by one asks the feed to read its posts again.
        halvio::Notifier<int> refresh{0};
        halvio::Notifier<QSet<QString>> blocked;
        halvio::Notifier<bool> offline{false};
        FeedContent::Services services;
        services.client = &author.client();
        services.cards = cards.get();
        services.postsRefresh = &refresh;
        services.blockedUsers = &blocked;
        services.offline = &offline;
        // Nothing is pending in this test, so the flush finishes at once.
        services.flushPending = []() -> QCoro::Task<> { co_return; };
        // The factory is called by the feed, not here. It captures the rig and the counter by
        // reference, while page is copied into the inner callback because that one runs later, on
        // the click.
        services.createBar = [&rig, &refresh](QWidget* page) -> QWidget* {
            PostCreateBar::Services bar;
            bar.media = rig.services.media;
            bar.posts = rig.services.posts;
            return new PostCreateBar(
                {},
                [page, &rig, &refresh] {
                    // The sheet's posted callback raises the counter. This is the link by which a
                    // publish leads to the new load awaited further down.
                    halvio::openNewPostSheet(
                        page, [&refresh] { refresh.set(refresh.value() + 1); }, rig.services);
                },
                bar);
        };
        // Declared after everything the services point at, so it is destroyed first and takes the
        // page, its central widget, along.
        QMainWindow window;
        window.resize(500, 900);
        auto* page = new FeedContent(std::move(services));
        window.setCentralWidget(page);
        // Attached before the window is shown, so that the first load cannot finish unnoticed.
        QSignalSpy loads(page, &FeedContent::loadFinished);
        window.show();

        PostCreateBar* bar = nullptr;
        // The condition also assigns bar, so the pointer is ready once the wait succeeds. The feed
        // may create the bar some time after the window appears.
        QVERIFY(waitFor([&] { return (bar = page->findChild<PostCreateBar*>()); }, 20000));
        // The first row of the list.
        QCOMPARE(page->list()->rowWidget(0)->findChild<PostCreateBar*>() != nullptr ||
                     page->list()->rowWidget(0) == bar,
                 true);
        QVERIFY(halvio::test::findByText(bar, u"ما جديدك اليوم؟"_s));
        halvio::test::click(bar->findChild<QLabel*>(u"post_create_bar_prompt"_s));
        halvio::NewPostSheet* sheet = nullptr;
        QVERIFY(waitFor([&] { return (sheet = window.findChild<halvio::NewPostSheet*>()); }));
        // The random part makes the text unique in a feed that other tests write to as well.
        const QString text = u"من شريط الإنشاء "_s + QUuid::createUuid().toString();
        sheet->setText(text);
        QSignalSpy finished(sheet, &halvio::NewPostSheet::publishFinished);
        // The first load must be over before the count is taken. Otherwise its late end would pass
        // for the reload caused by the publish.
        QVERIFY(waitFor([&] { return !loads.isEmpty(); }, 30000));
        const qsizetype loadsBefore = loads.size();
        halvio::test::click(sheet->publishButton());
        QVERIFY(finished.wait(30000));
        // The signal's first argument is the new post's id; an empty one counts as a failed
        // publish.
        const QString postId = finished.first().first().toString();
        QVERIFY(!postId.isEmpty());
        // The publish reads the feed again. Other tests write posts into the same feed
        // meanwhile, so the new one may be past the first pages: the list is scrolled on to it.
        QVERIFY(waitFor([&] { return loads.size() > loadsBefore; }, 30000));
        halvio::LazyList* list = page->list();
        // Each round jumps to the end of the list, which asks for one more page, and stops as soon
        // as the post is listed. The cap of 80 rounds keeps a post that never arrives from looping
        // forever; the check after the loop then fails.
        for (int round = 0; round < 80 && !page->listedPost(postId); ++round) {
            list->setScrollOffset(list->contentExtent());
            // Gives the event loop time to begin loading. Without it, isLoadingMore could still be
            // false from before the scroll and the wait below would end at once.
            QTest::qWait(20);
            waitFor([&] { return page->listedPost(postId) || !page->feed().isLoadingMore(); },
                    10000);
        }
        QVERIFY(page->listedPost(postId).has_value());
        QCOMPARE(page->listedPost(postId)->content, text);
        halvio::clearSnackBars(&window);
    }

    // The rows cover the order of choice: a given address wins even when the metadata has one, the
    // metadata address fills in for a missing one, and with neither an empty address is expected.
    void theAvatarFallsBackToTheProfileMetadataThenToAnIcon_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("shown");
        QTest::newRow("given address")
            << u"https://cdn.example/a.png"_s << u"https://cdn.example/m.png"_s
            << u"https://cdn.example/a.png"_s;
        QTest::newRow("metadata address")
            << QString() << u"https://cdn.example/m.png"_s << u"https://cdn.example/m.png"_s;
        QTest::newRow("neither: person icon") << QString() << QString() << QString();
    }
    void theAvatarFallsBackToTheProfileMetadataThenToAnIcon() {
        QFETCH(QString, given);
        QFETCH(QString, metadata);
        QFETCH(QString, shown);
        PostCreateBar::Services services;
        // Captures the row's value by copy, so the callback does not depend on when the bar calls
        // it.
        services.metadataAvatar = [metadata] { return metadata; };
        PostCreateBar bar(
            given, [] {}, services);
        QCOMPARE(bar.shownAvatar(), shown);
        // The icon label must exist exactly when no address is shown, so one comparison covers
        // both directions.
        QCOMPARE(bar.findChild<QLabel*>(u"post_create_bar_person"_s) != nullptr, shown.isEmpty());
    }

    // Without a session the camera is not even opened and nothing is stored.
    void theCameraNeedsASession() {
        QVERIFY2(harness.valid(), "no backend fixture");
        auto signedOut = harness.makeClient();
        halvio::test::ComposerRig rig(*signedOut, QString());
        CountingCamera camera;
        // A real picture is prepared, so a failure here cannot be blamed on a camera with nothing
        // to return.
        camera.answer = rig.picture(u"shot.png"_s, Qt::darkCyan);
        PostCreateBar::Services services;
        services.media = rig.services.media;
        services.posts = rig.services.posts;
        services.camera = &camera;
        QWidget window;
        window.resize(500, 600);
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new PostCreateBar(
            {}, [] {}, services);
        layout->addWidget(bar);
        window.show();
        // Watches for a post being announced; the count must still be zero at the end.
        QSignalSpy posted(bar->cameraButton(), &halvio::QuickCameraFab::posted);
        halvio::test::click(bar->cameraButton());
        // The first click opens a choice rather than the camera, so the photo entry has to be
        // awaited and clicked too.
        QWidget* photo = nullptr;
        QVERIFY(waitFor(
            [&] { return (photo = halvio::test::findByName(&window, u"quick_camera_photo"_s)); }));
        halvio::test::click(photo);
        // Compares the start of the message and leaves open whatever detail follows it.
        QVERIFY(
            waitFor([&] { return snackText(&window).startsWith(u"فشل في التقاط/نشر الصورة"_s); }));
        // Checked after the failure message has appeared, when the attempt is over. Zero uses
        // shows that the session was tested before the camera was asked.
        QCOMPARE(camera.uses, 0);
        QCOMPARE(posted.count(), 0);
        halvio::clearSnackBars(&window);
    }

    void theExpandingButtonStacksItsChildren() {
        QList<QWidget*> children;
        for (int i = 0; i < 3; ++i) {
            auto* child = new QToolButton;
            child->setObjectName(u"fab_child_"_s + QString::number(i));
            child->setFixedSize(40, 40);
            children << child;
        }
        QWidget window;
        // A slow fan, so that a second tap surely lands while the first one runs.
        // What lies under the box the children open into.
        auto* under = new QToolButton(&window);
        // Spans y 0 to 120 of a button box 200 high, so the point (24, 60) lies over this widget
        // and (24, 170) lies below it, on the main button.
        under->setGeometry(0, 0, 48, 120);
        // Created after the widget beneath, so it is stacked above it. A closed box that still
        // caught the mouse would be returned by childAt instead of that widget.
        auto* fab = new ExpandableFab(children, 2000, &window);
        window.show();
        QCOMPARE(fab->height(), 200);
        QCOMPARE(fab->width(), 48);
        for (QWidget* child : children)
            QVERIFY(!child->isVisible());
        // Closed, the box is empty and what lies under it shows and takes the clicks.
        QCOMPARE(window.childAt(24, 60), under);
        // childAt returns the innermost widget at the point, which may be a part of the main
        // button, so either is accepted.
        QVERIFY(fab->mainButton()->isAncestorOf(window.childAt(24, 170)) ||
                window.childAt(24, 170) == fab->mainButton());
        halvio::test::click(fab->mainButton());
        // The open state flips at the click itself, while value climbs to 1.0 over the length of
        // the animation.
        QVERIFY(fab->isOpen());
        QVERIFY(waitFor([&] { return fab->value() >= 1.0; }, 10000));
        QVERIFY(fab->isAncestorOf(window.childAt(24, 60)));
        // Gaps between the bottom of the box and each child's lower edge, 56 apart.
        const QList<int> lifts{64, 120, 176};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(children.at(i)->isVisible());
            // bottom() is y + height - 1, hence the extra 1. For the first child: 200 - 135 - 1 =
            // 64, so a 40 high button spans y 96 to 136. The second spans 40 to 80, under the
            // probe at y 60.
            QCOMPARE(fab->height() - children.at(i)->geometry().bottom() - 1, lifts.at(i));
        }
        // Two quick taps: the second turns the running animation back from where it stands.
        halvio::test::click(fab->mainButton());
        // The closing must have visibly begun, yet not ended, before the next tap. Only then does
        // that tap meet a running animation.
        QVERIFY(waitFor([&] { return fab->value() < 0.95; }));
        const qreal midway = fab->value();
        QVERIFY(midway > 0.0);
        halvio::test::click(fab->mainButton());
        QVERIFY(fab->isOpen());
        // A restart from zero would drop far below midway. The 0.05 allows for a small step
        // between reading the value and the tap.
        QVERIFY(fab->value() >= midway - 0.05);
        QVERIFY(waitFor([&] { return fab->value() >= 1.0; }, 10000));
    }

    // The rows pin the stagger: the first child is finished at half time, while the third is still
    // at 0 at 0.1 and finished at 0.6.
    void childrenAppearOneAfterAnother_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("t");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("first child at the start") << 0 << 0.0 << 0.0;
        QTest::newRow("first child at its end") << 0 << 0.5 << 1.0;
        QTest::newRow("third child not yet begun") << 2 << 0.1 << 0.0;
        QTest::newRow("third child done at 0.6") << 2 << 0.6 << 1.0;
    }
    void childrenAppearOneAfterAnother() {
        QFETCH(int, index);
        QFETCH(qreal, t);
        QFETCH(qreal, expected);
        QCOMPARE(ExpandableFab::childProgress(index, t), expected);
        // Does not depend on the row: at 0.3 the second child must be strictly ahead of the third.
        QVERIFY(ExpandableFab::childProgress(1, 0.3) > ExpandableFab::childProgress(2, 0.3));
    }

    void theAnonymousSwitchShowsItsNoteAndReports() {
        // Declared before the window, since the toggle's callback writes into it by reference.
        QList<bool> reported;
        QWidget window;
        auto* toggle = new halvio::AnonymousToggleWidget(
            false, [&](bool v) { reported << v; }, &window);
        window.show();
        QVERIFY(!toggle->note()->isVisible());
        toggle->toggle()->click();
        QVERIFY(toggle->note()->isVisible());
        toggle->toggle()->click();
        QVERIFY(!toggle->note()->isVisible());
        // Two clicks give exactly two reports, in order. Building the toggle with false must not
        // report anything.
        QCOMPARE(reported, (QList<bool>{true, false}));
        QVERIFY(!toggle->value());

        // Braces are needed here: with parentheses the line would declare a function instead of a
        // widget.
        halvio::AnonymousDisplayWidget unnamed{QString()};
        QCOMPARE(unnamed.shownName(), u"مستخدم مجهول"_s);
        halvio::AnonymousDisplayWidget named(u"زائر"_s);
        QCOMPARE(named.shownName(), u"زائر"_s);
    }

    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("500 light") << 500 << false;
        QTest::newRow("500 dark") << 500 << true;
        QTest::newRow("1280 light") << 1280 << false;
        QTest::newRow("1280 dark") << 1280 << true;
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Applied to the whole application before the widgets are built, so that they are created
        // under the row's theme.
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        // A new id for each row, so the list shows just the drafts written below and not those of
        // an earlier row.
        const QString user = QUuid::createUuid().toString(QUuid::WithoutBraces);
        halvio::Box& box = halvio::Box::open(u"cache"_s);
        // Dated three hours back, so the card has an age to show for the main draft.
        halvio::ComposerDraft(box, user).save(
            u"مسودة عن رحلة الصيف إلى الجبال، مع صور كثيرة وتفاصيل عن الطريق والمبيت"_s,
            std::nullopt, QDateTime::currentDateTime().addSecs(-3 * 3600));
        // A space draft is three entries: its text, its space name and its time, each key ending
        // in a colon and the user id.
        box.put(u"draft_space_post_sp:"_s + user, u"فكرة لمنشور في المساحة"_s);
        box.put(u"draft_space_post_sp_space_name:"_s + user, u"ركن القراءة"_s);
        box.put(u"draft_space_post_sp_timestamp:"_s + user,
                QDateTime::currentDateTime().addSecs(-300).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));

        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(width, 620);
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        // Left empty: the bar is only drawn here, never clicked.
        PostCreateBar::Services barServices;
        column->addWidget(new PostCreateBar(
            {}, [] {}, barServices));
        halvio::DraftsWidget::Services drafts;
        drafts.box = &box;
        drafts.userId = [user] { return user; };
        column->addWidget(new halvio::DraftsWidget(drafts));
        // Starts switched on, so that its note is part of the picture.
        auto* toggle = new halvio::AnonymousToggleWidget(true, [](bool) {});
        column->addWidget(toggle);
        column->addWidget(new halvio::AnonymousDisplayWidget(QString()));
        QList<QWidget*> children;
        for (const QString& glyph : {u"photo_camera"_s, u"mic"_s, u"edit"_s}) {
            auto* child = new QToolButton;
            child->setText(glyph);
            child->setFixedSize(40, 40);
            children << child;
        }
        auto* fab = new ExpandableFab(children);
        // Qt mirrors AlignLeft in a right-to-left layout, so a button that inherits the window's
        // direction stands at the right edge.
        column->addWidget(fab, 0, Qt::AlignLeft);
        column->addStretch();
        window.show();
        halvio::test::click(fab->mainButton());
        // The picture is taken once the fan is fully open, so the children are not caught halfway.
        QVERIFY(waitFor([&] { return fab->value() >= 1.0; }));
        // Keeps the rows' pictures apart, for example _500_dark and _1280_light.
        const QString suffix = u"_"_s + QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        QVERIFY(
            !halvio::test::saveScreenshot(&window, u"create_bar_and_drafts"_s + suffix).isEmpty());
        // The theme belongs to the application, so the light one is put back for the tests that
        // follow.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }
};

HALVIO_REGISTER_TEST(CreateBarTest)

#include "create_bar_test.moc"
