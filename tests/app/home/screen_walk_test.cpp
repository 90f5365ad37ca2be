// Every route id and every way of the window's screen opener, from the real root widget of a
// signed-in user: each opens a page, a sheet or a dialog, or says in Arabic that it is not
// there yet. A tap that leads nowhere fails here.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/home/my_app.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/posts_api.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::waitFor;

namespace halvio {

// One way of the screen opener, called from a post card.
using WalkOpen = std::function<void(ScreenOpener&, QWidget* from, const Post& post)>;

} // namespace halvio

Q_DECLARE_METATYPE(halvio::WalkOpen)

namespace halvio {

namespace {

// What is shown in the window: every visible widget, and the navigators' depths.
struct Shown {
    QSet<QWidget*> widgets;
    int depth = 0;
};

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
    const Shown now = shownIn(window);
    if (now.depth > before.depth)
        return true;
    for (QWidget* w : now.widgets)
        if (!before.widgets.contains(w) && qobject_cast<QLabel*>(w) &&
            !static_cast<QLabel*>(w)->text().isEmpty())
            return true;
    return false;
}

bool saysNotAvailable(QWidget* page) {
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == ScreenOpener::notAvailableText())
            return true;
    return false;
}

} // namespace

class ScreenWalkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        PreferenceStore::instance().clear();
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(m_harness.valid(), "no backend fixture");
        BackendSettings settings;
        settings.url = m_harness.backend().url;
        settings.anonKey = m_harness.backend().anonKey;
        settings.local = true;
        QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
        m_user = m_harness.createUser(u"walker"_s, {{u"name"_s, u"سائر"_s}});
        QVERIFY(m_user.valid());
        const auto in = await(AccountsApi::instance().signIn(m_user.email, m_user.password));
        QVERIFY2(in.ok(), qPrintable(in.describe()));
        // A user name of its own for the profile route.
        m_username = u"walker_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        QVERIFY(!m_harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + m_user.id,
                                QJsonObject{{u"username"_s, m_username}})
                     .isNull());
        const QJsonArray rows = m_harness
                                    .adminRest("POST", u"/rest/v1/posts"_s,
                                               QJsonObject{{u"user_id"_s, m_user.id},
                                                           {u"content"_s, u"منشور للجولة"_s}})
                                    .toArray();
        QVERIFY(!rows.isEmpty());
        m_postId = rows.first()[u"id"_s].toString();

        m_window.setLayoutDirection(Qt::RightToLeft);
        m_app = new MyApp;
        m_window.setCentralWidget(m_app);
        m_window.resize(1100, 820);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanupTestCase() {
        m_window.setCentralWidget(nullptr);
        (void)await(AccountsApi::instance().signOut());
    }

    void everyRouteOpensAPageOrSaysItIsNotThere_data() {
        QTest::addColumn<int>("route");
        for (int id = int(Route::Home); id <= int(Route::Hashtag); ++id)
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
        const QHash<QString, QString> params{
            {u"id"_s, m_postId}, {u"username"_s, m_username}, {u"tag"_s, u"جولة"_s}};
        m_app->router().go(routes::home);
        auto* view = m_window.findChild<RouterView*>();
        QVERIFY(view);
        QVERIFY(goToRoute(m_app, id, params));
        // A redirect (sign-in pages while signed in, /user/x) lands on another route's page.
        QWidget* page = nullptr;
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
        const auto other = m_harness.createUser(u"walk-chat-peer"_s, {{u"name"_s, u"نديم"_s}});
        QVERIFY(other.valid());
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav && waitFor([&] { return nav->depth() == 1; }));
        auto* host = new QWidget;
        nav->push(host);
        QVERIFY(waitFor([&] { return host->isVisible(); }));
        ScreenOpener::of(host).openChat(host, other.id, u"نديم"_s, QString());
        QWidget* page = nullptr;
        QVERIFY(waitFor(
            [&] {
                page = m_window.findChild<QWidget*>(u"chatPage"_s);
                return page && page->isVisible();
            },
            20000));
        auto* input = page->findChild<QLineEdit*>(u"chatInput"_s);
        QVERIFY(input);
        input->setText(u"رسالة من الجولة"_s);
        QTest::keyClick(input, Qt::Key_Return);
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
        nav->popUntil([nav](QWidget* p) { return p == nav->rootPage(); });
    }

    void everyOpenerOpensSomething_data() {
        QTest::addColumn<WalkOpen>("open");
        const auto row = [](const char* name, WalkOpen open) {
            QTest::newRow(name) << std::move(open);
        };
        row("post full view", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openPostFullView(from, p, false);
        });
        row("post comments", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openPostFullView(from, p, true);
        });
        row("post action menu",
            [](ScreenOpener& s, QWidget* from, const Post& p) { s.openPostActionMenu(from, p); });
        row("post hide options",
            [](ScreenOpener& s, QWidget* from, const Post& p) { s.openPostHideOptions(from, p); });
        row("share options",
            [](ScreenOpener& s, QWidget* from, const Post& p) { s.openShareOptions(from, p); });
        row("reaction details",
            [](ScreenOpener& s, QWidget* from, const Post& p) { s.openReactionDetails(from, p); });
        row("comment permission", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openCommentPermissionSheet(from, p.commentPermission, p.id, {});
        });
        row("article editor", [](ScreenOpener& s, QWidget* from, const Post&) {
            spawn(s.openArticleEditor(from), u"article editor"_s);
        });
        row("profile", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openProfile(from, p.userId, QString());
        });
        row("badges", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.showUserBadges(from, p.userId, u"سائر"_s);
        });
        row("statistics", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openUserStatistics(from, p.userId, u"سائر"_s);
        });
        row("awards", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openUserAwards(from, p.userId);
        });
        row("levels", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openUserLevels(from, p.userId);
        });
        row("verification",
            [](ScreenOpener& s, QWidget* from, const Post&) { s.openVerifyAccount(from); });
        row("chat", [](ScreenOpener& s, QWidget* from, const Post& p) {
            s.openChat(from, p.userId, u"سائر"_s, QString());
        });
        row("e-mail change", [](ScreenOpener& s, QWidget* from, const Post&) {
            spawn(s.changeEmail(from), u"e-mail change"_s);
        });
    }

    void everyOpenerOpensSomething() {
        QFETCH(WalkOpen, open);
        // A fresh shell, with a card of the user's post on it to open from.
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);
        QVERIFY(waitFor([&] { return nav->depth() == 1; }));
        std::shared_ptr<AppServices> root = m_app->services();
        auto loaded = await(root->posts().getPostByIdWithReactions(m_postId));
        QVERIFY(loaded.ok() && *loaded.value);
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        QPointer<PostCard> card = new PostCard(**loaded.value, {}, root->cards(), host);
        column->addWidget(card);
        nav->push(host);
        QVERIFY(waitFor([&] { return card && card->isVisible(); }));
        const Shown before = shownIn(&m_window);
        open(ScreenOpener::of(card), card, card->post());
        QVERIFY2(waitFor([&] { return somethingOpened(&m_window, before); }),
                 "nothing opened in the window");
        nav->popUntil([nav](QWidget* page) { return page == nav->rootPage(); });
    }

private:
    test::BackendHarness m_harness;
    test::BackendHarness::User m_user;
    QString m_username;
    QString m_postId;
    QMainWindow m_window;
    MyApp* m_app = nullptr;
};

} // namespace halvio

HALVIO_TEST_MAIN(halvio::ScreenWalkTest)
#include "screen_walk_test.moc"
