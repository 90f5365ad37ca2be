#pragma once

#include "app/chats/message.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace halvio {

// What a message bubble shows, decided from the message and the screen's state alone, so that
// both conversation screens draw the same and the decisions are testable without widgets.
class MessageBubbleRules {
public:
    enum class Content {
        Text,
        Heart,
        Emoji,
        Deleted,
        Image,
        OfficialImage,
        Video,
        OfficialVideo,
        Audio,
        File,
        SharedPost,
        Unsupported,
    };
    // What a sideways swipe does: the reply panel's direction answers, the delete panel's
    // direction deletes an own message (after asking); the other party's message is never
    // deleted.
    enum class Swipe { None, Reply, Delete };

    static Content contentOf(const Message& message, bool locallyDeleted, bool officialChat);
    static bool isHeart(const QString& content);

    // "h:mm ص/م" in Eastern Arabic digits, local time.
    static QString formatMessageTime(const QDateTime& time);
    // The date line above a message, counted from `now` in whole 24-hour periods.
    static QString formatMessageDateTime(const QDateTime& time, const QDateTime& now);
    static QString formatMessageDateTime(const QDateTime& time);

    // Whether the message is the newest (by creation) of the user's own read messages.
    static bool isLatestReadOutgoingMessage(const Message& message, const QList<Message>& messages,
                                            const QString& me);

    // The file row: the name shown (the content, else the address's last segment) and the
    // label of its circle (upper-case extension, "?" without one).
    static QString fileDisplayName(const Message& message);
    static QString fileExtension(const QString& displayName);
    static QString fileExtensionLabel(const QString& displayName);

    // Seconds as "m:ss" (minutes not limited to 59), ordinary digits.
    static QString formatDuration(qint64 seconds);

    // Dragging toward the end of the reading direction (`towardEnd`) shows the reply panel.
    static Swipe swipeAction(bool towardEnd, bool own);
    // A swipe counts once it passed this share of the row.
    static constexpr double kSwipeShare = 0.3;

    // Web and e-mail addresses of a text as links; the rest escaped.
    static QString linkifiedHtml(const QString& text, const QString& linkColor);
    // Addresses a tap may open: http, https and mailto only.
    static bool isOpenableLink(const QUrl& url);
};

} // namespace halvio
