/*
 * Treats comments as trees of nested value lists, which it sorts, searches, edits and merges. A
 * comment that is still being sent gets an id made of a fixed prefix and a millisecond time. The
 * merge later finds it in the held tree by that prefix and carries it over until an equivalent
 * stored comment arrives. Tree edits change a copy of a reply list and write it back through
 * copyWith, so a deep change is rebuilt level by level on the way up. The other rules derive
 * texts, storage paths and media addresses from their arguments alone.
 */
#include "app/post_views/post_view_rules.h"

#include "app/post_card/post_card_rules.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// pendingComment writes this prefix and isPendingId tests for it. A stored comment whose id began
// with it would be carried over by the merge as if it were still being sent.
const QString kPendingPrefix = u"temp_"_s;

// Likes and replies weigh the same: 3 likes with 2 replies tie with 5 likes and no reply.
int postViewEngagement(const Comment& c) {
    return c.likesCount() + c.totalRepliesCount();
}

// A parent is added before its replies, and a stored comment is still searched, since a pending
// reply can sit below it.
void postViewCollect(const QList<Comment>& list, QList<Comment>& out) {
    for (const Comment& c : list) {
        if (PostViewRules::isPendingId(c.id))
            out.append(c);
        postViewCollect(c.replies, out);
    }
}

} // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// The text is also the key that filterComments compares with.
const QString& PostViewRules::newest() {
    static const QString v = u"الأحدث"_s;
    return v;
}
const QString& PostViewRules::mostEngaged() {
    static const QString v = u"الأكثر تفاعلا"_s;
    return v;
}
const QString& PostViewRules::allComments() {
    static const QString v = u"كل التعليقات"_s;
    return v;
}
const QString& PostViewRules::oldest() {
    static const QString v = u"الأقدم"_s;
    return v;
}

QStringList PostViewRules::filterLabels() {
    return {newest(), mostEngaged(), allComments(), oldest()};
}

QList<Comment> PostViewRules::filterComments(const QList<Comment>& list, const QString& label) {
    QList<Comment> sorted = list;
    if (label == newest()) {
        // The sort is stable, so comments with equal times keep the order they came in.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Comment& a, const Comment& b) {
            return a.createdAt > b.createdAt;
        });
    } else if (label == oldest()) {
        std::stable_sort(sorted.begin(), sorted.end(), [](const Comment& a, const Comment& b) {
            return a.createdAt < b.createdAt;
        });
    } else if (label == mostEngaged()) {
        std::stable_sort(sorted.begin(), sorted.end(), [](const Comment& a, const Comment& b) {
            return postViewEngagement(a) > postViewEngagement(b);
        });
    }
    // The "كل التعليقات" chip matches no branch above and so gives the order the list came in.
    return sorted;
}

bool PostViewRules::isPendingId(const QString& id) {
    return id.startsWith(kPendingPrefix);
}

QList<Comment> PostViewRules::collectPendingTempComments(const QList<Comment>& list) {
    QList<Comment> out;
    postViewCollect(list, out);
    return out;
}

// The stored copy has another id than the pending one, so text, author and parent id stand in for
// it. A missing parent and an empty one count as the same.
bool PostViewRules::containsEquivalentComment(const QList<Comment>& list, const Comment& pending) {
    const QString parent = pending.parentId.value_or(QString());
    for (const Comment& c : list) {
        if (c.content == pending.content && c.userId == pending.userId &&
            c.parentId.value_or(QString()) == parent)
            return true;
        if (containsEquivalentComment(c.replies, pending))
            return true;
    }
    return false;
}

QList<Comment> PostViewRules::mergePendingWithStreamData(const QList<Comment>& fresh,
                                                         const QList<Comment>& held) {
    QList<Comment> result = fresh;
    // Compared with the stored rows only: two pending copies of one text go together.
    const QList<Comment> stored = fresh;
    for (const Comment& p : collectPendingTempComments(held)) {
        if (containsEquivalentComment(stored, p))
            continue;
        // A reply whose parent is no longer in the tree is shown at the top level instead of being
        // lost.
        if (!p.parentId || !insertReplyLocally(result, *p.parentId, p))
            result.prepend(p);
    }
    return result;
}

bool PostViewRules::insertReplyLocally(QList<Comment>& list, const QString& parentId,
                                       const Comment& reply) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == parentId) {
            QList<Comment> replies = list[i].replies;
            replies.append(reply);
            list[i] = list[i].copyWith({.replies = replies});
            return true;
        }
        QList<Comment> replies = list[i].replies;
        // The recursion works on the copied replies, which are written back only after a hit, so a
        // search that finds nothing leaves the tree as it was.
        if (insertReplyLocally(replies, parentId, reply)) {
            list[i] = list[i].copyWith({.replies = replies});
            return true;
        }
    }
    return false;
}

bool PostViewRules::removeCommentByIdRecursive(QList<Comment>& list, const QString& id) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            list.removeAt(i);
            return true;
        }
    }
    // Runs only when nothing at this level matched. The recursion repeats the same order in each
    // reply list it enters.
    for (qsizetype i = 0; i < list.size(); ++i) {
        QList<Comment> replies = list[i].replies;
        if (removeCommentByIdRecursive(replies, id)) {
            list[i] = list[i].copyWith({.replies = replies});
            return true;
        }
    }
    return false;
}

// A match goes together with all replies below it, so only the comments that stay are searched
// further. Each of those is rebuilt, even when nothing below it changed.
void PostViewRules::removeCommentEverywhere(QList<Comment>& list, const QString& id) {
    list.removeIf([&id](const Comment& c) { return c.id == id; });
    for (Comment& c : list) {
        QList<Comment> replies = c.replies;
        removeCommentEverywhere(replies, id);
        c = c.copyWith({.replies = replies});
    }
}

// decreased(3) gives 2, and decreased(0) stays at 0 instead of turning negative.
int PostViewRules::decreased(int count) {
    return std::clamp(count - 1, 0, 999999);
}

bool PostViewRules::applyReactionLocally(QList<Comment>& list, const QString& id,
                                         ReactionType reaction) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            QMap<ReactionType, int> counts = list[i].reactionCounts;
            const ReactionType old = list[i].currentUserReaction;
            // The reader's former reaction is taken back before the new one is counted. If the map
            // has no entry for it, there is nothing to lower.
            if (old != ReactionType::None && counts.contains(old)) {
                const int left = decreased(counts.value(old));
                // A kind nobody uses any more leaves the map instead of staying with a count of 0.
                if (left == 0)
                    counts.remove(old);
                else
                    counts.insert(old, left);
            }
            // With {A: 1} and the reader on A, choosing B gives {B: 1}, choosing A again gives {A:
            // 1}, and choosing None gives an empty map.
            if (reaction != ReactionType::None)
                counts.insert(reaction, counts.value(reaction, 0) + 1);
            list[i] = list[i].copyWith({.currentUserReaction = reaction, .reactionCounts = counts});
            return true;
        }
        QList<Comment> replies = list[i].replies;
        if (applyReactionLocally(replies, id, reaction)) {
            list[i] = list[i].copyWith({.replies = replies});
            return true;
        }
    }
    return false;
}

Comment PostViewRules::pendingComment(const PendingInput& input) {
    Comment c;
    c.id = kPendingPrefix + QString::number(input.nowMs);
    c.postId = input.postId;
    c.userId = input.userId;
    // A name that is missing or is not a text reads as an empty string here, so nameWhenAbsent
    // takes its place.
    const QString name = input.userMetadata.value(u"name"_s).toString();
    c.userName = name.isEmpty() ? input.nameWhenAbsent : name;
    c.userAvatar = input.userMetadata.value(u"avatar_url"_s).toString();
    c.content = input.text;
    c.createdAt = QDateTime::fromMSecsSinceEpoch(input.nowMs);
    c.type = CommentType::Text;
    // A reply sits one level below the comment it answers, so depth 1 leads to 2. Otherwise parent
    // and depth keep the defaults of a new Comment.
    if (input.replyingTo) {
        c.parentId = input.replyingTo->id;
        c.depth = input.replyingTo->depth + 1;
        c.replyToUserName = input.replyingTo->userName;
    }
    return c;
}

// Post "p1" at 1700000000000 with "png" gives "comments/p1/1700000000000.png".
QString PostViewRules::attachmentPath(const QString& postId, qint64 ms, const QString& extension) {
    return u"comments/"_s + postId + u'/' + QString::number(ms) + u'.' + extension;
}

QString PostViewRules::voicePath(const QString& postId, qint64 ms) {
    return u"comments/voice/"_s + postId + u'/' + QString::number(ms) + u".m4a"_s;
}

QString PostViewRules::extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return u"bin"_s;
    return fileName.mid(dot + 1);
}

// Expects the extension without its dot, as extensionOf returns it; ".png" would count as a file.
CommentType PostViewRules::typeForExtension(const QString& extension) {
    static const QStringList images{u"png"_s, u"jpg"_s, u"jpeg"_s, u"gif"_s, u"webp"_s};
    static const QStringList videos{u"mp4"_s, u"mov"_s, u"webm"_s, u"mkv"_s};
    const QString lower = extension.toLower();
    if (images.contains(lower))
        return CommentType::Image;
    if (videos.contains(lower))
        return CommentType::Video;
    return CommentType::File;
}

// Minutes do not roll over into hours: 75 gives "01:15" and 3725 gives "62:05". A negative count
// shows "00:00".
QString PostViewRules::elapsedText(int seconds) {
    const int s = std::max(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// An empty list falls through to the single address, and an empty single address counts as none.
std::optional<QString> PostViewRules::firstMediaUrl(const std::optional<QStringList>& mediaUrls,
                                                    const std::optional<QString>& mediaUrl) {
    if (mediaUrls && !mediaUrls->isEmpty())
        return mediaUrls->first();
    if (mediaUrl && !mediaUrl->isEmpty())
        return mediaUrl;
    return std::nullopt;
}

std::optional<QString> PostViewRules::firstImageUrl(const Post& post) {
    switch (post.type) {
    case PostType::Video:
    case PostType::Audio:
    case PostType::Voice:
    case PostType::LiveEnded:
        return std::nullopt;
    default:
        break;
    }
    const auto address = firstMediaUrl(post.mediaUrls, post.mediaUrl);
    // The type alone does not decide: a post of another type whose first address is a video gives
    // none as well.
    if (!address || PostCardRules::isVideoUrl(*address))
        return std::nullopt;
    return address;
}

std::optional<bool> PostViewRules::commentRight(const Post& post, const QString& readerId) {
    // An empty reader id is turned into nullopt, so PostCardRules is not asked about a reader with
    // an empty id.
    return PostCardRules::commentRight(post,
                                       readerId.isEmpty() ? std::nullopt : std::optional(readerId));
}

} // namespace halvio
