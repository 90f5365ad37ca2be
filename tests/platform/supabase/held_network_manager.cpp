/*
 * Asks holdIf about each request. One it declines, or any request while holdIf is unset, goes to
 * the base class for an ordinary answer; one it picks is recorded here and returned as a pending
 * CannedReply, which the test later finishes through `held`.
 */
#include "held_network_manager.h"

#include <QNetworkRequest>

namespace halvio::supabase::test {

HeldNetworkManager::HeldNetworkManager(QObject* parent)
    : CaptureNetworkManager(parent) {}

QNetworkReply* HeldNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    const QByteArray url = request.url().toEncoded();
    QByteArray body;
    if (outgoingData) {
        body = outgoingData->readAll();
        // The base class reads the body again, so the device must go back to its start.
        outgoingData->reset();
    }
    if (!holdIf || !holdIf(url, body))
        return CaptureNetworkManager::createRequest(op, request, outgoingData);
    CapturedRequest captured;
    captured.method = op == PostOperation ? "POST" : op == PutOperation ? "PUT" : "GET";
    captured.url = url;
    captured.body = body;
    captured.hasBody = !body.isEmpty();
    requests.append(captured);
    auto* reply = new CannedReply(op, request, CannedReply::Pending{}, this);
    // Held through a QPointer, so the entry turns null if the reply is deleted before its
    // delivery.
    held.append(reply);
    return reply;
}

} // namespace halvio::supabase::test
