/*
 * Reads bucket descriptions from the storage service and hands out StorageFileApi objects for work
 * inside a bucket. getBucket and listBuckets both go through getJson, which sends a GET and
 * returns the parsed body or throws BackendError.
 */
#include "platform/supabase/storage_client.h"

#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"

#include <QJsonDocument>
#include <QUrl>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QJsonValue> getJson(QPointer<HttpTransport> transport, QByteArray url) {
    // The transport is held weakly and may be destroyed before the call, so this check must
    // precede send.
    if (!transport)
        throw BackendError(BackendError::Kind::Client, 0, u"client is gone"_s);
    HttpRequest request;
    request.method = "GET";
    request.url = std::move(url);
    const HttpResponse response = co_await transport->send(std::move(request));
    if (!response.ok())
        throw BackendError::fromStorage(response.status, response.body);
    // Wrapping the body in brackets lets a bare value parse as well; an empty body becomes [] with
    // size 0 and is refused.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + response.body + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        throw BackendError(BackendError::Kind::Storage, response.status,
                           u"unreadable answer from the storage service"_s, u"unreadable_answer"_s);
    co_return doc.array().at(0);
}

} // namespace

StorageClient::StorageClient(QPointer<HttpTransport> transport, QString storageUrl)
    : m_transport(std::move(transport))
    , m_storageUrl(std::move(storageUrl)) {}

StorageFileApi StorageClient::from(const QString& bucket) const {
    return StorageFileApi(m_transport, m_storageUrl, bucket);
}

QCoro::Task<QJsonObject> StorageClient::getBucket(QString id) const {
    // The id is one path segment, so a slash in it is escaped too: a/b becomes a%2Fb.
    const QJsonValue value = co_await getJson(m_transport, m_storageUrl.toUtf8() + "/bucket/" +
                                                               QUrl::toPercentEncoding(id));
    co_return value.toObject();
}

QCoro::Task<QJsonArray> StorageClient::listBuckets() const {
    const QJsonValue value = co_await getJson(m_transport, m_storageUrl.toUtf8() + "/bucket");
    co_return value.toArray();
}

} // namespace halvio::supabase
