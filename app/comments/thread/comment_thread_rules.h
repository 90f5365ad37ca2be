#pragma once

#include "app/comments/comment.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace halvio {

// The pure rules of the threaded comment view, apart from its widgets.
class CommentThreadRules {
public:
    // ---- Item and replies ----

    // The replies shown under a comment: all of them with one reply or when expanded, else
    // only the first.
    static QList<Comment> repliesToShow(const Comment& comment, bool expanded);
    // The chip over two or more replies: "عرض جميع الردود (٣)" or "إخفاء الردود (٣)".
    static QString toggleLabel(int directReplies, bool expanded);
    // The author's name and avatar: the comment's own, or, for an empty or placeholder name,
    // the cached profile's "name", else "username" (and its "avatar_url").
    struct Author {
        QString name;
        QString avatar;
    };
    static Author resolveAuthor(const Comment& comment, const std::optional<QJsonObject>& cached);

    // ---- Menus ----

    // Signed in, and the comment's author.
    static bool isOwn(const Comment& comment, const std::optional<QString>& readerId);
    // "@name" and "#tag" lose their mark; anything else stays as it is.
    static QString withoutMark(const QString& target, QChar mark);
    // Object names of the entries, in order: the action-row menu and the long-press sheet.
    static QStringList shortMenuEntries(const Comment& comment, bool own);
    static QStringList optionsSheetEntries(bool own);
    static const QStringList& reportReasons();

    // ---- Voice ----

    // "٠١:٠٥ / ٠٢:٠٥": position and total (the comment's duration when it has one).
    static QString voiceTimeText(qint64 positionMs, qint64 totalMs,
                                 const std::optional<int>& voiceDurationSeconds);
    static constexpr int kBarCount = 15;
    // Rest height of bar i: 3, 6, 9, 12 repeating; while playing the odd bars rise by 2 to 4
    // px with the millisecond part of the clock.
    static qreal barHeight(int index, bool playing, int clockMillis);
    static QColor barColor(int index, qint64 positionMs, qint64 totalMs, bool playing);

    // ---- Media ----

    enum class MediaForm { None, Image, VideoPlaceholder, Animation, File };
    static MediaForm mediaFormOf(const Comment& comment);
    // The last path segment of the address, or the whole address when it has none.
    static QString fileNameOf(const QString& address);
    // An address of the project's storage that may be opened: https (http only when the
    // storage itself is on this machine), same host and port, below the storage path, no
    // user part and no "..". Anything else is never opened or fetched for a full view.
    static bool isOpenableStorageAddress(const QString& address, const QUrl& storageUrl);
};

} // namespace halvio
