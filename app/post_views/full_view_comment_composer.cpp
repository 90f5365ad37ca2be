/*
 * Runs the input area of a post view: the text field with its reply banner, the attachment buttons
 * and a row that offers a failed attachment again. Typed text is not sent here; sendRequested
 * leaves that to the receiver. Attachments are: picking, stickers and voice each fill an
 * Attachment and end in sendAttachment, which uploads it, creates the comment and emits
 * attachmentFinished. m_attaching admits one send at a time, and m_failed holds the attachment
 * that can be tried again.
 */
#include "app/post_views/full_view_comment_composer.h"

#include "app/comments/comments_api.h"
#include "app/core/error_utils.h"
#include "app/media/media_api.h"
#include "app/post_card/body/text_encoding_utils.h"
#include "app/post_views/post_view_rules.h"
#include "app/post_views/post_views_context.h"
#include "app/post_views/voice_record_dialog.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/media/temp_files.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcComposer, "halvio.post_views.composer")

enum ComposerPick { PickImage, PickVideo, PickFile };

struct ComposerTexts {
    QString success;
    QString failure;
};

ComposerTexts composerTextsFor(CommentType type, bool fromFileButton) {
    // The file button has its own wording whatever the type: a file that its extension marks as a
    // video is still spoken of as a file.
    if (fromFileButton)
        return {u"تم إرفاق الملف"_s, u"فشل إرفاق الملف"_s};
    switch (type) {
    case CommentType::Image:
        return {u"تم إرفاق الصورة"_s, u"فشل إرفاق الصورة"_s};
    case CommentType::Video:
        return {u"تم إرفاق الفيديو"_s, u"فشل إرفاق الفيديو"_s};
    case CommentType::Sticker:
        return {u"تم إرسال الملصق"_s, u"فشل إرسال الملصق"_s};
    case CommentType::Voice:
        return {u"تم إرسال التسجيل الصوتي"_s, u"فشل التسجيل"_s};
    default:
        return {u"تم إرفاق الملف"_s, u"فشل إرفاق الملف"_s};
    }
}

} // namespace

FullViewCommentComposer::FullViewCommentComposer(PostViewsContext& context, Host host,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_host(std::move(host))
    , m_banner(new QWidget(this))
    , m_bannerText(new QLabel(m_banner))
    , m_failedRow(new QWidget(this))
    , m_failedText(new QLabel(m_failedRow))
    , m_field(new QPlainTextEdit(this))
    , m_send(new QPushButton(this)) {
    setObjectName(u"fullViewComposer"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);

    // Reply banner.
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(4, 0, 4, 0);
    auto* replyIcon = new QLabel(m_banner);
    replyIcon->setPixmap(Icons::pixmap(u"reply"_s, palette().color(QPalette::WindowText), 18));
    bannerRow->addWidget(replyIcon);
    m_bannerText->setObjectName(u"replyBannerText"_s);
    // The name was chosen by a user; as plain text, tags in it are shown as typed instead of being
    // rendered.
    m_bannerText->setTextFormat(Qt::PlainText);
    bannerRow->addWidget(m_bannerText, 1);
    auto* closeReply = new QToolButton(m_banner);
    closeReply->setObjectName(u"replyBannerClose"_s);
    closeReply->setIcon(Icons::icon(u"close"_s, palette().color(QPalette::WindowText), 18));
    closeReply->setAutoRaise(true);
    bannerRow->addWidget(closeReply);
    // Only reports the click. The banner stays until setReplyingTo is called without a comment.
    connect(closeReply, &QToolButton::clicked, this, &FullViewCommentComposer::replyCancelled);
    m_banner->hide();
    column->addWidget(m_banner);

    // An attachment that could not be stored, offered again.
    auto* failedLine = new QHBoxLayout(m_failedRow);
    failedLine->setContentsMargins(4, 0, 4, 0);
    m_failedText->setObjectName(u"failedAttachmentText"_s);
    failedLine->addWidget(m_failedText, 1);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, m_failedRow);
    retry->setObjectName(u"failedAttachmentRetry"_s);
    failedLine->addWidget(retry);
    auto* discard = new QToolButton(m_failedRow);
    discard->setObjectName(u"failedAttachmentDiscard"_s);
    discard->setIcon(Icons::icon(u"close"_s, palette().color(QPalette::WindowText), 18));
    discard->setAutoRaise(true);
    failedLine->addWidget(discard);
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_failed && !m_attaching) {
            // A copy, because sendAttachment resets or replaces m_failed while it runs. Until the
            // comment is stored m_failed stays set, so a second failure leaves the attachment on
            // offer.
            const Attachment again = *m_failed;
            QCoro::Task<bool> sent = sendAttachment(again);
            // The result is not needed here: sendAttachment updates the row and shows the message
            // itself.
            QCoro::connect(std::move(sent), this, [](bool) {});
        }
    });
    connect(discard, &QToolButton::clicked, this, [this] {
        m_failed.reset();
        refreshFailedRow();
    });
    m_failedRow->hide();
    column->addWidget(m_failedRow);

    column->addWidget(buildAttachmentRow());

    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(6);
    m_field->setObjectName(u"commentField"_s);
    m_field->setPlaceholderText(u"اكتب تعليقا..."_s);
    // Tab moves on to the next control instead of typing a tab into the comment.
    m_field->setTabChangesFocus(true);
    // The filter sees the keys before the field does, which is what lets Enter send.
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitFieldHeight();
        Q_EMIT textChanged();
    });
    textRow->addWidget(m_field, 1);
    m_send->setObjectName(u"commentSend"_s);
    m_send->setIcon(Icons::icon(u"send"_s, QColor(Qt::white), 20));
    m_send->setFixedSize(40, 40);
    m_send->setToolTip(u"إرسال"_s);
    // Nothing in this class enables the button; that is left to setSendEnabled.
    m_send->setEnabled(false);
    connect(m_send, &QPushButton::clicked, this, &FullViewCommentComposer::sendRequested);
    textRow->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(textRow);
    // No textChanged has come yet for the empty field, so its first height is set here.
    fitFieldHeight();
}

QWidget* FullViewCommentComposer::buildAttachmentRow() {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    struct Entry {
        QString name;
        QString icon;
        QString tip;
        std::function<QCoro::Task<>()> run;
    };
    // These lambdas are not coroutines themselves: each only returns the task of a member, so no
    // running coroutine depends on a lambda's captures.
    const QList<Entry> entries{
        {u"attachImage"_s, u"image"_s, u"صورة"_s, [this] { return _onAttachImage(); }},
        {u"attachVideo"_s, u"videocam"_s, u"فيديو"_s, [this] { return _onAttachVideo(); }},
        {u"recordVoice"_s, u"mic"_s, u"تسجيل صوتي"_s, [this] { return _onRecordVoice(); }},
        {u"attachSticker"_s, u"sentiment_satisfied"_s, u"ملصق"_s,
         [this] { return _onOpenStickerPicker(); }},
        {u"attachFile"_s, u"attach_file"_s, u"ملف"_s, [this] { return _onAttachFile(); }},
    };
    for (const Entry& entry : entries) {
        auto* button = new QToolButton(row);
        button->setObjectName(entry.name);
        button->setIcon(Icons::icon(entry.icon, palette().color(QPalette::WindowText), 22));
        button->setToolTip(entry.tip);
        button->setAutoRaise(true);
        // Copied for the capture, since the entries are gone by the time a button is clicked.
        auto run = entry.run;
        connect(button, &QToolButton::clicked, this, [this, run] {
            if (m_attaching)
                return;
            QCoro::Task<> task = run();
            QCoro::connect(std::move(task), this, [] {});
        });
        m_attachButtons.append(button);
        line->addWidget(button);
    }
    line->addStretch(1);
    return row;
}

QString FullViewCommentComposer::text() const {
    return m_field->toPlainText();
}

void FullViewCommentComposer::setText(const QString& text) {
    m_field->setPlainText(text);
    // setPlainText leaves the cursor at the start; it is moved so that typing goes on after the
    // text.
    QTextCursor cursor = m_field->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_field->setTextCursor(cursor);
}

// Changes only the banner and the placeholder; what is already typed stays.
void FullViewCommentComposer::setReplyingTo(const std::optional<Comment>& comment) {
    if (comment) {
        m_bannerText->setText(u"رد على "_s + TextEncodingUtils::fixUtf8Mojibake(comment->userName));
        m_banner->show();
        m_field->setPlaceholderText(u"اكتب ردا..."_s);
    } else {
        m_banner->hide();
        m_field->setPlaceholderText(u"اكتب تعليقا..."_s);
    }
}

void FullViewCommentComposer::setSendEnabled(bool enabled) {
    m_send->setEnabled(enabled);
}

void FullViewCommentComposer::focusField() {
    m_field->setFocus(Qt::OtherFocusReason);
}

bool FullViewCommentComposer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter sends; Shift+Enter starts a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            // Goes out even while the send button is disabled, so the receiver cannot count on
            // there being text.
            Q_EMIT sendRequested();
            // Swallows the key; otherwise the field would also insert a line break.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FullViewCommentComposer::fitFieldHeight() {
    const QFontMetrics metrics(m_field->font());
    // Grows with the paragraphs up to 5; a wrapped line counts once. With a line spacing of 20,
    // one line gives max(44, 20 + 26) = 46, three give 86, and nine are held at 126 and scroll.
    const int lines = std::clamp(int(m_field->document()->blockCount()), 1, 5);
    m_field->setFixedHeight(std::max(44, metrics.lineSpacing() * lines + 26));
}

void FullViewCommentComposer::showMessage(const QString& text) {
    showSnackBar(this, text);
}

// Disabling the failed row disables its retry and discard too, so m_failed cannot be dropped by
// hand during a send. The text field stays usable.
void FullViewCommentComposer::setAttaching(bool attaching) {
    m_attaching = attaching;
    for (QToolButton* button : std::as_const(m_attachButtons))
        button->setEnabled(!attaching);
    m_failedRow->setEnabled(!attaching);
}

void FullViewCommentComposer::refreshFailedRow() {
    if (!m_failed) {
        m_failedRow->hide();
        return;
    }
    // A sticker has no file name and that of a recording is a generated one, so both are named by
    // their kind.
    const QString name =
        m_failed->type == CommentType::Sticker
            ? u"ملصق"_s
            : (m_failed->type == CommentType::Voice ? u"تسجيل صوتي"_s : m_failed->fileName);
    m_failedText->setText(u"لم يُرسل: "_s + name);
    m_failedRow->show();
}

QCoro::Task<> FullViewCommentComposer::_onAttachImage() {
    co_await pickAndSend(PickImage);
}

QCoro::Task<> FullViewCommentComposer::_onAttachVideo() {
    co_await pickAndSend(PickVideo);
}

QCoro::Task<> FullViewCommentComposer::_onAttachFile() {
    co_await pickAndSend(PickFile);
}

// The image and video buttons fix the comment type themselves; the file button lets the extension
// decide it.
QCoro::Task<> FullViewCommentComposer::pickAndSend(int kind) {
    QPointer self{this};
    // Held by the coroutine, so a picker made here lives until the dialog has answered.
    std::unique_ptr<media::MediaPicker> ownPicker;
    media::MediaPicker* picker = m_context.picker;
    if (!picker) {
        ownPicker = std::make_unique<media::DesktopMediaPicker>();
        picker = ownPicker.get();
    }
    const media::MediaPicker::Kind pickKind = kind == PickImage   ? media::MediaPicker::Kind::Image
                                              : kind == PickVideo ? media::MediaPicker::Kind::Video
                                                                  : media::MediaPicker::Kind::Any;
    std::optional<QString> picked;
    try {
        QCoro::Task<std::optional<QString>> pick = picker->pickFile(this, pickKind);
        picked = co_await std::move(pick);
    } catch (const std::exception& e) {
        // A failing picker is only logged. picked stays empty, and the method ends as if the user
        // had cancelled.
        qCDebug(lcComposer) << "picker failed:" << ErrorUtils::errorText(e);
    }
    if (!self || !picked || picked->isEmpty())
        co_return;
    Attachment attachment;
    attachment.localPath = *picked;
    attachment.fileName = QFileInfo(*picked).fileName();
    if (kind == PickFile) {
        attachment.extension = PostViewRules::extensionOf(attachment.fileName);
        attachment.type = PostViewRules::typeForExtension(attachment.extension);
        attachment.fromFileButton = true;
    } else {
        const qsizetype dot = picked->lastIndexOf(u'.');
        // Without a dot the position is -1 and mid(0) would return the whole path, so the
        // extension is left empty. "/tmp/cat.png" gives "png".
        attachment.extension = dot < 0 ? QString() : picked->mid(dot + 1);
        attachment.type = kind == PickImage ? CommentType::Image : CommentType::Video;
    }
    co_await sendAttachment(attachment);
}

QCoro::Task<> FullViewCommentComposer::_onOpenStickerPicker() {
    QPointer self{this};
    if (!m_context.pickStickerUrl) {
        showMessage(u"الملصقات غير متاحة الآن"_s);
        co_return;
    }
    std::optional<QString> address;
    try {
        QCoro::Task<std::optional<QString>> pick = m_context.pickStickerUrl(this);
        address = co_await std::move(pick);
    } catch (const std::exception& e) {
        qCDebug(lcComposer) << "sticker picker failed:" << ErrorUtils::errorText(e);
    }
    if (!self || !address || address->isEmpty())
        co_return;
    Attachment sticker;
    sticker.type = CommentType::Sticker;
    // A sticker carries an address instead of a file, so sendAttachment has nothing to upload for
    // it.
    sticker.stickerUrl = *address;
    co_await sendAttachment(sticker);
}

// Recording starts before the dialog is shown and stops after it closes, however it closes. The
// dialog's result then decides whether the recording is sent or removed.
QCoro::Task<> FullViewCommentComposer::_onRecordVoice() {
    QPointer self{this};
    std::unique_ptr<media::AudioRecorder> recorder =
        m_context.makeRecorder ? m_context.makeRecorder()
                               : std::make_unique<media::DeviceAudioRecorder>();
    // Checked before the temporary file is made, so nothing has to be tidied up on this way out.
    if (!recorder || !recorder->hasDevice()) {
        showMessage(u"لا يوجد إذن لاستخدام الميكروفون"_s);
        co_return;
    }
    const QString path = media::TempFiles::instance().create(u"voice_"_s, u".m4a"_s);
    try {
        recorder->start(path);
    } catch (const std::exception& e) {
        showMessage(ErrorUtils::userFriendlyMessage(e, u"فشل التسجيل"_s));
        co_return;
    }
    auto* dialog = new VoiceRecordDialog;
    const PageResult shown = showDialog(this, dialog);
    const QVariant result = co_await shown;
    // Starts as the requested path, so there is a file to send or remove even if stop throws.
    QString recorded = path;
    try {
        // Comes before the test of self: the recorder belongs to the coroutine and must be stopped
        // even if the composer was destroyed while the dialog was open.
        QCoro::Task<QString> stopped = recorder->stop();
        recorded = co_await std::move(stopped);
    } catch (const std::exception& e) {
        qCDebug(lcComposer) << "stopping the recorder failed:" << ErrorUtils::errorText(e);
    }
    recorder.reset();
    // An invalid result means the dialog was closed without accepting the recording.
    if (!self || !result.isValid()) {
        media::TempFiles::instance().remove(recorded);
        // stop may answer with another path than the one asked for; then both are removed.
        if (recorded != path)
            media::TempFiles::instance().remove(path);
        co_return;
    }
    Attachment voice;
    voice.type = CommentType::Voice;
    voice.localPath = recorded;
    voice.fileName = QFileInfo(recorded).fileName();
    voice.extension = u"m4a"_s;
    // The dialog's result is the length in seconds.
    voice.voiceSeconds = result.toInt();
    co_await sendAttachment(voice);
}

// Gives true when the comment was created, even if the composer was destroyed during that wait.
// The attachment comes by value, so the coroutine keeps its own copy across the waits.
QCoro::Task<bool> FullViewCommentComposer::sendAttachment(Attachment attachment) {
    QPointer self{this};
    // Gives up without a message and without attachmentFinished when another send is running or a
    // service is absent.
    if (m_attaching || !m_context.comments || !m_context.media)
        co_return false;
    const bool fromFileButton = attachment.fromFileButton;
    const ComposerTexts texts = composerTextsFor(attachment.type, fromFileButton);
    // Read once, so the storage path and the comment belong to the same post even if the host
    // moves on to another during the upload.
    const Post post = m_host.post();
    setAttaching(true);
    bool stored = false;
    try {
        CommentAttachments parts;
        QString content;
        if (attachment.type == CommentType::Sticker) {
            parts.mediaUrl = attachment.stickerUrl;
            content = u"sticker"_s;
        } else {
            const QByteArray bytes = m_context.media->readLocalFile(attachment.localPath);
            const qint64 ms = QDateTime::currentMSecsSinceEpoch();
            const QString storagePath =
                attachment.type == CommentType::Voice
                    ? PostViewRules::voicePath(post.id, ms)
                    : PostViewRules::attachmentPath(post.id, ms, attachment.extension);
            QCoro::Task<QString> upload = m_context.media->uploadMedia(bytes, storagePath);
            const QString address = co_await std::move(upload);
            // If the composer is gone after the upload, no comment is created.
            if (!self)
                co_return false;
            if (attachment.type == CommentType::Voice) {
                parts.voiceUrl = address;
                // A negative length is stored as 0.
                parts.voiceDuration = std::max(0, attachment.voiceSeconds);
            } else {
                parts.mediaUrl = address;
            }
            // The file name becomes the content only for the file button, where CommentItemView
            // shows it for the File type. A picked image, a video or a recording goes with empty
            // content.
            if (fromFileButton)
                content = attachment.fileName;
        }
        const QString postId = post.id;
        const CommentType type = attachment.type;
        QCoro::Task<QString> create =
            m_context.comments->createComment(content, postId, type, parts);
        co_await std::move(create);
        // The comment exists by now, so the answer is true although nothing is left to update.
        if (!self)
            co_return true;
        // Set before the reload. If the reload throws, the catch must not offer the attachment
        // again, since a retry would create the comment twice.
        stored = true;
        // Removed only once the comment is stored; after a failure the retry still needs the file.
        if (attachment.type == CommentType::Voice)
            media::TempFiles::instance().remove(attachment.localPath);
        m_failed.reset();
        refreshFailedRow();
        // The reload is optional, and the success message waits for it, so it appears when the
        // post is up to date.
        if (m_host.reloadPost) {
            QCoro::Task<> reload = m_host.reloadPost();
            co_await std::move(reload);
            if (!self)
                co_return true;
        }
        showMessage(texts.success);
    } catch (const std::exception& e) {
        if (!self)
            co_return false;
        qCDebug(lcComposer) << "attachment comment failed:" << ErrorUtils::errorText(e);
        if (!stored) {
            // There is room for one attachment: a new failure takes the place of an earlier one.
            m_failed = attachment;
            refreshFailedRow();
        }
        showMessage(ErrorUtils::userFriendlyMessage(e, texts.failure));
    }
    // Reached after success and failure alike, so the buttons come back. The returns since
    // setAttaching(true) happen only when the composer is gone.
    setAttaching(false);
    Q_EMIT attachmentFinished(stored);
    co_return stored;
}

} // namespace halvio
