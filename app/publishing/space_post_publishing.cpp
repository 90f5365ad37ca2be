/*
 * Publishes the composer's draft through a ComposerPublisher job and reads the post back.
 * publish() derives a key and an upload list from the draft, gives the job the space route and the
 * steps that follow the post's creation, awaits it and then reads the result. The key, its
 * fingerprint, the publish time and the map of stored files live across calls, so a second
 * publish() of an unchanged draft repeats the key and reuses the uploads until forgetKey() drops
 * them. The later steps work on copies and QPointers, since the job can go on when this object is
 * gone.
 */
#include "app/publishing/space_post_publishing.h"

#include "app/composer/composer_publisher.h"
#include "app/core/error_utils.h"
#include "app/media/upload_tracker.h"
#include "app/posts/post_create_api.h"
#include "app/posts/post_reads_api.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/publishing_logging.h"
#include "app/publishing/space_posts_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// What the steps after the post's creation need, copied: the job may outlive the sheet.
struct AfterCreateInputs {
    PublishingRules::Route route = PublishingRules::Route::Plain;
    std::optional<ComposerPreviewPanel::File> file;
    std::optional<QJsonObject> location;
    QString userId;
    // Not owned and not guarded, unlike uploadEvents: it has to stay alive until the file is
    // stored.
    PublishingApi* publishing = nullptr;
    // Gone with its root while the file goes up: nothing more is told.
    QPointer<UploadTracker> uploadEvents;
    std::function<QCoro::Task<std::optional<QString>>(QString, double, double)> createLocation;
    std::function<QCoro::Task<bool>(QString, QString)> attachPostLocation;
    // Tells the publishing object which post now has its file, so that a retry can leave the
    // upload out.
    std::function<void(QString postId, QString address)> fileStored;
    std::function<void(bool uploading, double progress)> fileProgress;
};

// The post already exists here, so a std::exception in either step becomes a warning in the
// returned list instead of failing the publish. Both parameters are taken by value because the
// coroutine still reads them after its caller has returned.
QCoro::Task<QStringList> runAfterCreate(AfterCreateInputs in, QString postId) {
    QStringList warnings;
    if (in.file && in.publishing) {
        const QString name = in.file->name;
        if (in.uploadEvents)
            in.uploadEvents->notifyProgress(postId, name, 0);
        if (in.fileProgress)
            in.fileProgress(true, 0);
        // Without a path there is nothing to upload: the author gets a warning, and the place step
        // below still runs.
        if (in.file->path.isEmpty()) {
            warnings.append(u"فشل رفع الملف: "_s + u"لا يمكن قراءة الملف"_s);
            if (in.uploadEvents)
                in.uploadEvents->notifyProgress(postId, name, 0);
        } else {
            try {
                const QString storagePath = PublishingRules::postFileStoragePath(
                    in.userId, postId, QDateTime::currentMSecsSinceEpoch(), name);
                const QString address =
                    co_await in.publishing->uploadPostFile(in.file->path, storagePath);
                // The row holds the address, so it is written after the upload. A false result is
                // only logged; fileStored still runs, so a retry that meets this post does not
                // upload the file again.
                const bool recorded = co_await in.publishing->recordPostFile(
                    postId, name, PublishingRules::fileTypeOf(name), in.file->size, address);
                if (!recorded)
                    qCDebug(lcPublishing) << "the file is stored without its row";
                if (in.fileStored)
                    in.fileStored(postId, address);
                if (in.uploadEvents)
                    in.uploadEvents->notifyCompleted(postId, name);
            } catch (const std::exception& e) {
                warnings.append(u"فشل رفع الملف: "_s + ErrorUtils::errorText(e));
                if (in.uploadEvents)
                    in.uploadEvents->notifyProgress(postId, name, 0);
            }
        }
        // Reached after success, after a caught failure and for an empty path, so the uploading
        // state set above is ended in each case.
        if (in.fileProgress)
            in.fileProgress(false, 0);
    }
    // The space posts service attaches the place of a space post itself.
    if (in.location && in.route != PublishingRules::Route::Space) {
        try {
            const PublishingRules::Place place = PublishingRules::placeFrom(*in.location);
            std::optional<QString> id = place.id;
            // An id already in the draft wins. A new place needs a name and both coordinates: a
            // name with only a latitude creates nothing and ends in the first warning below.
            if (!id && !place.name.isEmpty() && place.latitude && place.longitude &&
                in.createLocation)
                id = co_await in.createLocation(place.name, *place.latitude, *place.longitude);
            if (!id)
                warnings.append(u"فشل إنشاء الموقع الجغرافي قبل نشر المنشور."_s);
            else if (in.attachPostLocation)
                co_await in.attachPostLocation(*id, postId);
        } catch (const std::exception& e) {
            warnings.append(u"فشل ربط الموقع الجغرافي بالمنشور: "_s + ErrorUtils::errorText(e));
        }
    }
    co_return warnings;
}

// The key stands for this post: another text, media or target is another post, which an
// earlier try's post must not answer for, nor lend its stored files to.
QString fingerprintOf(const SpacePostPublishing::Draft& draft,
                      const PublishingRules::Target& target, const QStringList& locals) {
    // JSON keeps the fields apart where joined text could make two drafts look alike: text "ab"
    // with target "c" and text "a" with target "bc" stay different. QJsonObject orders its keys,
    // so equal drafts give equal strings.
    QJsonObject f;
    f.insert(u"text"_s, draft.post.text);
    f.insert(u"media"_s, QJsonArray::fromStringList(locals));
    f.insert(u"sticker"_s, draft.post.mediaAddress.value_or(QString()));
    f.insert(u"file"_s, draft.file ? draft.file->path : QString());
    f.insert(u"route"_s, int(target.route));
    f.insert(u"target"_s, target.id);
    return QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact));
}

// The space route: the post made by the space posts service, which also attaches the place;
// `made` keeps the post as the service answered it.
std::function<QCoro::Task<QString>(NewPost)>
spacePostCreator(SpacePostsService* spacePosts, std::optional<QJsonObject> location,
                 std::shared_ptr<std::optional<Post>> made) {
    return [spacePosts, location, made](NewPost p) -> QCoro::Task<QString> {
        SpacePostsService::NewSpacePost s;
        s.spaceId = p.spaceId.value_or(QString());
        s.content = p.content;
        s.mediaUrls = p.mediaUrls.value_or(QStringList());
        s.linkUrl = p.linkUrl;
        s.linkMeta = p.linkMeta;
        s.bgColor = p.bgColor;
        s.beforeImage = p.beforeImage;
        s.afterImage = p.afterImage;
        s.isBeforeAfter = p.isBeforeAfter;
        s.isAnonymous = p.isAnonymous;
        s.location = location;
        s.publishKey = p.publishKey;
        s.privacy = p.privacy;
        s.commentPermission = p.commentPermission;
        s.isAiContent = p.isAiContent;
        // The coroutine is a lambda without captures that gets what it needs as arguments, which
        // its own frame holds. Captures would live in the lambda object and dangle once that
        // object is gone during the wait.
        return [](SpacePostsService* service, SpacePostsService::NewSpacePost args,
                  std::shared_ptr<std::optional<Post>> out) -> QCoro::Task<QString> {
            // The converted post goes into `out` before the id is returned, so publish() finds it
            // there once the job is done.
            const SpacePost created = co_await service->createSpacePost(std::move(args));
            *out = SpacePostsService::convertToFeedPost(created);
            co_return created.id;
        }(spacePosts, std::move(s), made);
    };
}

} // namespace

SpacePostPublishing::SpacePostPublishing(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {}

// Needed after a successful publish: with the old key still set, the same text sent to the same
// target again would count as a retry and could be answered with the earlier post. m_publishMs
// needs no reset, as an empty key makes publish() set it anew.
void SpacePostPublishing::forgetKey() {
    m_key.clear();
    m_fingerprint.clear();
    m_storedFiles.clear();
}

// Builds one upload per local file, in the order of `locals`. With voiceLast the last entry is the
// recorded clip and gets a voice path, so the caller must have appended it last. A file found in
// m_storedFiles also carries its address from the earlier try.
QList<ComposerPost::Target::Upload> SpacePostPublishing::uploadsFor(const QString& folder,
                                                                    const QStringList& locals,
                                                                    bool voiceLast) const {
    QList<ComposerPost::Target::Upload> uploads;
    for (int i = 0; i < locals.size(); ++i) {
        const QString local = locals.at(i);
        const bool voice = voiceLast && i == locals.size() - 1;
        // The folder is part of the key, so a file stored under one target's folder does not
        // answer for another's.
        const QString key = folder + u'|' + local;
        ComposerPost::Target::Upload upload;
        upload.localPath = local;
        if (m_storedFiles.contains(key)) {
            upload.storagePath = m_storedFiles.value(key).first;
            upload.address = m_storedFiles.value(key).second;
        } else {
            // Each object its own time, fixed for this publish so a retry names it the same.
            const qint64 ms = m_publishMs + i;
            upload.storagePath = voice ? PublishingRules::voiceStoragePath(folder, ms, local)
                                       : PublishingRules::mediaStoragePath(folder, ms, i, local);
        }
        upload.contentType = PublishingRules::mimeFromExtension(PublishingRules::extensionOf(local))
                                 .value_or(QString());
        uploads.append(upload);
    }
    return uploads;
}

// Packs the draft's file and place with the services into a function that takes the new post's id.
// Its callbacks hold a QPointer, so they do nothing once this object is destroyed.
std::function<QCoro::Task<QStringList>(QString postId)>
SpacePostPublishing::afterCreateSteps(const Draft& draft, PublishingRules::Route route) {
    AfterCreateInputs in;
    in.route = route;
    in.file = draft.file;
    in.location = draft.location;
    in.userId = draft.userId;
    in.publishing = m_services.publishing;
    in.uploadEvents = m_services.uploadEvents;
    in.createLocation = m_services.createLocation;
    in.attachPostLocation = m_services.attachPostLocation;
    QPointer<SpacePostPublishing> self{this};
    in.fileStored = [self](QString postId, QString address) {
        if (!self)
            return;
        // Remembered before the signal goes out, so a slot that publishes again already finds the
        // file noted.
        self->m_fileStoredForPost.insert(postId, address);
        Q_EMIT self->fileStored(address);
    };
    in.fileProgress = [self](bool uploading, double progress) {
        if (self)
            Q_EMIT self->fileProgress(uploading, progress);
    };
    // A retry that met its earlier post does not store the file a second time.
    const QHash<QString, QString> stored = m_fileStoredForPost;
    // `stored` is a snapshot from before this try. When the post id is in it, the file is taken
    // out of the inputs and only the place step is left. This lambda merely starts runAfterCreate,
    // so its captures need not outlive the call.
    return [in, stored](QString postId) -> QCoro::Task<QStringList> {
        AfterCreateInputs inputs = in;
        if (stored.contains(postId))
            inputs.file.reset();
        return runAfterCreate(std::move(inputs), std::move(postId));
    };
}

// A failure of the job comes back in Outcome::failure instead of being thrown, so the caller must
// look there first. The key is kept after failure and success alike.
QCoro::Task<SpacePostPublishing::Outcome>
SpacePostPublishing::publish(Draft draft, PublishingRules::Target target,
                             PostPublishOptions options) {
    QPointer self{this};
    m_warnings.clear();
    QStringList locals = draft.media;
    // The clip goes last, which uploadsFor() counts on through voiceLast.
    if (draft.voice)
        locals.append(*draft.voice);
    const QString fingerprint = fingerprintOf(draft, target, locals);
    // A draft sent to one space, cut off and sent again unchanged keeps its key; the same draft
    // sent to a second space gets a new key, a new time and an empty file map.
    if (m_key.isEmpty() || fingerprint != m_fingerprint) {
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_publishMs = QDateTime::currentMSecsSinceEpoch();
        m_fingerprint = fingerprint;
        m_storedFiles.clear();
    }
    const QString folder = PublishingRules::targetFolder(target.route, target.id);
    ComposerPost post = draft.post;
    ComposerPost::Target job;
    job.route = target.route;
    job.id = target.id;
    job.privacy = PublishingRules::privacyFor(options.visibility);
    job.commentPermission = PublishingRules::commentPermissionFor(options.commentPermission);
    job.isAiContent = options.isAiContent;
    job.publishKey = m_key;
    job.uploads = uploadsFor(folder, locals, draft.voice.has_value());
    post.target = job;

    // A copy, so the route and the steps set below belong to this job and m_services.job stays as
    // it was given.
    ComposerPublisher::Services services = m_services.job;
    // The space post as the service answered it: the published post when the read after fails.
    const auto spaceMade = std::make_shared<std::optional<Post>>();
    if (m_services.spacePosts)
        services.createSpacePost =
            spacePostCreator(m_services.spacePosts, draft.location, spaceMade);
    services.afterCreate = afterCreateSteps(draft, target.route);

    // No parent is passed, so deleting this object does not delete a running job. The connections
    // below end with this object, as it is their context.
    auto* publisher = new ComposerPublisher(services, post);
    // Noted as each file is stored, not at the end, so a try that breaks off midway leaves its
    // finished uploads to the next one.
    connect(publisher, &ComposerPublisher::mediaStored, this,
            [this, folder](const QString& local, const QString& storage, const QString& address) {
                m_storedFiles.insert(folder + u'|' + local, {storage, address});
            });
    connect(publisher, &ComposerPublisher::warned, this, [this](const QString& text) {
        m_warnings.append(text);
        Q_EMIT warned(text);
    });
    // Taken before start(), so the result has its receiver before the job can finish.
    const OneShot<QString> done = publisher->done();
    publisher->start();
    Outcome outcome;
    try {
        outcome.postId = co_await done;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // This object may have been deleted during the wait; from here on members are touched only if
    // it still lives.
    if (!self)
        co_return outcome;
    if (outcome.failure) {
        // A refusal stored nothing that stays (the job removed its files); a lost connection
        // keeps the files and the key for the next try.
        if (!ErrorUtils::isNetworkError(outcome.failure))
            m_storedFiles.clear();
        outcome.postId.clear();
        co_return outcome;
    }

    outcome.published = *spaceMade;
    try {
        // getPostWithLocation goes first, and the plain read serves when it is not set. A read
        // that finds no post keeps the value above and leaves readFailed false; only a thrown
        // error sets it.
        std::optional<Post> read;
        if (m_services.getPostWithLocation)
            read = co_await m_services.getPostWithLocation(outcome.postId);
        else if (m_services.reads)
            read = co_await m_services.reads->getPostById(outcome.postId);
        if (read)
            outcome.published = std::move(read);
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "published post not read:" << ErrorUtils::errorText(e);
        outcome.readFailed = true;
    }
    co_return outcome;
}

} // namespace halvio
