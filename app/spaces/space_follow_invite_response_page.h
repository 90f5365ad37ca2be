#pragma once

#include "app/notifications/app_notification.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace halvio {

class SpaceMembersApi;
class SpacesApi;
struct SpaceServices;

// The invited user's answer to an invitation to follow a space. After accepting it opens the
// space in its place; after declining it closes with false.
class SpaceFollowInviteResponsePage : public QWidget {
    Q_OBJECT
public:
    SpaceFollowInviteResponsePage(const AppNotification& notification, SpaceServices& services,
                                  QWidget* parent = nullptr);
    ~SpaceFollowInviteResponsePage() override;

    // A value of the notification's data: the first usable text among the keys.
    static std::optional<QString> dataText(const AppNotification& n, const QStringList& keys);
    QString spaceName() const;
    std::optional<QString> inviteId() const;
    QCoro::Task<> _respond(bool accept);

private:
    QCoro::Task<> respondOnce(bool accept);

    AppNotification m_notification;
    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    std::unique_ptr<SpaceMembersApi> m_members;
    bool m_busy = false;
    SingleFlight<> m_answer;
    QPushButton* m_accept = nullptr;
    QPushButton* m_decline = nullptr;
};

} // namespace halvio
