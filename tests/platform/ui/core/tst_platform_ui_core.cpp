#include "platform/ui/notifier.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::Notifier;
using halvio::Router;
using halvio::RouterView;
using halvio::RouteState;
using halvio::ThemeData;

using Params = QHash<QString, QString>;

namespace {

// A page that shows which location built it.
QWidget* labelPage(const RouteState& state) {
    auto* label = new QLabel(state.pattern.isEmpty() ? u"unknown"_s : state.pattern);
    label->setObjectName(state.location);
    return label;
}

// The kind of table an application declares: literals, parameters, a route that only redirects,
// and a catch-all single segment that must not shadow the routes before it.
void addTestRoutes(Router& router) {
    router.addRoute(u"/"_s, labelPage);
    router.addRoute(u"/login"_s, labelPage);
    router.addRoute(u"/post/:id"_s, labelPage);
    router.addRoute(u"/user/:username"_s, {}, [](const RouteState& s) -> std::optional<QString> {
        return u"/"_s % s.param(u"username"_s);
    });
    router.addRoute(u"/:username"_s, labelPage);
    router.addRoute(u"/space/:id"_s, labelPage);
    router.addRoute(u"/chat/:chatId/message/:messageId"_s, labelPage);
    router.setUnknownBuilder(labelPage);
}

} // namespace

class TestPlatformUiCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notifierRunsListenersOnlyOnChange();
    void notifierDropsListenerOfDestroyedContext();
    void notifierListenersChangingDuringNotification();
    void notifierDestroyedByItsListener();

    void spawnReportsFailureAndKeepsRunning();

    void routerMatching_data();
    void routerMatching();
    void routerRedirectsAndRefreshes();
    void routerRedirectLoopIsCut();
    void routerStackAndView();
    void routedPagesAreMadeInsideTheView();

    void themeApplyAndReapply();
};

void TestPlatformUiCore::notifierRunsListenersOnlyOnChange() {
    Notifier<QString> mode(u"light"_s);
    QObject context;
    QStringList seen;
    int plainCalls = 0;
    mode.listen(&context, [&](const QString& v) { seen << v; });
    mode.listen(&context, [&] { ++plainCalls; });

    QVERIFY(!mode.set(u"light"_s));
    QVERIFY(mode.set(u"dark"_s));
    QVERIFY(!mode.set(u"dark"_s));
    QVERIFY(mode.set(u"light"_s));
    QCOMPARE(seen, (QStringList{u"dark"_s, u"light"_s}));
    QCOMPARE(plainCalls, 2);
    QCOMPARE(mode.value(), u"light"_s);
}

void TestPlatformUiCore::notifierDropsListenerOfDestroyedContext() {
    Notifier<int> counter;
    int kept = 0;
    int dropped = 0;
    int unlistened = 0;
    QObject keeper;
    auto* screen = new QObject;
    counter.listen(&keeper, [&](int) { ++kept; });
    counter.listen(screen, [&](int) { ++dropped; });
    const auto id = counter.listen(nullptr, [&](int) { ++unlistened; });

    counter.set(1);
    delete screen;
    counter.unlisten(id);
    counter.set(2);
    QCOMPARE(kept, 2);
    QCOMPARE(dropped, 1);
    QCOMPARE(unlistened, 1);
    QCOMPARE(counter.listenerCount(), 1);
}

void TestPlatformUiCore::notifierListenersChangingDuringNotification() {
    Notifier<int> n;
    QObject context;
    QStringList calls;
    Notifier<int>::ListenerId selfId = 0;
    Notifier<int>::ListenerId laterId = 0;
    selfId = n.listen(&context, [&](int v) {
        calls << u"once:%1"_s.arg(v);
        n.unlisten(selfId);
    });
    n.listen(&context, [&](int v) {
        calls << u"adder:%1"_s.arg(v);
        if (v == 1) // added mid-round: first called on the next change
            n.listen(&context, [&](int w) { calls << u"added:%1"_s.arg(w); });
        n.unlisten(laterId); // removing a listener not yet reached this round
    });
    laterId = n.listen(&context, [&](int v) { calls << u"later:%1"_s.arg(v); });

    n.set(1);
    n.set(2);
    QCOMPARE(calls, (QStringList{u"once:1"_s, u"adder:1"_s, u"adder:2"_s, u"added:2"_s}));

    // A listener that sets a newer value: everyone ends on the newest value, nobody after it
    // sees the stale one.
    Notifier<int> m;
    QList<int> first;
    QList<int> second;
    m.listen(&context, [&](int v) {
        first << v;
        if (v == 1)
            m.set(5);
    });
    m.listen(&context, [&](int v) { second << v; });
    m.set(1);
    QCOMPARE(first, (QList<int>{1, 5}));
    QCOMPARE(second, QList<int>{5});
    QCOMPARE(m.value(), 5);
}

void TestPlatformUiCore::notifierDestroyedByItsListener() {
    auto owner = std::make_unique<Notifier<int>>();
    QObject context;
    int after = 0;
    owner->listen(&context, [&](int) { owner.reset(); });
    owner->listen(&context, [&](int) { ++after; });
    owner->set(1);
    QVERIFY(!owner);
    QCOMPARE(after, 0); // a destroyed notifier calls nobody else
    // The context outliving the notifier must not reach into it.
}

void TestPlatformUiCore::spawnReportsFailureAndKeepsRunning() {
    // The test environment silences debug output; this line is what a failure leaves behind.
    const_cast<QLoggingCategory&>(halvio::lcSpawn()).setEnabled(QtDebugMsg, true);
    bool finished = false;
    halvio::spawn(
        [](bool* done) -> QCoro::Task<> {
            QTimer timer;
            timer.start(10ms);
            co_await timer;
            *done = true;
        }(&finished),
        u"quiet"_s);
    QVERIFY(!finished); // spawn does not wait
    QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"task load feed failed: boom"_s));
    bool thrown = false;
    halvio::spawn(
        [](bool* flag) -> QCoro::Task<int> {
            QTimer timer;
            timer.start(10ms);
            co_await timer;
            *flag = true;
            throw std::runtime_error("boom");
        }(&thrown),
        u"load feed"_s);
    QTRY_VERIFY_WITH_TIMEOUT(thrown, 5000);
    QCoreApplication::processEvents();
}

void TestPlatformUiCore::routerMatching_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Params>("params");
    QTest::addColumn<Params>("query");

    QTest::newRow("root") << u"/"_s << u"/"_s << Params{} << Params{};
    QTest::newRow("empty is root") << QString() << u"/"_s << Params{} << Params{};
    QTest::newRow("literal before catch-all") << u"/login"_s << u"/login"_s << Params{} << Params{};
    QTest::newRow("parameter") << u"/post/42"_s << u"/post/:id"_s << Params{{u"id"_s, u"42"_s}}
                               << Params{};
    QTest::newRow("trailing slash")
        << u"/post/42/"_s << u"/post/:id"_s << Params{{u"id"_s, u"42"_s}} << Params{};
    QTest::newRow("single segment")
        << u"/space"_s << u"/:username"_s << Params{{u"username"_s, u"space"_s}} << Params{};
    QTest::newRow("later two-segment route")
        << u"/space/s1"_s << u"/space/:id"_s << Params{{u"id"_s, u"s1"_s}} << Params{};
    QTest::newRow("two parameters")
        << u"/chat/c1/message/m2"_s << u"/chat/:chatId/message/:messageId"_s
        << Params{{u"chatId"_s, u"c1"_s}, {u"messageId"_s, u"m2"_s}} << Params{};
    QTest::newRow("arabic, percent-encoded") << u"/%D9%85%D8%AD%D9%85%D8%AF"_s << u"/:username"_s
                                             << Params{{u"username"_s, u"محمد"_s}} << Params{};
    QTest::newRow("arabic, plain")
        << u"/محمد"_s << u"/:username"_s << Params{{u"username"_s, u"محمد"_s}} << Params{};
    QTest::newRow("encoded slash stays in the parameter")
        << u"/post/a%2Fb"_s << u"/post/:id"_s << Params{{u"id"_s, u"a/b"_s}} << Params{};
    QTest::newRow("query and fragment")
        << u"/post/7?ref=share&q=a+b%2Bc&ref=second#top"_s << u"/post/:id"_s
        << Params{{u"id"_s, u"7"_s}} << Params{{u"ref"_s, u"share"_s}, {u"q"_s, u"a b+c"_s}};
    QTest::newRow("query on root")
        << u"/?token=x%26y"_s << u"/"_s << Params{} << Params{{u"token"_s, u"x&y"_s}};
    QTest::newRow("too many segments") << u"/a/b/c"_s << QString() << Params{} << Params{};
    QTest::newRow("empty inner segment") << u"/post//x"_s << QString() << Params{} << Params{};
    QTest::newRow("literal is case-sensitive") << u"/Post/1"_s << QString() << Params{} << Params{};
}

void TestPlatformUiCore::routerMatching() {
    QFETCH(QString, location);
    QFETCH(QString, pattern);
    QFETCH(Params, params);
    QFETCH(Params, query);

    Router router;
    addTestRoutes(router);
    const RouteState state = router.match(location);
    QCOMPARE(state.pattern, pattern);
    QCOMPARE(state.matched(), !pattern.isEmpty());
    QCOMPARE(state.pathParameters, params);
    QCOMPARE(state.queryParameters, query);

    // Unmatched locations get the unknown page, matched ones their own.
    std::unique_ptr<QWidget> page(router.build(state));
    auto* label = qobject_cast<QLabel*>(page.get());
    QVERIFY(label);
    QCOMPARE(label->text(), pattern.isEmpty() ? u"unknown"_s : pattern);
}

void TestPlatformUiCore::routerRedirectsAndRefreshes() {
    Notifier<bool> signedIn(false);
    bool forceLogin = false; // state the router only learns of through a watched signal
    Router router;
    addTestRoutes(router);
    router.setRedirect([&](const RouteState& s) -> std::optional<QString> {
        if (forceLogin && s.path != u"/login"_s)
            return u"/login"_s;
        const bool publicPath = s.path == u"/login"_s || s.path.startsWith(u"/post/"_s);
        if (signedIn.value() && s.path == u"/login"_s)
            return u"/"_s;
        if (!signedIn.value() && !publicPath)
            return u"/login"_s;
        return std::nullopt;
    });
    router.listenTo(signedIn);
    QSignalSpy changed(&router, &Router::locationChanged);

    router.go(u"/"_s);
    QCOMPARE(router.location(), u"/login"_s);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).value<RouteState>().pattern, u"/login"_s);

    router.push(u"/post/9?x=1"_s);
    QCOMPARE(router.location(), u"/post/9?x=1"_s);
    QCOMPARE(router.current().param(u"id"_s), u"9"_s);
    QCOMPARE(router.stack().size(), 2);

    // Signing in re-runs the rule; the post stays (public), so nothing moves.
    signedIn.set(true);
    QCOMPARE(router.location(), u"/post/9?x=1"_s);
    QVERIFY(router.pop());
    // Back on "/login" while signed in: the rule now sends it home on the next refresh.
    router.refresh();
    QCOMPARE(router.location(), u"/"_s);
    QCOMPARE(router.stack().size(), 1);

    // Route-level redirect: "/user/bob" ends on the profile route.
    router.go(u"/user/bob"_s);
    QCOMPARE(router.current().pattern, u"/:username"_s);
    QCOMPARE(router.current().param(u"username"_s), u"bob"_s);

    // Signing out re-runs the rule through the notifier and leaves the profile page.
    signedIn.set(false);
    QCOMPARE(router.location(), u"/login"_s);

    // A watched Qt signal re-runs it too; without the signal nothing moves.
    QObject session;
    router.refreshListenable(&session, &QObject::objectNameChanged);
    router.push(u"/post/1"_s);
    forceLogin = true;
    QCOMPARE(router.location(), u"/post/1"_s);
    session.setObjectName(u"changed"_s);
    QCOMPARE(router.location(), u"/login"_s);
    QCOMPARE(router.stack().size(), 1);
}

void TestPlatformUiCore::routerRedirectLoopIsCut() {
    Router router;
    addTestRoutes(router);
    router.setRedirect([](const RouteState& s) -> std::optional<QString> {
        return s.path == u"/a"_s ? u"/b"_s : u"/a"_s;
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"redirect limit"_s));
    router.go(u"/a"_s);
    QVERIFY(router.location() == u"/a"_s || router.location() == u"/b"_s);
}

void TestPlatformUiCore::routerStackAndView() {
    Router router;
    addTestRoutes(router);
    RouterView view(&router);
    QCOMPARE(view.count(), 0);

    router.go(u"/login"_s);
    QPointer<QWidget> login = view.currentPage();
    QVERIFY(login);
    QCOMPARE(login->objectName(), u"/login"_s);

    router.push(u"/post/1"_s);
    QPointer<QWidget> post = view.currentPage();
    QCOMPARE(post->objectName(), u"/post/1"_s);
    QCOMPARE(view.count(), 2);

    router.pop();
    QCOMPARE(view.currentPage(), login.data()); // the page below kept its widget
    QTRY_VERIFY_WITH_TIMEOUT(!post, 2000);      // the popped one is gone

    router.push(u"/post/2"_s);
    router.push(u"/post/2"_s); // the same location twice is two entries
    QCOMPARE(view.count(), 3);
    router.go(u"/nowhere/at/all"_s);
    QCOMPARE(view.count(), 1);
    QCOMPARE(qobject_cast<QLabel*>(view.currentPage())->text(), u"unknown"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!login, 2000);
    QVERIFY(!router.pop()); // the last entry stays
}

// A page moved into the view after it was made has the style sheet worked out again for all of
// it; a builder can make it inside the view instead, and a builder that builds another
// router's page meanwhile does not take the outer parent with it.
void TestPlatformUiCore::routedPagesAreMadeInsideTheView() {
    Router inner;
    bool innerBuilt = false;
    QWidget* innerParent = nullptr;
    inner.addRoute(u"/"_s, [&](const RouteState&) {
        innerBuilt = true;
        innerParent = Router::pageParent();
        return new QLabel(u"inner"_s);
    });
    Router router;
    QWidget* seen = nullptr;
    QWidget* seenAfterInner = nullptr;
    QList<QEvent::Type> pageEvents;
    struct Spy : QObject {
        QList<QEvent::Type>* events;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ParentChange || e->type() == QEvent::StyleChange)
                events->append(e->type());
            return false;
        }
    } spy;
    spy.events = &pageEvents;
    router.addRoute(u"/"_s, [&](const RouteState&) {
        seen = Router::pageParent();
        delete inner.build(inner.current());
        seenAfterInner = Router::pageParent();
        auto* page = new QWidget(Router::pageParent());
        page->setObjectName(u"made inside"_s);
        page->installEventFilter(&spy);
        return page;
    });
    router.addRoute(u"/apart"_s, labelPage);
    RouterView view(&router);
    QVERIFY(!Router::pageParent());
    inner.go(u"/"_s);

    router.go(u"/"_s);
    QCOMPARE(seen, &view);
    QVERIFY(innerBuilt);
    QCOMPARE(innerParent, nullptr);
    QCOMPARE(seenAfterInner, &view);
    QVERIFY(!Router::pageParent());
    QCOMPARE(view.currentPage()->objectName(), u"made inside"_s);
    QCOMPARE(view.currentPage()->parentWidget(), &view);
    QCOMPARE(pageEvents, QList<QEvent::Type>{});

    // A builder that ignores it still works: its page is moved in.
    router.push(u"/apart"_s);
    QCOMPARE(view.currentPage()->objectName(), u"/apart"_s);
    QCOMPARE(view.currentPage()->parentWidget(), &view);
}

void TestPlatformUiCore::themeApplyAndReapply() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    QApplication::setLayoutDirection(Qt::RightToLeft);

    ThemeData light;
    light.colors.primary = QColor(0xB7, 0x1C, 0x1C);
    light.colors.background = QColor(0xFA, 0xFA, 0xFA);
    light.colors.textPrimary = QColor(0x1C, 0x1E, 0x21);
    light.radii.card = 24;
    light.textScale = 1.15;
    ThemeData dark = light;
    dark.brightness = ThemeData::Brightness::Dark;
    dark.colors.background = Qt::black;
    dark.colors.textPrimary = Qt::white;
    dark.radii.card = 4;
    dark.extraStyleSheet = u"QScrollArea { border: none; }\n"_s;
    dark.colors.extras.insert(u"chatBubbleMine"_s, QColor(0x00, 0x84, 0xFF));

    int changes = 0;
    QObject context;
    ThemeData::current().listen(&context, [&] { ++changes; });

    // An open window with a child, present across the switch.
    QWidget window;
    auto* child = new QLabel(u"نص"_s, &window);
    window.show();
    QWidget& open = *child;
    light.apply(*app);
    QCOMPARE(QApplication::palette().color(QPalette::Window), light.colors.background);
    QCOMPARE(open.palette().color(QPalette::WindowText), light.colors.textPrimary);
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), light.colors.primary);
    QVERIFY(app->styleSheet().contains(u"border-radius: 24px"_s));
    QCOMPARE(QApplication::font().pixelSize(), 16); // 14 x 1.15, rounded
    QCOMPARE(&ThemeData::of(&open), &ThemeData::current().value());
    QVERIFY(!ThemeData::of(&open).isDark());

    dark.apply(*app);
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(open.palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(app->styleSheet().contains(u"border-radius: 4px"_s));
    QVERIFY(!app->styleSheet().contains(u"border-radius: 24px"_s));
    QVERIFY(app->styleSheet().endsWith(dark.extraStyleSheet));
    QVERIFY(ThemeData::of(&open).isDark());
    QCOMPARE(ThemeData::of(&open).colors.extra(u"chatBubbleMine"_s), QColor(0x00, 0x84, 0xFF));

    dark.apply(*app); // the same theme again is no change
    QCOMPARE(changes, 2);

    // A colour that only the palette carries (not the style sheet) still reaches open widgets.
    ThemeData shadowed = dark;
    shadowed.colors.shadow = QColor(0x80, 0x00, 0x00);
    shadowed.apply(*app);
    QCOMPARE(open.palette().color(QPalette::Shadow), QColor(0x80, 0x00, 0x00));
    QCOMPARE(changes, 3);
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QCOMPARE(open.layoutDirection(), Qt::RightToLeft);

    // A text style with no colour of its own takes the primary text colour of the theme.
    QCOMPARE(dark.color(dark.text.bodyMedium), QColor(Qt::white));
    QCOMPARE(dark.font(dark.text.titleLarge).pixelSize(), 25); // 22 x 1.15
}

QTEST_MAIN(TestPlatformUiCore)
#include "tst_platform_ui_core.moc"
