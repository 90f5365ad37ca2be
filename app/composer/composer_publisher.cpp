/*
 * Carries one publish from start to end: files go to storage first, then the post is created, then
 * its feeling and mentions are attached. run() drives it and picks up each failure; publish()
 * builds the draft composer's own post or hands over to publishToTarget(). The two share m_stored,
 * the paths a failed publish has to remove, and m_created, which marks the point from which those
 * files belong to a post. The result goes out through the one-shot handle, after which the job
 * deletes itself.
 */
#include "app/composer/composer_publisher.h"

#include "app/composer/composer_logging.h"
#include "app/composer/composer_rules.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/media/media_api.h"
#include "app/media/upload_job.h"
#include "app/media/upload_manager_service.h"
#include "app/posts/post_create_api.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace halvio {

ComposerPublisher::ComposerPublisher(Services services, ComposerPost post)
    : m_services(services)
    , m_post(std::move(post)) {
    // A file the caller uploaded for this post is listed from the start, so a failure before the
    // post exists removes it like the job's own uploads.
    if (m_post.storedPath)
        m_stored.append(*m_post.storedPath);
}

void ComposerPublisher::start() {
    // The run begins in a later turn of the event loop, which gives the caller time to connect to
    // the signals. With this as the context, the timer does nothing if the job is deleted first.
    QTimer::singleShot(0, this, [this] { spawn(run(), u"composer publish"_s); });
}

QString ComposerPublisher::failureText(const std::exception_ptr& error, const QString& fallback) {
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so an empty error skips to the
        // fallback path. A UserFacingError is already worded for the user and is returned as it
        // is; other types drop through to the general text.
        if (error)
            std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        return e.message();
    } catch (...) {
    }
    return ErrorUtils::userFriendlyMessage(error, fallback);
}

QCoro::Task<> ComposerPublisher::run() {
    // The exception is carried out of the handler because the clean-up below has to co_await,
    // which a catch block does not allow.
    std::exception_ptr failure;
    QString postId;
    try {
        postId = co_await publish();
    } catch (...) {
        failure = std::current_exception();
    }
    // A target publish that lost its connection may have stored its files and even its post:
    // the files stay for its next try, which finds the post by its publish key.
    const bool keepForRetry = m_post.target && ErrorUtils::isNetworkError(failure);
    if (failure) {
        // Stops an upload that is still held when the publish fails. A paused one has cleared
        // m_job before, so it is left to the upload manager.
        if (m_job)
            m_job->cancel();
        // Files are removed only while no post shows them. If the third picture of a slider fails,
        // m_stored holds the first two paths and both go; once m_created is set, a later error
        // leaves them in place.
        if (!m_stored.isEmpty() && !m_created && !keepForRetry) {
            const QStringList stored = m_stored;
            try {
                co_await m_services.media->removeMedia(stored);
            } catch (const std::exception& e) {
                // A failed removal is only logged, so the waiting caller gets the failure that
                // stopped the publish and not this one.
                qCDebug(lcComposer)
                    << "files of a failed publish not removed:" << ErrorUtils::errorText(e);
            }
        }
        // Settled after the removal has ended, so a caller that reacts by trying again does not
        // run into a deletion still under way.
        m_done.fail(failure);
    } else {
        m_done.resolve(postId);
    }
    // The job owns itself, so a pointer to it must not be used after this without a guard.
    // deleteLater waits for the event loop, which lets this coroutine finish first.
    deleteLater();
}

QCoro::Task<QString> ComposerPublisher::publish() {
    if (m_post.target)
        co_return co_await publishToTarget();
    // Stays empty unless the post follows the user's setting; then NewPost keeps its own default
    // privacy.
    std::optional<PostPrivacy> privacy;
    if (m_post.followPrivacySetting)
        privacy = co_await m_services.posts->postVisibilitySetting();
    // An anonymous post is shown without asking who follows whom (that would tell readers
    // who wrote it), so the backend takes none for followers only.
    if (m_post.isAnonymous && privacy == PostPrivacy::Followers)
        throw UserFacingError(
            u"لا يمكن نشر منشور مجهول للمتابعين فقط: اجعل ظهور منشوراتك للجميع أو انشره باسمك"_s);
    // Uploads start only after the privacy refusal above, so a refused post does not send its
    // pictures first.
    QStringList slider;
    if (!m_post.sliderImages.isEmpty() && m_post.isSlider)
        slider = co_await uploadSlider();
    QStringList addresses;
    if (!m_post.media.isEmpty())
        addresses = co_await uploadMedia();

    NewPost post;
    post.content = m_post.text;
    // An explicit media type wins, then a link, then plain text: a picture post that also has a
    // link stays an Image post.
    post.type =
        m_post.mediaType ? *m_post.mediaType : (m_post.linkUrl ? PostType::Link : PostType::Text);
    // A file already in storage comes first. Otherwise one upload fills mediaUrl and several fill
    // mediaUrls, so three pictures give a list of three and leave mediaUrl unset.
    if (m_post.mediaAddress)
        post.mediaUrl = m_post.mediaAddress;
    else if (addresses.size() == 1)
        post.mediaUrl = addresses.first();
    else if (addresses.size() > 1)
        post.mediaUrls = addresses;
    post.linkUrl = m_post.linkUrl;
    post.linkMeta = m_post.linkMeta;
    post.bgColor = m_post.bgColorHex;
    if (m_post.gradient)
        post.gradientColors = ComposerRules::gradientText(*m_post.gradient);
    if (!slider.isEmpty()) {
        post.sliderImages = slider;
        post.isSlider = true;
    }
    post.isBeforeAfter = m_post.isBeforeAfter;
    post.isAnonymous = m_post.isAnonymous;
    if (privacy)
        post.privacy = *privacy;
    const QString postId = co_await m_services.posts->createPostAndReturnId(post);
    // Set before the steps that follow, because an error in them must not make run() delete files
    // that the new post already shows.
    m_created = true;
    co_await afterPostExists(postId);
    co_return postId;
}

QCoro::Task<QString> ComposerPublisher::publishToTarget() {
    const ComposerPost::Target target = *m_post.target;
    using Route = ComposerPost::Target::Route;
    if (m_post.isAnonymous && target.privacy == PostPrivacy::Followers)
        throw UserFacingError(
            u"لا يمكن نشر منشور مجهول للمتابعين فقط: اجعل ظهور منشوراتك للجميع أو انشره باسمك"_s);
    QStringList addresses;
    const int count = int(target.uploads.size());
    for (int i = 0; i < count; ++i) {
        const ComposerPost::Target::Upload upload = target.uploads.at(i);
        const QString name = QFileInfo(upload.localPath).fileName();
        const QString kind = ComposerRules::getFileType(upload.localPath);
        // The fraction counts whole files: with three uploads the second begins at 1/3 and ends at
        // 2/3.
        Q_EMIT progressed(double(i) / count, name, kind);
        // The address from an earlier try is used again, so the file is neither read nor sent a
        // second time. Its place in the order is kept.
        if (upload.address) {
            addresses.append(*upload.address);
            continue;
        }
        auto reading = m_services.media->readLocalFileOffThread(upload.localPath);
        const QByteArray bytes = co_await std::move(reading);
        QString address;
        bool there = false;
        try {
            address = co_await m_services.media->uploadMediaWithContentType(
                bytes, upload.storagePath, upload.contentType);
        } catch (const supabase::BackendError& e) {
            // An earlier try stored it and lost the answer: the name is this publish's own.
            if (e.status != 409 && e.code != u"409"_s)
                throw;
            there = true;
        }
        // The upload call gave no address in this case, so it is built from the bucket and the
        // storage path.
        if (there)
            address = m_services.media->client()
                          .storage()
                          .from(m_services.media->options().bucket)
                          .getPublicUrl(upload.storagePath);
        // A file found from an earlier try is listed too, so a failure other than a lost
        // connection removes it with the rest.
        m_stored.append(upload.storagePath);
        Q_EMIT fileStored(upload.storagePath);
        // Gives a listener the address to keep, so that a next try can fill it in and skip this
        // file.
        Q_EMIT mediaStored(upload.localPath, upload.storagePath, address);
        addresses.append(address);
        Q_EMIT progressed(double(i + 1) / count, name, kind);
    }
    Q_EMIT uploadsFinished();
    // Added after the uploads, so it does not move the first two addresses, which a before/after
    // post depends on.
    if (m_post.mediaAddress && !m_post.mediaAddress->isEmpty())
        addresses.append(*m_post.mediaAddress);

    NewPost post;
    post.content = m_post.text;
    post.linkUrl = m_post.linkUrl;
    post.linkMeta = m_post.linkMeta;
    post.bgColor = m_post.bgColorHex;
    post.isAnonymous = m_post.isAnonymous;
    post.publishKey = target.publishKey;
    post.privacy = target.privacy;
    post.commentPermission = target.commentPermission;
    post.isAiContent = target.isAiContent;
    // A working copy, since the before/after case takes its two pictures out of the list.
    // Addresses a, b, c become before a, after b and media c; with exactly two, mediaUrls stays
    // unset.
    QStringList media = addresses;
    if (target.route != Route::Plain && m_post.isBeforeAfter) {
        // The first two addresses are the two states; the rest stay ordinary media.
        if (media.size() < 2)
            throw UserFacingError(u"يرجى اختيار صورتين لوضع قبل/بعد"_s);
        post.beforeImage = media.takeFirst();
        post.afterImage = media.takeFirst();
        post.isBeforeAfter = true;
    }
    // Unlike in publish(), a single file also goes into the list here.
    if (!media.isEmpty())
        post.mediaUrls = media;
    QString postId;
    if (target.route == Route::Space) {
        post.spaceId = target.id;
        // An empty std::function would throw bad_function_call, so its absence is turned into a
        // message the user can read.
        if (!m_services.createSpacePost)
            throw UserFacingError(u"النشر في المساحات غير متاح بعد"_s);
        postId = co_await m_services.createSpacePost(post);
    } else {
        // A community post differs from a plain one only by this id; both use the same create
        // call.
        if (target.route == Route::Community)
            post.communityId = target.id;
        postId = co_await m_services.posts->createPostAndReturnId(post);
    }
    m_created = true;
    // Optional steps on a post that already exists. Their warnings are passed on, and an exception
    // is logged without failing the publish.
    if (m_services.afterCreate) {
        try {
            const QStringList warnings = co_await m_services.afterCreate(postId);
            for (const QString& w : warnings)
                Q_EMIT warned(w);
        } catch (const std::exception& e) {
            qCDebug(lcComposer) << "steps after the post failed:" << ErrorUtils::errorText(e);
        }
    }
    co_await afterPostExists(postId);
    co_return postId;
}

QCoro::Task<> ComposerPublisher::afterPostExists(QString postId) {
    if (m_post.feelingId) {
        const int feelingId = *m_post.feelingId;
        const QString feelingText = m_post.feelingText;
        // A false result is only logged: the post stays published without its feeling.
        const bool stored =
            co_await m_services.posts->setPostReaction(postId, feelingId, feelingText);
        if (!stored)
            qCDebug(lcComposer) << "the post keeps no feeling";
    }
    if (!m_post.mentionedUserIds.isEmpty()) {
        // Saving mentions is caught here, so a failure costs the mentions and not the publish.
        const QStringList mentioned = m_post.mentionedUserIds;
        try {
            // Rows and notifications of an anonymous post name no sender.
            if (m_post.isAnonymous)
                co_await m_services.posts->createAnonymousPostMentions(mentioned, postId);
            else
                co_await m_services.posts->createPostMentions(mentioned, postId);
        } catch (const std::exception& e) {
            qCDebug(lcComposer) << "mentions not saved:" << ErrorUtils::errorText(e);
        }
    }
}

QCoro::Task<QStringList> ComposerPublisher::uploadSlider() {
    QStringList out;
    for (int i = 0; i < m_post.sliderImages.size(); ++i) {
        const QString file = m_post.sliderImages.at(i);
        // The index goes along with the time because two pictures can fall into the same
        // millisecond. The pictures are sent one after another, so the addresses come out in the
        // author's order.
        const QString path =
            ComposerRules::sliderStoragePath(QDateTime::currentMSecsSinceEpoch(), i, file);
        auto reading = m_services.media->readLocalFileOffThread(file);
        const QByteArray bytes = co_await std::move(reading);
        const QString contentType = ComposerRules::sliderContentType(file);
        // A slider that misses a picture the author chose is not published.
        const QString address =
            co_await m_services.media->uploadMediaWithContentType(bytes, path, contentType);
        // Listed only once the upload has succeeded, so the clean-up does not ask for files that
        // were not stored. No progress is sent for slider pictures.
        m_stored.append(path);
        Q_EMIT fileStored(path);
        out.append(address);
    }
    co_return out;
}

QCoro::Task<QStringList> ComposerPublisher::uploadMedia() {
    QStringList out;
    const int count = int(m_post.media.size());
    for (int i = 0; i < count; ++i) {
        const QString file = m_post.media.at(i);
        const QString path =
            ComposerRules::mediaStoragePath(QDateTime::currentMSecsSinceEpoch(), i, file);
        Q_EMIT progressed(double(i) / count, QFileInfo(file).fileName(),
                          ComposerRules::getFileType(file));
        const QString address = co_await uploadOne(path, file, i, count);
        out.append(address);
        Q_EMIT progressed(double(i + 1) / count, QFileInfo(file).fileName(),
                          ComposerRules::getFileType(file));
    }
    // Sent once after the last file; the publish section hides its bar on it.
    Q_EMIT uploadsFinished();
    co_return out;
}

// Turns the signals of an upload job into one awaited address. The strings are taken by value
// because the coroutine outlasts the caller's expression while it is suspended.
QCoro::Task<QString> ComposerPublisher::uploadOne(QString storagePath, QString filePath, int index,
                                                  int count) {
    UploadJob* job = m_services.uploads->uploadFile(storagePath, filePath);
    // Kept so that run() can cancel the upload if the publish fails while it is current.
    m_job = job;
    OneShot<QString> shot;
    const QString name = QFileInfo(filePath).fileName();
    const QString kind = ComposerRules::getFileType(filePath);
    connect(job, &UploadJob::progressed, this,
            [this, shot, job, storagePath, name, kind, index, count](const UploadProgress& r) {
                switch (r.status) {
                case UploadStatus::completed:
                    // A completed upload without an address counts as a failure, since the post
                    // would have nothing to show. The path is recorded before the shot resolves,
                    // so it is in m_stored by the time the publish goes on.
                    if (r.url && !r.url->isEmpty()) {
                        m_stored.append(storagePath);
                        Q_EMIT fileStored(storagePath);
                        shot.resolve(*r.url);
                    } else {
                        shot.fail(std::runtime_error("upload gave no address"));
                    }
                    break;
                case UploadStatus::error:
                    job->cancel();
                    shot.fail(std::runtime_error(r.message.toStdString()));
                    break;
                // m_job is cleared before the shot fails; otherwise run() would cancel the upload
                // that is meant to wait for the connection.
                case UploadStatus::paused:
                    // The upload manager keeps it and sends it when the connection is back;
                    // this post does not wait, and its next try gets the stored address.
                    m_job = nullptr;
                    shot.fail(UserFacingError(u"لا يوجد اتصال بالإنترنت"_s));
                    break;
                default:
                    // The file's own fraction is placed within the whole: the third of four files
                    // at one half gives (2 + 0.5) / 4 = 0.625.
                    Q_EMIT progressed((index + r.progress) / count, name, kind);
                    break;
                }
            });
    // Ends the wait for a job that finishes without one of the outcomes above. After a completed
    // upload this can come second, so the code relies on the shot keeping its first result.
    connect(job, &UploadJob::finished, this,
            [shot] { shot.fail(std::runtime_error("upload ended without an address")); });
    // Covers a job that is destroyed without a last signal, which would leave the await below
    // hanging.
    shot.failOnDestroy(job, std::runtime_error("upload ended without an address"));
    const QString address = co_await shot;
    // Reached only on success, so a later failure of the publish does not cancel a job that is
    // already done.
    m_job = nullptr;
    co_return address;
}

} // namespace halvio
