#pragma once

#include <QObject>

namespace halvio {

// The number of unread support messages, told to whoever listens at the moment it changes:
// nothing is replayed to a new listener. Each MessagesService has its own.
class UnreadCountStream : public QObject {
    Q_OBJECT
public:
    void push(int count) { Q_EMIT counted(count); }

Q_SIGNALS:
    void counted(int count);
};

} // namespace halvio
