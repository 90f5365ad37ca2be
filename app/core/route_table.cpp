/*
 * Builds encoded paths and keeps a table of routes sorted by id, from which router entries, public
 * paths, locations and redirects are worked out on demand. Nothing derived from the rows is
 * stored, so an added row counts from the next call. match hands the table to a temporary platform
 * router and maps the pattern it reports back to a route id. redirect strips the query first, then
 * weighs the path against the entry pages, the public rows and the session.
 */
#include "app/core/route_table.h"

#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio::routes {

// Encodes "/" as well, so a value such as "a/b" becomes "a%2Fb" and stays one segment.
static QString segment(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString post(const QString& id) {
    return u"/post/"_s + segment(id);
}
QString video(const QString& id) {
    return u"/video/"_s + segment(id);
}
QString user(const QString& username) {
    return u"/user/"_s + segment(username);
}
QString profile(const QString& username) {
    return u"/"_s + segment(username);
}
QString space(const QString& id) {
    return u"/space/"_s + segment(id);
}
QString community(const QString& id) {
    return u"/community/"_s + segment(id);
}

} // namespace halvio::routes

namespace halvio {

RouteTable& appRoutes() {
    static RouteTable table;
    return table;
}

namespace {

// A pattern whose first segment is a parameter takes any one-segment path: it goes last.
bool startsWithParameter(const QString& pattern) {
    return pattern.startsWith(u"/:"_s);
}

bool hasParameter(const QString& pattern) {
    return pattern.contains(u"/:"_s);
}

QString pathOfLocation(const QString& location) {
    QString path;
    QString query;
    Router::splitLocation(location, &path, &query);
    return path;
}

} // namespace

void RouteTable::add(const QList<RouteRow>& rows) {
    for (const RouteRow& r : rows) {
        // The old row goes first, so the id stays unique; the new one lands before the first
        // larger id: adding 3 to 1, 4 gives 1, 3, 4.
        m_rows.removeIf([&](const RouteRow& old) { return old.id == r.id; });
        const auto at = std::find_if(m_rows.begin(), m_rows.end(),
                                     [&](const RouteRow& other) { return other.id > r.id; });
        m_rows.insert(at, r);
    }
}

// The pointer leads into the list itself, so use it before the next add or clear.
const RouteRow* RouteTable::row(Route id) const {
    for (const RouteRow& r : m_rows) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

QStringList RouteTable::patterns() const {
    QStringList out;
    for (const RouteRow& r : m_rows)
        out << r.pattern;
    return out;
}

QStringList RouteTable::publicPaths() const {
    QStringList out;
    for (const RouteRow& r : m_rows) {
        if (r.isPublic && !hasParameter(r.pattern))
            out << r.pattern;
    }
    return out;
}

QList<Router::Route> RouteTable::routerRoutes() const {
    QList<Router::Route> first;
    QList<Router::Route> last;
    for (const RouteRow& r : m_rows)
        (startsWithParameter(r.pattern) ? last : first).append({r.pattern, r.builder, r.redirect});
    return first + last;
}

RouteMatch RouteTable::match(const QString& location) const {
    Router router;
    router.setRoutes(routerRoutes());
    const RouteState state = router.match(location);
    RouteMatch result;
    result.path = state.path;
    if (!state.matched())
        return result;
    // Patterns lead back to ids here, so two rows with the same pattern would both resolve to the
    // lower id.
    for (const RouteRow& r : m_rows) {
        if (r.pattern == state.pattern) {
            result.route = r.id;
            result.params = state.pathParameters;
            break;
        }
    }
    return result;
}

QString RouteTable::location(Route id, const QHash<QString, QString>& params) const {
    const RouteRow* r = row(id);
    if (!r)
        return {};
    // The leading slash yields an empty first part, which the join turns back into "/":
    // "/post/:id" with id "a b" becomes "/post/a%20b". A parameter absent from params leaves its
    // segment empty.
    QStringList parts = r->pattern.split(u'/');
    for (QString& part : parts) {
        if (part.startsWith(u':'))
            part = QString::fromLatin1(QUrl::toPercentEncoding(params.value(part.mid(1))));
    }
    return parts.join(u'/');
}

const QSet<QString>& RouteTable::reservedWords() {
    static const QSet<QString> words = {
        u"apk"_s,
        u"privacy-policy"_s,
        u"terms"_s,
        u"morvex-terms"_s,
        u"dmca"_s,
        u"contact-us"_s,
        u"report-problem"_s,
        u"delete-account"_s,
        u"help-center"_s,
        u"faq"_s,
        u"our-values"_s,
        u"about-us"_s,
        u"security-privacy"_s,
        u"login"_s,
        u"signup"_s,
        u"forgot-password"_s,
        u"reset"_s,
        u"post"_s,
        u"video"_s,
        u"user"_s,
        u"space"_s,
        u"settings"_s,
    };
    return words;
}

// Compares the whole rest with the words, so pass a path without its query: "/login" is refused,
// "/login?x=1" would not be.
bool RouteTable::isUsernamePath(const QString& location) {
    if (!location.startsWith(u'/') || location.size() <= 1)
        return false;
    const QString rest = location.mid(1);
    if (rest.contains(u'/'))
        return false;
    return !reservedWords().contains(rest);
}

std::optional<QString> RouteTable::redirect(const QString& location, bool signedIn) const {
    const QString path = pathOfLocation(location);
    QStringList entry;
    for (Route id : {Route::Login, Route::Signup, Route::ForgotPassword}) {
        // A missing row gives an empty location; kept as an entry it would be a prefix of every
        // path and let signed-out visitors stay anywhere.
        if (const QString p = this->location(id); !p.isEmpty())
            entry << p;
    }
    // Checked before the public rows, so a signed-in user leaves the entry pages even when those
    // rows are public.
    if (signedIn && entry.contains(path)) {
        const QString home = this->location(Route::Home);
        return home.isEmpty() ? routes::home : home;
    }
    if (publicPaths().contains(path))
        return std::nullopt;
    // Public routes with a parameter: "/post/:id" by its fixed start, "/:username" by the rule
    // for user names.
    for (const RouteRow& r : m_rows) {
        if (!r.isPublic || !hasParameter(r.pattern))
            continue;
        // section keeps what precedes the first colon: "/post/:id" gives "/post/", which covers
        // "/post/12" but not "/post".
        if (startsWithParameter(r.pattern) ? isUsernamePath(path)
                                           : path.startsWith(r.pattern.section(u':', 0, 0)))
            return std::nullopt;
    }
    if (!signedIn) {
        const bool onEntry = std::any_of(entry.begin(), entry.end(), [&](const QString& p) {
            return path == p || path.startsWith(p);
        });
        if (!onEntry) {
            const QString login = this->location(Route::Login);
            return login.isEmpty() ? routes::login : login;
        }
    }
    return std::nullopt;
}

// The parameters arrive decoded, so profile has to encode the name again: "/user/ali" leads to
// "/ali".
QString RouteTable::userRedirect(const RouteMatch& match) {
    return routes::profile(match.params.value(u"username"_s));
}

} // namespace halvio
