#pragma once

// For suites that link the application's core: a screen opener and a route recorder that write
// down what a tap asked for, so a test can check where each tap leads without the screens of
// the areas above.

#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/posts/post.h"
#include "platform/ui/router.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace halvio::test {

// Each call adds "<what> <id>" to `seen` ("profile u1", "badges u1", "fullView p1", ...).
class RecordingScreens : public ScreenOpener {
public:
    QStringList seen;
    // The name handed with the last profile or badges call.
    QString lastName;

    void openPostFullView(QWidget*, const Post& post, bool fromComments) override {
        seen << (fromComments ? QStringLiteral("comments ") : QStringLiteral("fullView ")) +
                    post.id;
    }
    void openPostActionMenu(QWidget*, const Post& post) override {
        seen << QStringLiteral("actionMenu ") + post.id;
    }
    void openPostHideOptions(QWidget*, const Post& post) override {
        seen << QStringLiteral("hideOptions ") + post.id;
    }
    void openShareOptions(QWidget*, const Post& post) override {
        seen << QStringLiteral("share ") + post.id;
    }
    void openReactionDetails(QWidget*, const Post& post) override {
        seen << QStringLiteral("reactions ") + post.id;
    }
    void openCommentPermissionSheet(QWidget*, const QString&, const QString& postId,
                                    std::function<void(QString)>) override {
        seen << QStringLiteral("commentPermission ") + postId;
    }
    QCoro::Task<bool> openArticleEditor(QWidget*) override {
        seen << QStringLiteral("articleEditor");
        co_return false;
    }
    void openProfile(QWidget*, const QString& userId, const QString& name) override {
        seen << QStringLiteral("profile ") + userId;
        lastName = name;
    }
    void showUserBadges(QWidget*, const QString& userId, const QString& name) override {
        seen << QStringLiteral("badges ") + userId;
        lastName = name;
    }
    void openUserStatistics(QWidget*, const QString& userId, const QString&) override {
        seen << QStringLiteral("statistics ") + userId;
    }
    void openUserAwards(QWidget*, const QString& userId) override {
        seen << QStringLiteral("awards ") + userId;
    }
    void openUserLevels(QWidget*, const QString& userId) override {
        seen << QStringLiteral("levels ") + userId;
    }
    void openVerifyAccount(QWidget*) override { seen << QStringLiteral("verify"); }
    void openChat(QWidget*, const QString& userId, const QString&, const QString&) override {
        seen << QStringLiteral("chat ") + userId;
    }
    QCoro::Task<> changeEmail(QWidget*) override {
        seen << QStringLiteral("changeEmail");
        co_return;
    }
};

// While alive, routes pushed from widgets of `window` land here: "route <path>" goes into
// `seen` (the router is a child of the window; the process's table gets the rows of `ids` and
// is restored afterwards). Only where no application router exists.
class RouteRecorder {
public:
    RouteRecorder(QWidget* window, QStringList& seen, const QList<RouteRow>& rows)
        : m_saved(appRoutes().rows())
        , m_router(new Router(window)) {
        appRoutes().add(rows);
        QList<Router::Route> routes;
        for (const RouteRow& row : rows)
            routes.append({row.pattern, [](const RouteState&) { return new QWidget(); }, {}});
        m_router->setRoutes(routes);
        QObject::connect(
            m_router, &Router::locationChanged, m_router, [&seen](const RouteState& s) {
                seen << QStringLiteral("route ") + QUrl::fromPercentEncoding(s.path.toUtf8());
            });
    }
    ~RouteRecorder() {
        appRoutes().clear();
        appRoutes().add(m_saved);
        delete m_router;
    }
    RouteRecorder(const RouteRecorder&) = delete;
    RouteRecorder& operator=(const RouteRecorder&) = delete;

private:
    QList<RouteRow> m_saved;
    Router* m_router;
};

} // namespace halvio::test
