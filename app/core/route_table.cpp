#include "app/core/route_table.h"

#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio::routes {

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

const QStringList& RouteTable::patterns() {
    static const QStringList list = {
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
        u"/post/:id"_s,
        u"/video/:id"_s,
        u"/user/:username"_s,
        u"/:username"_s,
        u"/space/:id"_s,
        u"/community/:id"_s,
        u"/reset"_s,
    };
    return list;
}

const QStringList& RouteTable::publicPaths() {
    static const QStringList list = {
        routes::apk,
        routes::privacyPolicy,
        routes::terms,
        routes::morvexTerms,
        routes::dmca,
        routes::contactUs,
        routes::reportProblem,
        routes::deleteAccount,
        routes::helpCenter,
        routes::faq,
        routes::ourValues,
        routes::aboutUs,
        routes::securityPrivacy,
        routes::login,
        routes::signup,
        routes::forgotPassword,
        routes::reset,
    };
    return list;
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
    };
    return words;
}

bool RouteTable::isUsernamePath(const QString& location) {
    if (!location.startsWith(u'/') || location.size() <= 1)
        return false;
    const QString rest = location.mid(1);
    if (rest.contains(u'/'))
        return false;
    return !reservedWords().contains(rest);
}

static QString pathOf(const QString& location) {
    qsizetype end = location.size();
    const qsizetype q = location.indexOf(u'?');
    const qsizetype h = location.indexOf(u'#');
    if (q >= 0)
        end = q;
    if (h >= 0 && h < end)
        end = h;
    QString path = location.left(end);
    return path.isEmpty() ? u"/"_s : path;
}

std::optional<QString> RouteTable::redirect(const QString& location, bool signedIn) {
    const QString path = pathOf(location);
    const QStringList entry = {routes::login, routes::signup, routes::forgotPassword};
    if (signedIn && entry.contains(path))
        return routes::home;
    if (publicPaths().contains(path))
        return std::nullopt;
    if (path.startsWith(u"/post/") || path.startsWith(u"/video/") || path.startsWith(u"/user/"))
        return std::nullopt;
    if (isUsernamePath(path))
        return std::nullopt;
    if (!signedIn) {
        const bool onEntry = std::any_of(entry.begin(), entry.end(), [&](const QString& p) {
            return path == p || path.startsWith(p);
        });
        if (!onEntry)
            return routes::login;
    }
    return std::nullopt;
}

static bool matchPattern(const QString& pattern, const QString& path,
                         QHash<QString, QString>& params) {
    const QStringList want = pattern.split(u'/');
    const QStringList have = path.split(u'/');
    if (want.size() != have.size())
        return false;
    QHash<QString, QString> bound;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(u':')) {
            if (have[i].isEmpty())
                return false;
            bound.insert(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    params = std::move(bound);
    return true;
}

RouteMatch RouteTable::match(const QString& location) {
    RouteMatch result;
    result.path = pathOf(location);
    const QStringList& list = patterns();
    const int usernameIndex = static_cast<int>(Route::Username) - 1;
    // "/:username" last: it would otherwise swallow "/reset", which comes after it in the table.
    QList<int> order;
    for (int i = 0; i < list.size(); ++i) {
        if (i != usernameIndex)
            order.append(i);
    }
    order.append(usernameIndex);
    for (int i : order) {
        if (matchPattern(list[i], result.path, result.params)) {
            result.route = static_cast<Route>(i + 1);
            return result;
        }
    }
    return result;
}

QString RouteTable::userRedirect(const RouteMatch& match) {
    return routes::profile(match.params.value(u"username"_s));
}

} // namespace halvio
