#pragma once

#include "app/groups/chat_group.h"
#include "platform/async/generation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace halvio {

class GroupService;

// The live list of one user's groups: the realtime streams of the user's memberships and of
// their groups' rows only say that something changed; each burst is read again as one list, the
// latest read winning. Read failures emit nothing. Ends with its parent.
class GroupsStream : public QObject {
    Q_OBJECT
public:
    using ListCallback = std::function<void(const QList<ChatGroup>&)>;

    GroupsStream(GroupService& service, QString userId, QObject* parent);
    void listen(ListCallback onList);
    int reads() const { return m_reads; }

private:
    QCoro::Task<> read();
    void watchGroups(QStringList ids);

    GroupService& m_service;
    QString m_userId;
    ListCallback m_onList;
    QTimer m_burst;
    Generation m_generation;
    int m_reads = 0;
    std::optional<QStringList> m_watched; // sorted
    QPointer<QObject> m_groupRows;
};

} // namespace halvio
