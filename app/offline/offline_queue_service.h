#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>

namespace halvio {

class Box;

// The replay queue of like, comment and share actions made without a connection, kept in the
// box "cache" under "pending_actions" and replayed for the signed-in user when the connection
// returns. Each entry names the user it belongs to and is replayed only for that user; an entry
// leaves the stored queue as soon as it is applied, so a crash mid-flush replays nothing twice.
class OfflineQueueService : public QObject {
    Q_OBJECT
public:
    static OfflineQueueService& instance();

    // Queues {"type": "like"|"comment"|"share", "postId", "text"} for the signed-in user; false
    // with no one signed in.
    bool enqueue(const QJsonObject& action);

    QList<QJsonObject> getAll() const;
    void _setAll(const QList<QJsonObject>& entries);

    // Replays the signed-in user's entries, oldest first, until one fails to write (it and the
    // rest stay queued). A second call while one runs does nothing.
    QCoro::Task<> flushPending();
    bool flushing() const { return m_flushing; }

    // Tests: a box other than "cache".
    void setBoxForTesting(Box* box) { m_testBox = box; }

Q_SIGNALS:
    // An entry that could not be read was dropped; `reason` says why.
    void entrySkipped(const QString& reason);
    // An entry was written to the backend.
    void entryReplayed(const QJsonObject& action);

private:
    OfflineQueueService() = default;
    Box& box() const;
    void removeStored(const QJsonValue& entry);
    QCoro::Task<bool> replay(const QString& userId, const QJsonObject& action);

    Box* m_testBox = nullptr;
    bool m_flushing = false;
};

} // namespace halvio
