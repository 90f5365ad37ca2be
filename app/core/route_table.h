#pragma once

#include "platform/ui/router.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The application's paths and route ids; the table of rows and its rules are below.
namespace halvio::routes {

inline const QString home = QStringLiteral("/");
inline const QString apk = QStringLiteral("/apk");
inline const QString app = QStringLiteral("/app");
inline const QString privacyPolicy = QStringLiteral("/privacy-policy");
inline const QString terms = QStringLiteral("/terms");
inline const QString morvexTerms = QStringLiteral("/morvex-terms");
inline const QString dmca = QStringLiteral("/dmca");
inline const QString contactUs = QStringLiteral("/contact-us");
inline const QString reportProblem = QStringLiteral("/report-problem");
inline const QString deleteAccount = QStringLiteral("/delete-account");
inline const QString helpCenter = QStringLiteral("/help-center");
inline const QString faq = QStringLiteral("/faq");
inline const QString ourValues = QStringLiteral("/our-values");
inline const QString aboutUs = QStringLiteral("/about-us");
inline const QString securityPrivacy = QStringLiteral("/security-privacy");
inline const QString login = QStringLiteral("/login");
inline const QString signup = QStringLiteral("/signup");
inline const QString forgotPassword = QStringLiteral("/forgot-password");
inline const QString reset = QStringLiteral("/reset");

// Paths with a parameter; the argument is percent-encoded as one segment.
QString post(const QString& id);
QString video(const QString& id);
QString user(const QString& username);
QString profile(const QString& username); // "/<username>"
QString space(const QString& id);
QString community(const QString& id);

} // namespace halvio::routes

namespace halvio {

// The routes in table order (1-based).
enum class Route {
    None = 0,
    Home,
    Apk,
    App,
    PrivacyPolicy,
    Terms,
    MorvexTerms,
    Dmca,
    ContactUs,
    ReportProblem,
    DeleteAccount,
    HelpCenter,
    Faq,
    OurValues,
    AboutUs,
    SecurityPrivacy,
    Login,
    Signup,
    ForgotPassword,
    Post,      // /post/:id
    Video,     // /video/:id
    User,      // /user/:username (redirects to /:username)
    Username,  // /:username
    Space,     // /space/:id
    Community, // /community/:id
    Reset,
    Hashtag, // /hashtag/:tag
    Count,   // not a route: one past the last id, so a walk over the ids misses none
};

struct RouteMatch {
    Route route = Route::None;
    QHash<QString, QString> params; // decoded path parameters
    QString path;                   // the location without query and fragment
};

// One routed screen: its id, its pattern ("/post/:id"), the page it shows, and whether it is
// open without a session. A row without a builder shows the unknown page (or only redirects).
struct RouteRow {
    Route id = Route::None;
    QString pattern;
    Router::Builder builder;
    bool isPublic = false;
    Router::Redirect redirect = {};
};

// The application's routes: the rows every area registers, kept in the order of their ids, and
// the rules over them (sign-in redirect, reserved first segments). Matching is the platform
// router's own.
class RouteTable {
public:
    // Adds rows; a row of an id already there replaces it.
    void add(const QList<RouteRow>& rows);
    void clear() { m_rows.clear(); }
    const QList<RouteRow>& rows() const { return m_rows; }
    const RouteRow* row(Route id) const;

    // The patterns in table order.
    QStringList patterns() const;
    // The public paths without parameters.
    QStringList publicPaths() const;
    // The rows for the platform router: table order, with a pattern that starts with a
    // parameter ("/:username") after every other, so literal paths like "/reset" come first.
    QList<Router::Route> routerRoutes() const;

    // The route a location opens; Route::None when nothing matches.
    RouteMatch match(const QString& location) const;
    // Where the router sends a navigation to `location`; none to stay.
    std::optional<QString> redirect(const QString& location, bool signedIn) const;
    // The location of a route with its parameters filled in (percent-encoded as one segment
    // each); empty when the table has no such route.
    QString location(Route id, const QHash<QString, QString>& params = {}) const;

    // The 22 first segments that can never be a user name; the backend's reserved_usernames
    // rows are the same list.
    static const QSet<QString>& reservedWords();
    // "/x": one segment after the slash, not a reserved word.
    static bool isUsernamePath(const QString& location);
    // The location route "/user/:username" leads to.
    static QString userRedirect(const RouteMatch& match);

private:
    QList<RouteRow> m_rows;
};

// The process's routes: the root widget fills it from every area's rows; the navigation helper
// reads the locations from it.
RouteTable& appRoutes();

} // namespace halvio
