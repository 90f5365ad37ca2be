#pragma once

#include "app/notifications/app_notification.h"
#include "app/notifications/space_openers.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

class NotificationsApi;

// Where a tap on a notification leads, by its kind: the post (with its comments for comments
// and replies), the sender's profile, the chat, the answer dialogs of a space invitation and a
// sign-in alert, or a dialog of ways out when the content cannot be found. Screens of areas
// that do not exist yet say so. Nothing opens once the tab is gone.
class NotificationTapRouter : public QObject {
    Q_OBJECT
public:
    NotificationTapRouter(NotificationsApi& api, QWidget* tab, SpaceOpeners spaces = {});

    QCoro::Task<> _handleTap(AppNotification notification);

    QCoro::Task<std::optional<QString>> _resolvePostIdFromNotification(AppNotification n);
    QCoro::Task<std::optional<QString>> _resolvePostIdFromCommentId(std::optional<QString> id);
    // True when a post screen was asked for.
    bool _navigateToPost(const QString& postId, const QString& label);
    static std::optional<QString> _asNonEmptyString(const QJsonValue& value);

    // The sign-in alert's lines.
    static QString loginAlertText(const AppNotification& n);

    // Opens the page that answers a community invitation; unset: not available yet.
    std::function<void(QWidget* tab, const AppNotification& n)> openCommunityInvite;
    // Opens the real-estate page (a new listing); unset: not available yet.
    std::function<void(QWidget* tab, const AppNotification& n)> openRealEstate;
    // Opens the marriage home (a new marriage profile's notice); unset: not available yet.
    std::function<void(QWidget* tab)> openMarriage;
    // Opens the community page of that id; unset: not available yet.
    std::function<void(QWidget* tab, const QString& communityId)> openCommunity;
    // Opens the jobs area (a new job's notice); unset: not available yet.
    std::function<void(QWidget* tab)> openJobs;

    // The answers to a sign-in alert. Each call reports its own failure; unset: not available.
    struct LoginAlertAnswers {
        // This device: the answer is given on the device that is trusted.
        std::function<QCoro::Task<>()> trustThisDevice;
        std::function<QCoro::Task<>()> endOtherSessions;
        std::function<QCoro::Task<>()> sendPasswordReset;
        std::function<void(QWidget* tab)> openChangePassword;
    };
    LoginAlertAnswers loginAlert;

private:
    QCoro::Task<> _showSpaceInviteDialog(AppNotification n);
    QCoro::Task<> _showLoginAlertDialog(AppNotification n);
    QCoro::Task<> _showNotificationFallbackOptions(AppNotification n, QString message);
    void openProfile(const AppNotification& n);
    void openCommunityPage(const QString& communityId);
    void notAvailable(const QString& title);
    void message(const QString& text, const QColor& colour);

    void openSpace(const QString& spaceId);

    NotificationsApi& m_api;
    QPointer<QWidget> m_tab;
    SpaceOpeners m_spaces;
};

} // namespace halvio
