/*
 * Checks the route table without building a page: which pattern a location matches, when the
 * session state redirects it, which paths count as a username, and how a route id turns back into
 * a location. The tests read one shared table made of the home and accounts routes, while the
 * reserved-word and username rules are static calls on RouteTable. Most cases are data rows of a
 * location and its expected outcome. The locations built from ids are fed back to match(), so
 * building and parsing are held to the same encoding.
 */
#include "app/accounts/accounts_routes.h"
#include "app/core/route_table.h"
#include "app/home/home_routes.h"
#include "tests/app/core/core_tests.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

// Lets QtTest carry a Route in a data column and fetch it back by type.
Q_DECLARE_METATYPE(halvio::Route)

namespace {

// The application's table as the root widget builds it.
const RouteTable& table() {
    // Built on first use and then shared by the tests, which only read it through a const
    // reference.
    static const RouteTable t = [] {
        RouteTable made;
        made.add(homeRoutes({})); // matching only: no page is built
        // The null argument is enough here because the tests match and redirect and never ask a
        // row to build its page.
        made.add(accountsRoutes(nullptr));
        return made;
    }();
    return t;
}

} // namespace

class RouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tables() {
        // The three counts are fixed on purpose: adding or removing a route, a public path or a
        // reserved word fails here until the number is changed with it.
        QCOMPARE(table().patterns().size(), 25);
        QCOMPARE(table().publicPaths().size(), 17);
        QCOMPARE(RouteTable::reservedWords().size(), 22);
        // "app" and "community" stay usable as names, which is why usernamePath_data expects true
        // for "/app" and "/community".
        QVERIFY(!RouteTable::reservedWords().contains(u"app"_s));
        QVERIFY(!RouteTable::reservedWords().contains(u"community"_s));
        // Every public path but "/reset" is also a reserved word; "/" and "/app" are not public.
        QVERIFY(!table().publicPaths().contains(u"/"_s));
        QVERIFY(!table().publicPaths().contains(u"/app"_s));
        // mid(1) drops the leading slash, so "/faq" is looked up as "faq".
        for (const QString& p : table().publicPaths())
            QVERIFY2(RouteTable::reservedWords().contains(p.mid(1)), qPrintable(p));
    }

    // Each pattern in table order, and what a location opens.
    void match_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("param");
        // The order matters: the row at index i expects the enum value i + 1. "/" at index 0 must
        // be Route(1) and "/forgot-password" at index 17 must be Route(18), so a new literal
        // belongs at the place its enum value has.
        const QStringList literals = {
            u"/"_s,
            u"/apk"_s,
            u"/app"_s,
            u"/privacy-policy"_s,
            u"/terms"_s,
            u"/morvex-terms"_s,
            u"/dmca"_s,
            u"/contact-us"_s,
            u"/report-problem"_s,
            u"/delete-account"_s,
            u"/help-center"_s,
            u"/faq"_s,
            u"/our-values"_s,
            u"/about-us"_s,
            u"/security-privacy"_s,
            u"/login"_s,
            u"/signup"_s,
            u"/forgot-password"_s,
        };
        for (int i = 0; i < literals.size(); ++i)
            QTest::newRow(qPrintable(literals[i])) << literals[i] << Route(i + 1) << QString();
        QTest::newRow("/post/:id") << u"/post/p1"_s << Route::Post << u"p1"_s;
        QTest::newRow("/video/:id") << u"/video/v1"_s << Route::Video << u"v1"_s;
        QTest::newRow("/user/:username") << u"/user/sara"_s << Route::User << u"sara"_s;
        QTest::newRow("/:username") << u"/sara"_s << Route::Username << u"sara"_s;
        QTest::newRow("/space/:id") << u"/space/s1"_s << Route::Space << u"s1"_s;
        QTest::newRow("/community/:id") << u"/community/c1"_s << Route::Community << u"c1"_s;
        QTest::newRow("/reset reaches its page")
            << u"/reset?token=x"_s << Route::Reset << QString();
        // Both the query and the fragment are cut off before matching, leaving "/faq".
        QTest::newRow("query ignored") << u"/faq?x=1#top"_s << Route::Faq << QString();
        QTest::newRow("encoded name")
            << u"/%D8%B3%D8%A7%D8%B1%D8%A9"_s << Route::Username << u"سارة"_s;
        QTest::newRow("/community is a name")
            << u"/community"_s << Route::Username << u"community"_s;
        QTest::newRow("/space is a name (reserved)")
            << u"/space"_s << Route::Username << u"space"_s;
        QTest::newRow("blank id kept") << u"/community/%20%20"_s << Route::Community << u"  "_s;
        // The router drops a trailing "/": "/post/" is "/post", a (reserved) name.
        QTest::newRow("empty id") << u"/post/"_s << Route::Username << u"post"_s;
        // Three segments fit no pattern, and the single-segment username pattern does not swallow
        // them.
        QTest::newRow("deep unknown") << u"/a/b/c"_s << Route::None << QString();
    }
    void match() {
        QFETCH(QString, location);
        QFETCH(Route, route);
        QFETCH(QString, param);
        const RouteMatch m = table().match(location);
        QCOMPARE(m.route, route);
        // A null param means the row makes no claim about parameters. The check is for null, not
        // empty, so an empty but non-null text would still be compared.
        if (!param.isNull()) {
            QCOMPARE(m.params.size(), 1);
            // Takes the one value whatever its key is; the parameter names are covered by
            // locationsOfIds.
            QCOMPARE(m.params.cbegin().value(), param);
        }
    }

    void redirect_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("target"); // empty: stays
        // A null text stands for "no redirect", which is what value_or gives in redirect() when
        // the table returns nothing.
        const QString stay;
        QTest::newRow("out: start at /") << u"/"_s << false << u"/login"_s;
        QTest::newRow("in: /") << u"/"_s << true << stay;
        QTest::newRow("out: space id") << u"/space/s1"_s << false << u"/login"_s;
        QTest::newRow("out: community id") << u"/community/c1"_s << false << u"/login"_s;
        QTest::newRow("out: post") << u"/post/p1"_s << false << stay;
        QTest::newRow("out: video") << u"/video/v1"_s << false << stay;
        QTest::newRow("out: /user/x") << u"/user/sara"_s << false << stay;
        QTest::newRow("out: /sara") << u"/sara"_s << false << stay;
        QTest::newRow("out: /faq") << u"/faq"_s << false << stay;
        QTest::newRow("out: /reset") << u"/reset"_s << false << stay;
        QTest::newRow("out: /app") << u"/app"_s << false << stay;
        QTest::newRow("out: /community") << u"/community"_s << false << stay;
        // "/space" matches the username pattern like "/sara" does, yet a signed-out visitor is
        // sent to login because the word is reserved. "/community" is not reserved and stays.
        QTest::newRow("out: /space") << u"/space"_s << false << u"/login"_s;
        QTest::newRow("out: /login") << u"/login"_s << false << stay;
        QTest::newRow("out: /signup") << u"/signup"_s << false << stay;
        QTest::newRow("out: /forgot-password") << u"/forgot-password"_s << false << stay;
        // An unknown location needs a session too: signed out it goes to login, signed in it stays
        // where it is.
        QTest::newRow("out: unknown deep") << u"/a/b"_s << false << u"/login"_s;
        QTest::newRow("in: /login") << u"/login"_s << true << u"/"_s;
        QTest::newRow("in: /signup") << u"/signup"_s << true << u"/"_s;
        QTest::newRow("in: /forgot-password") << u"/forgot-password"_s << true << u"/"_s;
        // Unlike login, signup and forgot-password, the reset page stays open to someone already
        // signed in.
        QTest::newRow("in: /reset") << u"/reset"_s << true << stay;
        QTest::newRow("in: /space") << u"/space"_s << true << stay;
        QTest::newRow("in: space id") << u"/space/s1"_s << true << stay;
        QTest::newRow("in: unknown deep") << u"/a/b"_s << true << stay;
        QTest::newRow("out: every public path /terms") << u"/terms"_s << false << stay;
        QTest::newRow("out: /security-privacy") << u"/security-privacy"_s << false << stay;
    }
    void redirect() {
        QFETCH(QString, location);
        QFETCH(bool, signedIn);
        QFETCH(QString, target);
        const auto to = table().redirect(location, signedIn);
        QCOMPARE(to.value_or(QString()), target);
    }

    // Walks the table's own list, so a path added there later is covered without a new row in
    // redirect_data.
    void publicPathsNeverRedirectSignedOut() {
        for (const QString& p : table().publicPaths())
            QVERIFY2(!table().redirect(p, false).has_value(), qPrintable(p));
    }

    void usernamePath_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("isName");
        QTest::newRow("/") << u"/"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no slash") << u"sara"_s << false;
        QTest::newRow("/sara") << u"/sara"_s << true;
        // The test is on the text as given: a trailing slash makes it no username path, although
        // match() drops that slash.
        QTest::newRow("/sara/") << u"/sara/"_s << false;
        QTest::newRow("/app") << u"/app"_s << true;
        QTest::newRow("/community") << u"/community"_s << true;
        // One row for each reserved word, so "/login" and its like are refused as names even
        // though they have the shape of one.
        for (const QString& w : RouteTable::reservedWords())
            QTest::newRow(qPrintable(u"reserved "_s + w)) << u"/"_s + w << false;
    }
    void usernamePath() {
        QFETCH(QString, location);
        QFETCH(bool, isName);
        QCOMPARE(RouteTable::isUsernamePath(location), isName);
    }

    // The location of a route id is what matching gives back, parameters included.
    void locationsOfIds_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("location");
        QTest::newRow("home") << Route::Home << QString() << u"/"_s;
        QTest::newRow("login") << Route::Login << QString() << u"/login"_s;
        QTest::newRow("post") << Route::Post << u"a b/c"_s << u"/post/a%20b%2Fc"_s;
        QTest::newRow("arabic name")
            << Route::Username << u"سارة"_s << u"/%D8%B3%D8%A7%D8%B1%D8%A9"_s;
        QTest::newRow("community") << Route::Community << u"c1"_s << u"/community/c1"_s;
    }
    void locationsOfIds() {
        QFETCH(Route, route);
        QFETCH(QString, param);
        QFETCH(QString, location);
        const RouteRow* row = table().row(route);
        QVERIFY(row);
        // Takes the parameter name from the pattern: "/post/:id" gives "id", while "/" has no
        // colon and gives an empty name.
        const QString name = row->pattern.section(u':', 1);
        const QString made = table().location(route, {{name, param}});
        QCOMPARE(made, location);
        // Matching the built location must return the original text. In "a b/c" the slash is
        // encoded as %2F, so it stays inside one segment and is decoded only after the split.
        const RouteMatch m = table().match(made);
        QCOMPARE(m.route, route);
        if (!name.isEmpty())
            QCOMPARE(m.params.value(name), param);
        // A route the table does not hold gives an empty location instead of failing.
        QVERIFY(RouteTable().location(route).isEmpty()); // not in an empty table
    }

    void userRouteLeadsToProfile() {
        QCOMPARE(RouteTable::userRedirect(table().match(u"/user/sara"_s)), u"/sara"_s);
        // The Arabic name is compared after a second match, not as raw text, so the test holds
        // whichever way the redirect encodes it.
        const QString arabic = RouteTable::userRedirect(table().match(routes::user(u"سارة"_s)));
        const RouteMatch m = table().match(arabic);
        QCOMPARE(m.route, Route::Username);
        QCOMPARE(m.params.value(u"username"_s), u"سارة"_s);
    }
};

HALVIO_CORE_TEST(RouterTest)
#include "router_test.moc"
