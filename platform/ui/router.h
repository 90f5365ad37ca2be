#pragma once

#include "platform/ui/notifier.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace halvio {

// Where the router is (or is asked to go): the location as given, its path and query, the route
// that matched and the values it bound. Parameter and query values are percent-decoded.
struct RouteState {
    QString location; // path plus "?query" when there is one
    QString path;     // normalised: starts with "/", no trailing "/" (except "/")
    QString query;    // raw query text without "?"
    QString pattern;  // the matched route's pattern; empty when nothing matched
    QHash<QString, QString> pathParameters;
    QHash<QString, QString> queryParameters; // first occurrence of a name wins
    QVariant extra;                          // value handed along with go/push
    quint64 entryId = 0;                     // identity of this entry in the router's stack

    bool matched() const { return !pattern.isEmpty(); }
    // The parameter's value, empty when absent.
    QString param(const QString& name) const { return pathParameters.value(name); }
    QString queryParam(const QString& name) const { return queryParameters.value(name); }
};

// A path-based router: a table of patterns ("/post/:id", "/:username"; first match wins), a
// global redirect rule re-run before every navigation and when a watched notifier or signal
// fires, per-route redirects, and a builder for locations that match nothing. `go` replaces the
// stack, `push` adds on top. A RouterView shows the page of the top entry.
class Router : public QObject {
    Q_OBJECT

public:
    using Builder = std::function<QWidget*(const RouteState&)>;
    using Redirect = std::function<std::optional<QString>(const RouteState&)>;

    struct Route {
        QString pattern;
        Builder builder;   // may be empty for a route that only redirects
        Redirect redirect; // optional, runs after the global one
    };

    explicit Router(QObject* parent = nullptr);

    void addRoute(const QString& pattern, Builder builder, Redirect redirect = {});
    void setRoutes(QList<Route> routes);
    const QList<Route>& routes() const { return m_routes; }

    void setRedirect(Redirect redirect);
    void setUnknownBuilder(Builder builder);
    // Redirect chains longer than this are cut (a loop in the rules); the last location stands.
    void setRedirectLimit(int limit) { m_redirectLimit = limit; }

    // Re-run the redirect on the current location whenever `signal` of `sender` fires.
    template <typename Sender, typename Signal>
    void refreshListenable(Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] { refresh(); });
    }
    // The same for a notifier; the listener goes with this router.
    template <typename T> void listenTo(Notifier<T>& notifier) {
        notifier.listen(this, [this] { refresh(); });
    }

    // Pure matching, no redirect: the state for `location`, unmatched when no pattern fits.
    RouteState match(const QString& location, const QVariant& extra = {}) const;
    // Runs the redirect rules from `location` and returns where they end.
    RouteState resolve(const QString& location, const QVariant& extra = {}) const;

    // Replace the whole stack with `location` (after redirects).
    void go(const QString& location, const QVariant& extra = {});
    // Put `location` on top of the stack (after redirects).
    void push(const QString& location, const QVariant& extra = {});
    bool canPop() const { return m_stack.size() > 1; }
    // Drops the top entry; false when only one is left.
    bool pop();
    // Re-runs the redirect on the top entry; goes elsewhere when it says so.
    void refresh();

    bool hasLocation() const { return !m_stack.isEmpty(); }
    RouteState current() const { return m_stack.isEmpty() ? RouteState{} : m_stack.last(); }
    QString location() const { return current().location; }
    const QList<RouteState>& stack() const { return m_stack; }

    // The page for a state: the route's builder, or the unknown builder when nothing matched
    // (or the builder gave nothing). Never null. With `parent`, a builder can make its page
    // inside it (pageParent()): a page made apart and moved in has the style sheet worked out
    // again for every widget in it.
    QWidget* build(const RouteState& state, QWidget* parent = nullptr) const;
    // The widget the page being built will live in; null outside build() or when none was given.
    static QWidget* pageParent();

    // Splits "/a/b?x=1#frag" into normalised path and query; exposed for deep-link handling.
    static void splitLocation(const QString& location, QString* path, QString* query);

Q_SIGNALS:
    // The top entry changed (go, push, pop, or a redirect after refresh).
    void locationChanged(const halvio::RouteState& state);
    // Any change of the stack, for views that mirror it.
    void stackChanged();
    // `go` replaced the whole stack: whatever was pushed over the routed pages goes too.
    void replaced(const halvio::RouteState& state);

private:
    const Route* routeFor(const RouteState& state) const;
    RouteState withId(RouteState state);

    QList<Route> m_routes;
    Redirect m_redirect;
    Builder m_unknownBuilder;
    QList<RouteState> m_stack;
    int m_redirectLimit = 10;
    quint64 m_nextEntryId = 0;
};

} // namespace halvio
