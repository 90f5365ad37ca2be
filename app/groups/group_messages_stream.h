#pragma once

#include "app/groups/chat_group_message.h"
#include "platform/async/generation.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

namespace halvio {

class GroupService;

// The live list of a group's newest 50 messages, oldest first: each burst of realtime changes
// of the group's messages is read again as one list, the latest read winning. Read failures
// emit nothing. Ends with its parent.
class GroupMessagesStream : public QObject {
    Q_OBJECT
public:
    using ListCallback = std::function<void(const QList<ChatGroupMessage>&)>;

    GroupMessagesStream(GroupService& service, QString groupId, QObject* parent);
    void listen(ListCallback onList);
    void reload();

private:
    QCoro::Task<> read();

    GroupService& m_service;
    QString m_groupId;
    ListCallback m_onList;
    QTimer m_burst;
    Generation m_generation;
};

} // namespace halvio
