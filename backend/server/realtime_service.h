#pragma once

#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/realtime_channel.h"
#include "backend/server/realtime_message.h"
#include "backend/server/realtime_presence.h"
#include "backend/server/realtime_serializer.h"
#include "backend/server/server.h"
#include "backend/server/service.h"

#include <optional>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

namespace halvio::backend {

class RealtimeChangeFeed;
class RealtimeConnection;
class Server;
class WebSocketPeer;
class Worker;

// /realtime/v1: Phoenix channels over WebSocket (heartbeat, join/leave, token updates,
// broadcast, presence, postgres changes) and the REST broadcast endpoints. All channel state
// lives on the server thread; a row change is re-read on a worker as each subscriber, so a
// change reaches only those whose own read would see the row.
class RealtimeService : public QObject, public Service {
    Q_OBJECT
public:
    RealtimeService();
    ~RealtimeService() override;

    void registerRoutes(Server& server) override;
    void start(Server& server) override;
    void stop() override;

private:
    // One matched channel of a change, with what the worker needs to check it.
    struct Delivery {
        std::shared_ptr<WebSocketPeer> socket;
        std::shared_ptr<RealtimeChannelGate> gate; // the join's: shut once it has ended
        QString topic;
        RequestContext ctx;
        QList<RealtimeBinding> bindings;
        RealtimeSerializer serializer{RealtimeSerializer::Version::V2}; // the socket's
        std::shared_ptr<const RealtimeSerializer::ChangeFrame> frame;   // the channel's
    };

    // The reason a join of `topic` on `c` by `userId` is refused by the caps on channels per
    // socket and per user; empty when it may go ahead.
    QString capRefusal(RealtimeConnection* c, const QString& topic, const QString& userId) const;
    // The channels each user holds over all sockets, for the per-user cap.
    void countChannel(const QString& userId, qsizetype delta);

    void accept(const std::shared_ptr<WebSocketPeer>& socket);
    void onMessage(RealtimeConnection* c, const RealtimeMessage& m);
    void join(RealtimeConnection* c, const RealtimeMessage& m);
    void finishJoin(RealtimeConnection* c, const RealtimeMessage& m, RealtimeChannel ch,
                    const QJsonArray& replyBindings);
    // Sends the system error, then closes the channel.
    void endChannel(RealtimeConnection* c, const QString& topic, const QString& reason);
    void sweepChannels();
    void leave(RealtimeConnection* c, const QString& topic, bool notify);
    void updateToken(RealtimeConnection* c, RealtimeChannel& ch, const QString& token);
    // Delivers to the readers of the topic's public or private room, with the verified
    // sender (empty: none) stamped over whatever the message claimed.
    void broadcast(RealtimeConnection* from, const RealtimeChannel* fromChannel,
                   const QString& topic, bool isPrivate, const QString& senderId,
                   const RealtimeMessage& m);
    void presence(RealtimeConnection* c, RealtimeChannel& ch, const RealtimeMessage& m);
    void pushPresenceDiff(const QString& routeKey, const QJsonObject& diff);
    void onChange(const QJsonObject& change);
    // What the reads of a change need of its table.
    struct TableShape {
        QSet<QString> columnSet;
        QHash<QString, QString> types; // column → its type, as a cast names it
        QStringList pk;
        QJsonArray columns; // as the change message lists them
        bool wholeOld = false;
    };
    // Reads `change` back for each share of its subscribers on the workers and sends what each
    // may see.
    void submitChecks(const QJsonObject& change, const QList<QList<Delivery>>& shares);
    static void checkAndSend(Worker& w, const QPointer<RealtimeService>& self,
                             const QJsonObject& change, const TableShape& shape,
                             const QList<Delivery>& deliveries);
    // Runs on a worker: the table's columns and key; nullopt when it has none.
    static std::optional<TableShape> readShape(Worker& w, const QByteArray& relation);
    void dropConnection(quint64 id);

    void restBroadcast(const HttpRequest& req, const RequestContext& ctx, Responder responder);

    // Caller of a token sent over the socket: the key's role for none or the key itself.
    std::optional<RequestContext> resolveToken(RealtimeConnection* c, const QString& token,
                                               QString* reason) const;
    struct Access {
        bool ok = false;
        bool readBroadcast = false;
        bool writeBroadcast = false;
        bool readPresence = false;
        bool writePresence = false;
    };
    // Runs on a worker: what the caller's policies allow on a private topic (without the
    // "realtime:" prefix).
    static Access authorize(Worker& w, const RequestContext& ctx, const QString& subTopic);

    static void reply(RealtimeConnection* c, const RealtimeMessage& m, const QString& status,
                      const QJsonObject& response);

    // Runs on a worker: which deliveries (by their place in the list) may see the change, and
    // the message each is sent, encoded for its socket.
    static QList<QPair<qsizetype, QByteArray>> check(Worker& w, const QJsonObject& change,
                                                     const TableShape& shape,
                                                     const QList<Delivery>& deliveries);

    // SQL condition a deleted row (read back as the table's name) must meet to be seen by
    // `role`; empty when the role may not read the table at all.
    static QString deleteVisibility(Worker& w, const QByteArray& relation, const QString& role);

    Server* m_server = nullptr;
    QHash<quint64, RealtimeConnection*> m_connections;
    qsizetype m_lastDeliveries = 0; // of the last change, for the next one's lists
    QHash<QString, qsizetype> m_channelsOfUser;
    QHash<QString, RealtimePresence> m_presence; // route key → presence
    std::unique_ptr<RealtimeChangeFeed> m_feed;
    QTimer m_idleCheck;
    QTimer m_sweep;
    bool m_sessionCheckRunning = false;
    quint64 m_nextConnection = 1;
    quint64 m_nextChannel = 1;
    qint64 m_nextBindingId = 31000000;
};

} // namespace halvio::backend
