// The conversation screen's attachments: the menu of the add button (picture, GIF sticker,
// file) and the voice notes of the microphone button with their recording bar.
#include "app/chats/chat_page.h"

#include "app/chats/chat_attachment_rules.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/chats/voice_note_recorder.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "platform/media/file_dialogs.h"
#include "platform/media/media_error.h"
#include "platform/media/media_picker.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// How long afterMediaSend waits before it repaints the page, in milliseconds.
constexpr int kRedrawAfterSendMs = 100;
const QColor kRecordingRed(0xE5, 0x39, 0x35);
const QString kRefusedFollow = u"لا يمكنك مراسلة هذا المستخدم إلا بعد أن يقبل طلب متابعتك"_s;

// The colour is read from the page's theme at each call, so a bar shown after a theme switch has
// the new one.
void showRed(QWidget* page, const QString& text) {
    SnackBarOptions options;
    options.background = ThemeData::of(page).colors.error;
    showSnackBar(page, text, options);
}
} // namespace

// Both cases only add work and then fall through to the base filter, which returns false: the
// press still reaches the message field, and the list still paints its rows. Returning true would
// swallow the event.
bool ChatPage::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the message field closes the attachment menu.
    if (watched == m_input && event->type() == QEvent::MouseButtonPress)
        _removeComposerOverlay();
    // The chat's background under the rows, painted here: a palette on the list would give way
    // to the application's style sheet at a theme switch.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Paint) {
        // The filter runs before the viewport's own painting, so the colour lands under the rows.
        // The painter has to end with this block, because a widget takes one active painter at a
        // time and the viewport opens its own next.
        QPainter painter(m_list->viewport());
        painter.fillRect(m_list->viewport()->rect(), m_listColor);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The attachment menu ----

void ChatPage::_toggleComposerActions() {
    if (m_composerOverlay)
        _removeComposerOverlay();
    else
        _showComposerOverlay();
}

// Builds one round button of the attachment menu: the radius of 20 is half of the 40 pixel side.
// The colours are read when the menu is built, so a menu opened after a theme switch has the new
// ones.
QWidget* ChatPage::_smallCircularAction(const QString& icon, const QString& name,
                                        std::function<void()> onPressed, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(40, 40);
    button->setIcon(Icons::icon(icon, ThemeData::of(this).colors.onPrimary, 18));
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 20px; border: none; }"_s.arg(
            AppTheme::css(ThemeData::of(this).colors.primary)));
    connect(button, &QToolButton::clicked, this, [this, onPressed = std::move(onPressed)] {
        // The menu closes before the action starts. That is possible here only because the panel
        // goes by deleteLater: this lambda belongs to a button inside the panel, and deleting the
        // panel at once would destroy the button and onPressed in the middle of the click.
        _removeComposerOverlay();
        onPressed();
    });
    return button;
}

// Opens at most one menu, and only while the add button is visible, since the panel is placed by
// that button. The panel is a child of the page and not a popup window, so it has to be raised
// over its siblings and closed by the page's own code.
void ChatPage::_showComposerOverlay() {
    if (m_composerOverlay || !m_add || !m_add->isVisible())
        return;
    auto* panel = new QWidget(this);
    panel->setObjectName(u"chatComposerActions"_s);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(u"#chatComposerActions { background: %1; border-radius: 24px; }"_s.arg(
        AppTheme::css(ThemeData::of(this).colors.surface)));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(8);
    column->addWidget(_smallCircularAction(
        u"image"_s, u"chatAttachImage"_s, [this] { spawn(_sendImage(), u"send image"_s); }, panel));
    column->addWidget(_smallCircularAction(
        u"gif"_s, u"chatAttachGif"_s,
        [this] { spawn(_openStickerPickerAndSend(), u"send sticker"_s); }, panel));
    column->addWidget(_smallCircularAction(
        u"attach_file"_s, u"chatAttachFile"_s,
        [this] { spawn(_pickAndSendFile(), u"send file"_s); }, panel));
    // The order counts: placeComposerOverlay needs the panel's final size, and it returns without
    // moving anything while m_composerOverlay is null. Three 40 pixel buttons, two gaps of 8 and
    // the margins make the panel 48 wide and 148 high.
    panel->adjustSize();
    m_composerOverlay = panel;
    placeComposerOverlay();
    panel->show();
    panel->raise();
    _composerActionsNotifier.set(true);
}

void ChatPage::placeComposerOverlay() {
    if (!m_composerOverlay || !m_add)
        return;
    // Above the add button, its edge 8 pixels out.
    const QPoint at = m_add->mapTo(this, QPoint(0, 0));
    // For an add button at (10, 600) in a page 400 wide, with a panel of 48 by 148, x is 10 - 8 =
    // 2, inside 0 to 352, and y is 600 - 148 - 8 = 444. The inner qMax keeps the upper bound at 0
    // or more when the panel is wider than the page, as qBound needs its bounds in order.
    const int x = qBound(0, at.x() - 8, qMax(0, width() - m_composerOverlay->width()));
    m_composerOverlay->move(x, qMax(0, at.y() - m_composerOverlay->height() - 8));
}

// May be called with no menu open, as a press on the message field does. The pointer is cleared at
// once although the panel is deleted later, so the next toggle opens a new menu.
void ChatPage::_removeComposerOverlay() {
    if (m_composerOverlay)
        m_composerOverlay->deleteLater();
    m_composerOverlay = nullptr;
    if (_composerActionsNotifier.value())
        _composerActionsNotifier.set(false);
}

// Asks whether the other user may be written to and shows the refusal or the error itself, so
// callers just stop on false. Without a canMessageUser callback the answer is yes. The page can be
// destroyed during the wait and true can still come back, so a caller has to test its own QPointer
// before it uses a member.
QCoro::Task<bool> ChatPage::mayAttach(bool followRefusal) {
    QPointer self{this};
    bool allowed = true;
    try {
        if (m_options.canMessageUser)
            allowed = co_await m_options.canMessageUser(m_otherUserId);
    } catch (const std::exception& e) {
        // No answer is no refusal.
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الرسالة"_s));
        co_return false;
    }
    if (self && !allowed) {
        // Pictures and stickers word the refusal as a follow request on red, files plainly.
        if (followRefusal)
            showRed(this, kRefusedFollow);
        else
            showFailure(u"لا يمكنك مراسلة هذا المستخدم"_s);
    }
    co_return allowed;
}

// The common end of the four media sends, reached only when the request went through. The scroll
// is asked for at once and the repaint follows 100 ms later; the page is the timer's context, so a
// page destroyed in between gets no call.
void ChatPage::afterMediaSend() {
    QPointer self{this};
    QTimer::singleShot(kRedrawAfterSendMs, this, [self] {
        if (self)
            self->update();
    });
    _scrollToBottom();
}

// ---- Picture ----

QCoro::Task<> ChatPage::_sendImage() {
    // The coroutine can go on after the page is destroyed, for example while the dialog is open,
    // so self is tested before a member is used again. The other coroutines here follow the same
    // rule after their waits.
    QPointer self{this};
    if (!m_options.picker)
        co_return;
    auto pick = m_options.picker->pickFile(this, media::MediaPicker::Kind::Image);
    const std::optional<QString> path = co_await std::move(pick);
    if (!self || !path || path->isEmpty())
        co_return;
    co_await sendImageAt(*path);
}

// Takes the path by value, so the coroutine keeps its own copy over the waits. The picture is
// checked on the device first, then the permission is asked, and only then is it sent, so a
// picture refused here costs no request.
QCoro::Task<> ChatPage::sendImageAt(QString path) {
    QPointer self{this};
    // A picture that does not decode, or one too large to draw, goes nowhere.
    if (const std::optional<QString> refusal = ChatAttachmentRules::imageRefusal(path)) {
        showFailure(*refusal);
        co_return;
    }
    const bool allowed = co_await mayAttach(true);
    if (!self || !allowed)
        co_return;
    // The sound comes before the send and does not wait for it; sendSticker plays it after
    // success.
    if (m_options.playSentSound)
        m_options.playSentSound();
    try {
        co_await m_options.api->sendMessage(m_chatId, QString(), MediaType::Image, path);
        if (!self)
            co_return;
        afterMediaSend();
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "SEND IMAGE ERROR →" << ErrorUtils::errorText(e);
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الصورة"_s));
    }
}

// ---- GIF sticker ----

QCoro::Task<> ChatPage::_openStickerPickerAndSend() {
    QPointer self{this};
    if (!m_options.pickSticker)
        co_return;
    auto pick = m_options.pickSticker(this);
    const std::optional<QString> address = co_await std::move(pick);
    // A blank address counts as a cancelled choice.
    if (!self || !address || address->trimmed().isEmpty())
        co_return;
    co_await sendSticker(address->trimmed());
}

QCoro::Task<> ChatPage::sendSticker(QString address) {
    QPointer self{this};
    if (const auto refusal =
            ChatAttachmentRules::stickerRefusal(address, m_options.stickerServiceUrl)) {
        showFailure(*refusal);
        co_return;
    }
    const bool allowed = co_await mayAttach(true);
    if (!self || !allowed)
        co_return;
    // The pending copy is added before the backend is asked, so the sticker need not wait for the
    // answer. Its id is kept because a failure has to take out this same copy; on success this
    // method leaves it in place.
    const QString pendingId = _newPendingLocalMessageId();
    Message pending = _buildPendingLocalMessage(QString(), pendingId, MediaType::Image);
    pending.mediaUrl = address;
    _addPendingLocalMessage(pending);
    try {
        // The sticker's own address is the media: nothing is uploaded, and the backend checks
        // the receiver's privacy as for any send.
        co_await m_options.api->forwardMessageToChat(m_chatId, address, MediaType::Image,
                                                     QString());
        if (!self)
            co_return;
        if (m_options.playSentSound)
            m_options.playSentSound();
        afterMediaSend();
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "Failed to send sticker in chat:" << ErrorUtils::errorText(e);
        if (!self)
            co_return;
        _removePendingLocalMessage(pendingId);
        showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل إرسال الملصق"_s));
    }
}

// ---- File ----

QCoro::Task<> ChatPage::_pickAndSendFile() {
    QPointer self{this};
    const QString filter = ChatAttachmentRules::fileDialogFilter();
    std::optional<QString> path;
    // Without a pickFile callback the platform's dialog is used. It returns an empty string when
    // cancelled, which leaves path unset, so both ways end in the same test below.
    if (m_options.pickFile) {
        auto pick = m_options.pickFile(this, filter);
        path = co_await std::move(pick);
    } else {
        const QString chosen =
            media::FileDialogs::openFileName(this, u"اختر ملفًا"_s, QString(), filter);
        if (!chosen.isEmpty())
            path = chosen;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    co_await sendFileAt(*path);
}

QCoro::Task<> ChatPage::sendFileAt(QString path) {
    QPointer self{this};
    // QFileInfo gives a size of 0 for a path that does not exist, so a missing file may pass the
    // size rule; the isFile test further down stops it, and a folder too.
    const QFileInfo info(path);
    // The size is told before the type, and nothing is read for either.
    if (const auto refusal = ChatAttachmentRules::fileRefusal(info.fileName(), info.size())) {
        showFailure(*refusal);
        co_return;
    }
    if (!info.isFile() || !info.isReadable()) {
        showFailure(u"فشل قراءة الملف"_s);
        co_return;
    }
    const bool allowed = co_await mayAttach(false);
    if (!self || !allowed)
        co_return;
    if (m_options.playSentSound)
        m_options.playSentSound();
    try {
        // The file's name goes as the message text; pictures and voice notes are sent with an
        // empty one.
        co_await m_options.api->sendMessage(m_chatId, info.fileName(), MediaType::File, path);
        if (!self)
            co_return;
        afterMediaSend();
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "SEND FILE ERROR →" << ErrorUtils::errorText(e);
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل إرسال الملف"_s));
    }
}

// ---- Voice notes ----

void ChatPage::_startRecording() {
    // Only the page's own rule is asked here, since it needs no wait. mayAttach runs after the
    // recording has stopped, so a note can be recorded and still be refused.
    if (m_voice->isRecording() || !_canSendInThisChat())
        return;
    _removeComposerOverlay();
    // Without a microphone, or when the recorder refuses, nothing starts and no clock runs.
    if (!m_voice->start())
        return;
    showBottom();
}

// Ends the recording and sends it. Once stop has given a file, this method has to get rid of it:
// it is discarded when the page has gone, on a refusal, after the send and after a failed send. A
// new way out must discard it too.
QCoro::Task<> ChatPage::_stopRecording() {
    QPointer self{this};
    if (!m_voice->isRecording())
        co_return;
    std::optional<QString> file;
    QString failure;
    try {
        // A QCoro task starts running at the call, so the stop is already under way when
        // showBottom runs. Awaiting it first would put showBottom off until the file is ready.
        auto stop = m_voice->stop();
        showBottom();
        file = co_await std::move(stop);
    } catch (const media::MediaError& e) {
        // Only stored for now, because the page may be gone; it is shown once self has been
        // tested.
        failure = e.message();
    }
    if (!self) {
        if (file)
            VoiceNoteRecorder::discard(*file);
        co_return;
    }
    showBottom();
    if (!failure.isEmpty()) {
        showFailure(failure);
        co_return;
    }
    // Neither a file nor an error text: there is nothing to send and nothing to tell.
    if (!file)
        co_return;
    const QString path = *file;
    const bool allowed = co_await mayAttach(true);
    // Refused or left: the recording goes all the same.
    if (!self || !allowed) {
        VoiceNoteRecorder::discard(path);
        co_return;
    }
    try {
        co_await m_options.api->sendMessage(m_chatId, QString(), MediaType::Audio, path);
        VoiceNoteRecorder::discard(path);
        if (!self)
            co_return;
        afterMediaSend();
    } catch (const std::exception& e) {
        VoiceNoteRecorder::discard(path);
        qCDebug(lcChats) << "SEND AUDIO ERROR →" << ErrorUtils::errorText(e);
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل إرسال المقطع الصوتي"_s));
    }
}

// Ends a recording without a file to send, so no permission is asked. As in the start and the
// stop, the recorder is told before showBottom runs.
void ChatPage::_cancelRecording() {
    m_voice->cancel();
    showBottom();
}

QWidget* ChatPage::_buildRecordingInterface() {
    auto* bar = new QWidget(m_bottom);
    bar->setObjectName(u"chatRecordingBar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 10, 8);
    row->setSpacing(10);
    auto* badge = new QLabel(bar);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        u"background: %1; border-radius: 18px;"_s.arg(AppTheme::css(kRecordingRed)));
    badge->setPixmap(Icons::pixmap(u"mic"_s, Qt::white, 20));
    row->addWidget(badge);
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(u"● ● ● جاري التسجيل..."_s, bar);
    label->setStyleSheet(u"color: "_s + AppTheme::css(kRecordingRed) + u";"_s);
    column->addWidget(label);
    auto* line = new QProgressBar(bar);
    // A range of 0 to 0 turns the bar into Qt's busy indicator, which moves without showing a
    // share: a recording has no known length.
    line->setRange(0, 0);
    line->setTextVisible(false);
    line->setFixedHeight(3);
    column->addWidget(line);
    // The stretch of 1 gives this column the spare width, so the clock and the two buttons stay at
    // the end of the row.
    row->addLayout(column, 1);
    m_recordingClock = new QLabel(u"0:00"_s, bar);
    m_recordingClock->setObjectName(u"chatRecordingClock"_s);
    row->addWidget(m_recordingClock);
    auto* cancel = new QToolButton(bar);
    cancel->setObjectName(u"chatRecordingCancel"_s);
    cancel->setToolTip(u"إلغاء"_s);
    cancel->setFixedSize(36, 36);
    cancel->setIcon(Icons::icon(u"close"_s, Qt::white, 18));
    cancel->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 18px; border: none; }"_s.arg(
            AppTheme::css(QColor(0x9E, 0x9E, 0x9E))));
    connect(cancel, &QToolButton::clicked, this, &ChatPage::_cancelRecording);
    row->addWidget(cancel);
    auto* send = new QToolButton(bar);
    send->setObjectName(u"chatRecordingSend"_s);
    send->setToolTip(u"إرسال"_s);
    send->setFixedSize(36, 36);
    send->setIcon(Icons::icon(u"send"_s, Qt::white, 18));
    send->setStyleSheet(u"QToolButton { background: %1; border-radius: 18px; border: none; }"_s.arg(
        AppTheme::css(QColor(0x43, 0xA0, 0x47))));
    connect(send, &QToolButton::clicked, this,
            [this] { spawn(_stopRecording(), u"voice note"_s); });
    row->addWidget(send);
    // The page is the receiver, so the connection is not tied to the bar; it writes to the label
    // that m_recordingClock points to, which has to exist whenever the recorder reports a change.
    connect(m_voice, &VoiceNoteRecorder::changed, this,
            [this] { m_recordingClock->setText(m_voice->elapsedText()); });
    return bar;
}

} // namespace halvio
