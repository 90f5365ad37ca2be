#pragma once

#include "app/chats/message.h"
#include "platform/async/generation.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class ChatsApi;

// The live list of a chat's newest messages. A read (messages, replied-to messages and
// reactions in three requests) opens it and never waits for the realtime connection; after it
// the `messages` stream of this chat delivers its rows as whole lists, and they are shown as
// they come, with the reactions and replied-to messages already known. The `message_reactions`
// stream is heard only for this chat's messages: its first list and each change there are read
// again (a burst of them once), a change elsewhere costs nothing. Ends with its parent.
class MessageStream : public QObject {
    Q_OBJECT
public:
    using ListCallback = std::function<void(const QList<Message>&)>;
    using ErrorCallback = std::function<void(const std::exception_ptr&)>;

    MessageStream(ChatsApi& api, QString chatId, int limit, QObject* parent);

    // Starts the streams; `onList` gets every list, oldest first.
    void listen(ListCallback onList, ErrorCallback onError = {});
    // Reads the list again now (the opening read, the screen's refresh).
    void reload();
    // The backend answered the user's own reaction to `messageId`: the lists carry it from now
    // on, and a read sent before it does not bring the older state back.
    void reactionAnswered(const QString& messageId, const std::optional<QString>& mine,
                          const QMap<QString, int>& counts);
    // Reads over REST so far, and lists delivered from the stream's rows alone.
    int reads() const { return m_reads; }
    int rowDeliveries() const { return m_rowDeliveries; }

private:
    QCoro::Task<> read();
    void applyMessageRows(const QJsonArray& rows);
    void applyReactionRows(const QJsonArray& rows);
    // The stream's rows as messages, with what the reads told of each; false when one of them
    // replies to a message not known yet.
    bool composeFromRows(QList<Message>& out) const;
    QList<QString> listedIds() const;

    ChatsApi& m_api;
    QString m_chatId;
    int m_limit;
    ListCallback m_onList;
    ErrorCallback m_onError;
    QTimer m_burst;
    Generation m_reads_;
    int m_reads = 0;
    bool m_readOnce = false;
    // The messages stream's newest list; none before its first delivery.
    std::optional<QJsonArray> m_rows;
    int m_rowDeliveries = 0;
    // Moves on with every list of rows: a read's answer older than one of them is not shown.
    Generation m_rowLists;
    // Each message as the last read gave it (reactions, or the user's own answered since), and
    // the replied-to messages known.
    QHash<QString, Message> m_known;
    QHash<QString, std::shared_ptr<const Message>> m_replies;
    // Messages whose reactions were answered after the read of that number was sent.
    QHash<QString, int> m_answeredAfter;
    // This chat's rows of the reactions stream (reaction id -> message, user and type); none
    // before its first delivery.
    std::optional<QHash<QString, QString>> m_reactionRows;
};

} // namespace halvio
