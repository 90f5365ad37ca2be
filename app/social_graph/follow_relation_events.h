#pragma once

#include <QObject>
#include <QString>

namespace halvio {

// Tells every screen of the process that a reader's follow relation to a user changed (a follow,
// an unfollow, a request sent or withdrawn, a request answered), so the buttons and counts that
// show it elsewhere read it again instead of keeping what they read when built.
class FollowRelationEvents : public QObject {
    Q_OBJECT

public:
    static FollowRelationEvents& instance();

    void announce(const QString& readerId, const QString& userId);

Q_SIGNALS:
    // `readerId` follows, or asked to follow, `userId`, or no longer does; ids as lower-case text.
    void relationChanged(const QString& readerId, const QString& userId);
};

} // namespace halvio
