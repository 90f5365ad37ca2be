/*
 * Declares the entry point for buckets, which keeps only a weak pointer to the transport and the
 * base address it passes on to StorageFileApi.
 */
#pragma once

#include "platform/supabase/storage_file_api.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace halvio::supabase {

class HttpTransport;

// `client.storage()`: buckets and, through from(bucket), their objects.
class StorageClient {
public:
    StorageClient(QPointer<HttpTransport> transport, QString storageUrl);

    StorageFileApi from(const QString& bucket) const;
    QCoro::Task<QJsonObject> getBucket(QString id) const;
    QCoro::Task<QJsonArray> listBuckets() const;

private:
    QPointer<HttpTransport> m_transport;
    // No trailing slash: paths such as /bucket are appended directly.
    QString m_storageUrl;
};

} // namespace halvio::supabase
