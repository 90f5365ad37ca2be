#pragma once

#include <QObject>

namespace halvio {

// The number of unread support messages, told to whoever listens at the moment it changes:
// nothing is replayed to a new listener.
class UnreadCountStream : public QObject {
    Q_OBJECT
public:
    // The process's stream; it lives as long as the process.
    static UnreadCountStream& instance();

    void push(int count) { Q_EMIT counted(count); }

Q_SIGNALS:
    void counted(int count);
};

} // namespace halvio
