#pragma once

#include "app/posts/post.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

namespace halvio {

class FeedService;
namespace supabase {
class RealtimeChannel;
class SupabaseClient;
} // namespace supabase

// New and changed posts for the home feed, live. A row from the socket is never shown as it
// came: it is read again through the feed view, which applies the reader's blocks, mutes,
// hides and audience, and only what that read returns reaches the list. The channels live as
// long as this object and are opened once.
class FeedLivePosts : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool(const QString& postId)> isListed;
        std::function<std::optional<Post>(const QString& postId)> listed;
        // A new post the reader may see (its final say: local hides and blocks).
        std::function<void(const Post&)> insert;
        std::function<void(const Post&)> update;
        // A listed post the reader may no longer see.
        std::function<void(const QString& postId)> remove;
        // A row that could not be read: the list reloads.
        std::function<void()> reload;
        // Whether a new row concerns the list at all (unset: every row); others are not read.
        std::function<bool(const QJsonObject& row)> wants;
    };

    FeedLivePosts(supabase::SupabaseClient& client, FeedService& service, Hooks hooks,
                  QObject* parent = nullptr);
    ~FeedLivePosts() override;

    // Opens the two channels; later calls do nothing.
    void subscribe();
    bool isSubscribed() const { return m_subscribed; }
    // Both channels joined on the server.
    bool isJoined() const;
    // Rows being read again now.
    int pendingReads() const { return int(m_reading.size()); }
    bool isReading(const QString& postId) const { return m_reading.contains(postId); }
    // A change of this listed post is being read again now (one read, however many changes).
    bool isReadingChange(const QString& postId) const { return m_updateReads.contains(postId); }

    // `fresh` (a full read through the feed view) with what only the reader's own reads put
    // into the listed copy kept: the saved and hidden marks, and a re-share's original.
    static Post mergeFeedFields(const Post& listed, const Post& fresh);

    QCoro::Task<> _onInsert(QJsonObject row);
    QCoro::Task<> _onUpdate(QJsonObject row);

Q_SIGNALS:
    // A row was handled (shown, merged, dropped), for hosts and tests.
    void rowHandled(const QString& postId);

private:
    supabase::SupabaseClient& m_client;
    FeedService& m_service;
    Hooks m_hooks;
    bool m_subscribed = false;
    QPointer<supabase::RealtimeChannel> m_inserts;
    QPointer<supabase::RealtimeChannel> m_updates;
    QSet<QString> m_reading;
    // Posts whose change is being read, with the changes that came since that read began.
    QHash<QString, int> m_updateReads;
};

} // namespace halvio
