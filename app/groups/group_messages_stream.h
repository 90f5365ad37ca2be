#pragma once

#include "app/groups/chat_group_message.h"
#include "platform/async/generation.h"

#include <QJsonArray>
#include <QList>
#include <QObject>

#include <functional>

namespace halvio {

class GroupService;

// The live list of a group's newest 50 messages, oldest first: one read opens it, without
// waiting for the realtime connection, and then the stream of the group's messages delivers
// its rows as whole lists, shown as they come (a read answered after a list of rows is older
// than it and not shown). Read failures emit nothing. Ends with its parent.
class GroupMessagesStream : public QObject {
    Q_OBJECT
public:
    using ListCallback = std::function<void(const QList<ChatGroupMessage>&)>;

    GroupMessagesStream(GroupService& service, QString groupId, QObject* parent);
    void listen(ListCallback onList);
    void reload();

private:
    QCoro::Task<> read();
    void applyRows(const QJsonArray& rows);

    GroupService& m_service;
    QString m_groupId;
    ListCallback m_onList;
    Generation m_generation;
};

} // namespace halvio
