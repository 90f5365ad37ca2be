#pragma once

#include "app/comments/comment.h"
#include "platform/async/serial_queue.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class CommentsApi;
namespace supabase {
class RealtimeChannel;
class RealtimeClient;
} // namespace supabase

// The live comment tree of one post. Each change of the post's rows arrives as the whole
// set; sets are turned into trees strictly one after the other, in arrival order, so
// listeners see the trees in the order of the changes. Keeps the last tree for listeners
// that come later. Holds the newest `window` comments of the post (replies whose thread falls
// outside them are left out); a screen reaches older ones with a stream of a wider window. A
// reaction on one of the post's comments builds the tree again. Ends (and so does its backend
// subscription) when deleted.
class CommentStream : public QObject {
    Q_OBJECT
public:
    // The comments one window step holds.
    static constexpr qint64 kPage = 500;

    // Starts the subscription at once; `reader` is whose own reactions are marked.
    CommentStream(CommentsApi& api, std::weak_ptr<const bool> apiAlive, QString postId,
                  std::optional<QString> reader, QObject* parent, qint64 window = kPage);
    ~CommentStream() override;

    const QString& postId() const { return m_postId; }
    qint64 window() const { return m_window; }
    const QList<Comment>& tree() const { return m_tree; }
    // Whether the set of the last tree filled the window: older comments may be on the server.
    bool hasOlder() const { return m_hasOlder; }

    // Calls `fn` with the last tree at once when there is one, then with every new one,
    // until `context` is destroyed.
    void listen(QObject* context, std::function<void(const QList<Comment>&)> fn);

Q_SIGNALS:
    void treeChanged(const QList<Comment>& tree);
    // One set could not be turned into a tree; the next one is handled as usual. `network`: it
    // failed for want of a connection.
    void failed(const QString& message, bool network);

private:
    QCoro::Task<> handle(QJsonArray rows);
    // Reactions live in rows of their own: a change there reads the last set's tree again.
    void listenToReactions();
    void queueReactionTurn();

    CommentsApi& m_api;
    std::weak_ptr<const bool> m_apiAlive;
    QString m_postId;
    std::optional<QString> m_reader;
    qint64 m_window;
    SerialQueue m_turns;
    QList<Comment> m_tree;
    bool m_hasTree = false;
    bool m_hasOlder = false;
    std::optional<QJsonArray> m_lastRows;
    QPointer<supabase::RealtimeClient> m_realtime;
    QPointer<supabase::RealtimeChannel> m_reactions;
    bool m_reactionTurnQueued = false;
};

} // namespace halvio
