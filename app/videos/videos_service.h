#pragma once

#include "app/posts/post.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace halvio {

class PreferenceStore;
class WatchLaterStream;

namespace supabase {
class SupabaseClient;
}

// The reads of the videos tab: the video posts the reader may see (posts_feed decides), paged
// on the server, recommendations after a video, and one view per user and video.
class VideosService {
public:
    static constexpr int kPageSize = 30;
    static constexpr int kRecommendations = 6;

    struct Hooks {
        // Authors whose posts or videos the reader muted; unset or throwing: none left out.
        std::function<QCoro::Task<QSet<QString>>()> mutedUserIds;
        PreferenceStore* preferences = nullptr; // the device's settings copy; null: the process's
    };

    VideosService(supabase::SupabaseClient& client, QObject* owner);
    VideosService(supabase::SupabaseClient& client, QObject* owner, Hooks hooks);
    virtual ~VideosService() = default;

    // One page of videos older than `before` (the newest without it), newest first, with their
    // reactions; a malformed row is skipped; a failed read throws.
    virtual QCoro::Task<QList<Post>> fetchAllVideos(std::optional<QDateTime> before = {},
                                                    int limit = kPageSize);
    // Up to 6 videos to follow the seed: the backend's choice, else the best of `pool` (the
    // loaded videos; read when empty) by the local score. Never throws.
    virtual QCoro::Task<QList<Post>> fetchRecommendedVideos(QString seedId, QList<Post> pool = {});
    // Whether this view of the video was the reader's first; false signed out and on failure.
    virtual QCoro::Task<bool> addVideoView(QString postId);
    // How many users keep the video to watch later; none when unreadable.
    QCoro::Task<std::optional<int>> watchLaterCount(QString postId);
    // The reader's watch-later videos, delivered anew on every change of the list; the stream
    // is started and belongs to `context`.
    WatchLaterStream* watchLaterStream(QObject* context);
    // How many users saved the post, as a count only (nobody's rows); none when unreadable.
    virtual QCoro::Task<std::optional<int>> savedCount(QString postId);
    // Whether the reader asked to hear of the creator's new posts: the device's copy of the
    // reader's settings, else the backend's; false signed out and on failure.
    virtual QCoro::Task<bool> isNotifyEnabledForCreator(QString creatorId);

    // The local score of a candidate after `seed` (none: the seed is gone).
    static double recommendationScore(const Post& candidate, const std::optional<Post>& seed);
    // The best 6 of `pool` after the seed, the seed itself left out.
    static QList<Post> rankFallback(const QList<Post>& pool, const QString& seedId,
                                    const std::optional<Post>& seed);
    // Whether a text names a video this client plays: http(s) only, a video ending or path.
    static bool isPlayableVideoAddress(const QString& url);

private:
    QCoro::Task<QList<Post>> withReactions(QList<Post> posts);

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests;
    Hooks m_hooks;
};

} // namespace halvio
