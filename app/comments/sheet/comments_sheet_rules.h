#pragma once

#include "app/comments/comment.h"
#include "app/comments/comment_type.h"
#include "app/reactions/reaction_type.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace halvio::comments_sheet {

// The prefix of every pending comment's id, and of a chosen sticker's entry.
inline constexpr auto kTempPrefix = QLatin1String("temp_");
// The text a pending comment shows when only a file goes with it.
QString mediaPlaceholder();

bool isPending(const Comment& comment);

// The four orders of the top-level comments; any other value shows as "all".
QString filterLabel(const QString& filter);
// Orders top-level entries only; "all" (and any other value) keeps the given order.
void sortByFilter(QList<Comment>& list, const QString& filter);

// Whether `stored` is the stored copy of `pending`: same author, same parent (absent = empty)
// and the text it was sent with (the empty text for a media placeholder).
bool isStoredCopyOf(const Comment& stored, const Comment& pending);

// What the list shows: pending entries of `local` whose stored copy is not in `delivered`,
// then the delivered entries not removed in the sheet; local reaction choices applied to
// top-level entries; sorted by `filter`. Ids whose choice the stream already shows go to
// `reconciled`.
QList<Comment> shownList(const QList<Comment>& local, const QList<Comment>& delivered,
                         const QSet<QString>& removedIds,
                         const QHash<QString, ReactionType>& localReactions, const QString& filter,
                         QSet<QString>* reconciled);

// Whether two entries draw alike: every field a row shows, the replies below included.
bool sameEntry(const Comment& a, const Comment& b);

// Edits at any depth; each returns whether a comment with the id was found.
bool addReply(QList<Comment>& list, const QString& parentId, const Comment& reply);
bool removeReply(QList<Comment>& list, const QString& parentId, const QString& replyId);
bool updateContent(QList<Comment>& list, const QString& commentId, const QString& content);
// Removes every entry with the id, at every depth.
void removeEverywhere(QList<Comment>& list, const QString& commentId);
// The reader's reaction set to `reaction` on the comment with the id, counts following.
bool applyReaction(QList<Comment>& list, const QString& commentId, ReactionType reaction);

// ---- Attachments ----

// The extension a stored file takes: from the file's base name only, lower case, when the
// media table knows it (executables included: they are stored as downloads); "bin" otherwise.
QString storageExtension(const QString& localPath);
// "comments/<post>/<ms>.<ext>", or "comments/voice/<post>/<ms>.<ext>" for a recording.
QString storagePath(const QString& postId, qint64 ms, const QString& extension, bool voice);
// "comment_file_<ms>_<name>" with every character but A-Z, a-z, 0-9, ".", space, "_" and "-"
// replaced by "_".
QString tempCopyName(qint64 ms, const QString& pickedName);
// "MM:SS", each at least two digits.
QString formatDuration(int seconds);

// The largest local file each kind may send, in bytes; 0 for kinds that send none.
qint64 maxAttachmentBytes(CommentType type);
// The refusal text for a local file of this kind, or empty when it may be sent.
QString attachmentRefusal(CommentType type, qint64 sizeBytes);

// How a pending sticker address is previewed.
enum class StickerPreview { Animation, Image, FileRow };
StickerPreview stickerPreviewOf(const QString& url);
// The name the file row shows: the last path segment of the address, else the text after the
// last backslash.
QString fileRowName(const QString& value);

} // namespace halvio::comments_sheet
