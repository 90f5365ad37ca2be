/*
 * Runs the story, sticker and voice tools as coroutines that take the user's choice, mark the
 * composer as posting, store or publish the content, then clear the mark, report the end and close
 * the sheet. The posting mark is shared with the publish section, so one publish keeps the others
 * from starting. The sheet can be destroyed during an await and takes this object with it, so
 * members are touched after an await only once the self pointer has been checked. What a running
 * publish still needs by then is copied into locals first.
 */
#include "app/composer/composer_instant_posts.h"

#include "app/composer/composer_audience_section.h"
#include "app/composer/composer_logging.h"
#include "app/composer/composer_publish_section.h"
#include "app/composer/composer_rules.h"
#include "app/composer/composer_snack.h"
#include "app/composer/voice_recording_step.h"
#include "app/core/error_utils.h"
#include "app/media/media_api.h"
#include "app/media/upload_progress_bar.h"
#include "app/posts/post_create_api.h"
#include "platform/media/media_picker.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A row of the story kind sheet.
QPushButton* storyKindRow(const QString& icon, const QString& label, const QString& objectName) {
    auto* row = new QPushButton(Icons::icon(icon, QColor(0x42, 0x42, 0x42), 22), label);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setFont(ThemeData::of(row).font({15, QFont::Normal, {}}));
    row->setStyleSheet(u"QPushButton{text-align:right;padding:10px;}"_s);
    return row;
}

} // namespace

ComposerInstantPosts::ComposerInstantPosts(Options options, QWidget* sheet)
    : QObject(sheet)
    , m_options(std::move(options))
    , m_sheet(sheet) {}

// The mark lives in the publish section and not here, so the main publish and these tools see the
// same state.
bool ComposerInstantPosts::isPosting() const {
    return m_options.publishing->_isPosting();
}

void ComposerInstantPosts::setPosting(bool posting) {
    m_options.publishing->setPosting(posting);
}

// --- story and live ----------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ComposerInstantPosts::_chooseStoryKind() {
    auto* content = new QWidget;
    content->setObjectName(u"storyKindSheet"_s);
    auto* layout = new QVBoxLayout(content);
    const QList<std::tuple<QString, QString, QString>> rows{
        {u"image"_s, u"صورة (مشاركة كقصة)"_s, u"image"_s},
        {u"videocam"_s, u"فيديو (مشاركة كقصة)"_s, u"video"_s},
        {u"close"_s, u"إلغاء"_s, QString()},
    };
    for (const auto& [icon, label, value] : rows) {
        QPushButton* row =
            storyKindRow(icon, label, u"storyKind_"_s + (value.isEmpty() ? u"cancel"_s : value));
        // A structured binding cannot be captured by a lambda before C++20, so the click handler
        // takes this plain copy.
        const QString result = value;
        connect(row, &QPushButton::clicked, content, [content, result] {
            closeSheet(content, result.isEmpty() ? QVariant() : QVariant(result));
        });
        layout->addWidget(row);
    }
    const PageResult shown = showBottomSheet(m_sheet, content);
    const QVariant chosen = co_await shown;
    const QString kind = chosen.toString();
    // The cancel row closes the sheet with an invalid QVariant, whose toString is empty. That and
    // a result other than the two kinds both end as none.
    if (kind != u"image" && kind != u"video")
        co_return std::nullopt;
    co_return kind;
}

QCoro::Task<> ComposerInstantPosts::_shareStory() {
    if (isPosting())
        co_return;
    // Becomes null when the sheet deletes this object, which can happen during each await below.
    QPointer self{this};
    const std::optional<QString> kind = co_await _chooseStoryKind();
    // self is tested first because isPosting reads a member. The posting mark is tested again
    // since another publish can begin while the kind sheet is open.
    if (!self || !kind || isPosting())
        co_return;
    media::MediaPicker* picker = m_options.services.picker;
    std::optional<QString> picked;
    try {
        const media::MediaPicker::Kind pickKind =
            *kind == u"video" ? media::MediaPicker::Kind::Video : media::MediaPicker::Kind::Image;
        picked = co_await picker->pickFile(m_sheet, pickKind);
    } catch (const std::exception& e) {
        // A picker that fails leaves picked empty, so the next check ends the tool quietly, as
        // when nothing was picked.
        qCDebug(lcComposer) << "story picker failed:" << ErrorUtils::errorText(e);
    }
    if (!self || !picked || isPosting())
        co_return;

    const QString userId = m_options.services.userId ? m_options.services.userId() : QString();
    if (userId.isEmpty()) {
        ComposerSnack::show(m_sheet, u"خطأ أثناء مشاركة القصة: المستخدم غير مسجل الدخول"_s,
                            ComposerSnack::kFailure);
        co_return;
    }
    const QString storagePath = ComposerRules::storyStoragePath(
        userId, QDateTime::currentMSecsSinceEpoch(), QFileInfo(*picked).fileName());
    m_isUploadingStory = true;
    m_storyUploadProgress = 0;
    setPosting(true);
    m_options.publishing->showUpload(QFileInfo(*picked).fileName(), *kind, 0);

    // The services and the window are copied out while this object surely exists. The upload and
    // the story call go on through these locals when the sheet is closed in between.
    MediaApi* media = m_options.services.media;
    PostCreateApi* posts = m_options.services.posts;
    QPointer<QWidget> window = m_sheet->window();
    // The callback holds the guarded pointer instead of this, because progress can still arrive
    // after the sheet is gone.
    const MediaApi::ProgressWithMessage onProgress = [self](double fraction, const QString&) {
        if (!self)
            return;
        self->m_storyUploadProgress = fraction;
        self->m_options.publishing->setUploadProgress(fraction);
    };
    const QString file = *picked;
    QString address;
    QString storyId;
    QString failure;
    try {
        address = co_await media->uploadMediaOptimized(file, storagePath, onProgress);
    } catch (const std::exception& e) {
        failure = u"خطأ أثناء مشاركة القصة: "_s + ErrorUtils::errorText(e);
    }
    // The bar belongs to the upload alone, so it goes away before the story row is created. The
    // posting mark stays on until that step has ended too.
    if (self) {
        m_isUploadingStory = false;
        m_options.publishing->hideUploadBar();
    }
    // self is not required here: a file that went up still gets its story when the sheet was
    // closed meanwhile.
    if (failure.isEmpty()) {
        try {
            storyId = co_await posts->createStoryAndReturnId(address);
        } catch (const std::exception& e) {
            failure = u"فشل نشر القصة: "_s + ErrorUtils::errorText(e);
        }
        if (storyId.isEmpty()) {
            // Nothing shows the file without its story.
            const QStringList stored{storagePath};
            // The removal is awaited outside the handler above because C++ does not allow co_await
            // inside a catch block. If it fails too, that is only logged, and the first failure
            // remains the one to show.
            try {
                co_await media->removeMedia(stored);
            } catch (const std::exception& removal) {
                qCDebug(lcComposer) << "story file not removed:" << ErrorUtils::errorText(removal);
            }
        }
    }
    if (!self)
        co_return;
    m_isUploadingStory = false;
    m_storyUploadProgress = 0;
    // The mark is cleared before the signal, so a listener that looks at the posting state finds
    // the tools free again. The signal is sent after a failure as well, with an empty id.
    setPosting(false);
    Q_EMIT toolPublishFinished(u"story"_s, storyId);
    if (!failure.isEmpty()) {
        ComposerSnack::show(m_sheet, failure, ComposerSnack::kFailure);
        co_return;
    }
    closeSheet(m_sheet, u"story_published"_s);
    ComposerSnack::show(window, u"تم مشاركة القصة"_s, ComposerSnack::kSuccess);
}

void ComposerInstantPosts::_startLiveStream() {
    QPointer<QWidget> window = m_sheet->window();
    // The function and the window are taken before the sheet closes, because this object is the
    // sheet's child and may go with it.
    const auto open = m_options.services.openLiveStreamSetup;
    closeSheet(m_sheet);
    // The live broadcast area registers its setup page here when it exists.
    if (open)
        open(window);
    else
        ComposerSnack::show(window, u"البث المباشر غير متاح بعد"_s, ComposerSnack::kRefusal);
}

// --- sticker and voice posts -------------------------------------------------------------

QCoro::Task<> ComposerInstantPosts::_openStickerPickerAndPost() {
    if (isPosting())
        co_return;
    QPointer self{this};
    // The local copy keeps the function, and whatever it captured, alive while its coroutine waits
    // for a choice.
    const auto pick = m_options.services.pickSticker;
    if (!pick) {
        ComposerSnack::unavailable(m_sheet);
        co_return;
    }
    const std::optional<StickerModel> sticker = co_await pick(m_sheet);
    // A publish that began while the picker was open keeps the tool off.
    if (!self || !sticker || isPosting())
        co_return;
    setPosting(true);

    ComposerPost post;
    post.mediaType = PostType::Image;
    // The sticker is already in storage, so it goes in as an address and nothing is uploaded.
    // storedPath stays unset, so a failed publish does not delete the sticker's file.
    post.mediaAddress = sticker->url;
    m_options.audience->fillPost(post);
    QPointer<QWidget> window = m_sheet->window();
    // Copied for use after the closing of the sheet, when m_options may no longer exist. The
    // announcer is a guarded pointer, so the job can start without the section.
    const std::function<void()> onPosted = m_options.onPosted;
    const ComposerPublisher::Services jobServices = m_options.publishing->services();
    const QPointer<ComposerPublishSection> announcer = m_options.publishing;
    QString postId;
    std::exception_ptr failure;
    try {
        postId = co_await ComposerPublishSection::publishAtOnce(jobServices, post, announcer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setPosting(false);
    Q_EMIT toolPublishFinished(u"sticker"_s, postId);
    if (failure) {
        ComposerSnack::show(m_sheet,
                            ErrorUtils::userFriendlyMessage(failure, u"فشل في نشر الملصق"_s),
                            ComposerSnack::kFailure);
        co_return;
    }
    closeSheet(m_sheet, true);
    if (onPosted)
        onPosted();
    ComposerSnack::show(window, u"تم نشر الملصق"_s, ComposerSnack::kSuccess);
}

QCoro::Task<> ComposerInstantPosts::_recordAndSendVoice() {
    if (m_isRecording || isPosting())
        co_return;
    QPointer self{this};
    QCoro::Task<VoiceRecordingStep::Outcome> recording = VoiceRecordingStep::record(
        m_sheet, m_options.services.recorder, {}, [this] { m_isRecording = true; });
    const VoiceRecordingStep::Outcome outcome = co_await std::move(recording);
    const std::optional<VoiceRecordingStep::Clip> clip = outcome.clip;
    // Nobody is left to send the clip, so its file is deleted here or it would stay on the disk.
    if (!self) {
        if (clip)
            QFile::remove(clip->file());
        co_return;
    }
    if (!outcome.ran)
        co_return;
    m_isRecording = false;
    // Only a clip the recorder says it finished is sent.
    if (!clip || clip->written.isEmpty()) {
        if (clip)
            QFile::remove(clip->asked);
        co_return;
    }
    // The name comes from the path that was asked for, the bytes from the path the recorder
    // reports as written; the two are kept apart in the clip.
    const QString fileName = QFileInfo(clip->asked).fileName();
    QByteArray bytes;
    {
        // The inner scope closes the file before it is removed below, since Windows refuses to
        // delete an open file.
        QFile file(clip->written);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    QFile::remove(clip->written);
    // Covers both a file that could not be opened and one without content. The file is already
    // deleted by now, so the bytes in memory are the only copy.
    if (bytes.isEmpty()) {
        ComposerSnack::show(m_sheet, u"فشل تسجيل الصوت"_s, ComposerSnack::kFailure);
        co_return;
    }

    setPosting(true);
    // Read before the upload, so the choice made at sending time holds even if the sheet changes
    // or closes meanwhile.
    const bool anonymous = m_options.audience->_isAnonymous();
    const ComposerPublisher::Services jobServices = m_options.publishing->services();
    const QPointer<ComposerPublishSection> announcer = m_options.publishing;
    // The bar's callback has to close the bar, which does not exist until its constructor returns.
    // It therefore goes through this holder, which is filled right afterwards.
    QPointer<QWidget> progressHolder;
    // uploadMedia is called without a progress callback, so the bar stands at one half until it is
    // closed.
    auto* progress = new UploadProgressBar(0.5, fileName, u"audio"_s, [&progressHolder] {
        if (progressHolder)
            closeSheet(progressHolder);
    });
    progress->setObjectName(u"voiceUploadProgress"_s);
    progressHolder = progress;
    DialogOptions fixed;
    fixed.dismissible = false;
    // The dialog's result is not awaited, because the upload has to run while the dialog is shown.
    const PageResult progressShown = showDialog(m_sheet, progress, fixed);
    Q_UNUSED(progressShown);

    MediaApi* media = m_options.services.media;
    QPointer<QWidget> window = m_sheet->window();
    QString address;
    QString failure;
    try {
        address = co_await media->uploadMedia(bytes, fileName);
    } catch (const std::exception& e) {
        failure = ErrorUtils::userFriendlyMessage(e, u"فشل رفع الرسالة الصوتية"_s);
    }
    if (progressHolder)
        closeSheet(progressHolder);
    progressHolder = nullptr;
    QString postId;
    if (failure.isEmpty()) {
        ComposerPost post;
        post.mediaType = PostType::Voice;
        post.mediaAddress = address;
        // Names the uploaded file as this publish's own, so the job removes it when the post
        // cannot be created. For example, an anonymous recording by an author whose setting is
        // followers only is uploaded, refused by the job, and then its file is deleted.
        post.storedPath = fileName;
        post.isAnonymous = anonymous;
        post.followPrivacySetting = true;
        std::exception_ptr error;
        try {
            postId = co_await ComposerPublishSection::publishAtOnce(jobServices, post, announcer);
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            failure = ErrorUtils::userFriendlyMessage(error, u"فشل نشر الرسالة الصوتية"_s);
    }
    if (!self)
        co_return;
    setPosting(false);
    Q_EMIT toolPublishFinished(u"voice"_s, postId);
    if (!failure.isEmpty()) {
        ComposerSnack::show(m_sheet, failure, ComposerSnack::kFailure);
        co_return;
    }
    closeSheet(m_sheet, true);
    ComposerSnack::show(window, u"تم نشر الرسالة الصوتية"_s, ComposerSnack::kSuccess);
}

} // namespace halvio
