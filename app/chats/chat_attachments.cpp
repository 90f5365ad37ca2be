/*
 * Sends pictures, GIF stickers, files and voice notes from a conversation, through the add
 * button's popup menu and a held microphone button. Pictures, stickers and files first pass
 * ChatAttachmentRules; then each kind asks mayAttach() for the privacy answer, calls the API and
 * ends in afterMediaSend(), which emits sent(). The object can be destroyed while a coroutine
 * waits, so each one holds a QPointer to it and tests that before using members again.
 * connectButtons() has to run before the menu can open, because openMenu() does nothing without
 * m_add.
 */
#include "app/chats/chat_attachments.h"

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
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kRedrawAfterSendMs = 100;
const QColor kRecordingRed(0xE5, 0x39, 0x35);
const QString kRefusedFollow = u"لا يمكنك مراسلة هذا المستخدم إلا بعد أن يقبل طلب متابعتك"_s;

void showRed(QWidget* page, const QString& text) {
    SnackBarOptions options;
    options.background = ThemeData::of(page).colors.error;
    showSnackBar(page, text, options);
}
} // namespace

// The recorder is read from m_context because the parameter has already been moved from, which
// relies on m_context being declared before m_voice. The page, the api, canSend and the three
// pending-message callbacks are used without a check and must be set. The picker, pickFile,
// pickSticker, canMessageUser and playSentSound may be left empty.
ChatAttachments::ChatAttachments(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_voice(new VoiceNoteRecorder(m_context.recorder, this)) {}

void ChatAttachments::connectButtons(QToolButton* add, QToolButton* mic) {
    m_add = add;
    connect(m_add, &QToolButton::clicked, this, &ChatAttachments::_toggleComposerActions);
    // The icon follows the notifier instead of being set in openMenu() and closeMenu(), so it
    // turns back to the plus whichever way the menu closes: a second tap, a chosen action, a
    // recording or the composer calling closeMenu().
    m_menuOpen.listen(this, [this](bool open) {
        m_add->setIcon(Icons::icon(open ? u"close"_s : u"add"_s,
                                   ThemeData::of(m_context.page).colors.primary));
    });
    // A hold records: the press counts as long after a moment; a short tap starts nothing.
    auto* hold = new QTimer(mic);
    // Single shot, so one press can start at most one recording. The timer is a child of the
    // microphone button and goes with it.
    hold->setSingleShot(true);
    hold->setInterval(QApplication::startDragTime());
    connect(hold, &QTimer::timeout, this, &ChatAttachments::_startRecording);
    connect(mic, &QToolButton::pressed, this, [this, hold] {
        if (!m_voice->hasMicrophone()) {
            showFailure(VoiceNoteRecorder::noMicrophoneText());
            return;
        }
        hold->start();
    });
    // There are three cases on release. If the timer still runs, the press was a tap and is
    // dropped. If a recording runs, letting go ends and sends it. Otherwise the start was refused,
    // or the recording was already cancelled or sent from the bar, and there is nothing left to
    // do.
    connect(mic, &QToolButton::released, this, [this, hold] {
        if (hold->isActive()) {
            hold->stop();
            return;
        }
        if (m_voice->isRecording())
            spawn(_stopRecording(), u"voice note"_s);
    });
}

bool ChatAttachments::isRecording() const {
    return m_voice->isRecording();
}

void ChatAttachments::showFailure(const QString& text) {
    showSnackBar(m_context.page, text);
}

// ---- The attachment menu ----

void ChatAttachments::_toggleComposerActions() {
    if (m_menu)
        closeMenu();
    else
        openMenu();
}

// Builds one round button of the menu; the radius of 20 is half of the 40 pixel side, which makes
// it a circle. The caller gives the action, and closing the menu is added here so that no action
// has to remember it.
QWidget* ChatAttachments::smallCircularAction(const QString& icon, const QString& name,
                                              std::function<void()> onPressed, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(40, 40);
    button->setIcon(Icons::icon(icon, ThemeData::of(m_context.page).colors.onPrimary, 18));
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 20px; border: none; }"_s.arg(
            AppTheme::css(ThemeData::of(m_context.page).colors.primary)));
    connect(button, &QToolButton::clicked, this, [this, onPressed = std::move(onPressed)] {
        // The menu goes first so that it does not stay open behind the dialog the action may show.
        // closeMenu() only schedules the deletion, so this button and the stored callback still
        // exist while onPressed runs.
        closeMenu();
        onPressed();
    });
    return button;
}

void ChatAttachments::openMenu() {
    // A second menu is never stacked on an open one, and a hidden add button gives no place to
    // anchor the menu to.
    if (m_menu || !m_add || !m_add->isVisible())
        return;
    auto* panel = new QWidget(m_context.page);
    panel->setObjectName(u"chatComposerActions"_s);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(u"#chatComposerActions { background: %1; border-radius: 24px; }"_s.arg(
        AppTheme::css(ThemeData::of(m_context.page).colors.surface)));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(8);
    column->addWidget(smallCircularAction(
        u"image"_s, u"chatAttachImage"_s, [this] { spawn(_sendImage(), u"send image"_s); }, panel));
    column->addWidget(smallCircularAction(
        u"gif"_s, u"chatAttachGif"_s,
        [this] { spawn(_openStickerPickerAndSend(), u"send sticker"_s); }, panel));
    column->addWidget(smallCircularAction(
        u"attach_file"_s, u"chatAttachFile"_s,
        [this] { spawn(_pickAndSendFile(), u"send file"_s); }, panel));
    // The size must be settled before placeMenu(), which works from the menu's width and height.
    // Three 40 pixel buttons with two gaps of 8 and margins of 6 give 148 high, and 40 plus two
    // margins of 4 gives 48 wide.
    panel->adjustSize();
    m_menu = panel;
    placeMenu();
    panel->show();
    panel->raise();
    m_menuOpen.set(true);
}

// Does nothing while no menu is open, so it can be called after any move or resize of the page.
void ChatAttachments::placeMenu() {
    if (!m_menu || !m_add)
        return;
    // Above the add button, its edge 8 pixels out.
    const QPoint at = m_add->mapTo(m_context.page, QPoint(0, 0));
    // Keeps the menu inside the page. With the button at x 12 and y 600, a page 400 wide and a
    // menu of 48 by 148, x is 4 and y is 600 - 148 - 8 = 444. The inner qMax keeps the upper limit
    // from dropping below 0 on a page narrower than the menu.
    const int x = qBound(0, at.x() - 8, qMax(0, m_context.page->width() - m_menu->width()));
    m_menu->move(x, qMax(0, at.y() - m_menu->height() - 8));
}

// May be called at any time, open or not; the composer does so on each text change. The pointer is
// cleared at once because deleteLater() leaves the widget alive until the event loop runs, and a
// tap before then must open a new menu instead of closing the old one again. The value check
// spares listeners a change that did not happen.
void ChatAttachments::closeMenu() {
    if (m_menu)
        m_menu->deleteLater();
    m_menu = nullptr;
    if (m_menuOpen.value())
        m_menuOpen.set(false);
}

// Gives true only when the send may go on. False covers both a refusal and a check that failed,
// and the user has been told in either case, so callers just stop. Without a canMessageUser
// callback the answer is yes. The object may be gone when this returns, so callers test their own
// QPointer as well.
QCoro::Task<bool> ChatAttachments::mayAttach(bool followRefusal) {
    QPointer self{this};
    bool allowed = true;
    try {
        if (m_context.canMessageUser)
            allowed = co_await m_context.canMessageUser(m_context.otherUserId);
    } catch (const std::exception& e) {
        // No answer is no refusal.
        if (self)
            showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الرسالة"_s));
        co_return false;
    }
    if (self && !allowed) {
        // Pictures and stickers word the refusal as a follow request on red, files plainly.
        if (followRefusal)
            showRed(m_context.page, kRefusedFollow);
        else
            showFailure(u"لا يمكنك مراسلة هذا المستخدم"_s);
    }
    co_return allowed;
}

// Shared end of each successful send. The signal goes out at once and the page is repainted 100 ms
// later. The timer dies with this object, but the page can go earlier on its own, hence the
// QPointer.
void ChatAttachments::afterMediaSend() {
    QPointer<QWidget> page = m_context.page;
    QTimer::singleShot(kRedrawAfterSendMs, this, [page] {
        if (page)
            page->update();
    });
    Q_EMIT sent();
}

// ---- Picture ----

QCoro::Task<> ChatAttachments::_sendImage() {
    QPointer self{this};
    if (!m_context.picker)
        co_return;
    auto pick = m_context.picker->pickFile(m_context.page, media::MediaPicker::Kind::Image);
    const std::optional<QString> path = co_await std::move(pick);
    // A closed dialog gives no path or an empty one, and both end quietly without a message.
    if (!self || !path || path->isEmpty())
        co_return;
    co_await sendImageAt(*path);
}

// The path is taken by value because the coroutine's own copy has to outlive the caller's string
// while it waits. The same holds for sendSticker() and sendFileAt().
QCoro::Task<> ChatAttachments::sendImageAt(QString path) {
    QPointer self{this};
    // A picture that does not decode, or one too large to draw, goes nowhere.
    if (const std::optional<QString> refusal = ChatAttachmentRules::imageRefusal(path)) {
        // The local check comes before mayAttach(), so a picture that cannot go costs no request.
        showFailure(*refusal);
        co_return;
    }
    const bool allowed = co_await mayAttach(true);
    if (!self || !allowed)
        co_return;
    // For pictures and files the sound plays before the upload, so it confirms the user's action
    // and not the delivery; a failure is told afterwards. Stickers play it only once the server
    // has accepted them.
    if (m_context.playSentSound)
        m_context.playSentSound();
    try {
        co_await m_context.api->sendMessage(m_context.chatId, QString(), MediaType::Image, path);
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

QCoro::Task<> ChatAttachments::_openStickerPickerAndSend() {
    QPointer self{this};
    if (!m_context.pickSticker)
        co_return;
    auto pick = m_context.pickSticker(m_context.page);
    const std::optional<QString> address = co_await std::move(pick);
    if (!self || !address || address->trimmed().isEmpty())
        co_return;
    co_await sendSticker(address->trimmed());
}

// Unlike pictures and files, a sticker gets a pending copy in the list right away, since its
// address can already be shown. On success the copy stays until the sent message arrives; on
// failure it is removed by its id.
QCoro::Task<> ChatAttachments::sendSticker(QString address) {
    QPointer self{this};
    if (const auto refusal =
            ChatAttachmentRules::stickerRefusal(address, m_context.stickerServiceUrl)) {
        showFailure(*refusal);
        co_return;
    }
    const bool allowed = co_await mayAttach(true);
    if (!self || !allowed)
        co_return;
    Message pending = m_context.newPending(QString(), MediaType::Image);
    const QString pendingId = pending.id;
    // The address has to be set before addPending(), which is handed the finished message.
    pending.mediaUrl = address;
    m_context.addPending(pending);
    try {
        // The sticker's own address is the media: nothing is uploaded, and the backend checks
        // the receiver's privacy as for any send.
        co_await m_context.api->forwardMessageToChat(m_context.chatId, address, MediaType::Image,
                                                     QString());
        if (!self)
            co_return;
        if (m_context.playSentSound)
            m_context.playSentSound();
        afterMediaSend();
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "Failed to send sticker in chat:" << ErrorUtils::errorText(e);
        if (!self)
            co_return;
        // The copy goes before the message is shown, so the list does not keep a sticker that was
        // never sent.
        m_context.removePending(pendingId);
        showFailure(ErrorUtils::userFriendlyMessage(e, u"فشل إرسال الملصق"_s));
    }
}

// ---- File ----

QCoro::Task<> ChatAttachments::_pickAndSendFile() {
    QPointer self{this};
    const QString filter = ChatAttachmentRules::fileDialogFilter();
    std::optional<QString> path;
    // An injected picker is awaited; otherwise the platform dialog returns its answer directly.
    // Its empty string on cancel is left as no path, so both ways meet in the same check below.
    if (m_context.pickFile) {
        auto pick = m_context.pickFile(m_context.page, filter);
        path = co_await std::move(pick);
    } else {
        const QString chosen =
            media::FileDialogs::openFileName(m_context.page, u"اختر ملفًا"_s, QString(), filter);
        if (!chosen.isEmpty())
            path = chosen;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    co_await sendFileAt(*path);
}

QCoro::Task<> ChatAttachments::sendFileAt(QString path) {
    QPointer self{this};
    // Only the last part of the path is used as a name: "/home/a/report.pdf" is judged, and later
    // sent as the message text, as "report.pdf".
    const QFileInfo info(path);
    // The size is told before the type, and nothing is read for either.
    if (const auto refusal = ChatAttachmentRules::fileRefusal(info.fileName(), info.size())) {
        showFailure(*refusal);
        co_return;
    }
    // Turns away folders, files that vanished since the choice and files without read permission,
    // before the server is asked anything.
    if (!info.isFile() || !info.isReadable()) {
        showFailure(u"فشل قراءة الملف"_s);
        co_return;
    }
    const bool allowed = co_await mayAttach(false);
    if (!self || !allowed)
        co_return;
    if (m_context.playSentSound)
        m_context.playSentSound();
    try {
        co_await m_context.api->sendMessage(m_context.chatId, info.fileName(), MediaType::File,
                                            path);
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

void ChatAttachments::_startRecording() {
    // Reached when the hold timer fires, which can be after the chat stopped accepting messages,
    // so the right to write is asked here and not at the press.
    if (m_voice->isRecording() || !m_context.canSend())
        return;
    closeMenu();
    // Without a microphone, or when the recorder refuses, nothing starts and no clock runs.
    if (!m_voice->start())
        return;
    Q_EMIT recordingChanged();
}

// Ends the recording and sends it. The microphone's release and the bar's send button both lead
// here, so a call with no recording running does nothing. Once stop() has given a file, this
// coroutine is responsible for deleting it, and each way out from then on discards it.
QCoro::Task<> ChatAttachments::_stopRecording() {
    QPointer self{this};
    if (!m_voice->isRecording())
        co_return;
    std::optional<QString> file;
    QString failure;
    try {
        auto stop = m_voice->stop();
        // Emitted before the wait so the screen can react while the file is being finished, and
        // once more after the wait, when the outcome is known.
        Q_EMIT recordingChanged();
        file = co_await std::move(stop);
    } catch (const media::MediaError& e) {
        failure = e.message();
    }
    // With the object gone nobody else knows of the file. discard() is static, so it can still be
    // called here.
    if (!self) {
        if (file)
            VoiceNoteRecorder::discard(*file);
        co_return;
    }
    Q_EMIT recordingChanged();
    if (!failure.isEmpty()) {
        showFailure(failure);
        co_return;
    }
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
        co_await m_context.api->sendMessage(m_context.chatId, QString(), MediaType::Audio, path);
        // Deleted before the QPointer test, so the file also goes when the conversation was closed
        // during the upload.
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

// Drops the recording without asking or sending anything; the signal lets the screen leave the
// recording bar.
void ChatAttachments::_cancelRecording() {
    m_voice->cancel();
    Q_EMIT recordingChanged();
}

// Meant to be called once per object: a second call would point m_recordingClock at the newer bar
// and add another connection to the recorder. The parent owns the widgets.
QWidget* ChatAttachments::buildRecordingBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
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
    // An empty range makes the progress bar run as a busy indicator, as a recording has no known
    // end.
    line->setRange(0, 0);
    line->setTextVisible(false);
    line->setFixedHeight(3);
    column->addWidget(line);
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
    connect(cancel, &QToolButton::clicked, this, &ChatAttachments::_cancelRecording);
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
    // The clock has no timer of its own; it is rewritten from elapsedText() whenever the recorder
    // reports a change.
    connect(m_voice, &VoiceNoteRecorder::changed, this,
            [this] { m_recordingClock->setText(m_voice->elapsedText()); });
    return bar;
}

} // namespace halvio
