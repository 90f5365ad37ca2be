#pragma once

#include "app/feed/feed_slot.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>

#include <memory>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Reads pages of the newest posts for the home feed, five rows at a time, from home_feed. The
// backend leaves out blocked and muted authors, muted hashtags' posts, hidden posts and what the
// reader may not see.
class FeedService {
public:
    static constexpr int kPageSize = 5;
    explicit FeedService(supabase::SupabaseClient& client);
    // The same reads with their requests owned by `owner`; null: by the service itself.
    FeedService(supabase::SupabaseClient& client, QObject* owner);
    virtual ~FeedService() = default;

    // A view for a page: the same reads, its requests ending with `owner` (the page) though
    // this service outlives it.
    virtual std::unique_ptr<FeedService> ownedBy(QObject* owner) const;

    // The page after `before` (the first page without one), its posts with their reactions,
    // read with the rows. A malformed row is skipped with a debug line; a failed query throws.
    virtual QCoro::Task<FeedPageResult> fetchPage(std::optional<FeedCursor> before,
                                                  int limit = kPageSize);

    // `pages` consecutive pages after `before` read in one request, split as `pages` calls of
    // fetchPage would have read them; it stops after the first page that is not full.
    virtual QCoro::Task<QList<FeedPageResult>> fetchPages(std::optional<FeedCursor> before,
                                                          int pageSize, int pages);

    // One post as the feed view shows it to the reader, with every column of the view a post
    // carries (its link, look, place, audience and comment right too) and its reactions; none
    // when the view leaves it out (blocked or muted author, hidden, followers-only, gone). A
    // failed query throws.
    virtual QCoro::Task<std::optional<Post>> fetchPost(QString postId);

    // The 33 columns a page names.
    static const QString& columns();
    // The page's columns and the rest of the view's post columns, for one post read in full.
    static const QString& postColumns();

protected:
    const supabase::RequestScope& requests() const { return m_requests.scope(); }

private:
    // The rows with each post's reactions embedded: the first card waits for one round trip.
    QCoro::Task<QJsonArray> readRows(std::optional<FeedCursor> before, int limit);
    // `posts` with their reaction counts and the reader's reaction from the rows' reactions.
    QList<Post> withReactions(QList<Post> posts, const QJsonArray& rows) const;
    // The page of rows [from, from + count) that follows `before`.
    static FeedPageResult pageOf(const QJsonArray& rows, qsizetype from, qsizetype count,
                                 std::optional<FeedCursor> before);

    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests;
};

} // namespace halvio
