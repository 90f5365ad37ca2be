#pragma once

#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/request_context.h"
#include "backend/server/service.h"
#include "backend/server/storage_name_locks.h"
#include "backend/server/storage_signer.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace halvio::backend {

class PgResult;
class Worker;

// /storage/v1: buckets and objects. Object rows live in storage.objects and every statement
// about them runs as the caller, so the row-level policies decide who may upload, read,
// replace and delete; the bytes live in <data dir>/storage/<bucket>/<name>.
class StorageService : public Service {
public:
    void registerRoutes(Server& server) override;

private:
    HttpResponse handle(const HttpRequest& req, const RequestContext& ctx, Worker& w) const;

    HttpResponse listBuckets(const HttpRequest& req, const RequestContext& ctx, Worker& w) const;
    HttpResponse getBucket(const QString& id, const RequestContext& ctx, Worker& w) const;
    HttpResponse createBucket(const HttpRequest& req, const RequestContext& ctx, Worker& w) const;
    HttpResponse updateBucket(const QString& id, const HttpRequest& req, const RequestContext& ctx,
                              Worker& w) const;
    HttpResponse emptyBucket(const QString& id, const RequestContext& ctx, Worker& w) const;
    HttpResponse deleteBucket(const QString& id, const RequestContext& ctx, Worker& w) const;

    HttpResponse upload(const QString& bucket, const QString& name, bool upsert,
                        const HttpRequest& req, const RequestContext& ctx, Worker& w) const;
    HttpResponse download(const QString& bucket, const QString& name, const HttpRequest& req,
                          const RequestContext& ctx, Worker& w) const;
    HttpResponse downloadPublic(const QString& bucket, const QString& name, const HttpRequest& req,
                                Worker& w) const;
    HttpResponse downloadSigned(const QString& bucket, const QString& name, const HttpRequest& req,
                                Worker& w) const;
    HttpResponse info(const QString& bucket, const QString& name, const RequestContext& ctx,
                      Worker& w) const;
    HttpResponse sign(const QString& bucket, const QString& name, const HttpRequest& req,
                      const RequestContext& ctx, Worker& w) const;
    HttpResponse signMany(const QString& bucket, const HttpRequest& req, const RequestContext& ctx,
                          Worker& w) const;
    HttpResponse list(const QString& bucket, const HttpRequest& req, const RequestContext& ctx,
                      Worker& w) const;
    HttpResponse remove(const QString& bucket, const HttpRequest& req, const RequestContext& ctx,
                        Worker& w) const;
    HttpResponse moveOrCopy(bool copy, const HttpRequest& req, const RequestContext& ctx,
                            Worker& w) const;

    // Serves the file of an object row (JSON of id, metadata) read with the caller's rights.
    HttpResponse serveFile(const QString& bucket, const QString& name, const QByteArray& rowJson,
                           const HttpRequest& req) const;
    static HttpResponse dbError(const PgResult& r, const RequestContext& ctx);
    // Where files were kept by name before they were kept by object id; read and adopted.
    QString bucketRoot(const QString& bucket) const { return m_root + u'/' + bucket; }
    // The file of the object with this id; nullopt for anything but an object id.
    std::optional<QString> objectFile(const QString& id) const;
    // objectFile, with a file still kept by name moved there first.
    std::optional<QString> storedFile(const QString& id, const QString& bucket,
                                      const QString& name) const;
    void removeStored(const QString& id, const QString& bucket, const QString& name) const;

    QString m_root;    // <data dir>/storage, files by name from before
    QString m_objects; // <data dir>/storage-objects, files by object id
    QString m_staging; // <data dir>/storage-staging
    mutable StorageNameLocks m_locks;
    std::unique_ptr<StorageSigner> m_signer;
};

} // namespace halvio::backend
