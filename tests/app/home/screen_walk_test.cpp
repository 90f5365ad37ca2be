// Every route id and every way of the window's screen opener, from the real root widget of a
// signed-in user: each opens a page, a sheet or a dialog, or says in Arabic that it is not
// there yet. A tap that leads nowhere fails here.
#include "app/accounts/accounts_api.h"
#include "app/comments/sheet/comments_sheet.h"
#include "app/communities/community_services.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/home/home_page.h"
#include "app/home/home_slot.h"
#include "app/home/my_app.h"
#include "app/main_menu/menu_accordion.h"
#include "app/main_menu/menu_entry_row.h"
#include "app/moments/moments_feed_item.h"
#include "app/moments/moments_page.h"
#include "app/notifications/notification_feed.h"
#include "app/notifications/notification_row.h"
#include "app/notifications/notifications_page.h"
#include "app/offline/connectivity_banner.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/animated_reaction_picker.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "app/profiles/profile_page.h"
#include "app/security/security_service.h"
#include "app/social_graph/users_page.h"
#include "app/spaces/space_services.h"
#include "backend/server/auth_totp.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/walk_openers.h"

#include <algorithm>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::waitFor;

namespace halvio {

using test::WalkOpen;

} // namespace halvio

// Drives one MyApp in one real window against a backend fixture: a user is created and signed in
// once, then each test starts from the home route, acts through routes, openers or clicks, and
// polls until a page, message or stored row proves the result. QtTest runs the slots in the order
// they are declared, and they share the window, the router and the signed-in account. userRoad
// signs that account out and secondFactorRoad signs in another, so a test that needs m_user signed
// in has to stand before them. Rows are read and written beside the window through the harness's
// admin requests.
Q_DECLARE_METATYPE(halvio::WalkOpen)

namespace halvio {

namespace {

// What is shown in the window: every visible widget, and the navigators' depths.
struct Shown {
    // Kept for comparison by address only. A widget from an earlier snapshot may have been deleted
    // since, so entries must not be dereferenced later.
    QSet<QWidget*> widgets;
    // Sum over all navigators found in the window, so a push on a nested one raises it as much as
    // a push on the root one.
    int depth = 0;
};

// Takes a snapshot that somethingOpened compares with a later one. isVisible() is false for a
// widget whose ancestor is hidden, so pages covered by another and hidden do not enter the set.
// Navigators are counted whether they are visible or not.
Shown shownIn(QWidget* window) {
    Shown shown;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible())
            shown.widgets.insert(w);
    for (Navigator* nav : window->findChildren<Navigator*>())
        shown.depth += nav->depth();
    return shown;
}

// A page, sheet or dialog came up: a navigator grew, or a new visible widget that holds text.
bool somethingOpened(QWidget* window, const Shown& before) {
    // Takes the second snapshot itself, so callers take `before` just ahead of the action and then
    // poll this. A label that existed but was hidden counts as new once it shows, because the
    // first snapshot holds visible widgets only.
    const Shown now = shownIn(window);
    if (now.depth > before.depth)
        return true;
    // Covers what does not go through a navigator, such as a dialog or a page swapped in at the
    // same depth. Only a QLabel with text counts: a new empty frame, an icon or a button alone
    // proves nothing.
    for (QWidget* w : now.widgets)
        if (!before.widgets.contains(w) && qobject_cast<QLabel*>(w) &&
            !static_cast<QLabel*>(w)->text().isEmpty())
            return true;
    return false;
}

// The visible widget of that name in the window, the last one built when there are several.
template <typename T = QWidget> T* shownNamed(QWidget* window, const QString& name) {
    // The loop does not stop at the first hit, so with two visible matches the later one in
    // findChildren's order is returned, and null when none is visible. A default-constructed name
    // matches any name, which userRoad uses to find a PostCard by its type alone.
    T* found = nullptr;
    for (T* w : window->findChildren<T*>(name))
        if (w->isVisible())
            found = w;
    return found;
}

// A page is not blank when it shows at least one text.
bool showsText(QWidget* page) {
    // Null is accepted and means "not yet", so a poll can pass a lookup's result straight in, as
    // in showsText(shownOfClass(page)), without a check of its own.
    if (!page || !page->isVisible())
        return false;
    // Text made only of spaces counts as blank, and only labels are looked at: a page with nothing
    // but input fields or buttons would be reported as blank.
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().trimmed().isEmpty())
            return true;
    return false;
}

// Looks through the application's top-level windows instead of m_window's children, so the dialog
// is found whichever parent it was given. Null while none is visible, which suits a poll.
QFileDialog* shownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Wants the whole label to equal the opener's text, not just to contain it, and does not ask
// whether the label is visible. `page` must not be null: callers check it first.
bool saysNotAvailable(QWidget* page) {
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == ScreenOpener::notAvailableText())
            return true;
    return false;
}

// Every kind the notifications tab lists, with what its tap must open: a screen, a tab of
// the shell, a dialog's way out, or the message for content that is not there.
struct Tap {
    // Becomes the row's tag in the test output and, with spaces and commas replaced, part of the
    // screenshot's name, so it has to differ from the other taps' names.
    QString name;
    QString type;
    QString fixture; // what the row points at
    QString answer;  // the dialog's button, if it asks
    // A small code read by eachNotificationKindsTapLeadsSomewhere: "class:", "slot:" and "snack:"
    // are prefixes followed by a class name, a tab or a piece of the message, while "community",
    // "profile", "trusted" and "password" stand alone. A new word needs a branch of its own there.
    QString expected;
};
// One list feeds both the coverage check and the data rows, so a kind cannot count as covered
// without being tapped. A type may appear more than once with different fixtures: "reply" is
// tapped once pointing at a comment and once at a post.
QList<Tap> notificationTaps() {
    // The class is compared with the meta-object's name, so the namespace belongs to it.
    const QString detail = u"class:halvio::PostDetailPage"_s;
    const QString nothing = u"snack:لا يوجد محتوى لعرضه أو الميزة لم تُفعّل بعد"_s;
    QList<Tap> taps{
        {u"space invite"_s, u"space_invite"_s, u"token"_s, u"space_invite_decline"_s,
         u"snack:الدعوة"_s},
        {u"space follow invite"_s,
         u"space_follow_invite"_s,
         {},
         {},
         u"class:halvio::SpaceFollowInviteResponsePage"_s},
        {u"community invite"_s,
         u"community_invite"_s,
         {},
         {},
         u"class:halvio::CommunityInviteResponsePage"_s},
        {u"sign-in alert, it was me"_s, u"login_alert"_s, u"device"_s, u"login_alert_yes"_s,
         u"trusted"_s},
        {u"sign-in alert, not me"_s, u"login_alert"_s, u"device"_s, u"login_alert_not_me"_s,
         u"password"_s},
        {u"community join"_s, u"community_join"_s, u"community"_s, {}, u"community"_s},
        {u"follow of a space"_s,
         u"space_follow"_s,
         u"space"_s,
         {},
         u"class:halvio::SpaceDetailsPage"_s},
        {u"follow of a deleted space"_s, u"space_follow"_s, u"deleted space"_s, {}, u"profile"_s},
        {u"reply by its comment"_s, u"reply"_s, u"comment"_s, {}, detail},
        {u"like of what is gone, the sender"_s, u"like"_s, {}, u"fallback_sender"_s, u"profile"_s},
        {u"comment on what is gone, the community"_s, u"community_comment"_s, u"gone, community"_s,
         u"fallback_community"_s, u"community"_s},
        {u"new job"_s, u"new_job"_s, {}, {}, u"slot:jobs"_s},
        {u"new property"_s, u"new_property"_s, {}, {}, u"slot:real estate"_s},
        {u"new marriage post"_s, u"new_marriage_post"_s, {}, {}, u"slot:marriage"_s},
        {u"new job seeker post"_s,
         u"new_job_seeker_post"_s,
         {},
         {},
         u"class:halvio::jobs::NewJobSeekersPage"_s},
        {u"new marketplace product"_s,
         u"new_marketplace_product"_s,
         {},
         {},
         u"class:halvio::MarketplacePage"_s},
        {u"marketplace favourite"_s,
         u"marketplace_favorite"_s,
         u"product"_s,
         {},
         u"class:halvio::ProductDetailsPage"_s},
        {u"app, nothing to show"_s, u"app"_s, {}, {}, nothing},
        {u"follows folded"_s, u"follow_multiple"_s, {}, {}, nothing},
    };
    // These kinds need no fixture: the sender stored in the row is enough to find the
    // conversation.
    for (const QString& type : {u"chat"_s, u"new_message"_s})
        taps.append({type, type, {}, {}, u"class:halvio::ChatPage"_s});
    // Without a reference to any content, the sender's profile is the place these lead to, so the
    // row carries nothing but its type and the two users.
    for (const QString& type : {u"follow"_s, u"follow_accept"_s, u"new_podcast"_s})
        taps.append({type, type, {}, {}, u"profile"_s});
    // All of these carry the post's id inside the row's data object. The kinds in the last loop
    // below carry it in ref_id instead, so the two loops cover both places the id can come from.
    for (const QString& type :
         {u"like"_s, u"like_multiple"_s, u"community_reaction"_s, u"space_reaction"_s, u"comment"_s,
          u"comment_multiple"_s, u"community_comment"_s, u"space_comment"_s, u"comment_reaction"_s,
          u"reply"_s, u"share"_s})
        taps.append({type, type, u"post"_s, {}, detail});
    for (const QString& type : {u"story_reaction"_s, u"story_comment"_s})
        taps.append({type, type, u"story"_s, {}, u"class:halvio::StoryViewerPage"_s});
    // Both lead to the charity page as a whole, so no single post has to exist for the tap.
    for (const QString& type : {u"new_charity_post"_s, u"charity_interest"_s})
        taps.append({type, type, {}, {}, u"class:halvio::CharityPage"_s});
    // Here the post's id sits in ref_id, the "post ref" fixture, and the same detail page is
    // expected as for the kinds that name it in their data.
    for (const QString& type : {u"new_post"_s, u"new_video"_s, u"mention"_s, u"poll_vote"_s,
                                u"content_report"_s, u"video_report"_s})
        taps.append({type, type, u"post ref"_s, {}, detail});
    return taps;
}

} // namespace

// QtTest calls each private slot as a test, and a slot named with _data supplies the rows for the
// slot of the same name. The helpers therefore stand in the plain private section further down,
// where they are not run as tests.
class ScreenWalkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Order matters: the stores are switched to their test forms first, then the client is pointed
    // at the fixture, the account signs in and its rows are made, and only then is MyApp built. A
    // failed check here makes QtTest skip all the tests.
    void initTestCase() {
        // From here on QStandardPaths hands out test locations, so this stands before anything
        // that may ask for a path, the clearing of the preferences included.
        QStandardPaths::setTestModeEnabled(true);
        PreferenceStore::instance().clear();
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        // Checked before the backend's address is read: without a fixture there is nothing to
        // connect to, and this says so instead of a connection error later.
        QVERIFY2(m_harness.valid(), "no backend fixture");
        BackendSettings settings;
        settings.url = m_harness.backend().url;
        settings.anonKey = m_harness.backend().anonKey;
        settings.local = true;
        QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
        // The program's connection check asks the backend it uses, as its settings file says.
        OfflineSettings::current().probeUrl = m_harness.backend().url + u"/health"_s;
        // The account most tests walk with. Its id is the receiver of the notifications and the
        // owner of the post and communities made later.
        m_user = m_harness.createUser(u"walker"_s, {{u"name"_s, u"سائر"_s}});
        QVERIFY(m_user.valid());
        // Goes through the process-wide accounts rather than a client of the harness, so the
        // window built below meets a session that is already there.
        const auto in =
            await(halvio::test::processAccounts().signIn(m_user.email, m_user.password));
        QVERIFY2(in.ok(), qPrintable(in.describe()));
        // A user name of its own for the profile route.
        m_username = u"walker_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // The request answers with a JSON value, and a null one fails the setup. Without this name
        // the profile route would have nothing to look up.
        QVERIFY(!m_harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + m_user.id,
                                QJsonObject{{u"username"_s, m_username}})
                     .isNull());
        // The insert answers with the stored rows, from which the new id is taken. The route walk
        // and the opener walk both use this one post.
        const QJsonArray rows = m_harness
                                    .adminRest("POST", u"/rest/v1/posts"_s,
                                               QJsonObject{{u"user_id"_s, m_user.id},
                                                           {u"content"_s, u"منشور للجولة"_s}})
                                    .toArray();
        QVERIFY(!rows.isEmpty());
        m_postId = rows.first()[u"id"_s].toString();

        // The program's texts are Arabic, so the window is laid out from right to left as its
        // users see it, screenshots included.
        m_window.setLayoutDirection(Qt::RightToLeft);
        m_app = new MyApp;
        // The window takes ownership of the app widget here, which is why m_app is a plain pointer
        // that is not deleted anywhere in this class.
        m_window.setCentralWidget(m_app);
        m_window.resize(1100, 820);
        m_window.show();
        // Visibility checks and simulated clicks in the tests depend on a window that is really on
        // screen, so the setup ends only once it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanupTestCase() {
        // Replacing the central widget makes QMainWindow hide the old one and schedule its
        // deletion, so the shell is gone from view before the sign-out below. m_app must not be
        // used after this.
        m_window.setCentralWidget(nullptr);
        (void)await(halvio::test::processAccounts().signOut());
    }

    // Walks the enum from Home up to but not including Count, so a route added between them is
    // tested without touching this. A route without a table row gets its number as its tag and
    // then fails in the test itself, instead of being left out unnoticed.
    void everyRouteOpensAPageOrSaysItIsNotThere_data() {
        QTest::addColumn<int>("route");
        for (int id = int(Route::Home); id < int(Route::Count); ++id)
            QTest::newRow(qPrintable(appRoutes().row(Route(id))
                                         ? appRoutes().row(Route(id))->pattern
                                         : QString::number(id)))
                << id;
    }

    void everyRouteOpensAPageOrSaysItIsNotThere() {
        QFETCH(int, route);
        const Route id = Route(route);
        const RouteRow* row = appRoutes().row(id);
        QVERIFY2(row, "the route has no row in the table");
        // One set of values serves every route, whichever parameters its pattern takes. `id` is
        // the id of a post even for routes whose id means something else.
        const QHash<QString, QString> params{
            {u"id"_s, m_postId}, {u"username"_s, m_username}, {u"tag"_s, u"جولة"_s}};
        // Each row starts from home, so the page reached does not depend on the route tested
        // before it.
        m_app->router().go(routes::home);
        auto* view = m_window.findChild<RouterView*>();
        QVERIFY(view);
        QVERIFY(goToRoute(m_app, id, params));
        // A redirect (sign-in pages while signed in, /user/x) lands on another route's page.
        QWidget* page = nullptr;
        // The page is read anew at each poll because navigation may finish later than goToRoute
        // returns. The pointer set by the last, successful poll is the one examined below.
        QVERIFY2(waitFor([&] { return (page = view->currentPage()) && page->isVisible(); }),
                 "no page shown");
        // A page that holds nothing visible is a dead end: real screens have content, and those
        // not there yet say so.
        QVERIFY(waitFor([&] {
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->isVisible())
                    return true;
            return false;
        }));
        // Pages with these object names are held to a stricter rule: being visible is not enough,
        // they have to carry the "not available" text. Pages with other names only need some
        // visible widget.
        if (page->objectName().startsWith(u"page:"_s) || page->objectName() == u"spacePage"_s ||
            page->objectName() == u"communityPage"_s) {
            QVERIFY2(saysNotAvailable(page), qPrintable(page->objectName()));
            if (id == Route::Space)
                test::saveScreenshot(&m_window, u"route_not_available"_s);
        }
    }

    // The message button's opener finds or makes the chat and pushes the conversation, in
    // which a sent text is stored; its back button returns.
    void aChatOpensWithAnotherUser() {
        // A user made just for this test: no message to them exists beforehand, so the query by
        // receiver further down can only find the one sent here.
        const auto other = m_harness.createUser(u"walk-chat-peer"_s, {{u"name"_s, u"نديم"_s}});
        QVERIFY(other.valid());
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        // Depth 1 means only the shell is left on the root navigator. Waiting for it keeps pages
        // from an earlier test out of the way.
        QVERIFY(nav && waitFor([&] { return nav->depth() == 1; }));
        QWidget* host = nullptr;
        QWidget* page = nullptr;
        sendInANewChat(nav, other.id, u"نديم"_s, u"رسالة من الجولة"_s, &host, &page);
        // A failed QVERIFY inside the helper returns from the helper only. Without this check the
        // test would go on with `page` possibly still null.
        if (QTest::currentTestFailed())
            return;
        // The text appears in the window before this matters: what is proved here is that it
        // reached the backend, read through the admin request and given up to 20 seconds.
        QVERIFY(waitFor(
            [&] {
                return !m_harness
                            .adminRest("GET", u"/rest/v1/messages?receiver_id=eq."_s + other.id)
                            .toArray()
                            .isEmpty();
            },
            20000));
        test::saveScreenshot(&m_window, u"chat_from_opener"_s);
        test::click(page->findChild<QWidget*>(u"chatBack"_s));
        QVERIFY(waitFor([&] { return host->isVisible(); }));
        // The back button returned to the host page that the helper pushed. It is taken off too,
        // so the next test finds the shell alone.
        nav->popUntil([nav](QWidget* p) { return p == nav->rootPage(); });
    }

    // A message notification on the notifications tab opens the conversation with its sender
    // through the window's own opener, which finds or makes the chat; the chat's back button
    // returns to the tab.
    void aMessageNotificationOpensTheChat() {
        // A fresh sender lets both later checks rest on the id alone: the row is found by its
        // sender, and the number of chats with this person starts at zero.
        const auto peer =
            m_harness.createUser(u"walk-notify-peer"_s, {{u"name"_s, u"رامي الرسائل"_s}});
        QVERIFY(peer.valid());
        // The notification is written straight into its table, so the test covers the way from a
        // stored row to the open chat and not how the backend comes to write one.
        QVERIFY(!m_harness
                     .adminRest("POST", u"/rest/v1/notifications"_s,
                                QJsonObject{{u"receiver_id"_s, m_user.id},
                                            {u"sender_id"_s, peer.id},
                                            {u"type"_s, u"new_message"_s}})
                     .isNull());
        m_app->router().go(routes::home);
        HomePage* home = nullptr;
        QVERIFY(waitFor([&] { return (home = shownNamed<HomePage>(&m_window, u"home_page"_s)); }));
        // The bell of the shell's bar, as a user opens the tab (it is no page of the tab strip:
        // selecting its slot as a tab shows the moments).
        auto* bell = shownNamed<QToolButton>(home, u"home_tab_notifications"_s);
        QVERIFY(bell);
        QTest::mouseClick(bell, Qt::LeftButton);
        NotificationsPage* tab = nullptr;
        QVERIFY2(waitFor([&] {
                     return (tab =
                                 shownNamed<NotificationsPage>(&m_window, u"notifications_page"_s));
                 }),
                 qPrintable(u"the notifications tab is not shown; slot "_s +
                            QString::number(home->shownPage()) + u" of "_s +
                            QString::number(HomeSlots::index(HomeSlot::Notifications))));
        // Guarded, because the list may rebuild its rows while this polls: a deleted row turns
        // null and the search goes on, instead of a dead pointer being clicked.
        QPointer<NotificationRow> row;
        const bool listed = waitFor(
            [&] {
                for (NotificationRow* r : tab->findChildren<NotificationRow*>())
                    if (r->isVisible() && r->notification().senderId == peer.id)
                        row = r;
                return !row.isNull();
            },
            20000);
        // The failure message sets three things side by side: the rows on screen, the rows stored
        // for this sender and the signed-in id. Together they show whether the row was not stored,
        // was stored for someone else, or was stored but not listed.
        if (!listed) {
            QStringList shown;
            for (NotificationRow* r : tab->findChildren<NotificationRow*>())
                shown << r->notification().type + u'/' + r->notification().senderId;
            const QJsonArray stored =
                m_harness
                    .adminRest("GET",
                               u"/rest/v1/notifications?sender_id=eq."_s + peer.id + u"&select=*"_s)
                    .toArray();
            QFAIL(qPrintable(
                u"no row for the sender; rows: "_s + shown.join(u", "_s) + u"; stored: "_s +
                QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)) +
                u"; me: "_s + m_user.id));
        }
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // The back button may delete the page, and the last check of this test reads the pointer
        // after that, so it has to turn null by itself.
        QPointer<QWidget> page;
        QVERIFY2(waitFor(
                     [&] {
                         page = shownNamed(&m_window, u"chatPage"_s);
                         return !page.isNull();
                     },
                     20000),
                 "the tap opened no conversation");
        // The conversation has to be with the right person: the sender's name must appear on the
        // page, not just any chat.
        QVERIFY(waitFor([&] { return test::findByText(page, u"رامي الرسائل"_s) != nullptr; }));
        // Asks for the peer on either side, since the opener decides who is stored as user1. The
        // peer is new, so exactly one chat means the opener made it once; two would mean a
        // duplicate.
        QCOMPARE(m_harness
                     .adminRest("GET", u"/rest/v1/chats?select=id&or=(user1.eq."_s + peer.id +
                                           u",user2.eq."_s + peer.id + u")"_s)
                     .toArray()
                     .size(),
                 1);
        test::saveScreenshot(&m_window, u"chat_from_notification"_s);
        test::click(page->findChild<QWidget*>(u"chatBack"_s));
        // Accepts a page that was deleted as well as one that is only hidden, but the
        // notifications tab itself must be visible again.
        QVERIFY2(waitFor([&] { return (!page || !page->isVisible()) && tab->isVisible(); }),
                 "the conversation's back button did not return to the tab");
    }

    void everyOpenerOpensSomething_data() {
        // A column of this type works only because WalkOpen is declared as a metatype at the top:
        // QtTest stores each row's value as a variant.
        QTest::addColumn<WalkOpen>("open");
        for (auto& [name, open] : test::walkOpeners())
            QTest::newRow(name) << open;
    }

    // A route id without a row in the table still shows something: the shared page that says
    // it is not there yet, and the miss is in the log.
    void aRouteWithoutARowSaysItIsNotThere() {
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav && waitFor([&] { return nav->depth() == 1; }));
        HomePage* home = nullptr;
        QVERIFY(waitFor([&] { return (home = shownNamed<HomePage>(&m_window, u"home_page"_s)); }));
        // Does two things: keeps the expected warning out of the output, and fails the test if the
        // warning is not logged. The 0 in it is the number of Route::None, the id pushed next.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"route 0 has no row"_s));
        // False reports the missing row, yet a page still has to come up, which the wait below
        // checks.
        QVERIFY(!pushRoute(home, Route::None));
        QVERIFY(waitFor([&] {
            QWidget* page = shownNamed(&m_window, u"notAvailablePage"_s);
            return page && saysNotAvailable(page);
        }));
        nav->popUntil([nav](QWidget* page) { return page == nav->rootPage(); });
    }

    // The root fills every screen's services with each opener once: a second install of one
    // would drop the first (and what it carries) and says so in the log.
    void everyOpenerIsInstalledOnce() {
        // Set before the services are asked for, because it only covers warnings logged after it
        // within this test. A double install reported by the calls below then fails the test
        // instead of passing by in the log.
        QTest::failOnWarning(QRegularExpression(u"opener installed twice"_s));
        const std::shared_ptr<AppServices> root = AppServices::forProcess();
        const MomentsPage::Services moments = root->moments();
        // An opener left empty would make its button do nothing, so each bundle the root fills is
        // asked whether the function is really there.
        QVERIFY(moments.openComposer);
        const DraftsWidget::Services drafts = root->drafts();
        QVERIFY(drafts.openMainComposer && drafts.openSpaceComposer);
        QVERIFY(root->spaces().openComposer && root->communityServices().openComposer);
        const FeedContent::Services feed = root->feed();
        QVERIFY(feed.createBar);
    }

    // Each row is one opener called with the same three arguments: the ScreenOpener found from a
    // card, the card itself and its post. The test asks only that something new shows up, whatever
    // kind of screen it is.
    void everyOpenerOpensSomething() {
        QFETCH(WalkOpen, open);
        // A fresh shell, with a card of the user's post on it to open from.
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);
        QVERIFY(waitFor([&] { return nav->depth() == 1; }));
        std::shared_ptr<AppServices> root = m_app->services();
        auto loaded = await(root->posts().reads.getPostByIdWithReactions(m_postId));
        // Two separate checks: the request succeeded, and the result holds a post. Only then may
        // the value be dereferenced twice, as the card's constructor below does.
        QVERIFY(loaded.ok() && *loaded.value);
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        // Guarded because the card belongs to the host page and goes with it if the navigator
        // drops that page. The card is made from the root's own services, as the shell's cards
        // are.
        QPointer<PostCard> card = new PostCard(**loaded.value, {}, root->cards(), host);
        column->addWidget(card);
        nav->push(host);
        QVERIFY(waitFor([&] { return card && card->isVisible(); }));
        // Taken only after the card is visible. Earlier, the card's own labels would be missing
        // from the snapshot and would later count as something that opened.
        const Shown before = shownIn(&m_window);
        open(ScreenOpener::of(card), card, card->post());
        QVERIFY2(waitFor([&] { return somethingOpened(&m_window, before); }),
                 "nothing opened in the window");
        // Clears both what the opener pushed and the host page beneath it, so the next row starts
        // at depth 1 again.
        nav->popUntil([nav](QWidget* page) { return page == nav->rootPage(); });
    }

    // Every entry of a profile page reaches its screen: the own profile's app bar and the
    // options of another's.
    void everyProfileEntryOpensSomething_data() {
        // `own` chooses whose profile is opened, and `button` is the object name of the entry to
        // press.
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("button");
        // The screen's class where the entry pushes one of its own.
        QTest::addColumn<QString>("screen");
        QTest::newRow("visitors") << true << u"profileVisitors"_s
                                  << u"halvio::ProfileVisitorsPage"_s;
        QTest::newRow("activity log")
            << true << u"profileActivityLog"_s << u"halvio::ActivityLogScreen"_s;
        // No class is named for this entry and the ones after it, so they pass as soon as
        // something with text comes up.
        QTest::newRow("verification") << true << u"profileVerification"_s << QString();
        QTest::newRow("picture sheet") << true << u"profileEdit"_s << QString();
        QTest::newRow("account switcher") << true << u"profileAccountSwitcher"_s << QString();
        QTest::newRow("another's options") << false << u"profileMore"_s << QString();
    }

    void everyProfileEntryOpensSomething() {
        QFETCH(bool, own);
        QFETCH(QString, button);
        QFETCH(QString, screen);
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);
        QVERIFY(waitFor([&] { return nav->depth() == 1; }));
        // Made on first need and kept in the member, so further rows with another's profile would
        // reuse the same user instead of creating one each.
        if (!own && !m_other.valid()) {
            m_other = m_harness.createUser(u"walked"_s, {{u"name"_s, u"مزور"_s}});
            QVERIFY(m_other.valid());
        }
        std::shared_ptr<AppServices> root = m_app->services();
        QPointer<QWidget> page =
            ProfilePage::open(root->held(root->profileServices()), own ? m_user.id : m_other.id);
        nav->push(page);
        QToolButton* entry = nullptr;
        // The entry shows up only when the profile is ready to offer it, so this wait also stands
        // for the loading. The guarded page is tested first, since a search inside a deleted page
        // would crash.
        QVERIFY(waitFor([&] { return page && (entry = shownNamed<QToolButton>(page, button)); },
                        20000));
        const Shown before = shownIn(&m_window);
        // Pressed through the button's own click() and not with a mouse event, so the result does
        // not depend on where the button lies in the page or whether something covers that point.
        entry->click();
        QVERIFY2(waitFor([&] { return somethingOpened(&m_window, before); }),
                 "nothing opened in the window");
        // Compares the meta-object's class name, so the test needs no header for these screens,
        // but an object of a subclass would not match.
        if (!screen.isEmpty())
            QVERIFY2(waitFor([&] {
                         const auto shown = m_window.findChildren<QWidget*>();
                         return std::any_of(shown.begin(), shown.end(), [&](QWidget* w) {
                             return w->isVisible() &&
                                    screen == QLatin1String(w->metaObject()->className());
                         });
                     }),
                     qPrintable(screen + u" did not open"_s));
        nav->popUntil([nav](QWidget* shown) { return shown == nav->rootPage(); });
    }

    // Screens opened by their links, loaded, and left: nothing hidden animates (a hidden
    // spinner kept the whole program waking 60 times a second), and going back frees the page
    // and every widget it built.
    void aLeftScreenIdlesAndAPoppedPageIsFreed_data() {
        // Each row names the route and the one parameter its link needs. The test looks the value
        // up in a table, because this account's name and post id exist only at run time.
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("param");
        QTest::newRow("profile") << int(Route::Username) << u"username"_s;
        QTest::newRow("post") << int(Route::Post) << u"id"_s;
        QTest::newRow("hashtag") << int(Route::Hashtag) << u"tag"_s;
    }

    void aLeftScreenIdlesAndAPoppedPageIsFreed() {
        QFETCH(int, route);
        QFETCH(QString, param);
        const QHash<QString, QString> values{
            {u"username"_s, m_username}, {u"id"_s, m_postId}, {u"tag"_s, u"جولة"_s}};
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav && waitFor([&] { return nav->depth() == 1; }));
        HomePage* home = nullptr;
        QVERIFY(waitFor([&] { return (home = shownNamed<HomePage>(&m_window, u"home_page"_s)); }));
        // The top-level windows that exist before the page is opened. The last loop uses them to
        // tell a popup left behind by the page from one that was already there.
        const QSet<QWidget*> windowsBefore = [] {
            const QWidgetList tops = QApplication::topLevelWidgets();
            return QSet<QWidget*>(tops.begin(), tops.end());
        }();

        // A link from the shell pushes on the router: its view shows the new page.
        auto* view = m_window.findChild<RouterView*>();
        QVERIFY(view);
        // Remembered so that the wait below can see the view change to another page. A visible
        // page alone would prove nothing, as the shell is visible already.
        QWidget* shell = view->currentPage();
        QVERIFY(pushRoute(home, Route(route), {{param, values.value(param)}}));
        QVERIFY(waitFor([&] { return view->currentPage() != shell; }));
        QPointer<QWidget> page = view->currentPage();
        QVERIFY(page);
        // Loaded: the page shows text and, for the profile, its posts.
        QVERIFY2(waitFor([&] { return showsText(page); }, 30000), "the page stayed blank");
        // A profile can show text before its posts have arrived. Popping it only after a completed
        // load makes the test cover the widgets built for those posts too.
        if (Route(route) == Route::Username)
            QVERIFY(waitFor(
                [&] {
                    auto* profile = page->findChild<ProfilePage*>();
                    return profile && profile->completedLoads() > 0;
                },
                30000));
        // Gives short entrance animations time to end, and whatever the loading started time to
        // settle, before the running ones are counted.
        QTest::qWait(300);
        // Searches the whole window, so the shell now lying behind the page is covered as well.
        // Only an animation whose parent is a widget can be judged; the others have no visibility
        // to compare with.
        for (QAbstractAnimation* a : m_window.findChildren<QAbstractAnimation*>()) {
            auto* owner = qobject_cast<QWidget*>(a->parent());
            if (a->state() == QAbstractAnimation::Running && owner)
                QVERIFY2(owner->isVisible(),
                         qPrintable(u"a hidden "_s +
                                    QString::fromLatin1(owner->metaObject()->className()) +
                                    u" animates"_s));
        }

        // Guarded pointers to the page and every object below it, taken while all of them live.
        // Each turns null when its object is deleted, so after going back a single one that is not
        // null shows a leak.
        QList<QPointer<QObject>> built;
        for (QObject* o : page->findChildren<QObject*>())
            built.append(o);
        built.append(page.data());
        nav->goBack();
        QVERIFY2(waitFor([&] {
                     return std::all_of(built.cbegin(), built.cend(),
                                        [](const QPointer<QObject>& o) { return o.isNull(); });
                 }),
                 "the popped page or something it built is still alive");
        // A new top-level window may still exist as long as it is hidden. One that is visible and
        // was not there before belongs to the page that has just been left.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(windowsBefore.contains(top) || !top->isVisible(),
                     qPrintable(u"a window of the page stayed: "_s +
                                QString::fromLatin1(top->metaObject()->className())));
    }

    // The main menu's information and support entries open the program's own pages when no
    // site address is set, wide (the menu from the account panel) and narrow (from the bar).
    void menuEntriesOpenThePrograms_data() {
        // The accordion is looked up by its object name, the entry by its visible Arabic text and
        // the page by its full class name.
        QTest::addColumn<QString>("accordion");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page"); // the class of the page it opens
        const QString support = u"support_accordion"_s;
        const QString pages = u"pages_accordion"_s;
        QTest::newRow("help centre")
            << support << u"مركز المساعدة"_s << u"halvio::SupportCenterPage"_s;
        QTest::newRow("contact") << support << u"اتصل بنا"_s << u"halvio::ContactUsPage"_s;
        QTest::newRow("report a problem")
            << support << u"الابلاغ عن شيء لا يعمل"_s << u"halvio::ReportIssuePage"_s;
        // Expects the same page class as the contact entry above: both entries lead to the contact
        // form.
        QTest::newRow("complaints") << support << u"شكاوى وبلاغات"_s << u"halvio::ContactUsPage"_s;
        QTest::newRow("account deletion")
            << support << u"طلب حذف الحساب"_s << u"halvio::AccountDeletionPage"_s;
        QTest::newRow("download") << support << u"تنزيل التطبيق"_s << u"halvio::DownloadPage"_s;
        QTest::newRow("terms") << pages << u"الشروط والأحكام"_s << u"halvio::TermsOfServicePage"_s;
        QTest::newRow("about") << pages << u"من نحن"_s << u"halvio::AboutUsPage"_s;
        QTest::newRow("faq") << pages << u"الاسئلة الشائعة"_s << u"halvio::FAQPage"_s;
    }

    void menuEntriesOpenThePrograms() {
        QFETCH(QString, accordion);
        QFETCH(QString, entry);
        QFETCH(QString, page);
        // One width on each side of the desktop layout, since openMainMenu takes a different way
        // in for each of them.
        for (const int width : {1400, 500}) {
            HomePage* home = homeAt(width);
            QVERIFY(home);
            auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
            // Measured before the menu opens. The check after going back compares with it, so a
            // single step back must leave neither the page nor the menu on this navigator.
            const int depth = nav->depth();
            QWidget* menu = openMainMenu(home);
            QVERIFY2(menu, "the main menu did not open");
            auto* box = menu->findChild<MenuAccordion*>(accordion);
            QVERIFY(box);
            // The entries lie inside a folded section, so its header is clicked first; the wait
            // for the row's visibility below lets it unfold.
            test::click(box->header());
            // The text search gives the widget that holds the words, which may lie inside the row.
            // Climbing the parents reaches the row that takes the click, or null when the text
            // stands elsewhere.
            QWidget* row = test::findByText(menu, entry);
            while (row && !qobject_cast<MenuEntryRow*>(row))
                row = row->parentWidget();
            QVERIFY2(row, qPrintable(entry));
            QVERIFY(waitFor([&] { return row->isVisible(); }));
            QTest::mouseClick(row, Qt::LeftButton);
            QWidget* shown = nullptr;
            QVERIFY2(waitFor([&] { return (shown = shownOfClass(page)); }),
                     qPrintable(entry + u" opened no "_s + page));
            QVERIFY(showsText(shown));
            // The right class is not enough: a page of that class that only says it is not
            // available fails too.
            QVERIFY2(!saysNotAvailable(shown), qPrintable(entry));
            // The tag and the width make the name unique: "help centre" at 500 is saved as
            // menu_page_help_centre_500.
            test::saveScreenshot(
                &m_window, u"menu_page_"_s +
                               QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') +
                               u"_"_s + QString::number(width));
            nav->goBack();
            QVERIFY2(waitFor([&] { return nav->depth() == depth && !shownOfClass(page); }),
                     "back did not leave the page");
        }
    }

    // The account panel's support card opens the support centre.
    void theAccountPanelsSupportCardOpensTheSupportCentre() {
        // A width with the desktop layout, because the account panel that holds this card belongs
        // to that layout.
        HomePage* home = homeAt(1400);
        QVERIFY(home);
        QWidget* card = shownNamed(home, u"account_panel_support"_s);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QWidget* shown = nullptr;
        QVERIFY2(waitFor([&] { return (shown = shownOfClass(u"halvio::SupportCenterPage"_s)); }),
                 "the support card opened nothing");
        QVERIFY(showsText(shown));
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        nav->goBack();
        QVERIFY(waitFor([&] { return !shownOfClass(u"halvio::SupportCenterPage"_s); }));
    }

    // Each kind of notification, tapped on the notifications tab as a user does, opens its
    // screen or does what its dialog says: a community joined, a follow of a space deleted
    // since (the sender's profile), a new job, a new podcast (its author) and both answers to
    // a sign-in alert. The "not me" answer ends the other sessions, so it comes last.
    // The walk below taps every kind the tab lists.
    void notificationTapsCoverEveryListedKind() {
        // Collects the types and not the names, so several taps of one type count once. Only one
        // direction is checked: every type the feed lists must be tapped. A type added to the feed
        // without a tap fails here under its own name.
        QSet<QString> walked;
        for (const Tap& tap : notificationTaps())
            walked.insert(tap.type);
        for (const QString& type : NotificationFeed::shownTypes())
            QVERIFY2(walked.contains(type), qPrintable(type + u" is not tapped"_s));
    }

    void eachNotificationKindsTapLeadsSomewhere_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        for (const Tap& tap : notificationTaps())
            QTest::newRow(qPrintable(tap.name))
                << tap.type << tap.fixture << tap.answer << tap.expected;
    }

    // Runs in four stages: store what the notification points at, store the notification, tap its
    // row and answer the dialog if there is one, then compare the outcome with `expected`. The
    // fixture decides only the ref_id and data fields; the receiver, the sender and the type are
    // set for all rows.
    void eachNotificationKindsTapLeadsSomewhere() {
        QFETCH(QString, type);
        QFETCH(QString, fixture);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        // A new sender for each row, so a profile, post or story seen afterwards cannot come from
        // the row tested before.
        const auto peer = m_harness.createUser(u"walk-kinds-peer"_s, {{u"name"_s, u"نادر"_s}});
        QVERIFY(peer.valid());
        QJsonObject row{
            {u"receiver_id"_s, m_user.id}, {u"sender_id"_s, peer.id}, {u"type"_s, type}};
        // Inserts one row as the administrator and returns its id, or an empty string when nothing
        // was stored. Callers have to check for empty before they use it.
        const auto made = [&](const QString& table, const QJsonObject& fields) {
            const QJsonArray rows =
                m_harness.adminRest("POST", u"/rest/v1/"_s + table, fields).toArray();
            return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
        };
        // A well-formed random id that is not stored anywhere. It stands in for things that are
        // gone, such as the deleted space, and for the product and the invitation token.
        const auto newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
        QString communityName;
        QString device;
        if (fixture == u"community" || fixture == u"gone, community") {
            // The random ending makes the name unique. That matters because the test later takes
            // this text anywhere in the window as proof that this very community opened.
            communityName = u"مجتمع الجولة "_s + QUuid::createUuid().toString(QUuid::Id128).left(6);
            const QString community =
                made(u"communities"_s, {{u"owner_id"_s, m_user.id}, {u"name"_s, communityName}});
            QVERIFY(!community.isEmpty());
            // Both variants store a real community. In the first, ref_id points straight at it. In
            // the second, the row names no content and only data holds the community, which the
            // dialog's fallback button then opens.
            if (fixture == u"community")
                row.insert(u"ref_id"_s, community);
            else
                row.insert(u"data"_s, QJsonObject{{u"community_id"_s, community}});
        } else if (fixture == u"space" || fixture == u"deleted space") {
            // The "deleted" space is not created and removed again; its id was simply never
            // stored, so looking it up finds nothing and the sender's profile is expected instead.
            const QString space =
                fixture == u"space"
                    ? made(u"spaces"_s, {{u"owner_id"_s, peer.id}, {u"name"_s, u"مساحة الجولة"_s}})
                    : newId();
            QVERIFY(!space.isEmpty());
            row.insert(u"data"_s, QJsonObject{{u"space_id"_s, space}});
        } else if (fixture == u"post" || fixture == u"post ref" || fixture == u"comment") {
            // The post belongs to the sender, not to the signed-in user, and serves three
            // fixtures: named in data, named in ref_id, or only reachable through a comment on it.
            const QString post =
                made(u"posts"_s, {{u"user_id"_s, peer.id}, {u"content"_s, u"منشور الإشعار"_s}});
            QVERIFY(!post.isEmpty());
            if (fixture == u"post") {
                row.insert(u"data"_s, QJsonObject{{u"post_id"_s, post}});
            } else if (fixture == u"post ref") {
                row.insert(u"ref_id"_s, post);
            } else {
                const QString comment = made(u"comments"_s, {{u"post_id"_s, post},
                                                             {u"user_id"_s, peer.id},
                                                             {u"content"_s, u"تعليق الإشعار"_s}});
                QVERIFY(!comment.isEmpty());
                row.insert(u"ref_id"_s, comment);
            }
        } else if (fixture == u"story") {
            const QString story = made(u"stories"_s, {{u"user_id"_s, peer.id}});
            QVERIFY(!story.isEmpty());
            row.insert(u"ref_id"_s, story);
        } else if (fixture == u"product") {
            // No product is stored under this id. The check is just that the product page opens
            // and shows some text.
            row.insert(u"ref_id"_s, newId());
        } else if (fixture == u"token") {
            // The token is random too. The tap on this row is answered with the decline button,
            // and the expected result is a message that contains the word for the invitation.
            row.insert(u"data"_s, QJsonObject{{u"token"_s, newId()},
                                              {u"space_name"_s, u"مساحة الدعوة"_s},
                                              {u"role"_s, u"editor"_s}});
        } else if (fixture == u"device") {
            // Another device the alert names, as the backend writes both.
            device = u"walk-device-"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
            QVERIFY(!m_harness
                         .adminRest("POST", u"/rest/v1/known_devices"_s,
                                    QJsonObject{{u"user_id"_s, m_user.id},
                                                {u"device_id"_s, device},
                                                {u"device_name"_s, u"Linux"_s},
                                                {u"is_trusted"_s, false}})
                         .isNull());
            row.insert(u"ref_id"_s, device);
            row.insert(u"data"_s,
                       QJsonObject{{u"device_name"_s, u"Linux"_s}, {u"device_id"_s, device}});
        }
        // The stored row's id is kept: it finds exactly this notification in the list, and it is
        // what the clean-up below deletes.
        const QJsonArray stored =
            m_harness.adminRest("POST", u"/rest/v1/notifications"_s, row).toArray();
        QVERIFY(!stored.isEmpty());
        const QString id = stored.first()[u"id"_s].toString();
        // Likes and comments of a while fold into one row: the next kind's row stands alone.
        const auto drop = qScopeGuard(
            [&] { m_harness.adminRest("DELETE", u"/rest/v1/notifications?id=eq."_s + id); });

        HomePage* home = homeAt(1400);
        QVERIFY(home);
        auto* bell = shownNamed<QToolButton>(home, u"home_tab_notifications"_s);
        QVERIFY(bell);
        QTest::mouseClick(bell, Qt::LeftButton);
        NotificationsPage* tab = nullptr;
        QVERIFY(waitFor([&] {
            return (tab = shownNamed<NotificationsPage>(&m_window, u"notifications_page"_s));
        }));
        QPointer<NotificationRow> shown;
        QVERIFY2(waitFor(
                     [&] {
                         // Compared by the notification's own id, not by its type or sender, so an
                         // older row of the same kind cannot be tapped by mistake.
                         for (NotificationRow* r : tab->findChildren<NotificationRow*>())
                             if (r->isVisible() && r->notification().id == id)
                                 shown = r;
                         return !shown.isNull();
                     },
                     20000),
                 "the notification is not listed");
        // A message left from before (the connection's, say) would hide the tap's own.
        clearSnackBars(&m_window);
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());
        // The answer is the object name of a button in the dialog. A kind without one must lead to
        // its target from the first click alone.
        if (!answer.isEmpty()) {
            QAbstractButton* button = nullptr;
            QVERIFY2(
                waitFor([&] { return (button = shownNamed<QAbstractButton>(&m_window, answer)); }),
                "the tap asked nothing");
            QTest::mouseClick(button, Qt::LeftButton);
        }
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        if (expected == u"community") {
            QVERIFY2(waitFor([&] { return test::findByText(&m_window, communityName) != nullptr; },
                             20000),
                     "the community did not open");
        } else if (expected == u"profile") {
            QWidget* profile = nullptr;
            QVERIFY2(waitFor([&] { return (profile = shownNamed(&m_window, u"profile"_s)); }),
                     "the sender's profile did not open");
        } else if (expected.startsWith(u"slot:")) {
            // The text after the five characters of "slot:" is the tab's name, so "slot:jobs"
            // gives "jobs" and the JobSeekers slot. Any name other than the first two is taken as
            // the marriage tab.
            const QString name = expected.mid(5);
            const HomeSlot slot = name == u"jobs"          ? HomeSlot::JobSeekers
                                  : name == u"real estate" ? HomeSlot::RealEstate
                                                           : HomeSlot::Marriage;
            QVERIFY2(waitFor([&] { return home->pageSlot(slot)->isVisible(); }),
                     qPrintable(u"the "_s + name + u" tab did not open"_s));
        } else if (expected.startsWith(u"class:")) {
            // "class:" has six characters and the rest is the full class name. While the page has
            // not come up the lookup gives null, which showsText takes as false, so the poll goes
            // on.
            const QString page = expected.mid(6);
            QVERIFY2(waitFor([&] { return showsText(shownOfClass(page)); }, 20000),
                     qPrintable(page + u" did not open"_s));
        } else if (expected.startsWith(u"snack:")) {
            // The expected words need only be contained in the message, so the invitation row can
            // name a single word of it.
            QVERIFY2(waitFor([&] { return lastSnackBarText(&m_window).contains(expected.mid(6)); }),
                     "no message said what happened");
        } else if (expected == u"trusted") {
            // The answer is this device's own: it is trusted, not the one the alert names.
            const QString devices = u"/rest/v1/known_devices?is_trusted=eq.true&select=device_id"
                                    u"&user_id=eq."_s +
                                    m_user.id + u"&device_id=eq."_s;
            // The query ends in "device_id=eq." and gets one id appended at a time: first this
            // device, which must turn up as trusted, then the alert's device, which must not.
            const QString here = m_app->services()->security().deviceId();
            QVERIFY2(waitFor([&] {
                         return !m_harness.adminRest("GET", devices + here).toArray().isEmpty();
                     }),
                     "this device was not marked trusted");
            QVERIFY(m_harness.adminRest("GET", devices + device).toArray().isEmpty());
        } else if (expected == u"password") {
            QVERIFY2(waitFor([&] { return shownOfClass(u"halvio::ChangePasswordPage"_s); }, 20000),
                     "the password change did not open");
        }
        // Holds for every kind, whatever was expected: even where the right screen came up, the
        // shared "not available" page must not be visible.
        QVERIFY2(!shownNamed(&m_window, u"notAvailablePage"_s), "a tap said not available");
        // The tag "sign-in alert, it was me" ends up as "sign-in_alert__it_was_me" in the
        // screenshot's name, since the comma and the space each become an underscore.
        test::saveScreenshot(&m_window,
                             u"notification_tap_"_s + QString::fromLatin1(QTest::currentDataTag())
                                                          .replace(u' ', u'_')
                                                          .replace(u',', u'_'));
        nav->popUntil([nav](QWidget* p) { return p == nav->rootPage(); });
    }

    // The chats tab as a user uses it, wide and narrow: a click on the row's last message
    // opens the conversation, and Enter sends what was typed.
    void aChatRowOpensAndEnterSends() {
        const auto peer = m_harness.createUser(u"walk-row-peer"_s, {{u"name"_s, u"وسيم"_s}});
        QVERIFY(peer.valid());
        // The chat is stored directly, with the peer as user1 and the walker as user2, so the list
        // has a row before the window ever opened this conversation.
        const QJsonArray chat =
            m_harness
                .adminRest("POST", u"/rest/v1/chats"_s,
                           QJsonObject{{u"user1"_s, peer.id}, {u"user2"_s, m_user.id}})
                .toArray();
        QVERIFY(!chat.isEmpty());
        const QString chatId = chat.first()[u"id"_s].toString();
        // Gives the row a last message, which is the label the test clicks.
        QVERIFY(!m_harness
                     .adminRest("POST", u"/rest/v1/messages"_s,
                                QJsonObject{{u"chat_id"_s, chatId},
                                            {u"sender_id"_s, peer.id},
                                            {u"content"_s, u"مرحبا من وسيم"_s}})
                     .isNull());
        // Both rounds use the same chat: the second, narrow one meets a conversation that already
        // holds the reply of the first.
        for (const int width : {1400, 500}) {
            HomePage* home = homeAt(width);
            QVERIFY(home);
            auto* chatsTab = shownNamed<QToolButton>(home, u"home_tab_chat"_s);
            QVERIFY(chatsTab);
            QTest::mouseClick(chatsTab, Qt::LeftButton);
            QLabel* last = nullptr;
            QVERIFY2(waitFor(
                         [&] {
                             // The tile carries the chat's id in its name, so the right row is
                             // found among others. It is looked up anew at each poll, since the
                             // list may replace its tiles while loading.
                             QWidget* row = shownNamed(&m_window, u"chatTile_"_s + chatId);
                             last =
                                 row ? shownNamed<QLabel>(row, u"chatTileLastMessage"_s) : nullptr;
                             return last != nullptr;
                         },
                         20000),
                     "the conversation is not listed");
            test::saveScreenshot(&m_window, u"road_chats_"_s + QString::number(width));
            // The click goes to the label inside the tile, not to the tile, to prove that a child
            // lying on top does not swallow it.
            QTest::mouseClick(last, Qt::LeftButton);
            QWidget* page = nullptr;
            QVERIFY2(waitFor([&] { return (page = shownNamed(&m_window, u"chatPage"_s)); }),
                     "a click on the row's message opened nothing");
            auto* input = shownNamed<QLineEdit>(page, u"chatInput"_s);
            QVERIFY(input);
            input->setFocus();
            // The width makes the two replies different, so the query in the narrow round cannot
            // be satisfied by the message sent in the wide one.
            const QString text = u"رد بالإدخال "_s + QString::number(width);
            input->insert(text); // the test's keys are ASCII only
            QTest::keyClick(input, Qt::Key_Return);
            QVERIFY2(waitFor(
                         [&] {
                             // The content is part of the query, so its Arabic letters and spaces
                             // are percent-encoded. Chat, sender and text together single out this
                             // one message.
                             return !m_harness
                                         .adminRest("GET", u"/rest/v1/messages?chat_id=eq."_s +
                                                               chatId + u"&sender_id=eq."_s +
                                                               m_user.id + u"&content=eq."_s +
                                                               QString::fromUtf8(
                                                                   QUrl::toPercentEncoding(text)) +
                                                               u"&select=id"_s)
                                         .toArray()
                                         .isEmpty();
                         },
                         20000),
                     "Enter sent nothing");
            test::click(page->findChild<QWidget*>(u"chatBack"_s));
            QVERIFY(waitFor([&] { return !shownNamed(&m_window, u"chatPage"_s); }));
        }
    }

    // The road a new user takes, through the real window and the backend, wide and narrow: every
    // step must show something, and every tap must lead somewhere.
    void userRoad_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three widths with two themes each make six rows, tagged for example "800 px" and "800
        // px, dark". Each row walks the whole road with users of its own.
        for (const int width : {1400, 800, 500})
            for (const bool dark : {false, true})
                QTest::addRow("%d px%s", width, dark ? ", dark" : "") << width << dark;
    }

    void userRoad() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString tag = QString::number(width) + (dark ? u"_dark"_s : QString());
        // Set before the login page is shown, so each step and screenshot of the row has the
        // theme. The guard on the next line puts light back on any exit, or a failed dark row
        // would colour the tests after it.
        themeModeNotifier().set(dark ? ThemeMode::Dark : ThemeMode::Light);
        const auto lightAgain = qScopeGuard([] { themeModeNotifier().set(ThemeMode::Light); });
        // An author with a post, and a new user who walks the road.
        const auto author = m_harness.createUser(u"road_author"_s, {{u"name"_s, u"كاتب الطريق"_s}});
        const auto walker = m_harness.createUser(u"road_walker"_s, {{u"name"_s, u"سالك"_s}});
        const auto asker = m_harness.createUser(u"road_asker"_s, {{u"name"_s, u"طالب"_s}});
        QVERIFY(author.valid() && walker.valid() && asker.valid());
        const QJsonArray posts = m_harness
                                     .adminRest("POST", u"/rest/v1/posts"_s,
                                                QJsonObject{{u"user_id"_s, author.id},
                                                            {u"content"_s, u"منشور الطريق"_s}})
                                     .toArray();
        QVERIFY(!posts.isEmpty());
        const QString postId = posts.first()[u"id"_s].toString();
        // A post the home feed lists (it holds something to look at).
        const QJsonArray moment = m_harness
                                      .adminRest("POST", u"/rest/v1/posts"_s,
                                                 QJsonObject{{u"user_id"_s, author.id},
                                                             {u"content"_s, u"لحظة الطريق"_s},
                                                             {u"bg_color"_s, u"#8E24AA"_s}})
                                      .toArray();
        QVERIFY(!moment.isEmpty());
        const QString momentId = moment.first()[u"id"_s].toString();
        // Must live until the upload is done, since the directory and its picture are removed when
        // this goes out of scope at the end of the test.
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0x2E, 0x7D, 0x32));
        QVERIFY(picture.save(pictures.filePath(u"road.jpg"_s)));

        (void)await(halvio::test::processAccounts().signOut());
        // Asked for without a session: the wait below expects the login page here, not the home
        // page.
        m_app->router().go(routes::home);
        m_window.resize(width, 900);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);

        // Sign in with Enter.
        QWidget* login = nullptr;
        QVERIFY2(waitFor([&] { return (login = shownNamed(&m_window, u"login_page"_s)); }),
                 "no login page");
        auto* emailEdit = shownNamed<QLineEdit>(login, u"login_email"_s);
        auto* passwordEdit = shownNamed<QLineEdit>(login, u"login_password"_s);
        QVERIFY(emailEdit && passwordEdit);
        // Typed key by key into the real fields and confirmed with Enter in the password field, so
        // the form's own handling is tested and not only the sign-in call.
        QTest::keyClicks(emailEdit, walker.email);
        QTest::keyClicks(passwordEdit, walker.password);
        QTest::keyClick(passwordEdit, Qt::Key_Return);

        // The home page, its centre not blank.
        HomePage* home = nullptr;
        QVERIFY2(waitFor([&] { return (home = shownNamed<HomePage>(&m_window, u"home_page"_s)); },
                         30000),
                 "Enter did not sign in");
        // The layout must follow from the window's width, with the limit itself counting as
        // desktop.
        QCOMPARE(home->isDesktopLayout(), width >= HomePage::kDesktopWidth);
        QVERIFY2(waitFor([&] { return showsText(home->pageSlot(home->shownPage())); }),
                 "the home page is blank");
        test::saveScreenshot(&m_window, u"road_home_"_s + tag);

        // The author's card in the home feed shows the author's name whole.
        MomentsPage* moments = nullptr;
        QVERIFY2(waitFor([&] { return (moments = home->findChild<MomentsPage*>()); }),
                 "the home page shows no feed");
        // More than a getter: each call either scrolls to the post and reads its card, or asks for
        // the next page of the feed. It returns an empty text until the label exists, so it is
        // meant to be called again and again by the wait below.
        const auto authorShown = [&]() -> QString {
            const auto& items = moments->items();
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i).kind == MomentsFeedItem::Kind::Post &&
                    items.at(i).postId == momentId) {
                    // The list builds its cards lazily, so the post may be among the items without
                    // a widget. Scrolling to its row has it built; the label is then found on this
                    // call or a later one.
                    moments->list()->scrollToRow(i);
                    QWidget* shown = shownNamed(moments->list(), u"post_"_s + momentId);
                    auto* label = shown ? shownNamed<QLabel>(shown, u"postMainName"_s) : nullptr;
                    return label ? label->text() : QString();
                }
            // Other suites post meanwhile: read further pages until it is listed.
            if (!moments->isLoading() && moments->hasMore())
                spawn(moments->_fetchMore(), u"walk paging"_s);
            return {};
        };
        QVERIFY2(waitFor([&] { return authorShown() == u"كاتب الطريق"_s; }, 30000),
                 qPrintable(u"the feed card's author reads «"_s + authorShown() + u"»"_s));

        // Open the post by its link.
        QVERIFY(pushRoute(home, Route::Post, {{u"id"_s, postId}}));
        PostCard* card = nullptr;
        QVERIFY2(
            waitFor([&] { return (card = shownNamed<PostCard>(&m_window, {})) != nullptr; }, 30000),
            "the post did not open");
        QVERIFY2(nav->showsBackBar(), "the post page has no way back");

        // Comment with a picture chosen in the file dialog.
        QToolButton* image = nullptr;
        QVERIFY(waitFor([&] {
            return (image = shownNamed<QToolButton>(card, u"quickCommentImage"_s)) != nullptr;
        }));
        QTest::mouseClick(image, Qt::LeftButton);
        QFileDialog* dialog = nullptr;
        // The dialog is searched as a top-level window. Its file name field, reached below by the
        // object name Qt gives it, exists only in Qt's own dialog and not in one drawn by the
        // system.
        QVERIFY2(waitFor([&] { return (dialog = shownFileDialog()) != nullptr; }),
                 "the picture button opened no dialog");
        // With the directory set, the bare name typed below is enough to find the picture.
        dialog->setDirectory(pictures.path());
        auto* fileName = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(fileName);
        fileName->setFocus();
        QTest::keyClicks(fileName, u"road.jpg"_s);
        QTest::keyClick(fileName, Qt::Key_Return);
        QWidget* preview = nullptr;
        QVERIFY2(
            waitFor([&] { return (preview = shownNamed(&m_window, u"quickCommentPreview"_s)); }),
            "the chosen picture shows no preview");
        test::saveScreenshot(&m_window, u"road_comment_picture_"_s + tag);
        auto* send = shownNamed<QAbstractButton>(&m_window, u"quickCommentSend"_s);
        QVERIFY(send);
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY2(waitFor(
                     [&] {
                         // Proves the upload as well as the insert: the stored comment must be of
                         // the type "image" and hold a media address. It has the longest limit of
                         // the road, 45 seconds.
                         const QJsonArray rows =
                             m_harness
                                 .adminRest("GET", u"/rest/v1/comments?post_id=eq."_s + postId +
                                                       u"&user_id=eq."_s + walker.id +
                                                       u"&select=type,media_url"_s)
                                 .toArray();
                         return !rows.isEmpty() &&
                                rows.first()[u"type"_s].toString() == u"image"_s &&
                                !rows.first()[u"media_url"_s].toString().isEmpty();
                     },
                     45000),
                 "the picture comment was not stored");
        QVERIFY2(waitFor([&] { return !shownNamed(&m_window, u"quickCommentDialog"_s); }, 30000),
                 "the comment dialog stayed open");

        // React through the picker a long press opens.
        QWidget* react = nullptr;
        QVERIFY(waitFor([&] { return (react = shownNamed(card, u"reactButton"_s)); }));
        // Only pressed, not released. The wait below keeps the event loop running while the button
        // is held, which is what lets the long press be recognised.
        QTest::mousePress(react, Qt::LeftButton, {}, react->rect().center());
        AnimatedReactionPicker* picker = nullptr;
        QVERIFY2(waitFor([&] { return (picker = shownPicker()) != nullptr; }),
                 "a long press opened no reaction picker");
        // Released once the picker is up. Earlier, the pair of events would be an ordinary click
        // on the button.
        QTest::mouseRelease(react, Qt::LeftButton, {}, react->rect().center());
        // The reactions enter one after another, so their positions are compared only when as many
        // have started as the picker offers.
        QVERIFY(waitFor([&] { return picker->startedItems() == picker->reactions().size(); }));
        QTest::qWait(200); // the last entrance
        test::saveScreenshot(&m_window, u"road_reaction_picker_"_s + tag);
        // Every kind shows whole inside the panel and the window, with nothing to scroll.
        const QRect panel(picker->mapTo(&m_window, QPoint(0, 0)), picker->size());
        QVERIFY2(m_window.rect().contains(panel), "the reaction picker runs out of the window");
        for (const ReactionType kind : picker->reactions()) {
            QWidget* item = picker->itemFor(kind);
            QVERIFY(item && item->isVisible());
            QVERIFY2(picker->rect().contains(item->geometry()), qPrintable(toString(kind)));
        }
        for (const QScrollBar* bar : picker->findChildren<QScrollBar*>())
            QVERIFY(!bar->isVisible());
        QWidget* love = picker->itemFor(ReactionType::Love);
        QVERIFY(love);
        QTest::mouseClick(love, Qt::LeftButton);
        QVERIFY2(waitFor([&] {
                     const QJsonArray rows =
                         m_harness
                             .adminRest("GET", u"/rest/v1/post_reactions?post_id=eq."_s + postId +
                                                   u"&user_id=eq."_s + walker.id + u"&select=id"_s)
                             .toArray();
                     return !rows.isEmpty();
                 }),
                 "the reaction was not stored");
        QVERIFY(waitFor([&] { return shownPicker() == nullptr; }));

        // The comments: the full view, and from it the comments sheet with the picture comment.
        const int postDepth = nav->depth();
        QWidget* comments = shownNamed(card, u"commentButton"_s);
        QVERIFY(comments);
        QTest::mouseClick(comments, Qt::LeftButton);
        QWidget* openSheet = nullptr;
        QVERIFY2(
            waitFor([&] { return (openSheet = shownNamed(&m_window, u"fullViewOpenSheet"_s)); }),
            "the comment button opened no full view");
        QTest::mouseClick(openSheet, Qt::LeftButton);
        CommentsSheet* sheet = nullptr;
        // Waits for a loaded comment too, not only for the sheet, because the card positions
        // measured below need at least one card.
        QVERIFY2(waitFor([&] {
                     return (sheet = shownNamed<CommentsSheet>(&m_window, u"commentsSheet"_s)) &&
                            !sheet->shownComments().isEmpty();
                 }),
                 "the comments sheet shows no comment");
        QTest::qWait(300); // the sheet's entrance
        test::saveScreenshot(&m_window, u"road_comments_sheet_"_s + tag);
        // Each card lies inside the sheet's panel, the picture comment's too.
        QWidget* sheetPanel = sheet->parentWidget();
        QVERIFY(sheetPanel);
        const QRect sheetBox(sheetPanel->mapTo(&m_window, QPoint(0, 0)), sheetPanel->size());
        const auto cards = sheet->findChildren<QWidget*>(u"commentCard"_s);
        QVERIFY(!cards.isEmpty());
        for (QWidget* card : cards) {
            const QRect box(card->mapTo(&m_window, QPoint(0, 0)), card->size());
            // Compares left and right edges only: a long list of cards may well run on below the
            // visible part of the sheet.
            QVERIFY2(box.left() >= sheetBox.left() && box.right() <= sheetBox.right(),
                     qPrintable(u"card %1..%2 in a sheet %3..%4"_s.arg(box.left())
                                    .arg(box.right())
                                    .arg(sheetBox.left())
                                    .arg(sheetBox.right())));
        }
        // The composer's picture is the walker's way to their own profile, in place of the sheet.
        QWidget* ownAvatar = shownNamed(sheet, u"composerAvatar"_s);
        QVERIFY(ownAvatar);
        QTest::mouseClick(ownAvatar, Qt::LeftButton);
        QVERIFY2(waitFor([&] {
                     // Two conditions in one: the profile is the walker's own, told by its user id
                     // and not by a name, and the sheet is no longer visible, so it was replaced
                     // and not covered.
                     auto* own = qobject_cast<ProfilePage*>(shownNamed(&m_window, u"profile"_s));
                     return own && own->userId() == walker.id &&
                            !shownNamed(&m_window, u"commentsSheet"_s);
                 }),
                 "the composer's picture opened no profile of the walker");
        test::saveScreenshot(&m_window, u"road_own_profile_"_s + tag);
        // Sent to the widget with the focus, where a real key press would arrive, and to the
        // window when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &m_window,
                        Qt::Key_Escape);
        // One above the post page means just the full view is left: the profile took the sheet's
        // place, so a single Esc returns behind both.
        QVERIFY2(waitFor([&] { return nav->depth() == postDepth + 1; }),
                 "Esc did not leave the walker's profile");
        QTest::keyClick(&m_window, Qt::Key_Escape);
        QVERIFY2(waitFor([&] { return nav->depth() == postDepth && card && card->isVisible(); }),
                 "Esc did not leave the full view");

        // The author's profile, and back with Esc.
        const int depth = nav->depth();
        QWidget* name = shownNamed(card, u"postMainAvatar"_s);
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton);
        QWidget* profile = nullptr;
        QVERIFY2(waitFor([&] { return (profile = shownNamed(&m_window, u"profile"_s)); }),
                 "the author's picture opened no profile");
        // The profile page appears before its content, so the wait goes on until the loaded part
        // is visible and the screenshot shows the finished page.
        QVERIFY2(waitFor([&] { return shownNamed(profile, u"profileFull"_s) != nullptr; }, 30000),
                 "the profile did not load");
        QVERIFY2(nav->showsBackBar(), "the profile has no way back");
        test::saveScreenshot(&m_window, u"road_profile_"_s + tag);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : profile,
                        Qt::Key_Escape);
        QVERIFY2(waitFor([&] { return nav->depth() == depth && card && card->isVisible(); }),
                 "Esc did not go back");

        // Follow the author.
        QWidget* follow = shownNamed(card, u"postFollowButton"_s);
        QVERIFY2(follow, "no follow button on the author's card");
        QTest::mouseClick(follow, Qt::LeftButton);
        // The relation is looked up with the walker as follower and the author as followed, so a
        // follow stored the wrong way round would fail.
        QVERIFY2(waitFor([&] {
                     return !m_harness
                                 .adminRest("GET", u"/rest/v1/follows?follower_id=eq."_s +
                                                       walker.id + u"&following_id=eq."_s +
                                                       author.id + u"&select=id"_s)
                                 .toArray()
                                 .isEmpty();
                 }),
                 "the follow was not stored");

        // Back home, then the follow requests: a request that arrives while they are open shows.
        QTest::keyClick(card, Qt::Key_Escape);
        QVERIFY2(waitFor([&] { return home && home->isVisible(); }), "Esc did not go home");
        auto* requestsTab = shownNamed<QToolButton>(home, u"home_tab_follow_requests"_s);
        QVERIFY(requestsTab);
        QTest::mouseClick(requestsTab, Qt::LeftButton);
        QWidget* requests = nullptr;
        // Keeps the slot only when it is visible and shows some text, so an empty list has to
        // explain itself with words.
        QVERIFY2(waitFor([&] {
                     QWidget* slot = home->pageSlot(HomeSlot::FollowRequests);
                     return slot->isVisible() && showsText(slot) && (requests = slot);
                 }),
                 "the follow requests are blank");
        // Stored only after the tab is open and drawn, with the status "pending". The name can
        // then reach the list only through a live update and not through its first load.
        QVERIFY(!m_harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, asker.id},
                                            {u"following_id"_s, walker.id},
                                            {u"status"_s, u"pending"_s}})
                     .isNull());
        QVERIFY2(waitFor([&] { return test::findByText(requests, u"طالب"_s) != nullptr; }, 30000),
                 "a live request did not show in the list");
        test::saveScreenshot(&m_window, u"road_follow_requests_"_s + tag);

        // The users directory (a menu entry in the narrow layout, the sidebar's on the desktop).
        home->handleTabSelection(HomeSlots::index(HomeSlot::Users), true);
        UsersPage* users = nullptr;
        QVERIFY2(waitFor(
                     [&] {
                         // Looked up again on each poll, since the slot may not hold its page yet.
                         // The directory must have finished loading and list at least one user.
                         users = home->pageSlot(HomeSlot::Users)->findChild<UsersPage*>();
                         return users && users->isVisible() && !users->isLoading() &&
                                !users->visibleUserIds().isEmpty();
                     },
                     30000),
                 "the users directory is blank");
        test::saveScreenshot(&m_window, u"road_users_"_s + tag);

        // Sign out: the desktop's account panel, the narrow layout's main menu.
        if (home->isDesktopLayout()) {
            QWidget* logout = shownNamed(home, u"account_panel_logout"_s);
            QVERIFY(logout);
            QTest::mouseClick(logout, Qt::LeftButton);
        } else {
            auto* menu = shownNamed<QToolButton>(home, u"home_main_menu"_s);
            QVERIFY(menu);
            QTest::mouseClick(menu, Qt::LeftButton);
            QWidget* signOut = nullptr;
            QVERIFY2(
                waitFor([&] { return (signOut = shownNamed(&m_window, u"mainMenuSignOut"_s)); }),
                "the main menu did not open");
            signOut->ensurePolished();
            QTest::mouseClick(signOut, Qt::LeftButton);
        }
        QAbstractButton* confirm = nullptr;
        QVERIFY2(waitFor([&] {
                     return (confirm = shownNamed<QAbstractButton>(&m_window,
                                                                   u"logout_confirm_button"_s));
                 }),
                 "sign-out asked nothing");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY2(waitFor([&] { return shownNamed(&m_window, u"login_page"_s) != nullptr; }, 30000),
                 "sign-out did not reach the login page");
    }

    // An account with a second factor signs in with its code, and only then runs what the
    // password alone must not: the cancelled deletion, the feed, a chat.
    void secondFactorRoad() {
        // Tests that the password alone leaves the account as it was. The account is prepared with
        // a second factor and a pending deletion, then the status is read after the password,
        // after a wrong code and after the right one; only the last may change it.
        const auto guarded = m_harness.createUser(u"road_guarded"_s, {{u"name"_s, u"حارس"_s}});
        const auto peer = m_harness.createUser(u"road_guarded_peer"_s, {{u"name"_s, u"رفيق"_s}});
        QVERIFY(guarded.valid() && peer.valid());
        qint64 step = 0;
        {
            // A client of its own does the enrolment, so the session the window uses is not
            // touched. It goes away at the end of the block, while the secret and the step are
            // kept for the sign-in.
            auto client = m_harness.signedInClient(guarded);
            QVERIFY(client);
            const auto enrolled = await(client->auth().mfa().enroll());
            QVERIFY2(enrolled.ok(), qPrintable(enrolled.describe()));
            m_guardedSecret = enrolled.value->secret;
            // The number of whole time steps since the epoch, from which the code is computed. It
            // is remembered because the sign-in below must use a later one.
            step = QDateTime::currentSecsSinceEpoch() / backend::AuthTotp::stepSeconds;
            const auto verified = await(client->auth().mfa().challengeAndVerify(
                enrolled.value->id, backend::AuthTotp::code(m_guardedSecret, step)));
            QVERIFY2(verified.ok(), qPrintable(verified.describe()));
        }
        // Read with the administrator's rights, so it also works while nobody is signed in. It
        // expects the profile to exist.
        const auto status = [&] {
            return m_harness
                .adminRest("GET", u"/rest/v1/profiles?select=status&id=eq."_s + guarded.id)
                .toArray()
                .first()[u"status"_s]
                .toString();
        };
        // Puts the account in the middle of its waiting time: deletion was asked for 10 days ago
        // and falls due in 20.
        QVERIFY(!m_harness
                     .adminRest(
                         "PATCH", u"/rest/v1/profiles?id=eq."_s + guarded.id,
                         QJsonObject{
                             {u"status"_s, u"pending_delete"_s},
                             {u"deleted_at"_s,
                              QDateTime::currentDateTimeUtc().addDays(20).toString(Qt::ISODate)},
                             {u"delete_requested_at"_s,
                              QDateTime::currentDateTimeUtc().addDays(-10).toString(Qt::ISODate)}})
                     .isNull());
        // Makes sure the starting state was really stored. Otherwise the later comparisons could
        // pass without saying anything about the sign-in.
        QCOMPARE(status(), u"pending_delete"_s);

        (void)await(halvio::test::processAccounts().signOut());
        m_app->router().go(routes::home);
        QWidget* login = nullptr;
        QVERIFY2(waitFor([&] { return (login = shownNamed(&m_window, u"login_page"_s)); }),
                 "no login page");
        auto* emailEdit = shownNamed<QLineEdit>(login, u"login_email"_s);
        auto* passwordEdit = shownNamed<QLineEdit>(login, u"login_password"_s);
        QVERIFY(emailEdit && passwordEdit);
        QTest::keyClicks(emailEdit, guarded.email);
        QTest::keyClicks(passwordEdit, guarded.password);
        QTest::keyClick(passwordEdit, Qt::Key_Return);

        // The password alone: the page asks for the code, the account is left as it was.
        QLineEdit* codeEdit = nullptr;
        QVERIFY2(waitFor([&] { return (codeEdit = shownNamed<QLineEdit>(login, u"login_code"_s)); },
                         30000),
                 "the sign-in asked for no code");
        // The code field alone is not proof: the home page must not be showing while the second
        // step is still open.
        QVERIFY(!shownNamed<HomePage>(&m_window, u"home_page"_s));
        QCOMPARE(status(), u"pending_delete"_s);
        // What the password alone may not read is refused, not a lost connection.
        const auto offlineBar = [&] {
            for (const auto* banner : m_window.findChildren<ConnectivityBanner*>())
                if (banner->isVisible() && banner->barShown())
                    return true;
            return false;
        };
        QVERIFY2(!offlineBar(), "the code page says the connection is lost");
        test::saveScreenshot(&m_window, u"road_second_factor_code"_s);
        // A step after the enrolment's (a code counts once), and still current however slowly
        // the road got here.
        const QString right = backend::AuthTotp::code(
            m_guardedSecret, std::max(step + 1, QDateTime::currentSecsSinceEpoch() /
                                                    backend::AuthTotp::stepSeconds));
        // A wrong code that cannot be the right one by chance: 000000 is typed unless that happens
        // to be the computed code, and then 000001.
        QTest::keyClicks(codeEdit, right == u"000000"_s ? u"000001"_s : u"000000"_s);
        QTest::keyClick(codeEdit, Qt::Key_Return);
        QVERIFY2(waitFor(
                     [&] {
                         const auto* bar = currentSnackBar(login);
                         return bar && bar->text().contains(u"رمز التحقق غير صحيح"_s);
                     },
                     30000),
                 "a wrong code said nothing");
        // Removes the error message, so nothing from the wrong attempt is left on the page when
        // the right code is sent.
        clearSnackBars(login);
        QCOMPARE(status(), u"pending_delete"_s);
        QVERIFY2(!offlineBar(), "a wrong code is taken for a lost connection");
        // The field may still hold the wrong digits, and typing would add to them.
        codeEdit->clear();
        QTest::keyClicks(codeEdit, right);
        QTest::keyClick(codeEdit, Qt::Key_Return);

        HomePage* home = nullptr;
        QVERIFY2(waitFor([&] { return (home = shownNamed<HomePage>(&m_window, u"home_page"_s)); },
                         30000),
                 "the code did not sign in");
        // Compared once and without a wait: by the time the home page is visible, the deletion
        // must already be cancelled.
        QCOMPARE(status(), u"active"_s);
        QVERIFY2(waitFor([&] { return showsText(home->pageSlot(home->shownPage())); }),
                 "the home page is blank");

        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);
        QWidget* host = nullptr;
        QWidget* page = nullptr;
        // A chat with a user never written to before needs both reading and writing rights, so it
        // shows that the session after the code is a full one.
        sendInANewChat(nav, peer.id, u"رفيق"_s, u"بعد الرمز"_s, &host, &page);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitFor(
                     [&] {
                         return !m_harness
                                     .adminRest("GET", u"/rest/v1/messages?sender_id=eq."_s +
                                                           guarded.id + u"&receiver_id=eq."_s +
                                                           peer.id)
                                     .toArray()
                                     .isEmpty();
                     },
                     20000),
                 "the chat sent nothing after the code");
        test::click(page->findChild<QWidget*>(u"chatBack"_s));
        nav->popUntil([nav](QWidget* p) { return p == nav->rootPage(); });
    }

private:
    // Opens the chat with `peerId` through the window's opener from a page pushed on `nav`,
    // and sends `text` from its input.
    void sendInANewChat(Navigator* nav, const QString& peerId, const QString& peerName,
                        const QString& text, QWidget** host, QWidget** page) {
        *host = new QWidget;
        // A plain page from which the opener is called. The callers get it back to check that the
        // chat's back button returns to it, and they take it off the navigator themselves.
        nav->push(*host);
        QVERIFY(waitFor([&] { return (*host)->isVisible(); }));
        // The opener is looked up from a widget inside the window, the way a screen finds it, so
        // the window's own one is used and not one built for the test.
        ScreenOpener::of(*host).openChat(*host, peerId, peerName, QString());
        QVERIFY(waitFor(
            [&] {
                *page = m_window.findChild<QWidget*>(u"chatPage"_s);
                return *page && (*page)->isVisible();
            },
            20000));
        auto* input = (*page)->findChild<QLineEdit*>(u"chatInput"_s);
        QVERIFY(input);
        // Set in one go because simulated key strokes carry ASCII only and the text is Arabic.
        // Enter is still a real key event, since sending on it is part of what is tested.
        input->setText(text);
        QTest::keyClick(input, Qt::Key_Return);
    }

    // Written when secondFactorRoad enrols its account and used there for both codes, the one that
    // confirms the enrolment and the one that signs in.
    QString m_guardedSecret;
    // The home page of the signed-in user, shown at that width.
    HomePage* homeAt(int width) {
        // Goes home first, so pages left open by an earlier step do not stay over the shell, and
        // then sets the width.
        m_app->router().go(routes::home);
        m_window.resize(width, 900);
        HomePage* home = nullptr;
        // The layout may change only after the resize has been handled, so the wait goes on until
        // the page's layout agrees with the width asked for. Callers check the result for null.
        waitFor([&] {
            home = shownNamed<HomePage>(&m_window, u"home_page"_s);
            return home && home->isDesktopLayout() == (width >= HomePage::kDesktopWidth);
        });
        return home;
    }

    // The main menu as a user opens it: the account panel's pages card on the desktop, the
    // bar's menu button in the narrow layout.
    QWidget* openMainMenu(HomePage* home) {
        // Null is returned when the opener is not visible or the menu does not come up in time,
        // and callers turn that into their own failure message.
        QWidget* opener = home->isDesktopLayout() ? shownNamed(home, u"account_panel_pages"_s)
                                                  : shownNamed(home, u"home_main_menu"_s);
        if (!opener)
            return nullptr;
        QTest::mouseClick(opener, Qt::LeftButton);
        QWidget* menu = nullptr;
        waitFor([&] { return (menu = shownNamed(&m_window, u"mainMenuPage"_s)); });
        return menu;
    }

    // The visible widget of that class in the window, if any.
    QWidget* shownOfClass(const QString& className) {
        // Compares the exact name with its namespace, as in "halvio::FAQPage", so a subclass does
        // not match. Used for polling both ways: until a page appears and until it is gone.
        for (QWidget* w : m_window.findChildren<QWidget*>())
            if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()) == className)
                return w;
        return nullptr;
    }

    // The reaction strip on screen, if any.
    static AnimatedReactionPicker* shownPicker() {
        // Goes through all widgets of the application and not just the window's children, so the
        // strip is found whether it is a child or a window of its own.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* picker = qobject_cast<AnimatedReactionPicker*>(w);
                picker && picker->isVisible())
                return picker;
        return nullptr;
    }

    // Declared first and so destroyed last: the window and what is left in it go before the
    // backend fixture they talk to.
    test::BackendHarness m_harness;
    test::BackendHarness::User m_user;
    // Another user, whose profile the walk opens.
    test::BackendHarness::User m_other;
    // The unique name given to m_user during setup, used as the parameter of the profile routes.
    QString m_username;
    // The id of the post stored for m_user during setup, which the route walk and the opener walk
    // both open.
    QString m_postId;
    QMainWindow m_window;
    // Belongs to m_window, which takes it as its central widget. Valid from the end of the setup
    // until the clean-up replaces it.
    MyApp* m_app = nullptr;
};

} // namespace halvio

// The class with Q_OBJECT is defined in this source and not in a header, so moc's output for it is
// included right after, where the class is already known.
HALVIO_TEST_MAIN(halvio::ScreenWalkTest)
#include "screen_walk_test.moc"
