// The draft composer's pickers (mentions, feeling) and the tools that publish at once (story,
// live, sticker, voice).
#include "app/composer/activity_detail_dialog.h"
#include "app/composer/composer_audience_section.h"
#include "app/composer/composer_logging.h"
#include "app/composer/composer_publisher.h"
#include "app/composer/composer_rules.h"
#include "app/composer/mention_picker_sheet.h"
#include "app/composer/new_post_sheet.h"
#include "app/composer/recording_dialog.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/media/media_api.h"
#include "app/media/upload_progress_bar.h"
#include "app/posts/post_create_api.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Opaque ARGB values: the leading FF is the alpha, which fromRgba keeps, so a colour written
// without it would be fully transparent.
constexpr QRgb kToolSuccess = 0xFF2E7D32;
constexpr QRgb kToolFailure = 0xFFC62828;

// Takes a null target and shows nothing, because callers pass a window held weakly across a wait.
void toolSnack(QWidget* where, const QString& text, QRgb color) {
    if (!where)
        return;
    showSnackBar(where, text,
                 SnackBarOptions{.background = QColor::fromRgba(color), .textColor = Qt::white});
}

// A row of the story kind sheet.
QPushButton* storyKindRow(const QString& icon, const QString& label, const QString& objectName) {
    auto* row = new QPushButton(Icons::icon(icon, QColor(0x42, 0x42, 0x42), 22), label);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setFont(ThemeData::of(row).font({15, QFont::Normal, {}}));
    row->setStyleSheet(u"QPushButton{text-align:right;padding:10px;}"_s);
    return row;
}

// One publish job of a tool; `sheet` (may be gone) hears of its start.
QCoro::Task<QString> runToolPublish(ComposerPublisher::Services services, ComposerPost post,
                                    QPointer<NewPostSheet> sheet) {
    auto* job = new ComposerPublisher(services, std::move(post));
    // The result is taken from the job and the sheet is told before start runs, so neither the end
    // of a very quick job nor its first signals can be missed.
    const OneShot<QString> done = job->done();
    if (sheet)
        Q_EMIT sheet->publishStarted(job);
    job->start();
    co_return co_await done;
}

} // namespace

// --- story and live ----------------------------------------------------------------------

QCoro::Task<std::optional<QString>> NewPostSheet::_chooseStoryKind() {
    // Waits for one of three rows. A row closes the sheet with its own value, the cancel row with
    // an empty variant; anything but image or video becomes no choice, so a cancel and a sheet
    // closed without a value end alike.
    auto* content = new QWidget;
    content->setObjectName(u"storyKindSheet"_s);
    auto* layout = new QVBoxLayout(content);
    const QList<std::tuple<QString, QString, QString>> rows{
        {u"image"_s, u"صورة (مشاركة كقصة)"_s, u"image"_s},
        {u"videocam"_s, u"فيديو (مشاركة كقصة)"_s, u"video"_s},
        {u"close"_s, u"إلغاء"_s, QString()},
    };
    for (const auto& [icon, label, value] : rows) {
        // Gives the names storyKind_image, storyKind_video and, for the row with no value,
        // storyKind_cancel.
        QPushButton* row =
            storyKindRow(icon, label, u"storyKind_"_s + (value.isEmpty() ? u"cancel"_s : value));
        const QString result = value;
        connect(row, &QPushButton::clicked, content, [content, result] {
            closeSheet(content, result.isEmpty() ? QVariant() : QVariant(result));
        });
        layout->addWidget(row);
    }
    const PageResult shown = showBottomSheet(this, content);
    const QVariant chosen = co_await shown;
    const QString kind = chosen.toString();
    if (kind != u"image" && kind != u"video")
        co_return std::nullopt;
    co_return kind;
}

// Picks a kind and a file, uploads the file, then creates the story for it. The posting flag is
// set only once a file and a user are known, so the early exits have nothing to reset. After a
// good upload the story is created even if the sheet has gone away; only the sheet's own state is
// skipped then.
QCoro::Task<> NewPostSheet::_shareStory() {
    if (m_isPosting)
        co_return;
    QPointer self{this};
    const std::optional<QString> kind = co_await _chooseStoryKind();
    if (!self || !kind || m_isPosting)
        co_return;
    media::MediaPicker* picker = m_services.picker;
    std::optional<QString> picked;
    try {
        const media::MediaPicker::Kind pickKind =
            *kind == u"video" ? media::MediaPicker::Kind::Video : media::MediaPicker::Kind::Image;
        picked = co_await picker->pickFile(this, pickKind);
    } catch (const std::exception& e) {
        // A picker error ends like a cancelled pick: it is logged and picked stays empty.
        qCDebug(lcComposer) << "story picker failed:" << ErrorUtils::errorText(e);
    }
    if (!self || !picked || m_isPosting)
        co_return;

    const QString userId = m_services.userId ? m_services.userId() : QString();
    if (userId.isEmpty()) {
        notify(u"خطأ أثناء مشاركة القصة: المستخدم غير مسجل الدخول"_s, kToolFailure);
        co_return;
    }
    const QString storagePath = ComposerRules::storyStoragePath(
        userId, QDateTime::currentMSecsSinceEpoch(), QFileInfo(*picked).fileName());
    m_isPosting = true;
    m_isUploadingStory = true;
    m_storyUploadProgress = 0;
    refreshPosting();
    m_uploadBar->setFileName(QFileInfo(*picked).fileName());
    m_uploadBar->setFileType(*kind);
    m_uploadBar->setProgress(0);
    m_uploadBar->show();

    MediaApi* media = m_services.media;
    PostCreateApi* posts = m_services.posts;
    QPointer<QWidget> window = this->window();
    // Runs while the upload is waited for, so it guards the sheet itself. The fraction goes to the
    // bar unchanged and the message is ignored.
    const MediaApi::ProgressWithMessage onProgress = [self](double fraction, const QString&) {
        if (!self)
            return;
        self->m_storyUploadProgress = fraction;
        self->m_uploadBar->setProgress(fraction);
    };
    const QString file = *picked;
    QString address;
    QString storyId;
    // The error text is stored and acted on after the handlers, because C++ does not allow
    // co_await inside a catch block and the removal below has to wait.
    QString failure;
    try {
        address = co_await media->uploadMediaOptimized(file, storagePath, onProgress);
    } catch (const std::exception& e) {
        failure = u"خطأ أثناء مشاركة القصة: "_s + ErrorUtils::errorText(e);
    }
    if (self) {
        m_isUploadingStory = false;
        hideUploadBar();
    }
    if (failure.isEmpty()) {
        try {
            storyId = co_await posts->createStoryAndReturnId(address);
        } catch (const std::exception& e) {
            failure = u"فشل نشر القصة: "_s + ErrorUtils::errorText(e);
        }
        // Reached only after a finished upload. An error while removing is just logged, so it does
        // not replace the reason the story failed.
        if (storyId.isEmpty()) {
            // Nothing shows the file without its story.
            const QStringList stored{storagePath};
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
    m_isPosting = false;
    refreshPosting();
    Q_EMIT toolPublishFinished(u"story"_s, storyId);
    if (!failure.isEmpty()) {
        notify(failure, kToolFailure);
        co_return;
    }
    // The result is the text story_published, unlike the plain true of the sticker and voice
    // posts, so whoever waits on the sheet can tell them apart.
    closeSheet(this, u"story_published"_s);
    toolSnack(window, u"تم مشاركة القصة"_s, kToolSuccess);
}

// The window and the callback are copied before closeSheet, and nothing after it touches a member,
// as the sheet may be on its way out. The setup page is opened over that window.
void NewPostSheet::_startLiveStream() {
    QPointer<QWidget> window = this->window();
    const auto open = m_services.openLiveStreamSetup;
    closeSheet(this);
    // The live broadcast area registers its setup page here when it exists.
    if (open)
        open(window);
    else
        toolSnack(window, u"البث المباشر غير متاح بعد"_s, 0xFFEF6C00);
}

// --- sticker and voice posts -------------------------------------------------------------

QCoro::Task<QString> NewPostSheet::publishAtOnce(ComposerPost post) {
    return runToolPublish({m_services.posts, m_services.media, m_services.uploads}, std::move(post),
                          this);
}

// Sends the chosen sticker as an image post whose media address is the sticker's own url, so no
// file is uploaded here. The audience section fills in its share; the text and attachments of the
// composer stay out of it.
QCoro::Task<> NewPostSheet::_openStickerPickerAndPost() {
    if (m_isPosting)
        co_return;
    QPointer self{this};
    const auto pick = m_services.pickSticker;
    if (!pick) {
        unavailable();
        co_return;
    }
    const std::optional<StickerModel> sticker = co_await pick(this);
    // A publish that began while the picker was open keeps the tool off.
    if (!self || !sticker || m_isPosting)
        co_return;
    m_isPosting = true;
    refreshPosting();

    ComposerPost post;
    post.mediaType = PostType::Image;
    post.mediaAddress = sticker->url;
    m_audience->fillPost(post);
    QPointer<QWidget> window = this->window();
    const std::function<void()> onPosted = m_onPosted;
    QString postId;
    std::exception_ptr failure;
    try {
        postId = co_await publishAtOnce(post);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_isPosting = false;
    refreshPosting();
    Q_EMIT toolPublishFinished(u"sticker"_s, postId);
    if (failure) {
        notify(ErrorUtils::userFriendlyMessage(failure, u"فشل في نشر الملصق"_s), kToolFailure);
        co_return;
    }
    closeSheet(this, true);
    if (onPosted)
        onPosted();
    toolSnack(window, u"تم نشر الملصق"_s, kToolSuccess);
}

// Records into a temporary file, reads it into memory, uploads the bytes and publishes them as a
// voice post. Two flags take turns: one covers the recording until the dialog is closed and the
// recorder stopped, the other the upload and publish. Once the upload starts, the rest runs even
// without the sheet.
QCoro::Task<> NewPostSheet::_recordAndSendVoice() {
    if (m_isRecording || m_isPosting)
        co_return;
    QPointer self{this};
    media::AudioRecorder* recorder = m_services.recorder;
    if (!recorder || !recorder->hasDevice()) {
        notify(u"لا يوجد إذن لاستخدام الميكروفون"_s, kToolFailure);
        co_return;
    }
    const QString fileName = ComposerRules::voiceFileName(QDateTime::currentMSecsSinceEpoch());
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(fileName);
    m_isRecording = true;
    try {
        recorder->start(path);
    } catch (const std::exception& e) {
        m_isRecording = false;
        notify(ErrorUtils::userFriendlyMessage(e, u"فشل تسجيل الصوت"_s), kToolFailure);
        co_return;
    }
    // The dialog's handlers need a pointer to the dialog, which exists only after its constructor
    // returns; they capture this variable by reference, and it is filled in right after.
    QPointer<QWidget> holder;
    auto* dialog = new RecordingDialog(
        [&holder] {
            if (holder)
                closeSheet(holder, true);
        },
        [&holder] {
            if (holder)
                closeSheet(holder, false);
        });
    holder = dialog;
    const PageResult shown = showDialog(this, dialog);
    const QVariant stopped = co_await shown;
    holder = nullptr;
    // However the dialog went, the recorder stops.
    QString finished;
    try {
        finished = co_await recorder->stop();
    } catch (const std::exception& e) {
        qCDebug(lcComposer) << "recording not finished:" << ErrorUtils::errorText(e);
    }
    // The stop call may have thrown and left finished empty; the file is then looked for at the
    // path the recorder was given.
    const auto dropFile = [finished, path] { QFile::remove(finished.isEmpty() ? path : finished); };
    if (!self) {
        dropFile();
        co_return;
    }
    m_isRecording = false;
    // Only a dialog closed with true and a recorder that named its file go on. A cancelled dialog,
    // for example, gives false, and the recording is dropped without a message.
    if (!stopped.toBool() || finished.isEmpty()) {
        dropFile();
        co_return;
    }
    QByteArray bytes;
    {
        // The block closes the file before dropFile runs, since some platforms refuse to remove an
        // open file.
        QFile file(finished);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    dropFile();
    if (bytes.isEmpty()) {
        notify(u"فشل تسجيل الصوت"_s, kToolFailure);
        co_return;
    }

    m_isPosting = true;
    refreshPosting();
    // Read now, while the sheet exists; the publish after the upload must not depend on it.
    const bool anonymous = m_audience->_isAnonymous();
    const ComposerPublisher::Services jobServices{m_services.posts, m_services.media,
                                                  m_services.uploads};
    QPointer<QWidget> progressHolder;
    // The bar stays at 0.5 because uploadMedia below is given no progress callback: half means
    // under way, not measured.
    auto* progress = new UploadProgressBar(0.5, fileName, u"audio"_s, [&progressHolder] {
        if (progressHolder)
            closeSheet(progressHolder);
    });
    progress->setObjectName(u"voiceUploadProgress"_s);
    progressHolder = progress;
    DialogOptions fixed;
    fixed.dismissible = false;
    const PageResult progressShown = showDialog(this, progress, fixed);
    Q_UNUSED(progressShown);

    MediaApi* media = m_services.media;
    QPointer<QWidget> window = this->window();
    QString address;
    QString failure;
    try {
        address = co_await media->uploadMedia(bytes, fileName);
    } catch (const std::exception& e) {
        failure = ErrorUtils::userFriendlyMessage(e, u"فشل رفع الرسالة الصوتية"_s);
    }
    // The upload is over either way here, so the dialog goes before the publish begins; the
    // pointer is null if the dialog is already gone.
    if (progressHolder)
        closeSheet(progressHolder);
    progressHolder = nullptr;
    QString postId;
    if (failure.isEmpty()) {
        ComposerPost post;
        post.mediaType = PostType::Voice;
        post.mediaAddress = address;
        post.storedPath = fileName;
        post.isAnonymous = anonymous;
        post.followPrivacySetting = true;
        std::exception_ptr error;
        try {
            // Calls the free function and not publishAtOnce, because that is a member and the
            // sheet may be gone; a null self only means that publishStarted is not sent.
            postId = co_await runToolPublish(jobServices, post, self);
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            failure = ErrorUtils::userFriendlyMessage(error, u"فشل نشر الرسالة الصوتية"_s);
    }
    if (!self)
        co_return;
    m_isPosting = false;
    refreshPosting();
    Q_EMIT toolPublishFinished(u"voice"_s, postId);
    // The signal above goes out in both cases, with an empty id after a failure; the sheet then
    // stays open with the message.
    if (!failure.isEmpty()) {
        notify(failure, kToolFailure);
        co_return;
    }
    closeSheet(this, true);
    toolSnack(window, u"تم نشر الرسالة الصوتية"_s, kToolSuccess);
}

} // namespace halvio
