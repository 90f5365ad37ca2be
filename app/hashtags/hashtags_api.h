#pragma once

#include "app/hashtags/hashtag_summary.h"
#include "app/posts/post.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/rpc_arguments.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace halvio {

class PostReadsApi;
namespace supabase {
class SupabaseClient;
}

// The hashtag rows of posts and comments, and the posts a tag lists. Values travel as bound
// filter values; what a reader may see of the rows is decided by the posts' own policy.
class HashtagsApi {
public:
    // `posts`: the root's, which adds the reactions to a tag's posts.
    HashtagsApi(supabase::SupabaseClient& client, PostReadsApi& posts);
    ~HashtagsApi();
    HashtagsApi(const HashtagsApi&) = delete;
    HashtagsApi& operator=(const HashtagsApi&) = delete;

    // The tag as every query uses it: lower-cased, trimmed, without any "#".
    static QString normalizedTag(const QString& tag);
    // The distinct names a text stores, in order of first use: each "#" token without its
    // mark, trimmed, lower-cased, kept only when it starts with an Arabic letter, an ASCII
    // letter or a digit.
    static QStringList hashtagNames(const QString& text);
    // The content-search pattern "*#tag*" with the tag's pattern characters standing for
    // themselves ("*" has no escape in a request and matches one character instead).
    static QString contentPattern(const QString& normalizedTag);

    // One insert of the names of `text` against `postId`; nothing is sent when there are
    // none. Never fails (a refusal is only logged).
    QCoro::Task<> saveHashtagsFromText(QString text, QString postId);

    // The posts of a tag, newest first, with reactions: the posts its rows name (at most
    // `limit` rows from `offset`), else, on a first page only, the posts whose text holds
    // "#tag". Failures reach the caller.
    QCoro::Task<QList<Post>> fetchPostsForTag(QString tag, int offset = 0, int limit = 100);
    // The number of rows of the tag, else of the posts whose text holds it; 0 on failure.
    QCoro::Task<int> countPostsForTag(QString tag);

    // The tags with the most distinct posts the reader can see, at most `limit` (up to 100).
    // Rows without the three fields are left out; failures reach the caller.
    QCoro::Task<QList<HashtagSummary>> getPopularHashtags(int limit = 10);

    // ---- Following, muting and reporting; the hashtag lists ----

    // The number of users following the tag; 0 on failure.
    QCoro::Task<int> followersCount(QString tag);
    // Whether the signed-in user follows the tag; false signed out. Failures reach the caller.
    QCoro::Task<bool> isFollowing(QString tag);
    // Follows (an upsert: following twice is one row) or unfollows as the signed-in user.
    // Throws UserFacingError "يجب تسجيل الدخول أولاً" signed out; failures reach the caller.
    QCoro::Task<> follow(QString tag);
    QCoro::Task<> unfollow(QString tag);
    // The signed-in user's mute of the tag. isMuted is false signed out; the writes throw
    // the sign-in notice then. Failures reach the caller.
    QCoro::Task<bool> isMuted(QString tag);
    QCoro::Task<> mute(QString tag);
    QCoro::Task<> unmute(QString tag);
    // One report of the tag by the signed-in user; `details` trimmed, none when blank, at most
    // kReportDetailsLimit characters. Failures reach the caller (a repeat is a duplicate).
    QCoro::Task<> reportHashtag(QString tag, QString reason, QString details);
    static constexpr int kReportDetailsLimit = 500;
    // The reasons a report may give, in the order shown: stored value and label.
    static QList<QPair<QString, QString>> reportReasons();
    // The tags the signed-in user follows (empty signed out) and the tags whose name holds
    // `query`; rows without the three fields are left out. Failures reach the caller.
    QCoro::Task<QList<HashtagSummary>> getUserFollowedHashtags(int limit = 10);
    QCoro::Task<QList<HashtagSummary>> searchHashtags(QString query, int limit = 20);
    // Of `postIds`, those that carry a tag the signed-in user muted (none signed out); only
    // well-formed ids are asked about, at most 500. Failures reach the caller.
    QCoro::Task<QSet<QString>> postsWithMutedHashtags(QStringList postIds);

private:
    static supabase::RpcArguments userAndTag(const QString& userId, const QString& tag);
    QCoro::Task<QStringList> postIdsForTag(QString tag, int offset, int limit);
    supabase::PostgrestFilterBuilder hashtagRowsQuery(const QString& tag, int offset,
                                                      int limit) const;
    supabase::PostgrestFilterBuilder contentSearchQuery(const QString& tag, int limit) const;
    supabase::PostgrestFilterBuilder feedRowsQuery(const QJsonArray& ids) const;

    supabase::SupabaseClient& m_client;
    PostReadsApi& m_posts;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
