/*
 * Collects what the next comment will hold: a text, at most one attachment and the comment it
 * answers. The text lives in the field's document, the rest in members. The pickers and the
 * recorder end in setPendingFile or setPendingSticker, which change those members and call
 * refresh, the one place that brings placeholder, send button, reply banner and strip in line with
 * them. The bar sends nothing itself: it emits sendRequested, and setSending and clearAfterSend
 * let the owner report how the send goes.
 */
#include "app/comments/sheet/comment_composer_bar.h"

#include "app/comments/sheet/comment_attachment_strip.h"
#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/comments/sheet/comments_sheet_widgets.h"
#include "app/comments/sheet/voice_recording_dialog.h"
#include "app/composer/mention/mention_search_api.h"
#include "app/composer/mention/simple_mention_text_field.h"
#include "app/core/error_utils.h"
#include "app/media/media_api.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcCommentsSheet)

namespace halvio {

using namespace comments_sheet;

CommentComposerBar::CommentComposerBar(supabase::SupabaseClient& client, CommentComposerTools tools,
                                       const QUrl& storageUrl,
                                       std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent)
    , m_tools(std::move(tools)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new CommentAttachmentStrip(this);
    // The opener is moved on to the strip, because the bar itself opens no addresses.
    m_strip->setOpening(storageUrl, std::move(openUrl));
    // The strip's close button ends up here, where the pending attachment is kept.
    connect(m_strip, &CommentAttachmentStrip::cleared, this, &CommentComposerBar::clearPending);
    auto* stripBox = new QHBoxLayout;
    stripBox->setContentsMargins(8, 8, 8, 8);
    stripBox->addWidget(m_strip);
    column->addLayout(stripBox);
    column->addWidget(buildReplyBanner());
    column->addWidget(buildBar(client));
    // Comes last because it touches the strip, the banner, the field and the send button, which
    // must all exist by then.
    refresh();
}

QWidget* CommentComposerBar::buildReplyBanner() {
    m_replyBanner = new QFrame(this);
    m_replyBanner->setObjectName(QStringLiteral("replyBanner"));
    m_replyBanner->setAutoFillBackground(true);
    QPalette bannerPal = m_replyBanner->palette();
    // A light blue band that stays readable in the dark theme too.
    QColor band = ThemeData::of(this).colors.info;
    band.setAlphaF(0.15);
    bannerPal.setColor(QPalette::Window, band);
    bannerPal.setColor(QPalette::WindowText, ThemeData::of(this).colors.textPrimary);
    m_replyBanner->setPalette(bannerPal);
    auto* banner = new QHBoxLayout(m_replyBanner);
    banner->setContentsMargins(12, 6, 8, 6);
    auto* replyIcon = new QLabel(m_replyBanner);
    replyIcon->setPixmap(Icons::pixmap(QStringLiteral("reply"), QColor(0x19, 0x76, 0xD2), 18));
    m_replyLabel = new QLabel(m_replyBanner);
    m_replyLabel->setObjectName(QStringLiteral("replyLabel"));
    // A user's name goes into this label, so markup in it is shown as typed.
    m_replyLabel->setTextFormat(Qt::PlainText);
    QFont medium = m_replyLabel->font();
    medium.setPixelSize(14);
    medium.setWeight(QFont::Medium);
    m_replyLabel->setFont(medium);
    auto* cancel = new QToolButton(m_replyBanner);
    cancel->setObjectName(QStringLiteral("replyCancel"));
    cancel->setIcon(Icons::icon(QStringLiteral("close"), QColor(0x65, 0x67, 0x6B), 18));
    cancel->setAutoRaise(true);
    connect(cancel, &QToolButton::clicked, this, &CommentComposerBar::cancelReply);
    banner->addWidget(replyIcon);
    banner->addWidget(m_replyLabel, 1);
    banner->addWidget(cancel);
    // Hidden until refresh() finds a comment in m_replyingTo.
    m_replyBanner->hide();
    return m_replyBanner;
}

// Builds the avatar and the framed box with the field and its buttons. The user is read once,
// here, so a later change of avatar does not reach a bar that is already built.
QWidget* CommentComposerBar::buildBar(supabase::SupabaseClient& client) {
    auto* composer = new QWidget(this);
    auto* row = new QHBoxLayout(composer);
    row->setContentsMargins(8, 6, 8, 8);
    const auto user = client.auth().currentUser();
    const QString avatarUrl =
        user ? user->userMetadata.value(QStringLiteral("avatar_url")).toString() : QString();
    // The picture and the fallback icon are both 36 pixels wide, so the row keeps its layout
    // either way.
    if (!avatarUrl.isEmpty()) {
        auto* avatar = new NetworkImage(QUrl(avatarUrl), composer);
        avatar->setCircle(true);
        avatar->setFixedSize(36, 36);
        m_avatar = avatar;
    } else {
        auto* avatar = new QLabel(composer);
        avatar->setPixmap(Icons::pixmap(QStringLiteral("account_circle"), QColor(0x9E9E9E), 36));
        m_avatar = avatar;
    }
    m_avatar->setObjectName(QStringLiteral("composerAvatar"));
    // Without a user no filter is installed, so avatarPressed is not emitted and the cursor does
    // not promise a click.
    if (user) {
        m_avatar->setCursor(Qt::PointingHandCursor);
        m_avatar->installEventFilter(this);
    }
    row->addWidget(m_avatar);

    auto* box = new QFrame(composer);
    box->setObjectName(QStringLiteral("composerBox"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QHBoxLayout(box);
    inner->setContentsMargins(4, 0, 4, 0);
    inner->setSpacing(0);
    auto* image = commentsSheetButton(QStringLiteral("image"), QStringLiteral("أضف صورة"),
                                      QStringLiteral("addImage"), box);
    // The button only starts a coroutine; spawn takes charge of the task, as a slot cannot await
    // it. The sticker, video and file buttons work the same way.
    connect(image, &QToolButton::clicked, this,
            [this] { spawn(pickMedia(false), QStringLiteral("comment image")); });
    m_text = new QTextDocument(this);
    // QPlainTextEdit accepts only a document with this kind of layout, so it is set before the
    // document goes to the field.
    m_text->setDocumentLayout(new QPlainTextDocumentLayout(m_text));
    m_field = new SimpleMentionTextField(m_text, QStringLiteral("اكتب تعليقاً..."), 1, {},
                                         MentionSearchApi::searchOf(client), box);
    m_field->setObjectName(QStringLiteral("commentField"));
    m_field->setFrameShape(QFrame::NoFrame);
    // The box around it is the frame: the application's padded, bordered text style would
    // leave one line no room inside the field's one-line height.
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit{border:none;padding:0 4px;background:transparent;}"));
    // One line of text, the document margin above and below, and 8 spare pixels: a line spacing of
    // 17 with a margin of 4 gives 17 + 8 + 8 = 33.
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() +
                            2 * int(m_text->documentMargin()) + 8);
    // The filter sees a key before the field does; without it Enter would insert a line break.
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, &CommentComposerBar::textEdited);
    auto* sticker = commentsSheetButton(QStringLiteral("emoji_emotions"), QStringLiteral("ملصقات"),
                                        QStringLiteral("addSticker"), box);
    connect(sticker, &QToolButton::clicked, this,
            [this] { spawn(openStickerPicker(), QStringLiteral("comment sticker")); });
    auto* video = commentsSheetButton(QStringLiteral("videocam"), QStringLiteral("أضف فيديو"),
                                      QStringLiteral("addVideo"), box);
    connect(video, &QToolButton::clicked, this,
            [this] { spawn(pickMedia(true), QStringLiteral("comment video")); });
    auto* file = commentsSheetButton(QStringLiteral("attach_file"), QStringLiteral("أرفق ملف"),
                                     QStringLiteral("addFile"), box);
    connect(file, &QToolButton::clicked, this,
            [this] { spawn(pickFile(), QStringLiteral("comment file")); });
    auto* voice = commentsSheetButton(QStringLiteral("mic"), QStringLiteral("تسجيل صوتي"),
                                      QStringLiteral("addVoice"), box);
    connect(voice, &QToolButton::clicked, this, &CommentComposerBar::startVoiceRecording);
    // Gets its icon and background in refresh(), since the background depends on m_sending.
    m_send = new QToolButton(box);
    m_send->setObjectName(QStringLiteral("sendComment"));
    m_send->setToolTip(QStringLiteral("إرسال"));
    m_send->setAccessibleName(QStringLiteral("إرسال"));
    m_send->setFixedSize(36, 36);
    m_send->setIconSize(QSize(20, 20));
    connect(m_send, &QToolButton::clicked, this, &CommentComposerBar::sendRequested);
    inner->addWidget(image);
    inner->addWidget(m_field, 1);
    inner->addWidget(sticker);
    inner->addWidget(video);
    inner->addWidget(file);
    inner->addWidget(voice);
    inner->addWidget(m_send);
    row->addWidget(box, 1);
    return composer;
}

// Watches the field and the avatar. Returning true swallows the event, so an Enter that sends
// leaves no line break behind; whatever is not handled goes on to the base class.
bool CommentComposerBar::eventFilter(QObject* watched, QEvent* event) {
    // Enter sends, unless it is choosing a person from the mention list.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        MentionSuggestionList* list = m_field->suggestionList();
        // The list may be null. While it is visible, Enter is passed on so that it can pick a
        // person. Modifiers are not looked at, so Shift+Enter sends as well.
        if (enter && !(list && list->isVisible())) {
            Q_EMIT sendRequested();
            return true;
        }
    }
    // Acts when the left button is released; presses and other buttons pass through.
    if (watched == m_avatar && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Q_EMIT avatarPressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString CommentComposerBar::text() const {
    return m_field->toPlainText();
}

// Replacing the text makes the field emit textChanged, so textEdited goes out here just as it does
// for typing.
void CommentComposerBar::setText(const QString& text) {
    m_field->setPlainText(text);
}

// Works from the members alone and can be called at any time after construction. It builds the
// strip's preview anew on each call, even when only the reply or the sending state has changed.
void CommentComposerBar::refresh() {
    m_field->setPlaceholderText(m_replyingTo ? QStringLiteral("اكتب رداً...")
                                             : QStringLiteral("اكتب تعليقاً..."));
    // Grey while a send is running and blue otherwise. The button is disabled along with it, so a
    // second click cannot ask for another send.
    const QColor bg = m_sending ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x19, 0x76, 0xD2);
    m_send->setIcon(Icons::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border-radius:18px;}").arg(bg.name()));
    m_send->setEnabled(!m_sending);
    m_replyBanner->setVisible(m_replyingTo.has_value());
    // The label is written only while there is a reply; otherwise the banner is hidden and its old
    // text does not show.
    if (m_replyingTo)
        m_replyLabel->setText(QStringLiteral("رد على ") + m_replyingTo->userName);
    m_strip->showPending(m_filePath, m_stickerUrl, m_type, m_voiceSeconds);
}

// Leaves a pending attachment in place, but a voice recording or sticker chosen afterwards drops
// the reply again. The focus moves to the field so that typing can start at once.
void CommentComposerBar::replyTo(const Comment& comment) {
    m_replyingTo = comment;
    refresh();
    m_field->setFocus();
}

void CommentComposerBar::cancelReply() {
    m_replyingTo.reset();
    refresh();
}

void CommentComposerBar::setSending(bool sending) {
    m_sending = sending;
    refresh();
}

// Empties the members without calling refresh(), so the banner and the strip keep their old look
// until the next one, such as the one setSending makes. m_sending is left as it is. Clearing the
// field comes first, so textEdited goes out while the attachment and reply are still set.
void CommentComposerBar::clearAfterSend() {
    m_field->clear();
    m_filePath.reset();
    m_stickerUrl.reset();
    m_voiceSeconds.reset();
    m_replyingTo.reset();
    m_type = CommentType::Text;
}

// A file replaces a sticker, because only one attachment can be pending. A voice recording also
// ends the reply, while images, videos and files keep it.
void CommentComposerBar::setPendingFile(const QString& path, CommentType type,
                                        std::optional<int> seconds) {
    m_filePath = path;
    m_stickerUrl.reset();
    m_type = type;
    // `seconds` counts only for a recording. For other types m_voiceSeconds keeps its value, which
    // the strip reads for voice alone.
    if (type == CommentType::Voice) {
        m_voiceSeconds = seconds;
        m_replyingTo.reset();
    }
    refresh();
}

// The counterpart of setPendingFile: the sticker replaces a pending file and, like a recording,
// ends the reply.
void CommentComposerBar::setPendingSticker(const QString& url) {
    m_filePath.reset();
    m_stickerUrl = url;
    m_type = CommentType::Sticker;
    m_replyingTo.reset();
    refresh();
}

// Drops the attachment only; the text and the reply stay. The type goes back to Text, so the
// comment counts as plain text again.
void CommentComposerBar::clearPending() {
    m_filePath.reset();
    m_stickerUrl.reset();
    m_type = CommentType::Text;
    refresh();
}

// Attaches the picked image or video by its own path, without making a copy as pickFile does.
QCoro::Task<> CommentComposerBar::pickMedia(bool isVideo) {
    QPointer self{this};
    std::optional<QString> path;
    try {
        auto task = m_tools.picker->pickFile(this, isVideo ? media::MediaPicker::Kind::Video
                                                           : media::MediaPicker::Kind::Image);
        path = co_await std::move(task);
    } catch (const std::exception& e) {
        // A failing picker leaves only a debug message and changes nothing, so to the user it
        // looks like a cancelled choice.
        qCDebug(lcCommentsSheet) << "gallery picker failed:" << e.what();
        co_return;
    }
    // The bar may have been destroyed while the picker was open; an empty path means that nothing
    // was chosen.
    if (!self || !path)
        co_return;
    const CommentType type = isVideo ? CommentType::Video : CommentType::Image;
    // Checked before anything is stored, so a refused file leaves the earlier attachment in place.
    // An empty text means the file is accepted.
    const QString refusal = attachmentRefusal(type, QFileInfo(*path).size());
    if (!refusal.isEmpty()) {
        commentsSheetSnack(this, refusal, ThemeData::of(this).colors.warning);
        co_return;
    }
    setPendingFile(*path, type);
}

// Attaches a copy in the temporary folder, so the pending path stays usable even if the original
// is moved or deleted before the comment is sent. The size is checked first, which spares copying
// a file that would be refused.
QCoro::Task<> CommentComposerBar::pickFile() {
    QPointer self{this};
    try {
        auto task = m_tools.picker->pickFile(this, media::MediaPicker::Kind::Any);
        const std::optional<QString> picked = co_await std::move(task);
        if (!self || !picked)
            co_return;
        const QFileInfo info(*picked);
        const QString refusal = attachmentRefusal(CommentType::File, info.size());
        if (!refusal.isEmpty()) {
            commentsSheetSnack(this, refusal, ThemeData::of(this).colors.warning);
            co_return;
        }
        const QString copy = QDir::tempPath() + u'/' +
                             tempCopyName(QDateTime::currentMSecsSinceEpoch(), info.fileName());
        auto copying = MediaApi::copyFileOffThread(*picked, copy);
        const bool copied = co_await std::move(copying);
        // The copy reports failure as false, not as an exception, so this case needs its own
        // message. The log line is written even when the bar is gone; only the snack bar needs the
        // bar.
        if (!copied) {
            qCWarning(lcCommentsSheet).noquote() << "Failed to pick file for comment: "
                                                 << "could not copy the file";
            if (self)
                commentsSheetSnack(this, QStringLiteral("فشل اختيار الملف"), Qt::red);
            co_return;
        }
        // A second test, because the bar may also have been destroyed during the copy.
        if (self)
            setPendingFile(copy, CommentType::File);
    } catch (const std::exception& e) {
        // Catches exceptions from the picker and the copy alike. `self` is declared before the try
        // block so that it can be tested here.
        qCWarning(lcCommentsSheet).noquote() << "Failed to pick file for comment: " << e.what();
        if (self)
            commentsSheetSnack(
                this, ErrorUtils::userFriendlyMessage(e, QStringLiteral("فشل اختيار الملف")),
                Qt::red);
    }
}

// Makes a new recorder for each press, from makeRecorder when that is set and for the real device
// otherwise. It is handed to the dialog and not deleted here.
void CommentComposerBar::startVoiceRecording() {
    media::AudioRecorder* recorder =
        m_tools.makeRecorder ? m_tools.makeRecorder() : new media::DeviceAudioRecorder;
    QPointer self{this};
    // The callback comes after this method has returned, so it holds the guarded pointer instead
    // of `this`. A recording that ends after the bar is gone is not attached.
    VoiceRecordingDialog::open(
        this, recorder,
        [self](QString path, int seconds) {
            if (self)
                self->setPendingFile(path, CommentType::Voice, seconds);
        },
        m_tools.voiceTickMs);
}

QCoro::Task<> CommentComposerBar::openStickerPicker() {
    QPointer self{this};
    // A local copy, so the settings stay alive in the coroutine while the picker is open. Without
    // settings in m_tools they are loaded anew on each press, so a change counts from the next
    // one.
    stickers::GifServiceSettings settings =
        m_tools.stickers ? *m_tools.stickers : stickers::GifServiceSettings::load();
    // Nothing is caught here, unlike in the file pickers: an exception leaves through the returned
    // task and reaches spawn.
    auto task = stickers::GiphyStickers::pickStickerUrl(this, settings);
    const std::optional<QString> url = co_await std::move(task);
    // Closing the picker without a choice keeps the earlier attachment and the reply.
    if (!self || !url)
        co_return;
    setPendingSticker(*url);
}

} // namespace halvio
