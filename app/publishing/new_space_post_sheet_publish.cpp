// The main composer's publish: the content test, the post settings page, the job that uploads
// into the target's folder and makes the post by its route, the steps once the post exists
// (file, place), the place check and the hand-over of the published post.
#include "app/composer/composer_publisher.h"
#include "app/core/error_utils.h"
#include "app/media/upload_tracker.h"
#include "app/posts/post_create_api.h"
#include "app/posts/post_reads_api.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/publishing_drafts.h"
#include "app/publishing/publishing_logging.h"
#include "app/publishing/space_posts_service.h"
#include "platform/store/box.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/snack_bar.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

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
    PublishingApi* publishing = nullptr;
    // Gone with its root while the file goes up: nothing more is told.
    QPointer<UploadTracker> uploadEvents;
    std::function<QCoro::Task<std::optional<QString>>(QString, double, double)> createLocation;
    std::function<QCoro::Task<bool>(QString, QString)> attachPostLocation;
    QPointer<NewSpacePostSheet> sheet;
    std::function<void(QString postId, QString address)> fileStored;
    std::function<void(bool uploading, double progress)> fileProgress;
};

QCoro::Task<QStringList> runAfterCreate(AfterCreateInputs in, QString postId) {
    QStringList warnings;
    if (in.file && in.publishing) {
        const QString name = in.file->name;
        if (in.uploadEvents)
            in.uploadEvents->notifyProgress(postId, name, 0);
        if (in.fileProgress)
            in.fileProgress(true, 0);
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
        if (in.fileProgress)
            in.fileProgress(false, 0);
    }
    // The space posts service attaches the place of a space post itself.
    if (in.location && in.route != PublishingRules::Route::Space) {
        try {
            const PublishingRules::Place place = PublishingRules::placeFrom(*in.location);
            std::optional<QString> id = place.id;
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

} // namespace

std::function<QCoro::Task<QStringList>(QString postId)>
NewSpacePostSheet::afterCreateSteps(PublishingRules::Route route) {
    AfterCreateInputs in;
    in.route = route;
    in.file = m_selectedFile;
    in.location = m_selectedLocation;
    in.userId = userId();
    in.publishing = m_services.publishing;
    in.uploadEvents = m_services.uploadEvents;
    in.createLocation = m_services.createLocation;
    in.attachPostLocation = m_services.attachPostLocation;
    in.sheet = this;
    QPointer<NewSpacePostSheet> self{this};
    in.fileStored = [self](QString postId, QString address) {
        if (!self)
            return;
        self->m_uploadedFileUrl = address;
        self->m_fileStoredForPost.insert(postId, address);
    };
    in.fileProgress = [self](bool uploading, double progress) {
        if (!self)
            return;
        self->m_isUploadingFile = uploading;
        self->m_fileUploadProgress = progress;
        self->refreshPreviews();
    };
    // A retry that met its earlier post does not store the file a second time.
    const QHash<QString, QString> stored = m_fileStoredForPost;
    return [in, stored](QString postId) -> QCoro::Task<QStringList> {
        AfterCreateInputs inputs = in;
        if (stored.contains(postId))
            inputs.file.reset();
        return runAfterCreate(std::move(inputs), std::move(postId));
    };
}

QString NewSpacePostSheet::publishFingerprint(const PublishingRules::Target& target,
                                              const QStringList& locals) const {
    QJsonObject f;
    f.insert(u"text"_s, text().trimmed());
    f.insert(u"media"_s, QJsonArray::fromStringList(locals));
    f.insert(u"sticker"_s, m_stickerUrl.value_or(QString()));
    f.insert(u"file"_s, m_selectedFile ? m_selectedFile->path : QString());
    f.insert(u"route"_s, int(target.route));
    f.insert(u"target"_s, target.id);
    return QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact));
}

QCoro::Task<> NewSpacePostSheet::_createPost() {
    return m_publishFlight.run([this] { return createPostRun(); });
}

QCoro::Task<> NewSpacePostSheet::_publishPostWithOptions(PostPublishOptions options) {
    return m_publishFlight.run([this, options] { return publishRun(options); });
}

QCoro::Task<> NewSpacePostSheet::createPostRun() {
    QPointer self{this};
    if (!PublishingRules::hasContent(content())) {
        notify(u"يرجى كتابة محتوى أو إضافة وسائط قبل المتابعة"_s);
        co_return;
    }
    if (const auto refusal = PublishingRules::textRefusal(text())) {
        notify(*refusal, 0xFFC62828);
        co_return;
    }
    QString comment = u"everyone"_s;
    QString visibility = u"everyone"_s;
    if (m_services.fetchSettings) {
        try {
            const QJsonObject settings = co_await m_services.fetchSettings();
            comment = settings.value(u"comment_permission"_s).toString(u"everyone"_s);
            visibility = settings.value(u"post_visibility"_s).toString(u"everyone"_s);
            if (visibility == u"public"_s)
                visibility = u"everyone"_s;
        } catch (const std::exception& e) {
            qCDebug(lcPublishing) << "settings unreadable:" << ErrorUtils::errorText(e);
        }
        if (!self)
            co_return;
    }
    auto* page = new PostSettingsScreen(
        comment, visibility, m_spaceId.isEmpty() ? std::nullopt : std::optional(m_spaceId),
        m_communityId.isEmpty() ? std::nullopt : std::optional(m_communityId), m_services.settings);
    BottomSheetOptions options;
    options.heightFraction = 1.0;
    options.maxHeightFraction = 1.0;
    options.showDragHandle = false;
    options.cornerRadius = 0;
    options.maxWidth = 0;
    const PageResult shown = showBottomSheet(this, page, options);
    const QVariant chosen = co_await shown;
    if (!self || !chosen.canConvert<PostPublishOptions>() ||
        chosen.metaType() != QMetaType::fromType<PostPublishOptions>())
        co_return;
    co_await publishRun(chosen.value<PostPublishOptions>());
}

QCoro::Task<> NewSpacePostSheet::publishRun(PostPublishOptions options) {
    QPointer self{this};
    using Route = PublishingRules::Route;
    const PublishingRules::Target target = PublishingRules::effectiveTarget(
        options.spaceId, options.communityId, m_spaceId, m_communityId);
    if (!PublishingRules::hasContent(content())) {
        notify(u"يرجى كتابة محتوى أو إضافة وسائط قبل النشر"_s);
        co_return;
    }
    const bool voiceApart = m_recordedAudioPath && !m_mediaFiles.contains(*m_recordedAudioPath);
    const int addresses = int(m_mediaFiles.size()) + (voiceApart ? 1 : 0) +
                          (m_stickerUrl && !m_stickerUrl->isEmpty() ? 1 : 0);
    if (target.route != Route::Plain && m_beforeAfterMode && addresses < 2) {
        notify(u"يرجى اختيار صورتين لوضع قبل/بعد"_s);
        co_return;
    }
    m_isPosting = true;
    m_warnings.clear();
    refreshPosting();

    QStringList locals = m_mediaFiles;
    if (voiceApart)
        locals.append(*m_recordedAudioPath);
    // The key stands for this post: another text, media or target is another post, which an
    // earlier try's post must not answer for, nor lend its stored files to.
    const QString fingerprint = publishFingerprint(target, locals);
    if (m_publishKey.isEmpty() || fingerprint != m_publishFingerprint) {
        m_publishKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_publishMs = QDateTime::currentMSecsSinceEpoch();
        m_publishFingerprint = fingerprint;
        m_storedFiles.clear();
    }
    const QString folder = PublishingRules::targetFolder(target.route, target.id);
    ComposerPost post;
    post.text = text().trimmed();
    if (m_stickerUrl && !m_stickerUrl->isEmpty())
        post.mediaAddress = m_stickerUrl;
    post.isBeforeAfter = m_beforeAfterMode;
    post.isAnonymous = m_isAnonymous;
    post.linkUrl = m_linkUrl;
    post.linkMeta = m_linkMeta;
    post.bgColorHex = m_backgroundColorHex;
    if (m_selectedFeeling) {
        post.feelingId = m_selectedFeeling->id;
        post.feelingText =
            m_selectedFeelingTitle.isEmpty() ? m_selectedFeeling->title : m_selectedFeelingTitle;
    }
    post.mentionedUserIds = m_mentionedUserIds;
    ComposerPost::Target job;
    job.route = target.route;
    job.id = target.id;
    job.privacy = PublishingRules::privacyFor(options.visibility);
    job.commentPermission = PublishingRules::commentPermissionFor(options.commentPermission);
    job.isAiContent = options.isAiContent;
    job.publishKey = m_publishKey;
    for (int i = 0; i < locals.size(); ++i) {
        const QString local = locals.at(i);
        const bool voice = voiceApart && i == locals.size() - 1;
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
        job.uploads.append(upload);
    }
    post.target = job;

    ComposerPublisher::Services services;
    services.posts = m_services.composer.posts;
    services.media = m_services.composer.media;
    services.uploads = m_services.composer.uploads;
    SpacePostsService* spacePosts = m_services.spacePosts;
    const std::optional<QJsonObject> location = m_selectedLocation;
    // The space post as the service answered it: the published post when the read after fails.
    const auto spaceMade = std::make_shared<std::optional<Post>>();
    if (spacePosts)
        services.createSpacePost = [spacePosts, location,
                                    spaceMade](NewPost p) -> QCoro::Task<QString> {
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
            return [](SpacePostsService* service, SpacePostsService::NewSpacePost args,
                      std::shared_ptr<std::optional<Post>> out) -> QCoro::Task<QString> {
                const SpacePost made = co_await service->createSpacePost(std::move(args));
                *out = SpacePostsService::convertToFeedPost(made);
                co_return made.id;
            }(spacePosts, std::move(s), spaceMade);
        };
    services.afterCreate = afterCreateSteps(target.route);

    auto* publisher = new ComposerPublisher(services, post);
    connect(publisher, &ComposerPublisher::mediaStored, this,
            [this, folder](const QString& local, const QString& storage, const QString& address) {
                m_storedFiles.insert(folder + u'|' + local, {storage, address});
            });
    connect(publisher, &ComposerPublisher::warned, this, [this](const QString& text) {
        m_warnings.append(text);
        showPublishError(text);
    });
    const OneShot<QString> done = publisher->done();
    publisher->start();
    QString postId;
    std::exception_ptr failure;
    try {
        postId = co_await done;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A refusal stored nothing that stays (the job removed its files); a lost connection
        // keeps the files and the key for the next try.
        if (!ErrorUtils::isNetworkError(failure))
            m_storedFiles.clear();
        m_isPosting = false;
        refreshPosting();
        showPublishError(ComposerPublisher::failureText(failure, u"فشل في نشر المنشور"_s));
        Q_EMIT publishFinished(QString());
        co_return;
    }

    std::optional<Post> published = *spaceMade;
    try {
        std::optional<Post> read;
        if (m_services.getPostWithLocation)
            read = co_await m_services.getPostWithLocation(postId);
        else if (m_services.composer.reads)
            read = co_await m_services.composer.reads->getPostById(postId);
        if (read)
            published = std::move(read);
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "published post not read:" << ErrorUtils::errorText(e);
        if (self && m_selectedLocation)
            showPublishError(target.route == Route::Space
                                 ? u"تم نشر المنشور لكن تعذر تحديث بيانات الموقع بعد النشر."_s
                                 : u"تم نشر المنشور لكن تعذر تحميل بيانات الموقع بعد النشر."_s);
    }
    if (!self)
        co_return;
    co_await _reportMissingPublishedLocation(published, PublishingRules::stageName(target.route));
    if (!self)
        co_return;

    // The target's draft is done with once its post is out.
    if (Box* box = m_services.composer.box) {
        PublishingDrafts(*box, userId(), target).discard();
        if (!(sheetTarget() == target))
            PublishingDrafts(*box, userId(), sheetTarget()).discard();
    }
    m_publishKey.clear();
    m_publishFingerprint.clear();
    m_storedFiles.clear();
    QPointer<QWidget> window = this->window();
    const PostCallback onCreated = m_onPostCreated;
    Q_EMIT publishFinished(postId);
    closeSheet(this, postId);
    if (window) {
        SnackBarOptions ok;
        ok.background = QColor(0x2E, 0x7D, 0x32);
        ok.textColor = Qt::white;
        showSnackBar(window, u"تم نشر المنشور بنجاح!"_s, ok);
    }
    // The posts area announced the post itself; the caller's own step runs here.
    if (published && onCreated)
        onCreated(*published);
}

QCoro::Task<> NewSpacePostSheet::_reportMissingPublishedLocation(std::optional<Post> post,
                                                                 QString stage) {
    if (!m_selectedLocation)
        co_return;
    QString name = m_selectedLocation->value(u"name"_s).toString(u"الموقع المحدد"_s).trimmed();
    const bool arrived = post && ((post->locationId && !post->locationId->isEmpty()) ||
                                  (post->locationName && !post->locationName->trimmed().isEmpty()));
    if (arrived)
        co_return;
    auto* dialog = new QWidget;
    dialog->setObjectName(u"locationIssueDialog"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(u"تعذر إرفاق الموقع"_s);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    layout->addWidget(title);
    auto* message = new QLabel(PublishingRules::placeIssueMessage(name, stage));
    message->setObjectName(u"locationIssueMessage"_s);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* ok = new QPushButton(u"حسناً"_s);
    ok->setObjectName(u"locationIssueOk"_s);
    connect(ok, &QPushButton::clicked, dialog, [dialog] { closeSheet(dialog); });
    layout->addWidget(ok);
    const PageResult shown = showDialog(this, dialog);
    co_await shown;
}

} // namespace halvio
