/*
 * Answers from memory whether a user has a running story and fills the gaps in the background.
 * hasActiveStory queues an id it has no fresh answer for and starts a timer; flush then moves a
 * batch from queued to in flight, reads it and stores the answers. The signal makes listeners ask
 * again, and this time the answer is in memory. An id in flight is not queued a second time.
 */
#include "app/profiles/identity/story_ring_cache.h"

#include "app/core/supabase_service.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
Q_LOGGING_CATEGORY(lcStoryRings, "halvio.profiles.identity")
} // namespace

StoryRingCache::StoryRingCache(SupabaseService& session)
    : StoryRingCache(session, Options{}) {}

StoryRingCache::StoryRingCache(SupabaseService& session, Options options)
    : m_session(session)
    , m_options(std::move(options))
    , m_requests(session.client(), this) {
    m_flushTimer.setSingleShot(true);
    // A zero interval fires once the events already waiting are handled, so the ids asked for
    // during one redraw share a batch.
    m_flushTimer.setInterval(0);
    connect(&m_flushTimer, &QTimer::timeout, this,
            [this] { spawn(flush(), QStringLiteral("story rings")); });
}

bool StoryRingCache::hiddenByUser(const QString& userId) const {
    const SupabaseService& s = m_session;
    return s.blockedUserIdsNotifier.value().contains(userId) ||
           s.contentMutedUserIdsCache.value(u"stories"_s).contains(userId);
}

bool StoryRingCache::hasActiveStory(const QString& userId) {
    // Hidden users are refused before the queue, so no read is spent on them. Lifting a block or
    // mute takes effect at the next call.
    if (userId.isEmpty() || hiddenByUser(userId))
        return false;
    const auto it = m_entries.constFind(userId);
    const bool fresh = it != m_entries.constEnd() &&
                       it->fetchedAt.msecsTo(QDateTime::currentDateTimeUtc()) < m_options.ttlMs;
    if (!fresh && !m_inFlight.contains(userId)) {
        m_queued.insert(userId);
        if (!m_flushTimer.isActive())
            m_flushTimer.start();
    }
    // A stale answer is still returned while its new read is under way, so a ring does not blink
    // off every time the ttl runs out.
    return it != m_entries.constEnd() && it->active;
}

void StoryRingCache::invalidate() {
    m_entries.clear();
    // Makes a read already under way drop its result, which belongs to the time before this call.
    m_generation.invalidate();
    Q_EMIT updated();
}

QCoro::Task<QSet<QString>> StoryRingCache::readStories(QStringList userIds) {
    QJsonArray ids;
    for (const QString& id : userIds)
        ids.append(id);
    // The backend compares with its own clock in UTC; the device's zone never enters.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const auto response = co_await m_requests->from(u"stories"_s)
                              .select(u"user_id"_s)
                              .in(u"user_id"_s, ids)
                              .gt(u"expires_at"_s, now);
    QSet<QString> active;
    for (const QJsonValue& row : response.data.toArray())
        active.insert(row.toObject().value(u"user_id"_s).toString());
    co_return active;
}

QCoro::Task<> StoryRingCache::flush() {
    QPointer self{this};
    const Generation::Ticket generation = m_generation.current();
    QStringList batch;
    // Ids are copied first and removed in a second loop, because removing from the set would
    // invalidate the iteration over it.
    for (const QString& id : std::as_const(m_queued)) {
        if (batch.size() >= m_options.batchSize)
            break;
        batch.append(id);
    }
    for (const QString& id : std::as_const(batch)) {
        m_queued.remove(id);
        m_inFlight.insert(id);
    }
    // The rest goes to further flushes that do not wait for this read: 250 queued ids with a batch
    // size of 100 give reads of 100, 100 and 50.
    if (!m_queued.isEmpty())
        m_flushTimer.start();
    if (batch.isEmpty())
        co_return;
    ++m_lookups;
    QSet<QString> active;
    try {
        if (m_options.lookup) {
            auto call = m_options.lookup(batch);
            active = co_await std::move(call);
        } else {
            active = co_await readStories(batch);
        }
    } catch (const std::exception& e) {
        // The set stays empty, so the whole batch is stored as having no story and is not asked
        // for again until the ttl has passed.
        qCDebug(lcStoryRings) << "story rings not read:" << e.what();
    }
    // The cache may have been destroyed during the await; no member may be touched before this
    // check.
    if (!self)
        co_return;
    // Done before the generation check, as ids left in flight would never be queued again.
    for (const QString& id : std::as_const(batch))
        m_inFlight.remove(id);
    if (!generation.isCurrent())
        co_return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool changed = false;
    for (const QString& id : std::as_const(batch)) {
        const bool isActive = active.contains(id);
        const auto old = m_entries.constFind(id);
        // A first answer counts as a change even when it is false. A re-read with the same answer
        // only renews the time and emits nothing.
        changed = changed || old == m_entries.constEnd() || old->active != isActive;
        m_entries.insert(id, Entry{isActive, now});
    }
    if (changed)
        Q_EMIT updated();
}

} // namespace halvio
