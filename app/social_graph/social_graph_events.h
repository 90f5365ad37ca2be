#pragma once

#include <QObject>
#include <QString>

namespace halvio {

// What the social graph of one signed-in client changed: a follow relation (a follow, an
// unfollow, a request sent, withdrawn or answered), a block and a mute. Said once, by the API
// that made the change, and heard by every list, button and count that shows it, in front or
// not. One per root (inside its SocialGraphApi), so another session's changes are not heard.
class SocialGraphEvents : public QObject {
    Q_OBJECT

public:
    void announceRelation(const QString& readerId, const QString& userId);
    void announceBlock(const QString& userId, bool blocked);
    void announceMute(const QString& userId, const QString& kind, bool muted);

    // Whether a mute of `kind` (as muteChanged says it) hides `content` ("posts", "stories",
    // "videos"): a mute of that kind or of the whole user.
    static bool hides(const QString& kind, const QString& content);

Q_SIGNALS:
    // `readerId` follows, or asked to follow, `userId`, or no longer does; ids as lower-case text.
    void relationChanged(const QString& readerId, const QString& userId);
    // The signed-in user blocked `userId` or lifted the block; the backend has it.
    void blockChanged(const QString& userId, bool blocked);
    // The signed-in user muted `userId` (the whole user: "__all__", or one kind: "posts",
    // "stories", "videos") or lifted it; the backend has it.
    void muteChanged(const QString& userId, const QString& kind, bool muted);
};

} // namespace halvio
