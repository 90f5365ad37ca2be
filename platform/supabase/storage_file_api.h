#pragma once

#include "platform/supabase/http_request.h"
#include "platform/supabase/storage_options.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace halvio::supabase {

class HttpTransport;

// The objects of one bucket: `client.storage().from(u"avatars"_s)`. Every call throws
// BackendError (Storage) with the server's `statusCode` in `code`.
class StorageFileApi {
public:
    StorageFileApi(QPointer<HttpTransport> transport, QString storageUrl, QString bucket);

    QCoro::Task<FileUploadResponse> upload(const QString& path, const QByteArray& data,
                                           const FileOptions& options = {}) const;
    // Uploads the file as it is read from the disk; the content type is guessed from its name
    // and first bytes when not given.
    QCoro::Task<FileUploadResponse> uploadFile(const QString& path, const QString& localFile,
                                               FileOptions options = {}) const;
    // Multipart form upload (the file part named "" as the platform's web client sends it).
    QCoro::Task<FileUploadResponse> uploadForm(const QString& path, const QByteArray& data,
                                               const QString& fileName,
                                               const FileOptions& options = {}) const;
    QCoro::Task<FileUploadResponse> update(const QString& path, const QByteArray& data,
                                           const FileOptions& options = {}) const;
    QCoro::Task<QByteArray> download(const QString& path,
                                     const std::optional<TransformOptions>& transform = {}) const;

    QString getPublicUrl(const QString& path, const UrlOptions& options = {}) const;
    QCoro::Task<QString> createSignedUrl(QString path, int expiresIn,
                                         const UrlOptions& options = {}) const;
    QCoro::Task<QList<SignedUrl>> createSignedUrls(const QStringList& paths, int expiresIn,
                                                   const UrlOptions& options = {}) const;
    QCoro::Task<SignedUploadUrl> createSignedUploadUrl(const QString& path,
                                                       bool upsert = false) const;
    QCoro::Task<FileUploadResponse> uploadToSignedUrl(const QString& path, const QString& token,
                                                      const QByteArray& data,
                                                      const FileOptions& options = {}) const;

    QCoro::Task<QJsonArray> list(const QString& prefix = {},
                                 const SearchOptions& options = {}) const;
    QCoro::Task<QJsonArray> remove(const QStringList& paths) const;
    QCoro::Task<> move(const QString& from, const QString& to,
                       const QString& destinationBucket = {}) const;
    QCoro::Task<QString> copy(const QString& from, const QString& to,
                              const QString& destinationBucket = {}) const;
    // The object's row with camel-case keys (bucketId, contentType, …).
    QCoro::Task<QJsonObject> info(const QString& path) const;
    QCoro::Task<bool> exists(const QString& path) const;

    const QString& bucket() const { return m_bucket; }

    // The same bucket, its calls owned by `context`: destroyed first, it aborts them and their
    // awaiters get CancelledError.
    StorageFileApi owner(QObject* context) const;
    // The same for an owner that may be gone already: its calls then end cancelled.
    StorageFileApi owner(const QPointer<QObject>& context) const;

private:
    HttpRequest withOwner(HttpRequest request) const;

    // `localFile`, when given, is the body instead of `data`.
    QCoro::Task<FileUploadResponse> uploadOrUpdate(QByteArray method, QString path, QByteArray data,
                                                   FileOptions options, QByteArray query,
                                                   QString localFile = {}) const;
    QCoro::Task<QJsonValue> json(QByteArray method, QString path, QJsonValue body,
                                 QList<QPair<QByteArray, QByteArray>> headers = {}) const;

    QPointer<HttpTransport> m_transport;
    QString m_storageUrl; // {url}/storage/v1
    QString m_bucket;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

} // namespace halvio::supabase
