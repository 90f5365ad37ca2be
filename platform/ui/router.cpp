/*
 * Turns location strings into a stack of route states and builds widgets for them. match() splits
 * and decodes a location and finds its pattern, resolve() repeats that while redirects point
 * elsewhere, and go() and push() store the outcome. Signals are sent after the stack has changed.
 * A state remembers its route by pattern text, not by pointer, so build() looks the route up again
 * in the current list.
 */
#include "platform/ui/router.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcRouter, "halvio.router")

namespace {

QString decodeComponent(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QStringList segmentsOf(const QString& path) {
    // "/" has no segments; "/a/b" has two. Empty inner segments ("/a//b") are kept so that they
    // never match a parameter.
    if (path == u"/"_s)
        return {};
    return path.mid(1).split(u'/');
}

// Segments are split before decoding, so an encoded slash stays inside its value: "/rooms/a%2Fb"
// fits "/rooms/:id" with id "a/b". *params is written only on a match.
bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* params) {
    QString patternPath;
    QString ignored;
    Router::splitLocation(pattern, &patternPath, &ignored);
    const QStringList want = segmentsOf(patternPath);
    const QStringList have = segmentsOf(path);
    if (want.size() != have.size())
        return false;
    QHash<QString, QString> bound;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QString& w = want.at(i);
        const QString& h = have.at(i);
        if (w.startsWith(u':')) {
            if (h.isEmpty())
                return false;
            bound.insert(w.mid(1), decodeComponent(h));
        } else if (w != decodeComponent(h)) {
            return false;
        }
    }
    *params = std::move(bound);
    return true;
}

} // namespace

Router::Router(QObject* parent)
    : QObject(parent) {}

// Order matters: match() takes the first fitting pattern, so "/rooms/new" has to be added before
// "/rooms/:id".
void Router::addRoute(const QString& pattern, Builder builder, Redirect redirect) {
    m_routes.append(Route{pattern, std::move(builder), std::move(redirect)});
}

void Router::setRoutes(QList<Route> routes) {
    m_routes = std::move(routes);
}

void Router::setRedirect(Redirect redirect) {
    m_redirect = std::move(redirect);
}

void Router::setUnknownBuilder(Builder builder) {
    m_unknownBuilder = std::move(builder);
}

// Brings a location to one form: "rooms/5/?tab=1#top" gives path "/rooms/5" and query "tab=1". The
// fragment is cut first, so a '?' inside it does not start a query. Blank input gives "/".
void Router::splitLocation(const QString& location, QString* path, QString* query) {
    QString rest = location.trimmed();
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype question = rest.indexOf(u'?');
    *query = question >= 0 ? rest.mid(question + 1) : QString();
    QString p = question >= 0 ? rest.left(question) : rest;
    if (!p.startsWith(u'/'))
        p.prepend(u'/');
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    *path = p;
}

RouteState Router::match(const QString& location, const QVariant& extra) const {
    RouteState state;
    splitLocation(location, &state.path, &state.query);
    state.location = state.query.isEmpty() ? state.path : state.path % u'?' % state.query;
    state.extra = extra;
    if (!state.query.isEmpty()) {
        // Form encoding: '+' is a space. Replace it before decoding so "%2B" stays a plus.
        QString q = state.query;
        q.replace(u'+', u"%20"_s);
        const QUrlQuery query(q);
        for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
            // The first of repeated names wins: "a=1&a=2" keeps 1.
            if (!state.queryParameters.contains(name))
                state.queryParameters.insert(name, value);
        }
    }
    for (const Route& route : m_routes) {
        QHash<QString, QString> params;
        if (matchPattern(route.pattern, state.path, &params)) {
            state.pattern = route.pattern;
            state.pathParameters = std::move(params);
            break;
        }
    }
    return state;
}

// The pointer leads into m_routes, so it holds only until the route list changes.
const Router::Route* Router::routeFor(const RouteState& state) const {
    if (!state.matched())
        return nullptr;
    for (const Route& route : m_routes) {
        if (route.pattern == state.pattern)
            return &route;
    }
    return nullptr;
}

// The global redirect is asked first, the route's own only when that one leaves the location
// alone; after a hop both are asked anew. A redirect ends the chain by returning nothing or
// exactly state.location, the normalised form. The hop limit stops routes that redirect to each
// other and returns the last match.
RouteState Router::resolve(const QString& location, const QVariant& extra) const {
    RouteState state = match(location, extra);
    for (int hops = 0; hops < m_redirectLimit; ++hops) {
        std::optional<QString> next;
        if (m_redirect)
            next = m_redirect(state);
        if (!next || *next == state.location) {
            next.reset();
            if (const Route* route = routeFor(state); route && route->redirect)
                next = route->redirect(state);
        }
        if (!next || *next == state.location)
            return state;
        state = match(*next, extra);
    }
    qCWarning(lcRouter) << "redirect limit reached at" << state.path;
    return state;
}

RouteState Router::withId(RouteState state) {
    // A new id per navigation tells apart two entries with the same location.
    state.entryId = ++m_nextEntryId;
    return state;
}

void Router::go(const QString& location, const QVariant& extra) {
    m_stack = {withId(resolve(location, extra))};
    Q_EMIT stackChanged();
    Q_EMIT locationChanged(m_stack.last());
    Q_EMIT replaced(m_stack.last());
}

void Router::push(const QString& location, const QVariant& extra) {
    m_stack.append(withId(resolve(location, extra)));
    Q_EMIT stackChanged();
    Q_EMIT locationChanged(m_stack.last());
}

bool Router::pop() {
    if (!canPop())
        return false;
    m_stack.removeLast();
    Q_EMIT stackChanged();
    Q_EMIT locationChanged(m_stack.last());
    return true;
}

void Router::refresh() {
    if (m_stack.isEmpty())
        return;
    const RouteState& top = m_stack.last();
    const RouteState resolved = resolve(top.location, top.extra);
    // When redirects now lead elsewhere, the whole stack is replaced, not just its top. go() reads
    // the extra before it overwrites m_stack, which top refers into.
    if (resolved.location != top.location)
        go(resolved.location, top.extra);
}

namespace {

// Set for the length of a build(), so that a builder, which receives just the state, can find the
// parent for its page.
thread_local QWidget* t_pageParent = nullptr;

} // namespace

QWidget* Router::pageParent() {
    return t_pageParent;
}

QWidget* Router::build(const RouteState& state, QWidget* parent) const {
    // A builder can build pages of its own (nested routers): each build sees its own parent,
    // and the outer one is back however the builder ends.
    const auto restore =
        qScopeGuard([outer = std::exchange(t_pageParent, parent)] { t_pageParent = outer; });
    QWidget* page = nullptr;
    if (const Route* route = routeFor(state); route && route->builder)
        page = route->builder(state);
    // A missing route and a builder that returned null end up here alike; the plain widget below
    // is the last resort, so the caller still gets a page.
    if (!page && m_unknownBuilder)
        page = m_unknownBuilder(state);
    if (!page)
        page = new QWidget(parent);
    return page;
}

} // namespace halvio
