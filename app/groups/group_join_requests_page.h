#pragma once

#include "app/groups/group_join_request.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace halvio {

class GroupService;

// The pending requests to join a group with the requesters' answers; each is approved or
// rejected (the backend admits an approved requester).
class GroupJoinRequestsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GroupService* service = nullptr; // required
    };
    GroupJoinRequestsPage(QString groupId, Options options, QWidget* parent = nullptr);

    const QList<GroupJoinRequest>& requests() const { return m_requests; }
    QCoro::Task<> _load();
    QCoro::Task<> _respond(QString requestId, bool approve);

private:
    void show();

    QString m_groupId;
    Options m_options;
    QList<GroupJoinRequest> m_requests;
    bool m_loading = true;
    bool m_busy = false;
    QLabel* m_message = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
