/*
 * Holds the rules of the comments sheet as free functions: which comments the list shows and in
 * what order, how a comment tree is edited, and how attachments are named, limited and previewed.
 * No comment data is kept between calls; the editing functions change the list they are handed.
 * shownList merges the sheet's own entries with the delivered ones, lays local reactions over them
 * through applyReaction and sorts last. Edits of a single comment go through editFirst, while
 * removeEverywhere walks the whole tree itself.
 */
#include "app/comments/sheet/comments_sheet_rules.h"

#include "platform/media/mime_table.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace halvio::comments_sheet {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A reply weighs twice as much as a like: 3 likes and 2 replies give 3 + 2 * 2 = 7 and rank above
// 6 likes alone.
int engagement(const Comment& c) {
    return c.likesCount() + 2 * c.totalRepliesCount();
}

// Searches depth first, a comment before its replies, and stops at the first match, so `edit` runs
// at most once. The entry is passed by reference and `edit` may replace it whole, because nothing
// reads it afterwards.
template <typename Fn> bool editFirst(QList<Comment>& list, const QString& id, const Fn& edit) {
    for (auto& entry : list) {
        if (entry.id == id) {
            edit(entry);
            return true;
        }
        if (editFirst(entry.replies, id, edit))
            return true;
    }
    return false;
}

} // namespace

// isStoredCopyOf compares against this exact text, so a pending media comment must carry it
// unchanged or its stored copy is not recognised.
QString mediaPlaceholder() {
    return QStringLiteral("(ميديا)");
}

// The id alone decides, so a stored comment's id must not begin with the prefix.
bool isPending(const Comment& comment) {
    return comment.id.startsWith(kTempPrefix);
}

QString filterLabel(const QString& filter) {
    if (filter == QLatin1String("newest"))
        return QStringLiteral("الأحدث");
    if (filter == QLatin1String("engaged"))
        return QStringLiteral("الأكثر تفاعلا");
    if (filter == QLatin1String("oldest"))
        return QStringLiteral("الأقدم");
    return QStringLiteral("كل التعليقات");
}

// The sorts are stable: entries with equal times or equal engagement keep the order they came in.
void sortByFilter(QList<Comment>& list, const QString& filter) {
    if (filter == QLatin1String("newest"))
        std::stable_sort(list.begin(), list.end(), [](const Comment& a, const Comment& b) {
            return a.createdAt > b.createdAt;
        });
    else if (filter == QLatin1String("oldest"))
        std::stable_sort(list.begin(), list.end(), [](const Comment& a, const Comment& b) {
            return a.createdAt < b.createdAt;
        });
    else if (filter == QLatin1String("engaged"))
        std::stable_sort(list.begin(), list.end(), [](const Comment& a, const Comment& b) {
            return engagement(a) > engagement(b);
        });
}

bool isStoredCopyOf(const Comment& stored, const Comment& pending) {
    // The placeholder exists only on the pending side; the stored comment has empty text, so it is
    // turned back to empty before comparing. Ids can't be compared, since the pending one is
    // temporary.
    const QString sentText = pending.content == mediaPlaceholder() ? QString() : pending.content;
    return !isPending(stored) && stored.userId == pending.userId &&
           stored.parentId.value_or(QString()) == pending.parentId.value_or(QString()) &&
           stored.content == sentText;
}

QList<Comment> shownList(const QList<Comment>& local, const QList<Comment>& delivered,
                         const QSet<QString>& removedIds,
                         const QHash<QString, ReactionType>& localReactions, const QString& filter,
                         QSet<QString>* reconciled) {
    QList<Comment> shown;
    // Entries of `local` that are not pending are skipped: stored comments are taken from
    // `delivered` alone and so don't show twice.
    for (const auto& entry : local) {
        if (!isPending(entry))
            continue;
        const bool stored = std::any_of(delivered.begin(), delivered.end(),
                                        [&](const Comment& d) { return isStoredCopyOf(d, entry); });
        if (!stored)
            shown.append(entry);
    }
    for (const auto& entry : delivered) {
        if (!removedIds.contains(entry.id))
            shown.append(entry);
    }
    // Visits the top level only. With no matching sort filter, the pending entries stay ahead of
    // the delivered ones.
    for (auto& entry : shown) {
        const auto it = localReactions.constFind(entry.id);
        if (it == localReactions.constEnd())
            continue;
        // Counts move only while the delivered reaction differs from the local choice. With 3
        // likes delivered and no own reaction, a local like shows 4; once the delivered entry
        // holds that like, its count is taken as it is and not raised again.
        if (*it != entry.currentUserReaction) {
            // applyReaction works on a list, so the entry goes through a list of one and comes
            // back changed.
            QList<Comment> one{entry};
            applyReaction(one, entry.id, *it);
            entry = one.first();
        } else if (reconciled) {
            // The delivered entry has caught up, so the caller can drop its local choice. A null
            // `reconciled` skips the report.
            reconciled->insert(entry.id);
        }
    }
    sortByFilter(shown, filter);
    return shown;
}

bool addReply(QList<Comment>& list, const QString& parentId, const Comment& reply) {
    return editFirst(list, parentId, [&](Comment& c) {
        QList<Comment> replies = c.replies;
        replies.append(reply);
        c = c.copyWith({.replies = replies});
    });
}

// The result tells whether the parent was found; it is true even when the parent has no reply with
// that id.
bool removeReply(QList<Comment>& list, const QString& parentId, const QString& replyId) {
    return editFirst(list, parentId, [&](Comment& c) {
        QList<Comment> replies = c.replies;
        replies.removeIf([&](const Comment& r) { return r.id == replyId; });
        c = c.copyWith({.replies = replies});
    });
}

bool updateContent(QList<Comment>& list, const QString& commentId, const QString& content) {
    return editFirst(list, commentId, [&](Comment& c) { c = c.copyWith({.content = content}); });
}

// Removes matches on this level first, then goes into the entries that are left. A removed comment
// takes its replies with it.
void removeEverywhere(QList<Comment>& list, const QString& commentId) {
    list.removeIf([&](const Comment& c) { return c.id == commentId; });
    for (auto& entry : list)
        removeEverywhere(entry.replies, commentId);
}

bool applyReaction(QList<Comment>& list, const QString& commentId, ReactionType reaction) {
    return editFirst(list, commentId, [&](Comment& c) {
        QMap<ReactionType, int> counts = c.reactionCounts;
        const ReactionType old = c.currentUserReaction;
        // The old reaction may be missing from the counts; then there is nothing to take back.
        if (old != ReactionType::None && counts.contains(old)) {
            // A count that drops to zero leaves the map. Changing from a like with count 1 to
            // another reaction with count 2 removes the like and gives 3; choosing the same
            // reaction again takes one off and puts it back.
            const int left = std::clamp(counts.value(old) - 1, 0, 999999);
            if (left == 0)
                counts.remove(old);
            else
                counts[old] = left;
        }
        if (reaction != ReactionType::None)
            counts[reaction] = counts.value(reaction) + 1;
        c = c.copyWith({.currentUserReaction = reaction, .reactionCounts = counts});
    });
}

QString storageExtension(const QString& localPath) {
    // extensionOf reads the last path segment only, so "a.b/c" has none.
    const QString dotted = media::MimeTable::extensionOf(localPath);
    // One dot and one to ten lower-case letters or digits; an extension in any other shape is
    // stored as "bin".
    static const QRegularExpression plain(QStringLiteral("^\\.[a-z0-9]{1,10}$"));
    if (!plain.match(dotted).hasMatch())
        return QStringLiteral("bin");
    if (!media::MimeTable::fromExtension(dotted) && !media::MimeTable::isExecutable(dotted))
        return QStringLiteral("bin");
    // The dot is cut off here because storagePath puts its own in: ".jpg" becomes "jpg".
    return dotted.mid(1);
}

QString storagePath(const QString& postId, qint64 ms, const QString& extension, bool voice) {
    return (voice ? QStringLiteral("comments/voice/") : QStringLiteral("comments/")) + postId +
           u'/' + QString::number(ms) + u'.' + extension;
}

QString tempCopyName(qint64 ms, const QString& pickedName) {
    QString safe = pickedName;
    for (QChar& ch : safe) {
        // Works on UTF-16 units, so a character made of two units becomes two underscores. Path
        // separators are replaced too: "a/b.txt" gives "a_b.txt".
        const char16_t u = ch.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '.' || u == ' ' || u == '_' || u == '-';
        if (!keep)
            ch = u'_';
    }
    // A name of dots alone would point at a folder.
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("file");
    return QStringLiteral("comment_file_") + QString::number(ms) + u'_' + safe;
}

QString formatDuration(int seconds) {
    // Negative lengths count as zero. Minutes are not folded into hours: 75 gives "01:15" and 3600
    // gives "60:00".
    const int s = std::max(seconds, 0);
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

qint64 maxAttachmentBytes(CommentType type) {
    switch (type) {
    case CommentType::Image:
        return 15 * kMiB;
    case CommentType::Video:
        return 100 * kMiB;
    case CommentType::Voice:
        return 10 * kMiB;
    case CommentType::File:
        return 25 * kMiB;
    case CommentType::Text:
    case CommentType::Sticker:
        break;
    }
    // attachmentRefusal reads zero as "this kind takes no file", so a kind that gains attachments
    // needs its own limit above.
    return 0;
}

QString attachmentRefusal(CommentType type, qint64 sizeBytes) {
    // The kind is checked before the size; otherwise a limit of zero would be reported as a file
    // that is too large. The limit itself is still accepted: an image of exactly 15 * 1024 * 1024
    // bytes passes.
    const qint64 max = maxAttachmentBytes(type);
    if (max == 0)
        return QStringLiteral("لا يمكن إرفاق ملف بهذا النوع من التعليقات");
    if (sizeBytes <= 0)
        return QStringLiteral("الملف فارغ");
    if (sizeBytes > max)
        return QStringLiteral("الملف أكبر من الحد المسموح (%1 ميغابايت)").arg(max / kMiB);
    return {};
}

StickerPreview stickerPreviewOf(const QString& url) {
    // Looks at the end of the whole text, so an address with a query after ".json" is not taken
    // for an animation.
    if (url.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return StickerPreview::Animation;
    static const QRegularExpression image(QStringLiteral("\\.(jpe?g|png|gif|bmp|webp)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return image.match(url).hasMatch() ? StickerPreview::Image : StickerPreview::FileRow;
}

QString fileRowName(const QString& value) {
    // Strict parsing rejects backslashes, so a Windows path such as "C:\docs\a.pdf" falls through
    // to the last line and gives "a.pdf".
    const QUrl url(value, QUrl::StrictMode);
    if (url.isValid() && !url.path().isEmpty()) {
        const QString name = url.fileName();
        if (!name.isEmpty())
            return name;
    }
    // Without a backslash lastIndexOf gives -1, and mid(0) returns the whole text. That also
    // covers an address whose path ends in a slash and so has no file name.
    return value.mid(value.lastIndexOf(u'\\') + 1);
}

bool sameEntry(const Comment& a, const Comment& b) {
    // A field added to Comment that a row draws must be added here too, or a change in it passes
    // as no change. The reply counts are compared last, which lets the loop below index both lists
    // alike.
    if (a.id != b.id || a.parentId != b.parentId || a.userId != b.userId ||
        a.userName != b.userName || a.userAvatar != b.userAvatar || a.content != b.content ||
        a.isVerified != b.isVerified || a.isGoldVerified != b.isGoldVerified ||
        a.createdAt != b.createdAt || a.type != b.type || a.mediaUrl != b.mediaUrl ||
        a.voiceUrl != b.voiceUrl || a.voiceDuration != b.voiceDuration || a.linkUrl != b.linkUrl ||
        a.linkMeta != b.linkMeta || a.reactionCounts != b.reactionCounts ||
        a.currentUserReaction != b.currentUserReaction || a.depth != b.depth ||
        a.replyToUserName != b.replyToUserName || a.listenCount != b.listenCount ||
        a.replies.size() != b.replies.size())
        return false;
    for (qsizetype i = 0; i < a.replies.size(); ++i) {
        if (!sameEntry(a.replies[i], b.replies[i]))
            return false;
    }
    return true;
}

} // namespace halvio::comments_sheet
