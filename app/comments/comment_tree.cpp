/*
 * Turns raw comment rows into nested comments. visibleRows filters the rows, authorIds and
 * commentIds collect the ids found in such rows, and build joins the rows with the profiles and
 * reactions in its input, which it looks up by those ids. Nothing is kept between calls; what
 * build needs arrives in its arguments.
 */
#include "app/comments/comment_tree.h"

#include "app/comments/comment_reaction_list.h"
#include "app/core/json_row.h"

#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCommentTree, "halvio.comments.tree")

namespace {

const QString kStandInName = u"مستخدم"_s;

// An empty text counts as absent, so a row with an empty parent_id becomes a top-level comment
// rather than a reply to an unknown one.
std::optional<QString> treeOptionalText(const JsonRow& row, const QString& key) {
    auto v = row.maybeText(key);
    if (v && v->isEmpty())
        return std::nullopt;
    return v;
}

// Oldest first at each level, so a thread reads downwards as a conversation. The recursion is
// bounded because build attaches no reply below kMaxReplyDepth.
void sortRepliesRecursively(QList<Comment>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Comment& a, const Comment& b) { return a.createdAt < b.createdAt; });
    for (Comment& c : list)
        sortRepliesRecursively(c.replies);
}

// Replies below this depth are not shown: the thread draws ten levels and the backend refuses
// deeper ones, but older rows (or a hostile chain of thousands) may still come.
constexpr int kMaxReplyDepth = 10;

} // namespace

bool CommentTree::lacksName(const QJsonObject& profile) {
    const QString name = profile.value(u"name"_s).toString();
    return name.isEmpty() || name == kStandInName;
}

// Only the row itself is judged here. Replies to a removed row stay in the list, and build later
// leaves them out because their parent is not there.
QList<QJsonObject> CommentTree::visibleRows(const QJsonArray& rows, const QSet<QString>& blocked,
                                            const QSet<QString>& hidden) {
    QList<QJsonObject> out;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QJsonValue id = row.value(u"id"_s);
        if (!id.isString())
            continue;
        const QString author = row.value(u"user_id"_s).toString();
        if (!author.isEmpty() && blocked.contains(author))
            continue;
        // A missing or non-boolean flag reads as not deleted.
        if (row.value(u"is_deleted"_s).toBool(false))
            continue;
        if (hidden.contains(id.toString()))
            continue;
        out.append(row);
    }
    return out;
}

// Each author once, in order of first appearance; rows without an author add nothing.
QStringList CommentTree::authorIds(const QList<QJsonObject>& rows) {
    QStringList out;
    QSet<QString> seen;
    for (const QJsonObject& row : rows) {
        const QString id = row.value(u"user_id"_s).toString();
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

QStringList CommentTree::commentIds(const QList<QJsonObject>& rows) {
    QStringList out;
    for (const QJsonObject& row : rows)
        out.append(row.value(u"id"_s).toString());
    return out;
}

// Works in three passes: rows become comments filed under their parent's id, depths are handed out
// level by level from the top, and replies are moved into their parents from the deepest level up.
// Rows may therefore come in any order, a reply even before its parent.
QList<Comment> CommentTree::build(const QList<QJsonObject>& rows, const Input& input,
                                  int* skipped) {
    int dropped = 0;
    QList<Comment> top;
    QHash<QString, QList<Comment>> children;
    for (const QJsonObject& map : rows) {
        const JsonRow row(map);
        const QJsonValue idValue = map.value(u"id"_s);
        const QJsonValue authorValue = map.value(u"user_id"_s);
        const QDateTime createdAt = row.time(u"created_at");
        if (!idValue.isString() || idValue.toString().isEmpty() || !authorValue.isString() ||
            !createdAt.isValid()) {
            qCDebug(lcCommentTree) << u"comment row skipped: no id, author or time"_s;
            ++dropped;
            continue;
        }
        Comment c;
        c.id = idValue.toString();
        c.userId = authorValue.toString();
        if (input.unreadableAuthors.contains(c.userId)) {
            qCDebug(lcCommentTree) << u"comment row skipped: its author could not be read"_s;
            ++dropped;
            continue;
        }
        c.postId = input.postId;
        c.parentId = treeOptionalText(row, u"parent_id"_s);
        c.content = row.text(u"content");
        c.createdAt = createdAt;
        c.type = commentTypeFromString(row.text(u"type"));
        c.mediaUrl = treeOptionalText(row, u"media_url"_s);
        c.voiceUrl = treeOptionalText(row, u"voice_url"_s);
        if (const auto d = row.maybeInteger(u"voice_duration"))
            c.voiceDuration = int(*d);
        c.linkUrl = treeOptionalText(row, u"link_url"_s);
        if (map.value(u"link_meta"_s).isObject())
            c.linkMeta = map.value(u"link_meta"_s).toObject();
        c.listenCount = int(row.integer(u"listen_count", 0));

        const JsonRow profile(input.profiles.value(c.userId));
        c.userName = profile.text(u"name");
        if (c.userName.isEmpty())
            c.userName = profile.text(u"username");
        if (c.userName.isEmpty())
            c.userName = kStandInName;
        c.userAvatar = profile.text(u"avatar_url");
        c.isVerified = profile.flag(u"is_verified");
        c.isGoldVerified = profile.flag(u"is_gold_verified");

        for (const QJsonValue& r : input.reactions.value(c.id)) {
            const QJsonObject reaction = r.toObject();
            const ReactionType kind =
                CommentReactionList::kindFromStored(reaction.value(u"type"_s).toString());
            // Without a reader no reaction is marked as their own, but the counts below are the
            // same for everyone.
            if (input.readerId && reaction.value(u"user_id"_s).toString() == *input.readerId)
                c.currentUserReaction = kind;
            // Unknown kinds stay out of the map, which holds only kinds with a reaction. A missing
            // key starts at 0, so "like", "like" and "laugh" give Like 2 and Funny 1.
            if (kind != ReactionType::None)
                c.reactionCounts[kind] += 1;
        }

        if (c.parentId)
            children[*c.parentId].append(std::move(c));
        else
            top.append(std::move(c));
    }

    // Depths are given breadth first and replies attached deepest first, so no step recurses
    // however long a chain of parents is; a comment met twice (a loop of parents) is placed once.
    QSet<QString> placed;
    // Holds the placed comments flat, by id, while levels keeps only their ids per depth, in the
    // order they are to be attached.
    QHash<QString, Comment> nodes;
    QList<QStringList> levels{QStringList()};
    for (Comment& c : top) {
        placed.insert(c.id);
        levels[0].append(c.id);
        nodes.insert(c.id, std::move(c));
    }
    // Each pass appends one level, so levels[depth] exists on the next. The last pass has depth 9
    // and places replies of depth 10, the deepest ones kept.
    for (int depth = 0; depth < kMaxReplyDepth && !levels[depth].isEmpty(); ++depth) {
        QStringList next;
        for (const QString& parentId : std::as_const(levels[depth])) {
            const auto it = children.constFind(parentId);
            if (it == children.constEnd())
                continue;
            const QString parentName = nodes.value(parentId).userName;
            // Taken as a copy, since children is walked again below to count the replies that were
            // not placed.
            for (Comment reply : *it) {
                if (placed.contains(reply.id))
                    continue;
                placed.insert(reply.id);
                reply.depth = depth + 1;
                reply.replyToUserName = parentName;
                next.append(reply.id);
                nodes.insert(reply.id, std::move(reply));
            }
        }
        // Appended only after the walk above, because growing levels could move the very list
        // being read.
        levels.append(next);
    }
    // Deepest first, so a comment already holds its own replies when it moves into its parent: in
    // a chain a, b, c, first c goes into b, then b into a. The other way round, b would be gone
    // from nodes before c could reach it.
    for (qsizetype depth = levels.size() - 1; depth >= 1; --depth)
        for (const QString& id : std::as_const(levels[depth])) {
            Comment reply = nodes.take(id);
            const QString parentId = reply.parentId.value_or(QString());
            nodes[parentId].replies.append(std::move(reply));
        }
    top.clear();
    for (const QString& id : std::as_const(levels[0]))
        top.append(nodes.take(id));
    // Counts replies whose parent is not among the rows or was dropped, those nested too deep, and
    // comments naming each other as parent, which no top-level comment leads to.
    int orphans = 0;
    for (const QList<Comment>& list : std::as_const(children))
        for (const Comment& c : list)
            if (!placed.contains(c.id))
                ++orphans;
    if (orphans > 0)
        qCDebug(lcCommentTree) << orphans << u"replies left out: their thread is not shown"_s;

    // Newest first here, unlike the replies; equal times keep the order of the rows.
    std::stable_sort(top.begin(), top.end(),
                     [](const Comment& a, const Comment& b) { return a.createdAt > b.createdAt; });
    for (Comment& c : top)
        sortRepliesRecursively(c.replies);
    // Only rows dropped in the first pass are reported; orphans are merely logged. Null means the
    // caller does not want the number.
    if (skipped)
        *skipped = dropped;
    return top;
}

} // namespace halvio
