#pragma once

#include "app/posts/post.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

// One entry of the feed list: a post, or a skeleton while `post` is empty. The id stays with the
// slot when its content changes.
struct FeedSlot {
    QString id;
    std::shared_ptr<const Post> post;

    bool isSkeleton() const { return !post; }
    // Slots are equal when they hold the same post object: a new record is always a change.
    bool operator==(const FeedSlot& other) const { return id == other.id && post == other.post; }
};

// Where the next page starts: the last post read, by time (the backend's exact text) and id,
// so posts sharing a time are never skipped.
struct FeedCursor {
    QString createdAt; // as the backend wrote it
    QString id;
    bool operator==(const FeedCursor&) const = default;
};

// One page read from the backend.
struct FeedPageResult {
    QList<Post> posts;
    // The cursor after the last row read; the asked cursor when nothing came.
    std::optional<FeedCursor> nextCursor;
    // Rows the backend returned (a row that could not be shown still counts for paging).
    int rowsRead = 0;
};

} // namespace halvio
