// The notifications tab against halvio-backend, each case with users of its own: rows of every
// listed kind from the live list (and the kinds it never lists), the filter, the badge of each
// kind, marking read on tap, older pages, and where each tap leads (screenshots light and dark
// at 500, 900 and 1400 px).
#include "app/core/app_theme.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/notifications/notification_avatar.h"
#include "app/notifications/notification_feed.h"
#include "app/notifications/notification_row.h"
#include "app/notifications/notification_tap_router.h"
#include "app/notifications/notification_texts.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_page.h"
#include "platform/store/secure_store.h"
#include "platform/ui/dialog.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "tests/app/notifications/notification_rows.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Upper limit in milliseconds for the retrying checks. They return as soon as their condition
// holds, so the full 45 seconds pass only when a check is failing.
constexpr int pageWaitMs = 45000;

QString pageRef() {
    return halvio::test::freshRef();
}

QString pageAgo(qint64 seconds) {
    return halvio::test::secondsAgo(seconds);
}

// An item as the tap router gets it.
AppNotification item(const QString& type, const QString& sender, std::optional<QString> ref,
                     std::optional<QJsonObject> data = std::nullopt) {
    // Built in memory with an id of its own, and ids lists just that one. It starts out read, so
    // the cases that tap it leave nothing to mark and need no stored row behind it.
    AppNotification n;
    n.id = pageRef();
    n.ids = {n.id};
    n.type = type;
    n.senderId = sender;
    n.senderName = u"ليلى"_s;
    n.refId = std::move(ref);
    n.data = std::move(data);
    n.createdAt = QDateTime::currentDateTimeUtc();
    n.read = true;
    return n;
}

} // namespace

class NotificationsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyKindShowsAndFilters();
    void tapMarksReadAndOpensThePost();
    void olderPagesOnTheButton();
    void tapLeadsTo_data();
    void tapLeadsTo();
    void titlesAndTimes_data();
    void titlesAndTimes();
    void dialogs();

private:
    BackendHarness harness;
    // Built from harness, so it has to stay declared after it: members are constructed in
    // declaration order and destroyed in reverse, which ends router first, then the pool, then the
    // backend fixture.
    halvio::test::SignedInPool users{harness, u"notify-page"_s};
    // The reader of the routing cases, which write nothing.
    std::unique_ptr<SignedInClient> router;

    // Stores one notification and returns its id. Without the last two arguments the row has an
    // empty data object and is unread, and the marking case relies on the latter.
    QString put(const QString& receiver, const QString& sender, const QString& type,
                const QJsonValue& ref, const QString& createdAt, const QJsonObject& data = {},
                bool read = false);
    void name(const QString& user, const QString& fullName);
    static void shoot(QWidget* w, const QString& shot);
};

// Qt Test runs this before the cases and skips them all if it fails, so the cases can take a
// working backend for granted.
void NotificationsPageTest::initTestCase() {
    // Sends the locations QStandardPaths gives out to test directories, so files placed through it
    // stay out of the user's own folders. It affects only lookups made after this call, hence its
    // place at the top.
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

QString NotificationsPageTest::put(const QString& receiver, const QString& sender,
                                   const QString& type, const QJsonValue& ref,
                                   const QString& createdAt, const QJsonObject& data, bool read) {
    return halvio::test::putNotification(harness, receiver, sender, type, ref, createdAt, data,
                                         read);
}

// Sets the verified mark together with the name. The isVerified check on the merged like depends
// on that mark, and its title on the name.
void NotificationsPageTest::name(const QString& user, const QString& fullName) {
    QVERIFY(!harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user,
                            QJsonObject{{u"name"_s, fullName}, {u"is_verified"_s, true}})
                 .isNull());
}

void NotificationsPageTest::shoot(QWidget* w, const QString& shot) {
    // Six pictures per call: three widths, each light and then dark, with the height left as it
    // was. For the shot notifications_page, the second one is named notifications_page_500_dark.
    for (int width : {500, 900, 1400}) {
        w->resize(width, w->height());
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            // A resize or a theme change leaves layout and repaint events in the queue. They are
            // delivered here, otherwise the picture could still show the former width or colours.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            test::saveScreenshot(
                w, u"%1_%2%3"_s.arg(shot).arg(width).arg(dark ? u"_dark"_s : QString()));
        }
    }
    // The theme belongs to the whole application, and the loop ends on the dark one. Going back to
    // light keeps it from leaking into whatever runs next.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

void NotificationsPageTest::everyKindShowsAndFilters() {
    auto a = users.take();
    auto b = users.take();
    auto c = users.take();
    QVERIFY(a->ok() && b->ok() && c->ok());
    name(b->userId(), u"عمر"_s);
    const QString post = pageRef();
    // Two likers on one post: one item.
    put(a->userId(), b->userId(), u"like"_s, post, pageAgo(30));
    // Ten seconds older than the other like, so the merged item's title names the sender of the
    // newer one and counts this one as the "1 other".
    put(a->userId(), c->userId(), u"like"_s, post, pageAgo(40));
    // One object holds the fields of several kinds at once, and every row of the loop below gets
    // it whole, so the loop needs no data per kind.
    const QJsonObject place{{u"space_name"_s, u"مساحة القراءة"_s},
                            {u"community_name"_s, u"نادي الكتاب"_s},
                            {u"role"_s, u"editor"_s},
                            {u"device_name"_s, u"Linux"_s},
                            {u"ip"_s, u"10.0.0.1"_s},
                            {u"title"_s, u"ملابس"_s},
                            {u"product_title"_s, u"كرسي"_s}};
    int minutes = 2;
    for (const QString& type : NotificationFeed::shownTypes()) {
        // The two likes above already cover like and like_multiple: the backend holds only plain
        // likes, and the merged kind comes from grouping them. No comment_multiple row is written
        // either.
        if (type == u"like" || type == u"like_multiple" || type == u"comment_multiple")
            continue;
        // A sign-in alert comes from the user's own account, and it must be listed all the same,
        // unlike the user's own comment further down.
        const QString sender = type == u"login_alert" ? a->userId() : b->userId();
        ++minutes;
        // The counter is raised before use, so the first row is 3 minutes old, which is older than
        // both likes and leaves their item on top. Rows at 3, 6, 9 and so on minutes are stored as
        // read, which gives the unread filter something to hide.
        put(a->userId(), sender, type, pageRef(), pageAgo(60 * minutes), place, minutes % 3 == 0);
    }
    // Never listed: kinds outside the tab's, and the user's own comment.
    put(a->userId(), b->userId(), u"video_like"_s, pageRef(), pageAgo(5));
    // Stored with an empty sender. At 5 seconds old, these unlisted rows are newer than the likes,
    // so one that slipped in would break the row count and, newest first, also take the top place.
    put(a->userId(), QString(), u"system_message"_s, pageRef(), pageAgo(5));
    put(a->userId(), a->userId(), u"comment"_s, pageRef(), pageAgo(5));

    NotificationsApi api(a->client());
    auto* page = new NotificationsPage({&api});
    page->resize(500, 900);
    page->show();
    // The loop leaves out three kinds and the two likes add one merged item, so the total is the
    // number of kinds minus 3 plus 1. With 20 kinds, that would be 17 rows from the loop and 1
    // item, 18 in all.
    const int expected = int(NotificationFeed::shownTypes().size()) - 2;
    QTRY_COMPARE_WITH_TIMEOUT(page->shownRows().size(), expected, pageWaitMs);
    QSet<QString> kinds;
    for (const AppNotification& n : page->shownRows()) {
        kinds.insert(n.type);
        // Run on every row, so a listed kind that has no title text fails here under its own name.
        QVERIFY2(!NotificationTexts::_titleFor(n).trimmed().isEmpty(), qPrintable(n.type));
    }
    QVERIFY(kinds.contains(u"like_multiple"_s));
    QVERIFY(kinds.contains(u"login_alert"_s));
    QVERIFY(!kinds.contains(u"video_like"_s) && !kinds.contains(u"system_message"_s));
    const auto first = page->shownRows().first();
    QCOMPARE(first.type, u"like_multiple"_s);
    QCOMPARE(NotificationTexts::_titleFor(first), u"تفاعل عمر و1 آخرين على منشورك"_s);
    QVERIFY(first.isVerified);

    auto* list = page->findChild<LazyList*>(u"notifications_list"_s);
    QVERIFY(list);
    // A row being in shownRows() does not mean its widget exists yet: rowWidget() can give null
    // until the list has built it, so the badge is read only after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(list->rowWidget(0) != nullptr, pageWaitMs);
    auto* avatar = list->rowWidget(0)->findChild<NotificationAvatar*>();
    QVERIFY(avatar);
    QCOMPARE(avatar->badgeIcon(), u"favorite"_s);
    shoot(page, u"notifications_page"_s);

    // The rows are read right after the click, with no waiting, so the filter has to work at once
    // on what is already loaded instead of asking the backend again.
    test::click(test::findByName(page, u"notifications_filter_unread"_s));
    for (const AppNotification& n : page->shownRows())
        QVERIFY(!n.read);
    // Without this, a filter that did nothing would go unnoticed if all rows happened to be
    // unread. The rows stored as read must be missing here.
    QVERIFY(page->shownRows().size() < expected);
    test::click(test::findByName(page, u"notifications_filter_all"_s));
    QCOMPARE(page->shownRows().size(), expected);
    // The page has no parent, so it is deleted by hand. It goes while the api it was given a
    // pointer to is still alive, and before the client is settled.
    delete page;
    QVERIFY(a->settle());
}

void NotificationsPageTest::tapMarksReadAndOpensThePost() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    const QString post = pageRef();
    const QString id = put(a->userId(), b->userId(), u"like"_s, post, pageAgo(30));

    QWidget window;
    QStringList seen;
    // Writes each opened route into seen as text, so the tap can be checked by the post's id
    // without building a real post screen.
    test::RouteRecorder routes(&window, seen, {{Route::Post, u"/post/:id"_s, {}, false}});
    NotificationsApi api(a->client());
    auto* page = new NotificationsPage({&api});
    // Declared after the window, so it is destroyed first and takes itself off its parent. The
    // other way round, the window would try to delete an object that lives on the stack.
    Navigator nav(page, &window);
    auto* fill = new QVBoxLayout(&window);
    fill->addWidget(&nav);
    window.resize(500, 800);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(page->shownRows().size(), 1, pageWaitMs);
    auto* list = page->findChild<LazyList*>(u"notifications_list"_s);
    QTRY_VERIFY_WITH_TIMEOUT(list->rowWidget(0) != nullptr, pageWaitMs);
    auto* row = qobject_cast<NotificationRow*>(list->rowWidget(0));
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton);
    // Marked read first, then the post opens; the live list then shows it read.
    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{u"route /post/"_s + post}, pageWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(page->shownRows().first().read, pageWaitMs);
    // Asks the backend for the stored row, since the page showing it as read would not prove that
    // the change was saved.
    const QJsonArray stored =
        harness.adminRest("GET", u"/rest/v1/notifications?id=eq."_s + id).toArray();
    QCOMPARE(stored.first().toObject().value(u"read"_s), QJsonValue(true));

    // A swipe toggles it back.
    row = qobject_cast<NotificationRow*>(list->rowWidget(0));
    // The widget is looked up again because the pointer from before the tap is good only as long
    // as the list keeps that same widget.
    QVERIFY(row);
    row->swipe();
    QTRY_VERIFY_WITH_TIMEOUT(!page->shownRows().first().read, pageWaitMs);
    QVERIFY(a->settle());
}

void NotificationsPageTest::olderPagesOnTheButton() {
    auto a = users.take();
    auto b = users.take();
    QVERIFY(a->ok() && b->ok());
    // One live row, and 60 past the live window: two pages of older rows.
    put(a->userId(), b->userId(), u"mention"_s, pageRef(), pageAgo(60));
    // Ages run from 40 to 99 days, one day apart, so no two older rows share a time and the order
    // across pages is clear.
    for (int i = 0; i < 60; ++i)
        put(a->userId(), b->userId(), u"mention"_s, pageRef(), pageAgo((40 + i) * 86400));
    NotificationsApi api(a->client());
    auto page = std::make_unique<NotificationsPage>(NotificationsPage::Options{&api});
    page->resize(500, 800);
    page->show();
    QTRY_COMPARE_WITH_TIMEOUT(page->shownRows().size(), 1, pageWaitMs);
    // Two presses at once fetch one page.
    auto first = page->_loadOlderNotifications();
    auto second = page->_loadOlderNotifications();
    QVERIFY(await(std::move(first)).ok());
    QVERIFY(await(std::move(second)).ok());
    // A page holds 50 rows. Had the second call fetched a page of its own, the 10 rows left would
    // have brought this to 60.
    QCOMPARE(page->olderNotifications().size(), 50);
    QVERIFY(await(page->_loadOlderNotifications()).ok());
    // One live row, 50 from the first page and the remaining 10 from the second make 61.
    QTRY_COMPARE_WITH_TIMEOUT(page->shownRows().size(), 61, pageWaitMs);
    // The refresh forgets them.
    page->refreshList();
    // Checked without waiting: the older rows must be gone as soon as refreshList() returns, while
    // the live row stays on screen.
    QCOMPARE(page->shownRows().size(), 1);
    page.reset();
    QVERIFY(a->settle());
}

// The columns use a small code that tapLeadsTo() unpacks: "post" becomes a fresh id, an empty ref
// becomes no reference, other text is passed as it is, and a "!" after the type removes the
// sender.
void NotificationsPageTest::tapLeadsTo_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ref"); // "post", "" (none), or the text itself
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>(
        "expected"); // "route post", "profile", "chat", "page <title>", "nothing"
    const QJsonObject none;
    QTest::newRow("like opens its post") << "like"
                                         << "post" << none << "route post";
    QTest::newRow("\"null\" post id falls back to the reference")
        << "like"
        << "post" << QJsonObject{{u"post_id"_s, u"null"_s}} << "route post";
    QTest::newRow("follow opens the profile") << "follow"
                                              << "" << none << "profile";
    QTest::newRow("follow without a sender and reference says so") << "follow!"
                                                                   << "" << none << "nothing";
    QTest::newRow("chat opens the chat") << "chat"
                                         << "post" << none << "chat";
    QTest::newRow("space follow without a space opens the profile") << "space_follow"
                                                                    << "" << none << "profile";
    // The space exists for the test's answerer, but no opener for it is supplied, so the tap ends
    // on the page that names the space as not available. With gone-space as the reference, the
    // same kind leads to the sender's profile.
    QTest::newRow("space follow names the space") << "space_follow"
                                                  << "post" << none << "page المساحة";
    QTest::newRow("story reaction names stories") << "story_reaction"
                                                  << "post" << none << "page القصص";
    QTest::newRow("a new product names the market") << "new_marketplace_product"
                                                    << "post" << none << "page السوق";
    QTest::newRow("a favourite without a product does nothing") << "marketplace_favorite"
                                                                << "" << none << "nothing";
    QTest::newRow("community invitation names its screen") << "community_invite"
                                                           << "post" << none << "page دعوة المجتمع";
    QTest::newRow("mention opens the post") << "mention"
                                            << "post" << none << "route post";
    QTest::newRow("space follow of a deleted space opens the profile")
        << "space_follow"
        << "gone-space" << none << "profile";
    QTest::newRow("community join opens the community") << "community_join"
                                                        << "c-1" << none << "community c-1";
    QTest::newRow("new job opens the jobs") << "new_job"
                                            << "post" << none << "jobs";
    // Although there is a reference, it is not opened: the tap goes to the sender's profile.
    QTest::newRow("new podcast opens its author") << "new_podcast"
                                                  << "post" << none << "profile";
}

void NotificationsPageTest::tapLeadsTo() {
    QFETCH(QString, type);
    QFETCH(QString, ref);
    QFETCH(QJsonObject, data);
    QFETCH(QString, expected);
    // Qt Test calls this function once per data row. The client is taken on the first row and kept
    // for the rest, so the table uses up a single user of the pool.
    if (!router)
        router = users.take();
    SignedInClient* a = router.get();
    QVERIFY(a->ok());
    const bool noSender = type.endsWith(u'!');
    // "follow!" becomes "follow" with an empty sender. The mark has to come off before the type
    // reaches the router, which would not know it.
    if (noSender)
        type.chop(1);
    // New for each row, so the expected route can only come from this row's tap.
    const QString post = pageRef();
    std::optional<QString> refId;
    if (ref == u"post")
        refId = post;
    else if (!ref.isEmpty())
        refId = ref;

    QWidget window;
    QStringList seen;
    test::RouteRecorder routes(&window, seen, {{Route::Post, u"/post/:id"_s, {}, false}});
    test::RecordingScreens screens;
    ScreenOpener::attach(&window, &screens);
    NotificationsApi api(a->client());
    // The navigator's starting page. If it is still the current one after the tap, no page was
    // pushed.
    auto* tab = new QWidget;
    Navigator nav(tab, &window);
    auto* fill = new QVBoxLayout(&window);
    fill->addWidget(&nav);
    window.resize(500, 600);
    window.show();
    SpaceOpeners spaces;
    // The id is taken by value because this is a coroutine: a reference parameter could dangle
    // once the task is suspended. Every space but gone-space counts as existing.
    spaces.spaceExists = [](QString id) -> QCoro::Task<bool> { co_return id != u"gone-space"; };
    NotificationTapRouter tapRouter(api, tab, spaces);
    tapRouter.openCommunity = [&seen](QWidget*, const QString& id) {
        seen << u"community "_s + id;
    };
    tapRouter.openJobs = [&seen](QWidget*) { seen << u"jobs"_s; };
    const QString sender = noSender ? QString() : u"u-sender"_s;
    std::optional<QJsonObject> d;
    // An empty table entry means no data at all, so the item then carries no object instead of an
    // empty one.
    if (!data.isEmpty())
        d = data;
    // Waits for the tap's own task. Profiles, chats, communities and jobs are recorded by then and
    // compared at once, whereas routes and pushed pages may arrive later and are retried.
    QVERIFY(await(tapRouter._handleTap(item(type, sender, refId, d))).ok());

    if (expected == u"route post")
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{u"route /post/"_s + post}, pageWaitMs);
    else if (expected == u"profile")
        QCOMPARE(screens.seen, QStringList{u"profile u-sender"_s});
    else if (expected == u"chat")
        QCOMPARE(screens.seen, QStringList{u"chat u-sender"_s});
    else if (expected.startsWith(u"community ") || expected == u"jobs")
        QCOMPARE(seen, QStringList{expected});
    else if (expected.startsWith(u"page ")) {
        QTRY_VERIFY_WITH_TIMEOUT(nav.currentPage() != tab, pageWaitMs);
        QCOMPARE(nav.currentPage()->objectName(), u"notAvailablePage"_s);
        // Cuts the 5 characters of "page " off, which leaves the title that the page must carry as
        // its accessible name.
        QCOMPARE(nav.currentPage()->accessibleName(), expected.mid(5));
    } else {
        // "Nothing" is checked on all three paths: no route or opener, no recorded screen and no
        // pushed page.
        QVERIFY(seen.isEmpty() && screens.seen.isEmpty());
        QCOMPARE(nav.currentPage(), tab);
    }
    QVERIFY(a->settle());
}

void NotificationsPageTest::titlesAndTimes_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("title");
    // The name is the Arabic word for "user", as for an account that has not set one. Together
    // with the new-account flag, the title drops it and tells that someone new has joined.
    QTest::newRow("follow of a new account without a name")
        << "follow" << u"مستخدم"_s << QJsonObject() << true << u"انضم شخص جديد إلى هالفيو"_s;
    QTest::newRow("space invite with a padded editor role")
        << "space_invite" << u"ليلى"_s
        << QJsonObject{{u"space_name"_s, u"الفن"_s}, {u"role"_s, u" editor "_s}} << false
        << u"ليلى دعاك للانضمام إلى الفن كمحرر"_s;
    QTest::newRow("space invite as manager has no label")
        << "space_invite" << u"ليلى"_s
        << QJsonObject{{u"space_name"_s, u"الفن"_s}, {u"role"_s, u"manager"_s}} << false
        << u"ليلى دعاك للانضمام إلى الفن"_s;
    // The address alone is not enough: without a device name the title falls back to the general
    // wording and leaves the address out.
    QTest::newRow("sign-in alert without a device")
        << "login_alert" << u"ليلى"_s << QJsonObject{{u"ip"_s, u"1.2.3.4"_s}} << false
        << u"تسجيل دخول من جهاز جديد"_s;
    QTest::newRow("sign-in alert with device and address")
        << "login_alert" << u"ليلى"_s
        << QJsonObject{{u"device_name"_s, u"Linux"_s}, {u"ip"_s, u"1.2.3.4"_s}} << false
        << u"تسجيل دخول من جهاز: Linux • 1.2.3.4"_s;
}

void NotificationsPageTest::titlesAndTimes() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QJsonObject, data);
    QFETCH(bool, isNew);
    QFETCH(QString, title);
    AppNotification n = item(type, u"u1"_s, std::nullopt, data);
    n.senderName = name;
    n.senderIsNew = isNew;
    QCOMPARE(NotificationTexts::_titleFor(n), title);

    // Taken once and used for both ends of each age, so the clock moving on during the loop cannot
    // push an age over a limit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Pairs of an age in seconds and its text, set around the points where the unit changes. 29
    // days are 4 full weeks, while 30 days are already a month; 364 days give 364 / 30 = 12
    // months, and 365 a year. The negative age is a time in the future, as clocks that disagree
    // can produce, and reads as "now".
    const QList<std::pair<qint64, QString>> times{{9, u"الآن"_s},
                                                  {59, u"منذ ٥٩ ثانية"_s},
                                                  {7 * 86400, u"منذ أسبوع"_s},
                                                  {29 * 86400, u"منذ ٤ أسابيع"_s},
                                                  {30 * 86400, u"منذ شهر"_s},
                                                  {364 * 86400, u"منذ ١٢ أشهر"_s},
                                                  {365 * 86400, u"منذ سنة"_s},
                                                  {-60, u"الآن"_s}};
    for (const auto& [ago, text] : times)
        QCOMPARE(NotificationTexts::_timeAgo(now.addSecs(-ago), now), text);
}

void NotificationsPageTest::dialogs() {
    auto a = users.take();
    QVERIFY(a->ok());
    QWidget window;
    auto* tab = new QWidget;
    Navigator nav(tab, &window);
    auto* fill = new QVBoxLayout(&window);
    fill->addWidget(&nav);
    window.resize(900, 700);
    window.show();
    NotificationsApi api(a->client());
    // Hides the class member of the same name inside this case. It gets no openers for spaces,
    // which is why answering the invitation ends on the not-available page.
    NotificationTapRouter router(api, tab);

    struct Case {
        AppNotification n;
        QString dialog;
        QString shot;
    };
    // The invitation needs its reference, since without one no dialog opens. The comment has no
    // reference but does name a community, and that leads to the fallback dialog.
    const QList<Case> cases{
        {item(u"space_invite"_s, u"u1"_s, u"tok"_s,
              QJsonObject{{u"space_name"_s, u"الفن"_s}, {u"role"_s, u"editor"_s}}),
         u"space_invite_dialog"_s, u"notifications_dialog_space_invite"_s},
        {item(u"comment"_s, u"u1"_s, std::nullopt, QJsonObject{{u"community_id"_s, u"c1"_s}}),
         u"notification_fallback_dialog"_s, u"notifications_dialog_fallback"_s},
    };
    for (const Case& c : cases) {
        // Started without waiting, because the tap's task stays open until the dialog is answered.
        // Awaiting it here would hold up the very code that has to press the button.
        auto pending = halvio::test::start(router._handleTap(c.n));
        QWidget* dialog = nullptr;
        // The assignment is part of the retried condition, so dialog ends up with the widget from
        // the try that succeeded.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = test::findByName(&window, c.dialog)) != nullptr,
                                 pageWaitMs);
        test::saveScreenshot(&window, c.shot);
        // The fallback offers the sender and the community, and closing.
        if (c.dialog == u"notification_fallback_dialog") {
            QVERIFY(test::findByName(dialog, u"fallback_sender"_s));
            QVERIFY(test::findByName(dialog, u"fallback_community"_s));
            QVERIFY(!test::findByName(dialog, u"fallback_space"_s));
        }
        QWidget* first = dialog->findChildren<QPushButton*>().first();
        test::click(first);
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, pageWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!test::findByName(&window, c.dialog), pageWaitMs);
        // Without the spaces' answers, an answer says so and claims nothing.
        if (c.dialog != u"notification_fallback_dialog") {
            QTRY_VERIFY_WITH_TIMEOUT(nav.currentPage() != tab, pageWaitMs);
            QCOMPARE(nav.currentPage()->objectName(), u"notAvailablePage"_s);
            // Back to the tab, so the next round again starts from a known page.
            nav.pop();
            QTRY_COMPARE_WITH_TIMEOUT(nav.currentPage(), tab, pageWaitMs);
        }
    }
    // The sign-in alert's answers: "not me" ends the other sessions, sends the reset link and
    // opens the password change; "yes" trusts this device. Closing it does nothing.
    nav.popUntil([](QWidget*) { return false; }); // what the fallback's answer opened
    // The condition given to popUntil is false for every page, so it goes down to the bottom one,
    // whatever number of pages was opened.
    QTRY_COMPARE_WITH_TIMEOUT(nav.currentPage(), tab, pageWaitMs);
    QStringList calls;
    const auto record = [&calls](QString name) {
        // The returned lambda is a coroutine, and its captures live in the function object, not in
        // the coroutine's frame. The object therefore has to outlive the running task; name is
        // copied because the outer call is over by then.
        return [&calls, name]() -> QCoro::Task<> {
            calls << name;
            co_return;
        };
    };
    router.loginAlert.trustThisDevice = record(u"trust this device"_s);
    router.loginAlert.endOtherSessions = record(u"end sessions"_s);
    router.loginAlert.sendPasswordReset = record(u"reset link"_s);
    router.loginAlert.openChangePassword = [&calls](QWidget* from) {
        calls << u"password page"_s;
        auto* page = new QWidget;
        // The name is how the loop below tells that this page was opened.
        page->setObjectName(u"passwordPage"_s);
        Navigator::of(from).push(page);
    };
    const QList<std::pair<QString, QStringList>> answers{
        {u"login_alert_not_me"_s, {u"end sessions"_s, u"reset link"_s, u"password page"_s}},
        // The device the alert names is not the one answering: this one is trusted.
        {u"login_alert_yes"_s, {u"trust this device"_s}},
        {QString(), {}}};
    for (const auto& [button, expected] : answers) {
        // Emptied for each round, so the comparison covers one answer only. It also checks the
        // order: sessions end first, then the link is sent, then the page opens.
        calls.clear();
        auto pending =
            halvio::test::start(router._handleTap(item(u"login_alert"_s, u"u1"_s, std::nullopt,
                                                       QJsonObject{{u"device_name"_s, u"Linux"_s},
                                                                   {u"device_id"_s, u"dev-7"_s},
                                                                   {u"ip"_s, u"10.0.0.1"_s}})));
        QWidget* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = test::findByName(&window, u"login_alert_dialog"_s)) != nullptr, pageWaitMs);
        if (button == u"login_alert_not_me"_s)
            test::saveScreenshot(&window, u"notifications_dialog_login_alert"_s);
        // An empty name stands for closing without an answer: closeDialog() gets a widget from
        // inside the dialog and an invalid QVariant as the result.
        if (button.isEmpty())
            closeDialog(dialog->findChildren<QPushButton*>().first(), QVariant());
        else
            test::click(test::findByName(dialog, button));
        QTRY_VERIFY_WITH_TIMEOUT(pending->done, pageWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!test::findByName(&window, u"login_alert_dialog"_s), pageWaitMs);
        QCOMPARE(calls, expected);
        const bool opensPage = expected.contains(u"password page"_s);
        // Both sides are compared as truth values, so the password page must be open after "not
        // me" and must not be after the other two.
        QCOMPARE(nav.currentPage()->objectName() == u"passwordPage"_s, opensPage);
        if (opensPage)
            nav.pop();
        QTRY_COMPARE_WITH_TIMEOUT(nav.currentPage(), tab, pageWaitMs);
    }

    // A space invitation without a token opens no dialog.
    QVERIFY(await(router._handleTap(item(u"space_invite"_s, u"u1"_s, std::nullopt))).ok());
    // The tap could simply be awaited here, as with no dialog to answer its task ends by itself.
    QVERIFY(!test::findByName(&window, u"space_invite_dialog"_s));
    QVERIFY(a->settle());
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// without it, the class's meta-object code would be missing at link time.
HALVIO_REGISTER_TEST(NotificationsPageTest)
#include "notifications_page_test.moc"
