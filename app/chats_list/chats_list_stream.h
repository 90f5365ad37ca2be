#pragma once

#include "app/chats/chat.h"
#include "platform/async/generation.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

namespace halvio {

class ChatsListApi;

// The live list of the caller's conversations. A new message and its chat's new label are
// applied to the list as the `messages` and `chats` streams deliver them (row, time, unread
// count, order), with no read. What the rows cannot tell (a chat not in the list, a read mark
// beyond the streams' window, a deleted message, a visibility change) reads the list again as
// one burst (a fixed number of requests, never one per chat), the latest read winning.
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
    using Rows = QHash<QString, QJsonObject>;

    QCoro::Task<> read();
    void applyMessageRows(const QJsonArray& rows);
    void applyChatRows(const QJsonArray& rows);
    // False when the row's chat is not in the list as last read.
    bool applyNewMessage(const QJsonObject& row);
    bool applyChatRow(const QJsonObject& row);
    // A change the rows cannot be applied for: the list is read again.
    void readAgain();
    void deliver();
    Chat* chatOf(const QString& chatId);

    ChatsListApi& m_api;
    QString m_me;
    ListCallback m_onList;
    ErrorCallback m_onError;
    QTimer m_burst;
    QTimer m_delivery;
    Generation m_generation;
    int m_reads = 0;
    int m_readsInFlight = 0;
    std::optional<QList<Chat>> m_chats;
    // Each chat's newest message as the last read saw it: a message up to it is counted there.
    QHash<QString, QDateTime> m_readThrough;
    std::optional<Rows> m_messageRows;
    std::optional<Rows> m_chatRows;
};

} // namespace halvio
