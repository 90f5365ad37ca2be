#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>

#include <functional>
#include <optional>

namespace halvio::supabase::test {

// A request as the client handed it to Qt: what goes on the wire, before any network.
struct CapturedRequest {
    QByteArray method;
    QByteArray url; // fully encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hasBody = false;
};

struct CannedResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// Records every request and answers it from a queue (or a handler) without touching the
// network. With nothing queued it answers 599 so a test never waits on a missing reply.
class CaptureNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using Handler = std::function<std::optional<CannedResponse>(const CapturedRequest&)>;

    explicit CaptureNetworkManager(QObject* parent = nullptr);

    QList<CapturedRequest> requests;
    QList<CannedResponse> responses;
    Handler handler;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};

} // namespace halvio::supabase::test
