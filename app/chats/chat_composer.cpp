/*
 * Runs the bottom of a conversation: the reply strip, a stack of panels showing one at a time, and
 * the sending of text, replies, edits and quick hearts. addTo() must come first, since it creates
 * the widgets the other methods use unchecked. New messages pass mayWriteNow(), are listed as a
 * pending copy and then go to the API, while edits go to the API directly. Unsent text is tracked
 * through UnsentTexts, and m_retryWhenOnline remembers that a network error stopped it, so the
 * connection listener can send it again.
 */
#include "app/chats/chat_composer.h"

#include "app/chats/chat_attachments.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_logging.h"
#include "app/core/error_utils.h"
#include "app/offline/offline_service.h"
#include "app/offline/unsent_texts.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// The second character, U+FE0F, asks for the coloured emoji form of the heart instead of the plain
// text one.
const QString kHeart = QString::fromUtf8("\u2764\uFE0F");

QLabel* noticeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    ThemeData::setRole(label, ThemeData::Role::secondaryText);
    return label;
}
} // namespace

ChatComposer::ChatComposer(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context)) {}

// The order matters: buildBottom() creates m_input, which restoreUnsentText() fills and the
// connection listener reads.
void ChatComposer::addTo(QVBoxLayout* column) {
    column->addWidget(buildReplyBar());
    column->addWidget(buildBottom());
    restoreUnsentText();
    // Sends again only if the last try failed for lack of network. During an edit it stays out,
    // because the field then holds another message's text and _sendText() would store it as that
    // edit.
    OfflineService::instance().isOffline.listen(this, [this](bool offline) {
        if (offline || !m_retryWhenOnline || m_editing)
            return;
        // Only the text whose send failed, as it still stands in the composer.
        const std::optional<UnsentTexts::Entry> kept =
            UnsentTexts::read(m_context.myId(), unsentPlace());
        // With "hello" kept, a field reading "hello " still matches after trimming, while "hello
        // you" does not and waits for the user.
        if (kept && kept->text == m_input->text().trimmed())
            spawn(_sendText(), u"send text again"_s);
    });
}

// The enum value is used directly as the page index, which holds only as long as buildBottom()
// inserts the pages in the enum's order.
void ChatComposer::showBottom(Bottom bottom) {
    m_bottom->setCurrentIndex(int(bottom));
}

// Hides the whole stack, whichever page is current. showBottom() only switches the page and does
// not bring a hidden stack back.
void ChatComposer::hideBottom() {
    m_bottom->hide();
}

bool ChatComposer::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the message field closes the attachment menu.
    if (watched == m_input && event->type() == QEvent::MouseButtonPress)
        m_context.attachments->closeMenu();
    // The event is passed on and not consumed, so the field still takes the press and places its
    // cursor.
    return QObject::eventFilter(watched, event);
}

void ChatComposer::showFailure(const QString& text) {
    showSnackBar(m_context.page, text);
}

QWidget* ChatComposer::buildReplyBar() {
    m_replyBar = new QWidget(m_context.page);
    m_replyBar->setObjectName(u"chatReplyBar"_s);
    auto* reply = new QHBoxLayout(m_replyBar);
    reply->setContentsMargins(12, 4, 12, 4);
    auto* replyIcon = new QLabel(m_replyBar);
    replyIcon->setPixmap(Icons::pixmap(u"reply"_s, ThemeData::of(m_context.page).colors.icon, 18));
    m_replyText = new QLabel(m_replyBar);
    m_replyText->setObjectName(u"chatReplyText"_s);
    m_replyText->setWordWrap(true);
    auto* closeReply = new QToolButton(m_replyBar);
    closeReply->setObjectName(u"chatReplyClose"_s);
    closeReply->setAutoRaise(true);
    closeReply->setIcon(Icons::icon(u"close"_s, ThemeData::of(m_context.page).colors.icon));
    connect(closeReply, &QToolButton::clicked, this, [this] { setReplyingTo(std::nullopt); });
    reply->addWidget(replyIcon);
    reply->addWidget(m_replyText, 1);
    reply->addWidget(closeReply);
    // Stays hidden until setReplyingTo() is given a message.
    m_replyBar->hide();
    return m_replyBar;
}

QStackedWidget* ChatComposer::buildBottom() {
    m_bottom = new QStackedWidget(m_context.page);
    m_bottom->setObjectName(u"chatBottom"_s);

    // Pages go in from the lowest index up. QStackedWidget appends a widget whose index lies past
    // the end, so inserting out of order would give pages other indexes than their enum values.
    m_bottom->insertWidget(int(Bottom::Composer), buildComposerRow(m_bottom));

    auto* blocked = new QWidget(m_bottom);
    blocked->setObjectName(u"chatBlockedNotice"_s);
    auto* blockedRow = new QVBoxLayout(blocked);
    blockedRow->addWidget(noticeLabel(u"لا يمكنك مراسلة هذا الشخص. لقد قمت بحظره."_s, blocked));
    auto* unblock = new QPushButton(u"إلغاء الحظر"_s, blocked);
    unblock->setObjectName(u"chatUnblock"_s);
    ThemeData::setRole(unblock, ThemeData::Role::textButton);
    connect(unblock, &QPushButton::clicked, this, &ChatComposer::unblockRequested);
    blockedRow->addWidget(unblock, 0, Qt::AlignCenter);
    m_bottom->insertWidget(int(Bottom::BlockedNotice), blocked);

    auto* blockedForMe = noticeLabel(u"لا يمكنك مراسلة هذا الشخص. لقد قام بحظرك."_s, m_bottom);
    blockedForMe->setObjectName(u"chatBlockedForMeNotice"_s);
    blockedForMe->setMargin(12);
    m_bottom->insertWidget(int(Bottom::BlockedForMe), blockedForMe);

    auto* readOnly = new QWidget(m_bottom);
    readOnly->setObjectName(u"chatReadOnlyNotice"_s);
    auto* readOnlyRow = new QHBoxLayout(readOnly);
    readOnlyRow->setContentsMargins(12, 10, 12, 10);
    auto* lock = new QLabel(readOnly);
    lock->setPixmap(Icons::pixmap(u"lock"_s, ThemeData::of(m_context.page).colors.icon, 18));
    readOnlyRow->addStretch(1);
    readOnlyRow->addWidget(lock);
    readOnlyRow->addWidget(noticeLabel(u"تحديثات هالفيـو قناة رسمية للقراءة فقط"_s, readOnly));
    readOnlyRow->addStretch(1);
    m_bottom->insertWidget(int(Bottom::ReadOnly), readOnly);
    // The attachments object builds the bar and handles its buttons, but the stack is its parent
    // and owns it.
    m_bottom->insertWidget(int(Bottom::Recording),
                           m_context.attachments->buildRecordingBar(m_bottom));
    return m_bottom;
}

// Builds the row in which the send and like buttons share one role: like shows while the field is
// blank, send as soon as it has text.
QWidget* ChatComposer::buildComposerRow(QWidget* parent) {
    auto* composer = new QWidget(parent);
    composer->setObjectName(u"chatComposer"_s);
    auto* row = new QHBoxLayout(composer);
    row->setContentsMargins(10, 6, 10, 8);
    auto* add = new QToolButton(composer);
    add->setObjectName(u"chatAttach"_s);
    add->setAutoRaise(true);
    add->setToolTip(u"إرفاق"_s);
    add->setMinimumSize(36, 36);
    add->setIcon(Icons::icon(u"add"_s, ThemeData::of(m_context.page).colors.primary));
    row->addWidget(add);
    m_input = new QLineEdit(composer);
    m_input->setObjectName(u"chatInput"_s);
    m_input->setPlaceholderText(u"اكتب رسالة..."_s);
    // One character more than may be sent, so an overlong text can be noticed. If the limit were
    // 1000, a paste of 1050 would be cut to 1001, which _sendText() refuses with a message; a cap
    // of exactly 1000 would shorten the text silently and let it go.
    m_input->setMaxLength(ChatsApi::kMaxMessageLength + 1);
    row->addWidget(m_input, 1);
    m_send = new QPushButton(composer);
    m_send->setObjectName(u"chatSend"_s);
    m_send->setToolTip(u"إرسال"_s);
    m_send->setIcon(Icons::icon(u"send"_s, ThemeData::of(m_context.page).colors.onPrimary));
    // The field starts empty, and textChanged does not fire until its text changes, so the
    // starting state is set by hand.
    m_send->hide();
    row->addWidget(m_send);
    m_like = new QToolButton(composer);
    m_like->setObjectName(u"chatQuickLike"_s);
    m_like->setToolTip(u"إعجاب"_s);
    m_like->setAutoRaise(true);
    m_like->setMinimumSize(36, 36);
    m_like->setIcon(Icons::icon(u"thumb_up"_s, ThemeData::of(m_context.page).colors.primary));
    row->addWidget(m_like);
    auto* mic = new QToolButton(composer);
    mic->setObjectName(u"chatMic"_s);
    mic->setAutoRaise(true);
    mic->setToolTip(u"اضغط مطولًا للتسجيل"_s);
    mic->setMinimumSize(36, 36);
    mic->setIcon(Icons::icon(u"mic"_s, ThemeData::of(m_context.page).colors.primary));
    // Only hidden when not wanted, never left out, so connectButtons() always gets a real button.
    mic->setVisible(m_context.withMicrophone);
    row->addWidget(mic);
    m_context.attachments->connectButtons(add, mic);
    // textChanged also fires for setText() and clear(), so the buttons are right after a restored
    // text, a started edit and a finished send too. A text of blanks counts as empty, as it does
    // in _sendText().
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool empty = text.trimmed().isEmpty();
        m_send->setVisible(!empty);
        m_like->setVisible(empty);
        m_context.attachments->closeMenu();
        onTextChanged(text);
    });
    m_input->installEventFilter(this);
    // Only the user's own edits tell the other member.
    connect(m_input, &QLineEdit::textEdited, this, &ChatComposer::typed);
    connect(m_input, &QLineEdit::returnPressed, this,
            [this] { spawn(_sendText(), u"send text"_s); });
    connect(m_send, &QPushButton::clicked, this, [this] { spawn(_sendText(), u"send text"_s); });
    connect(m_like, &QToolButton::clicked, this,
            [this] { spawn(_sendQuickLike(), u"quick like"_s); });
    return composer;
}

// Sends what the field holds as an edit, a reply or a new message; an edit wins when a reply is
// set as well. The text stays in the field until the server has taken it, so after a failure the
// user can simply send again.
QCoro::Task<> ChatComposer::_sendText() {
    QPointer self{this};
    const QString text = m_input->text().trimmed();
    if (text.isEmpty())
        co_return;
    if (!m_context.canSend()) {
        showFailure(u"هذه قناة رسمية للقراءة فقط"_s);
        co_return;
    }
    if (text.size() > ChatsApi::kMaxMessageLength) {
        showFailure(u"الرسالة طويلة جدًا: الحد %1 حرف."_s.arg(ChatsApi::kMaxMessageLength));
        co_return;
    }
    // Copied because the user may pick or drop a reply while this waits; the send keeps to what
    // was chosen when it began.
    const std::optional<Message> editing = m_editing;
    const std::optional<Message> replying = m_replyingTo;
    // Cleared at the start of each try and set again only by a network failure in this one, so an
    // older failure cannot cause a second send.
    m_retryWhenOnline = false;
    // Kept before anything is asked: a kill from here on leaves the text for the next open, and
    // every try of it goes under the same id.
    const QString me = m_context.myId();
    // The user and the place are held in locals, so the kept text can still be forgotten when the
    // composer is gone.
    const QString place = unsentPlace();
    // An edit gets an empty row id: it is neither kept for the next open nor sent again by itself.
    const QString rowId = editing ? QString() : UnsentTexts::rowIdFor(me, place, text);
    // An edit of an own message needs no permission.
    if (!editing) {
        const bool allowed = co_await mayWriteNow();
        if (!self || !allowed)
            co_return;
    }
    if (m_context.playSentSound)
        m_context.playSentSound();
    // Stays empty for an edit, which lists no pending copy, and so tells the error path whether
    // there is one to remove.
    QString pendingId;
    try {
        if (editing) {
            co_await m_context.api->editMessage(editing->id, text);
            if (!self)
                co_return;
            // Reset only after the server accepted the edit. After a failure the composer is still
            // editing, and the next send tries the same edit again.
            m_editing.reset();
        } else if (replying) {
            const Message pending = m_context.newPending(text, MediaType::Text, replying->id);
            pendingId = pending.id;
            m_context.addPending(pending);
            co_await m_context.api->sendReply(m_context.chatId, text, replying->id, rowId);
            // Done before the QPointer test on purpose: the message is stored, so its text must
            // not come back on the next open, even if the conversation was closed meanwhile. The
            // plain send below does the same.
            UnsentTexts::forget(me, place, rowId);
            if (!self)
                co_return;
            dropPendingIfListed(pendingId, rowId);
            setReplyingTo(std::nullopt);
        } else {
            const Message pending = m_context.newPending(text, MediaType::Text, std::nullopt);
            pendingId = pending.id;
            m_context.addPending(pending);
            co_await m_context.api->sendMessageAs(rowId, m_context.chatId, text, MediaType::Text);
            UnsentTexts::forget(me, place, rowId);
            if (!self)
                co_return;
            dropPendingIfListed(pendingId, rowId);
        }
        // The text goes once it is stored, unless the user typed on meanwhile.
        if (m_input->text().trimmed() == text)
            m_input->clear();
        Q_EMIT sent();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcChats) << "SEND TEXT ERROR →" << ErrorUtils::errorText(e);
        if (!pendingId.isEmpty())
            m_context.removePending(pendingId);
        // Only a missing connection is worth another try by itself; a refusal by the server would
        // just repeat.
        m_retryWhenOnline = !editing && ErrorUtils::isNetworkError(&e);
        showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الرسالة"_s));
    }
}

// Gives true when the user may write to the other member, or when no check is set. False means
// refused or not answered, and the user has already been told which, so callers only have to stop.
QCoro::Task<bool> ChatComposer::mayWriteNow() {
    QPointer self{this};
    bool allowed = true;
    try {
        if (m_context.canMessageUser)
            allowed = co_await m_context.canMessageUser(m_context.otherUserId);
    } catch (const std::exception& e) {
        // No answer is no refusal.
        if (self) {
            // A check that could not reach the server counts like a failed send, so the text goes
            // once the connection is back.
            m_retryWhenOnline = ErrorUtils::isNetworkError(&e);
            showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الرسالة"_s));
        }
        co_return false;
    }
    if (self && !allowed)
        showFailure(u"لا يمكنك مراسلة هذا المستخدم إلا بعد أن يقبل طلب متابعتك"_s);
    co_return allowed;
}

// Called after a successful send. Normally the row is not listed yet and the pending copy stays
// until the real message takes its place. If an earlier try was stored but its answer got lost,
// the new try under the same id succeeds with the message already listed, and the copy would
// remain beside it.
void ChatComposer::dropPendingIfListed(const QString& pendingId, const QString& rowId) {
    // A try again of a message stored long ago: the list has the stored copy already, and no
    // arrival will take the pending copy's place.
    if (m_context.isStored(rowId))
        m_context.removePending(pendingId);
}

// The key under which this chat's text is kept: chat id 42 gives "chat:42". Reading, following and
// forgetting must all use the same key.
QString ChatComposer::unsentPlace() const {
    return u"chat:"_s + m_context.chatId;
}

void ChatComposer::restoreUnsentText() {
    const std::optional<UnsentTexts::Entry> kept =
        UnsentTexts::read(m_context.myId(), unsentPlace());
    // Fills only a blank field, so nothing already typed is overwritten. Setting the text fires
    // textChanged, which brings up the send button. The text then waits for the user, as restoring
    // it does not set m_retryWhenOnline.
    if (kept && m_input->text().trimmed().isEmpty())
        m_input->setText(kept->text);
}

void ChatComposer::onTextChanged(const QString& text) {
    // A kept text changed by the user is no longer the one whose send failed.
    if (UnsentTexts::follow(m_context.myId(), unsentPlace(), text))
        m_retryWhenOnline = false;
}

// Sends a heart without touching the field, and does nothing during an edit or in a chat the user
// may not write in. The heart is not kept in UnsentTexts: if sending fails, its pending copy is
// removed and the user has to tap again.
QCoro::Task<> ChatComposer::_sendQuickLike() {
    QPointer self{this};
    if (m_editing || !m_context.canSend())
        co_return;
    const bool allowed = co_await mayWriteNow();
    if (!self || !allowed)
        co_return;
    if (m_context.playSentSound)
        m_context.playSentSound();
    const Message pending = m_context.newPending(kHeart, MediaType::Emoji, std::nullopt);
    const QString pendingId = pending.id;
    m_context.addPending(pending);
    try {
        co_await m_context.api->sendMessage(m_context.chatId, kHeart, MediaType::Emoji);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcChats) << "SEND QUICK LIKE ERROR →" << ErrorUtils::errorText(e);
        m_context.removePending(pendingId);
        showFailure(ErrorUtils::userFriendlyMessage(e, u"تعذّر إرسال الإعجاب"_s));
    }
}

// Sets or, with nullopt, ends the reply; the strip's visibility follows from that alone. The close
// button and a sent reply both end it here.
void ChatComposer::setReplyingTo(std::optional<Message> message) {
    m_replyingTo = std::move(message);
    m_replyBar->setVisible(m_replyingTo.has_value());
    if (m_replyingTo) {
        // A content of 150 UTF-16 units is shown as its first 120 and an ellipsis, while one of
        // exactly 120 is shown whole. Only the strip is shortened, not the stored message.
        const QString content = m_replyingTo->content;
        m_replyText->setText(u"رد على "_s +
                             (content.size() > 120 ? content.left(120) + u"…"_s : content));
        m_input->setFocus();
    }
}

// Puts an own message into the field, replacing what was there, and makes the next _sendText() an
// edit of it. An id that is not found changes nothing.
void ChatComposer::startEditing(const QString& messageId) {
    const std::optional<Message> message = m_context.messageById(messageId);
    if (!message)
        return;
    m_editing = message;
    m_input->setText(message->content);
    m_input->setFocus();
    // The cursor goes to the end so the user can type on from the existing text.
    m_input->setCursorPosition(int(m_input->text().size()));
    m_input->deselect();
}

} // namespace halvio
