#pragma once

#include "platform/async/generation.h"
#include "platform/supabase/request_owner.h"
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace halvio {

class SupabaseService;

// Who has an active story, for the rings around avatars. Avatars ask at every redraw, so the
// answer comes from memory: ids asked for in one turn of the event loop are looked up in one
// backend read, each answer is kept for a short while, and a failed read counts as no story.
// Blocked users and users whose stories are muted never get a ring.
class StoryRingCache : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The ids among `userIds` that have a story not yet expired. Empty: the `stories` table.
        std::function<QCoro::Task<QSet<QString>>(QStringList userIds)> lookup;
        int ttlMs = 60'000;
        // At most this many ids go into one read.
        int batchSize = 100;
    };

    // `session`: the facade of the session whose blocks and mutes it leaves out.
    explicit StoryRingCache(SupabaseService& session);
    StoryRingCache(SupabaseService& session, Options options);

    // The known answer (false while unknown); an unknown or stale id is queued for the next
    // batched read, after which `updated` is emitted.
    bool hasActiveStory(const QString& userId);
    // Forgets every answer (a new story was posted, the account changed).
    void invalidate();
    // Backend reads made so far.
    int lookups() const { return m_lookups; }

Q_SIGNALS:
    void updated();

private:
    struct Entry {
        bool active = false;
        QDateTime fetchedAt;
    };
    bool hiddenByUser(const QString& userId) const;
    QCoro::Task<> flush();
    QCoro::Task<QSet<QString>> readStories(QStringList userIds);
    SupabaseService& m_session;
    Options m_options;
    QHash<QString, Entry> m_entries;
    QSet<QString> m_queued;
    QSet<QString> m_inFlight;
    QTimer m_flushTimer;
    int m_lookups = 0;
    Generation m_generation;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests;
};

} // namespace halvio
