#pragma once

#include "app/chats/message.h"
#include "platform/async/generation.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

namespace halvio {

class ChatsApi;

// The live list of a chat's newest messages: the realtime streams of `messages` (this chat)
// and `message_reactions` only say that something changed; each burst of changes is read again
// as one list (messages, replied-to messages and reactions in three requests), the latest read
// winning. Ends with its parent.
class MessageStream : public QObject {
    Q_OBJECT
public:
    using ListCallback = std::function<void(const QList<Message>&)>;
    using ErrorCallback = std::function<void(const std::exception_ptr&)>;

    MessageStream(ChatsApi& api, QString chatId, int limit, QObject* parent);

    // Starts the streams; `onList` gets every list read, oldest first.
    void listen(ListCallback onList, ErrorCallback onError = {});
    // Reads the list again now (the screen's refresh).
    void reload();
    int reads() const { return m_reads; }

private:
    QCoro::Task<> read();

    ChatsApi& m_api;
    QString m_chatId;
    int m_limit;
    ListCallback m_onList;
    ErrorCallback m_onError;
    QTimer m_burst;
    Generation m_reads_;
    int m_reads = 0;
};

} // namespace halvio
