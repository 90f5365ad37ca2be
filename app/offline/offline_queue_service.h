#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

namespace halvio {

class Box;

namespace supabase {
class SupabaseClient;
}

// The replay queue of like, comment and share actions made without a connection, kept in the
// box "cache" under "pending_actions" and replayed for the signed-in user when the connection
// returns. Each entry names the user it belongs to and is replayed only for that user; an entry
// leaves the stored queue as soon as it is applied. A comment or share is inserted under the
// entry's own id, so a replay whose answer was lost (or a crash before the entry left the queue)
// never inserts it twice.
class OfflineQueueService : public QObject {
    Q_OBJECT
public:
    // Process-wide: the device's stored queue; each entry replays only for its own user.
    static OfflineQueueService& instance();

    // Queues {"type": "like"|"comment"|"share", "postId", "text"} for the signed-in user; false
    // with no one signed in. A comment may add "commentType", "mediaUrl", "voiceUrl",
    // "voiceDuration" and "parentId". `rowId`, a UUID, is the id its insert will carry: the one
    // a first write already tried, so a write that went in despite a lost answer is not doubled.
    bool enqueue(const QJsonObject& action, const QString& rowId = {});

    QList<QJsonObject> getAll() const;
    void _setAll(const QList<QJsonObject>& entries);

    // Replays the signed-in user's settings changes made offline, then the user's entries,
    // oldest first, until one fails in a way worth trying
    // again (no answer, a busy server, an expired token: it and the rest stay queued). An entry
    // the backend refuses for good (a post that is gone, a value it will never take) is dropped
    // with entryDropped and the rest go on. One flush runs at a time: a call while one runs
    // waits for it, and one more pass follows for what was queued meanwhile.
    QCoro::Task<> flushPending();
    bool flushing() const { return m_flushing; }

    // Flushes whenever a user is signed in and online, whichever screen is shown: now, at
    // every sign-in of `client` and at every return of the connection. A later call replaces
    // the earlier one's client.
    void watch(supabase::SupabaseClient& client);

    // Tests: a box other than "cache".
    void setBoxForTesting(Box* box) { m_testBox = box; }

Q_SIGNALS:
    // An entry that could not be read was dropped; `reason` says why.
    void entrySkipped(const QString& reason);
    // A flush (with the passes asked for while it ran) ended.
    void flushFinished();
    // An entry was written to the backend.
    void entryReplayed(const QJsonObject& action);
    // The backend refused an entry for good; it left the queue. `reason` is the server's text.
    void entryDropped(const QJsonObject& action, const QString& reason);

private:
    OfflineQueueService() = default;
    Box& box() const;
    void removeStored(const QJsonValue& entry);
    enum class Outcome { Written, TryLater, Refused };
    struct Replayed {
        Outcome outcome = Outcome::TryLater;
        QString reason;
    };
    QCoro::Task<> flushOnce(QString userId);
    void flushNow();
    QCoro::Task<Replayed> replay(const QString& userId, const QString& rowId,
                                 const QJsonObject& action);
    // The entry's id as the row id of its insert; an entry without a usable one gets one, stored
    // before the write.
    QString rowIdFor(const QJsonObject& entry);

    Box* m_testBox = nullptr;
    bool m_flushing = false;
    bool m_again = false;
    QMetaObject::Connection m_signIns;
    bool m_watchingOnline = false;
};

} // namespace halvio
