#pragma once

#include "app/composer/composer_post.h"
#include "platform/async/one_shot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

namespace halvio {

class MediaApi;
class PostCreateApi;
struct NewPost;
class UploadJob;
class UploadManagerService;

// One publish of the draft composer, as a job that does not belong to the sheet: it runs to
// its end when the sheet is gone. Files go up one at a time; a file that gets no address
// (failed, or kept for later while offline) stops the publish before the post exists, and the
// files this publish already stored are removed again. The job deletes itself when done.
class ComposerPublisher : public QObject {
    Q_OBJECT
public:
    struct Services {
        PostCreateApi* posts = nullptr;
        MediaApi* media = nullptr;
        UploadManagerService* uploads = nullptr;
        // The space route of a target publish: the new post's id.
        std::function<QCoro::Task<QString>(NewPost post)> createSpacePost{};
        // What a target publish does once its post exists (the attached file, the place); the
        // warnings for the author. The post stays published whatever happens here.
        std::function<QCoro::Task<QStringList>(QString postId)> afterCreate{};
    };

    ComposerPublisher(Services services, ComposerPost post);

    // Starts the publish on the next turn of the event loop.
    void start();

    // The new post's id, or the failure that stopped the publish.
    OneShot<QString> done() const { return m_done; }
    // The failure as the sheet words it: a user-facing error's own message, else `fallback`
    // for what the user cannot act on.
    static QString failureText(const std::exception_ptr& error, const QString& fallback);
    // Storage paths this publish stored (removed again after a failure).
    const QStringList& storedPaths() const { return m_stored; }

Q_SIGNALS:
    // Progress over all media files; the file's base name and kind.
    void progressed(double fraction, const QString& fileName, const QString& fileType);
    void uploadsFinished();
    // A file of this publish is in storage (removed again when the publish fails).
    void fileStored(const QString& storagePath);
    // A target publish stored a local file at `storagePath` (kept for its next try).
    void mediaStored(const QString& localPath, const QString& storagePath, const QString& address);
    // Something after the post's creation did not go through; the post is published.
    void warned(const QString& text);

private:
    QCoro::Task<> run();
    QCoro::Task<QString> publish();
    QCoro::Task<QString> publishToTarget();
    QCoro::Task<> afterPostExists(QString postId);
    QCoro::Task<QStringList> uploadSlider();
    QCoro::Task<QStringList> uploadMedia();
    QCoro::Task<QString> uploadOne(QString storagePath, QString filePath, int index, int count);

    Services m_services;
    ComposerPost m_post;
    OneShot<QString> m_done;
    QStringList m_stored;
    // The post exists: from here on a failure removes nothing.
    bool m_created = false;
    QPointer<UploadJob> m_job;
};

} // namespace halvio
