#include "app/comments/comment_stream.h"

#include "app/comments/comments_api.h"
#include "app/core/error_utils.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCommentStream, "halvio.comments.stream")

namespace {

// The newest comments a reader's live tree holds: every change re-reads the set and builds the
// tree and its views again, so a post flooded with tens of thousands of comments would stall
// (or exhaust) whoever opens it.
constexpr qint64 kStreamWindow = 500;

} // namespace

CommentStream::CommentStream(CommentsApi& api, std::weak_ptr<const bool> apiAlive, QString postId,
                             std::optional<QString> reader, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_apiAlive(std::move(apiAlive))
    , m_postId(std::move(postId))
    , m_reader(std::move(reader)) {
    QPointer<CommentStream> self(this);
    api.client()
        .from(u"comments"_s)
        .stream({u"id"_s})
        .eq(u"post_id"_s, m_postId)
        .order(u"created_at"_s, {.ascending = false})
        .limit(kStreamWindow)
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
}

void CommentStream::listen(QObject* context, std::function<void(const QList<Comment>&)> fn) {
    if (m_hasTree)
        fn(m_tree);
    connect(this, &CommentStream::treeChanged, context, std::move(fn));
}

QCoro::Task<> CommentStream::handle(QJsonArray rows) {
    QPointer<CommentStream> self(this);
    std::weak_ptr<const bool> alive = m_apiAlive;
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
