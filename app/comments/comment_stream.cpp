#include "app/comments/comment_stream.h"

#include "app/comments/comments_api.h"
#include "app/core/error_utils.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgres_change_payload.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCommentStream, "halvio.comments.stream")

namespace {

// A burst of reactions (a popular comment) is read as one new tree.
constexpr int kReactionSettleMs = 150;

} // namespace

// The window bounds what one reader's live tree holds: every change re-reads the set and builds
// the tree and its views again, so a post flooded with tens of thousands of comments would stall
// (or exhaust) whoever opens it. Older comments come a window step at a time, when asked for.
CommentStream::CommentStream(CommentsApi& api, std::weak_ptr<const bool> apiAlive, QString postId,
                             std::optional<QString> reader, QObject* parent, qint64 window)
    : QObject(parent)
    , m_api(api)
    , m_apiAlive(std::move(apiAlive))
    , m_postId(std::move(postId))
    , m_reader(std::move(reader))
    , m_window(qMax<qint64>(1, window)) {
    QPointer<CommentStream> self(this);
    api.client()
        .from(u"comments"_s)
        .stream({u"id"_s})
        .eq(u"post_id"_s, m_postId)
        .order(u"created_at"_s, {.ascending = false})
        .limit(m_window)
        .listen(
            this,
            [self](const QJsonArray& rows) {
                if (self)
                    spawn(self->handle(rows), u"comment tree"_s);
            },
            [self](const supabase::BackendError& e) {
                qCDebug(lcCommentStream) << u"comment stream failed:"_s << e.what();
                if (self)
                    Q_EMIT self->failed(e.message.isEmpty() ? QString::fromUtf8(e.what())
                                                            : e.message,
                                        ErrorUtils::isNetworkError(&e));
            });
    listenToReactions();
}

CommentStream::~CommentStream() {
    if (m_realtime && m_reactions)
        m_realtime->removeChannel(m_reactions);
}

void CommentStream::listenToReactions() {
    // The id goes into a filter: only a well-formed one is listened for.
    const QUuid uuid = QUuid::fromString(m_postId);
    if (uuid.isNull())
        return;
    const QString id = uuid.toString(QUuid::WithoutBraces);
    QPointer<CommentStream> self(this);
    try {
        m_realtime = &m_api.client().realtime();
        m_reactions = m_realtime->channel(u"public:comment_reactions:"_s +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The server sends a change only to a reader who may read its row, so a blocked user's
        // reaction never reaches the one who blocked them.
        const supabase::PostgresChangeFilter changes{.event = supabase::PostgresChangeEvent::All,
                                                     .table = u"comment_reactions"_s,
                                                     .filter = u"post_id=eq."_s + id};
        m_reactions->onPostgresChanges(this, changes,
                                       [self](const supabase::PostgresChangePayload&) {
                                           if (self)
                                               self->queueReactionTurn();
                                       });
        m_reactions->subscribe([self](supabase::RealtimeSubscribeStatus status, const QString&) {
            // Joined, or back after a lost connection: what changed before is read once
            // (nothing when no set came yet: the first tree reads the reactions).
            if (self && status == supabase::RealtimeSubscribeStatus::Subscribed)
                self->queueReactionTurn();
        });
    } catch (const std::exception& e) {
        qCDebug(lcCommentStream) << u"reaction changes not subscribed:"_s << e.what();
    }
}

void CommentStream::queueReactionTurn() {
    // Before the first set the first tree reads the reactions anyway.
    if (!m_lastRows || m_reactionTurnQueued)
        return;
    m_reactionTurnQueued = true;
    QTimer::singleShot(kReactionSettleMs, this, [this] {
        m_reactionTurnQueued = false;
        if (m_lastRows)
            spawn(handle(*m_lastRows), u"comment tree"_s);
    });
}

void CommentStream::listen(QObject* context, std::function<void(const QList<Comment>&)> fn) {
    if (m_hasTree)
        fn(m_tree);
    connect(this, &CommentStream::treeChanged, context, std::move(fn));
}

QCoro::Task<> CommentStream::handle(QJsonArray rows) {
    QPointer<CommentStream> self(this);
    std::weak_ptr<const bool> alive = m_apiAlive;
    m_lastRows = rows;
    const bool full = rows.size() >= m_window;
    try {
        // The step is a named local: GCC 12 mishandles temporaries that live across a
        // suspension point.
        auto step = [this, alive, rows]() -> QCoro::Task<QList<Comment>> {
            if (alive.expired())
                co_return QList<Comment>{};
            co_return co_await m_api.buildTree(m_postId, m_reader, rows);
        };
        QList<Comment> tree = co_await m_turns.run(std::move(step));
        if (!self || alive.expired())
            co_return;
        m_tree = std::move(tree);
        m_hasTree = true;
        m_hasOlder = full;
        Q_EMIT treeChanged(m_tree);
    } catch (const CancelledError&) {
        // The stream went away with sets still waiting.
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcCommentStream) << u"comment set failed:"_s << ErrorUtils::errorText(e);
        Q_EMIT failed(ErrorUtils::errorText(e), ErrorUtils::isNetworkError(&e));
    }
}

} // namespace halvio
