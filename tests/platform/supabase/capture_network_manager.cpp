/*
 * Turns a request into a CapturedRequest, appends it to `requests` and then picks the answer:
 * first the handler, then the head of the queue, then a fixed 599. The record is appended before
 * the answer is chosen but after the handler's argument is complete, so a handler that looks at
 * `requests` finds the current request last.
 */
#include "capture_network_manager.h"

#include "canned_reply.h"

#include <QNetworkRequest>

namespace halvio::supabase::test {

CaptureNetworkManager::CaptureNetworkManager(QObject* parent)
    : QNetworkAccessManager(parent) {}

QNetworkReply* CaptureNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                    QIODevice* outgoingData) {
    CapturedRequest captured;
    switch (op) {
    case GetOperation:
        captured.method = "GET";
        break;
    case HeadOperation:
        captured.method = "HEAD";
        break;
    case PostOperation:
        captured.method = "POST";
        break;
    case PutOperation:
        captured.method = "PUT";
        break;
    case DeleteOperation:
        captured.method = "DELETE";
        break;
    default:
        // Verbs without an operation of their own, such as PATCH, arrive as CustomOperation with
        // the verb in this attribute.
        captured.method = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        break;
    }
    captured.url = request.url().toEncoded();
    for (const QByteArray& name : request.rawHeaderList())
        captured.headers.append({name.toLower(), request.rawHeader(name)});
    if (outgoingData) {
        captured.body = outgoingData->readAll();
        captured.hasBody = !captured.body.isEmpty();
    }
    requests.append(captured);

    std::optional<CannedResponse> response;
    if (handler)
        response = handler(captured);
    // A handler that returns nullopt passes the request on to the queue; when it does answer, the
    // queue is left untouched.
    if (!response && !responses.isEmpty())
        response = responses.takeFirst();
    if (!response)
        response = CannedResponse{599, {}, QByteArrayLiteral("no canned answer")};
    return new CannedReply(op, request, *response, this);
}

} // namespace halvio::supabase::test
