#pragma once

#include "app/posts/post.h"
#include "platform/async/generation.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>

namespace halvio {

namespace supabase {
class RealtimeTableStream;
class SupabaseClient;
} // namespace supabase

// The reader's watch-later list as posts, delivered anew whenever the reader's rows change (on
// this device or another). The posts are read through the feed view, so only what the reader
// may see arrives, and only videos are kept, in the order the reader saved them, newest first.
class WatchLaterStream : public QObject {
    Q_OBJECT
public:
    WatchLaterStream(supabase::SupabaseClient& client, QObject* parent);

    // Opens the stream; without a signed-in reader it delivers an error notice.
    void start();
    bool hasList() const { return m_hasList; }
    const QList<Post>& posts() const { return m_posts; }
    int deliveries() const { return m_deliveries; }

    // Whether a text is a video address as this list decides it.
    static bool isVideoAddress(const std::optional<QString>& url);
    static bool isVideo(const Post& post);

    QCoro::Task<> _buildList(QJsonArray rows);

Q_SIGNALS:
    void delivered(const QList<Post>& posts);
    void failed(const QString& message);

private:
    supabase::SupabaseClient& m_client;
    QPointer<supabase::RealtimeTableStream> m_stream;
    Generation m_generation;
    QList<Post> m_posts;
    bool m_hasList = false;
    int m_deliveries = 0;
};

} // namespace halvio
