/*
 * Caches the three counts per user id in memory and fills the cache through one backend call. A
 * widget finds the shared object with of(), which looks for a link object that attach() hung on a
 * host. request() filters out reads that are not due, then starts read(), which awaits
 * getUserLevelStats(), files the outcome in m_known or m_failed and emits countsReady. The signal
 * carries no numbers, so listeners fetch them with cached().
 */
#include "app/badges/level_counts.h"

#include "app/core/error_utils.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcLevelCounts, "halvio.badges.levels")

namespace {

constexpr qint64 kFreshSeconds = 300;
// After a failed read the name shows no level for a while rather than asking again at once.
constexpr qint64 kRetrySeconds = 60;

class LevelCountsLink : public QObject {
public:
    LevelCountsLink(LevelCounts* counts, QObject* host)
        : QObject(host)
        , counts(counts) {}
    // Turns null if the LevelCounts is destroyed before its host, so a lookup yields null rather
    // than a dangling pointer.
    QPointer<LevelCounts> counts;
};

LevelCounts* linkedTo(const QObject* object) {
    // The link class has no Q_OBJECT, so qobject_cast cannot tell it apart; dynamic_cast can.
    for (QObject* child : object->children())
        if (auto* link = dynamic_cast<LevelCountsLink*>(child))
            return link->counts;
    return nullptr;
}

} // namespace

LevelCounts::LevelCounts(supabase::SupabaseClient& client, QObject* parent)
    : QObject(parent)
    , m_requests(client, this) {}

// The parent chain is tried first, so the nearest host with live counts wins. The search of the
// whole window then also reaches a link on a sibling branch.
LevelCounts* LevelCounts::of(QWidget* from) {
    for (QObject* at = from; at; at = at->parent())
        if (LevelCounts* counts = linkedTo(at))
            return counts;
    if (from)
        for (auto* link : from->window()->findChildren<QObject*>())
            if (auto* found = dynamic_cast<LevelCountsLink*>(link))
                return found->counts;
    return nullptr;
}

void LevelCounts::attach(QWidget* host, LevelCounts* counts) {
    for (QObject* child : host->children())
        if (auto* link = dynamic_cast<LevelCountsLink*>(child))
            delete link;
    if (counts)
        new LevelCountsLink(counts, host);
}

// Age is not checked here: an old entry keeps answering until a newer read replaces it.
std::optional<LevelCounts::Counts> LevelCounts::cached(const QString& userId) const {
    const auto it = m_known.constFind(userId);
    if (it == m_known.constEnd())
        return std::nullopt;
    return it->counts;
}

void LevelCounts::request(const QString& userId) {
    if (userId.isEmpty() || m_running.contains(userId))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const auto it = m_known.constFind(userId);
        it != m_known.constEnd() && it->at.secsTo(now) < kFreshSeconds)
        return;
    if (const auto it = m_failed.constFind(userId);
        it != m_failed.constEnd() && it->secsTo(now) < kRetrySeconds)
        return;
    // Must come before read(): a QCoro task runs at once up to its first suspension, and an id
    // that is not a UUID fails before that. Marked afterwards, such an id would stay in m_running
    // and never be asked again.
    m_running.insert(userId);
    ++m_reads;
    spawn(read(userId), u"level counts"_s);
}

QCoro::Task<> LevelCounts::read(QString userId) {
    QPointer self{this};
    bool ok = false;
    Counts counts;
    try {
        counts = co_await getUserLevelStats(m_requests, userId);
        ok = true;
    } catch (const std::exception& e) {
        qCDebug(lcLevelCounts) << "level counts not read:" << ErrorUtils::errorText(e);
    }
    // The object may have been destroyed during the await, so members are touched only after this
    // check.
    if (!self)
        co_return;
    m_running.remove(userId);
    if (ok) {
        m_known.insert(userId, {counts, QDateTime::currentDateTimeUtc()});
        m_failed.remove(userId);
    } else {
        // Counts from an earlier read stay in m_known; only the next attempt is held back.
        m_failed.insert(userId, QDateTime::currentDateTimeUtc());
    }
    Q_EMIT countsReady(userId, ok);
}

std::optional<LevelCounts::Counts> LevelCounts::fromReply(const QJsonValue& reply) {
    // Any other kind of reply becomes an empty object here, and its absent fields then fail the
    // number checks, as a null field does.
    const QJsonObject row = reply.toObject();
    const QJsonValue f = row.value(u"followers"_s);
    const QJsonValue p = row.value(u"posts"_s);
    const QJsonValue v = row.value(u"views"_s);
    if (!f.isDouble() || !p.isDouble() || !v.isDouble())
        return std::nullopt;
    return Counts{qint64(f.toDouble()), qint64(p.toDouble()), qint64(v.toDouble())};
}

QCoro::Task<LevelCounts::Counts> LevelCounts::getUserLevelStats(supabase::RequestOwner& owner,
                                                                QString userId) {
    const QUuid id = QUuid::fromString(userId);
    if (id.isNull())
        throw supabase::BackendError(supabase::BackendError::Kind::Client, 0, u"not a user id"_s);
    const auto args =
        supabase::RpcArguments().add(u"p_user_id"_s, id.toString(QUuid::WithoutBraces));
    auto call = owner->rpc(u"get_user_level_stats"_s, args);
    const auto response = co_await call;
    const std::optional<Counts> counts = fromReply(response.data);
    if (!counts)
        throw supabase::BackendError(supabase::BackendError::Kind::Client, 0,
                                     u"unexpected level counts"_s);
    co_return *counts;
}

} // namespace halvio
