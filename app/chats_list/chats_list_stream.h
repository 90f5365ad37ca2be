#pragma once

#include "app/chats/chat.h"
#include "platform/async/generation.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <exception>
#include <functional>

namespace halvio {

class ChatsListApi;

// The live list of the caller's conversations: the realtime streams of `chats`, `messages`
// and the caller's `chat_visibility` only say that something changed; each burst is read again
// as one list (a fixed number of requests, never one per chat), the latest read winning.
// Ends with its parent.
class ChatsListStream : public QObject {
    Q_OBJECT
public:
    using ListCallback = std::function<void(const QList<Chat>&)>;
    using ErrorCallback = std::function<void(const std::exception_ptr&)>;

    ChatsListStream(ChatsListApi& api, QObject* parent);
    void listen(ListCallback onList, ErrorCallback onError);
    void reload();
    int reads() const { return m_reads; }

private:
    QCoro::Task<> read();

    ChatsListApi& m_api;
    ListCallback m_onList;
    ErrorCallback m_onError;
    QTimer m_burst;
    Generation m_generation;
    int m_reads = 0;
};

} // namespace halvio
