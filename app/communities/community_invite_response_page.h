#pragma once

#include "app/notifications/app_notification.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace halvio {

class ButtonSpinner;
class CommunitiesApi;
class CommunityInvitesApi;
class NotificationsApi;
class Community;

// Where the invited user answers a community invitation, opened from its notification. It
// closes with true after an acceptance (or opens the community's page in its place) and with
// false after a decline.
class CommunityInviteResponsePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        CommunitiesApi* api = nullptr;             // required: the community opened after
        CommunityInvitesApi* invites = nullptr;    // required: the answer
        NotificationsApi* notifications = nullptr; // marks the notification read
        // Opens the community's page in place of this one; the default replaces it by the route.
        std::function<void(QWidget* page, const QString& communityId)> openCommunity;
    };

    CommunityInviteResponsePage(AppNotification notification, Options options,
                                QWidget* parent = nullptr);

    // The values the page reads from the notification's data ("null" and blanks are missing).
    struct Invite {
        std::optional<QString> inviteId;
        std::optional<QString> communityId;
        QString communityName;
        std::optional<QString> communityAvatar;
    };
    static Invite inviteOf(const AppNotification& notification);
    static QString sentence(const QString& senderName, const QString& communityName);

    bool isBusy() const { return m_answer.isRunning(); }
    QCoro::Task<> _respond(bool accept);

private:
    QCoro::Task<> answer(bool accept);
    void setBusy(bool busy);

    AppNotification m_notification;
    Options m_options;
    Invite m_invite;
    SingleFlight<> m_answer;
    QPushButton* m_decline = nullptr;
    QPushButton* m_accept = nullptr;
    ButtonSpinner* m_spinner = nullptr;
};

} // namespace halvio
