#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The application's route table: its paths, the public paths, the reserved first segments and
// the sign-in redirect. Pure data and rules; MyApp builds the pages.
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

// The routes in table order (1-based, as the pages know them).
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
};

struct RouteMatch {
    Route route = Route::None;
    QHash<QString, QString> params; // decoded path parameters
    QString path;                   // the location without query and fragment
};

class RouteTable {
public:
    // The 25 patterns, in table order.
    static const QStringList& patterns();
    // The 17 paths that never need a session.
    static const QStringList& publicPaths();
    // The 21 first segments that can never be a user name.
    static const QSet<QString>& reservedWords();

    // "/x": one segment after the slash, not a reserved word.
    static bool isUsernamePath(const QString& location);

    // Where the router sends a navigation to `location`; none to stay.
    static std::optional<QString> redirect(const QString& location, bool signedIn);

    // The route a location opens. Literal paths are tried before "/:username", so "/reset"
    // reaches its page; a location that matches nothing gives Route::None (shown as "/").
    static RouteMatch match(const QString& location);

    // The location route 21 ("/user/:username") leads to.
    static QString userRedirect(const RouteMatch& match);
};

} // namespace halvio
