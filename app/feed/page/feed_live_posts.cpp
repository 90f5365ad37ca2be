#include "app/feed/page/feed_live_posts.h"

#include "app/feed/feed_service.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcFeedLive, "halvio.feed.live")

namespace {

bool liveRowHas(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    return !v.isNull() && !v.isUndefined() && !(v.isString() && v.toString().isEmpty());
}

} // namespace

FeedLivePosts::FeedLivePosts(supabase::SupabaseClient& client, FeedService& service, Hooks hooks,
                             QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_service(service)
    , m_hooks(std::move(hooks)) {}

FeedLivePosts::~FeedLivePosts() {
    if (m_inserts)
        m_client.removeChannel(m_inserts);
    if (m_updates)
        m_client.removeChannel(m_updates);
}

bool FeedLivePosts::isJoined() const {
    using State = supabase::RealtimeChannel::State;
    return m_inserts && m_updates && m_inserts->state() == State::Joined &&
           m_updates->state() == State::Joined;
}

void FeedLivePosts::subscribe() {
    if (m_subscribed)
        return;
    m_subscribed = true;
    try {
        supabase::PostgresChangeFilter inserts{.event = supabase::PostgresChangeEvent::Insert,
                                               .table = u"posts"_s};
        m_inserts = m_client.channel(u"public:posts"_s);
        m_inserts->onPostgresChanges(this, inserts,
                                     [this](const supabase::PostgresChangePayload& change) {
                                         spawn(_onInsert(change.newRecord), u"live insert"_s);
                                     });
        m_inserts->subscribe();
        supabase::PostgresChangeFilter updates{.event = supabase::PostgresChangeEvent::Update,
                                               .table = u"posts"_s};
        m_updates = m_client.channel(u"public:posts_updates"_s);
        m_updates->onPostgresChanges(this, updates,
                                     [this](const supabase::PostgresChangePayload& change) {
                                         spawn(_onUpdate(change.newRecord), u"live update"_s);
                                     });
        m_updates->subscribe();
        qCDebug(lcFeedLive) << "live posts subscribed";
    } catch (const std::exception& e) {
        qCDebug(lcFeedLive) << "live posts not subscribed:" << e.what();
    }
}

QCoro::Task<> FeedLivePosts::_onInsert(QJsonObject row) {
    QPointer self{this};
    const QString id = row.value(u"id"_s).toString();
    // Posts of communities and spaces never enter the home feed live.
    if (liveRowHas(row, u"community_id"_s) || liveRowHas(row, u"space_id"_s) ||
        (m_hooks.wants && !m_hooks.wants(row))) {
        Q_EMIT rowHandled(id);
        co_return;
    }
    if (id.isEmpty()) {
        qCDebug(lcFeedLive) << "live insert without an id";
        m_hooks.reload();
        co_return;
    }
    if (m_hooks.isListed(id) || m_reading.contains(id)) {
        Q_EMIT rowHandled(id);
        co_return;
    }
    m_reading.insert(id);
    std::optional<Post> post;
    bool failed = false;
    try {
        post = co_await m_service.fetchPost(id);
    } catch (const std::exception& e) {
        qCDebug(lcFeedLive) << "live insert not read:" << e.what();
        failed = true;
    }
    if (!self)
        co_return;
    m_reading.remove(id);
    if (failed)
        m_hooks.reload();
    else if (post && !m_hooks.isListed(id))
        m_hooks.insert(*post);
    Q_EMIT rowHandled(id);
}

QCoro::Task<> FeedLivePosts::_onUpdate(QJsonObject row) {
    QPointer self{this};
    const QString id = row.value(u"id"_s).toString();
    if (id.isEmpty() || !m_hooks.isListed(id)) {
        Q_EMIT rowHandled(id);
        co_return;
    }
    // A post changes in bursts (reactions, views): while one read of it is out, later changes
    // wait for it and are answered together by one more read, instead of a read each that
    // queues before the reader's own requests. Only a read that began after the newest change
    // applies, so an older answer never puts back what a newer change took out.
    if (const auto it = m_updateReads.find(id); it != m_updateReads.end()) {
        ++*it;
        co_return;
    }
    m_updateReads.insert(id, 0);
    int answered = 1;
    std::optional<Post> fresh;
    bool read = false;
    while (!read) {
        bool failed = false;
        try {
            fresh = co_await m_service.fetchPost(id);
        } catch (const std::exception& e) {
            qCDebug(lcFeedLive) << "live update not read:" << e.what();
            failed = true;
        }
        if (!self)
            co_return;
        const int waiting = m_updateReads.value(id);
        if (waiting > 0) {
            answered += waiting;
            m_updateReads.insert(id, 0);
            continue;
        }
        m_updateReads.remove(id);
        // A failed read leaves the listed post as it was.
        if (failed)
            break;
        read = true;
    }
    const std::optional<Post> listed = read ? m_hooks.listed(id) : std::nullopt;
    if (listed) {
        if (!fresh) {
            m_hooks.remove(id);
        } else {
            Post merged = mergeFeedFields(*listed, *fresh);
            if (!(merged == *listed))
                m_hooks.update(merged);
        }
    }
    for (int i = 0; i < answered; ++i)
        Q_EMIT rowHandled(id);
}

Post FeedLivePosts::mergeFeedFields(const Post& listed, const Post& fresh) {
    // The view read carries every post column and the post's reactions, so it holds the truth
    // for all of them (a cleared link or place, another user's reaction included); only what
    // this reader's own reads put into the listed copy is not in it.
    Post out = fresh;
    out.isSaved = listed.isSaved;
    out.isHidden = listed.isHidden;
    out.hideReason = listed.hideReason;
    out.hiddenAt = listed.hiddenAt;
    // The view names no original; a re-share keeps the one its card found.
    if (fresh.type == PostType::Shared)
        out.originalPost = listed.originalPost;
    return out;
}

} // namespace halvio
