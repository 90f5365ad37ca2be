/*
 * Shows one chat about a listing and lets the user write in it or end it. The constructor builds
 * the page, subscribes to the live message list, then starts the first load and the read mark.
 * Loaded and live lists both replace _messages, and showMessages rebuilds the bubbles from it.
 * Sending goes from _sendMessage, which checks the text and allows one send at a time, to send,
 * which talks to the service. The page can be destroyed during a wait, so coroutines that use it
 * afterwards check a QPointer first.
 */
#include "app/real_estate/property_chat_page.h"

#include "app/real_estate/property_chat_service.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PropertyChatPage::PropertyChatPage(RealEstateContext context, QString chatId, QString propertyTitle,
                                   QString otherUserName, QString otherUserAvatar, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_chatId(std::move(chatId))
    , m_title(std::move(propertyTitle))
    , m_otherName(std::move(otherUserName))
    , m_otherAvatar(std::move(otherUserAvatar)) {
    setObjectName(u"propertyChatPage"_s);
    // Set on the page and inherited by its children, so the first item of a row stands at the
    // right.
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // Read once; showMessages compares it with the sender of each message to choose the bubble's
    // side. It is empty when nobody is signed in.
    m_me = m_context.chats->currentUserId();
    const ThemeData& theme = ThemeData::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = real_estate_ui::appBar(this, m_otherName, u"propertyChatBack"_s);
    // Relies on appBar giving its bar a QHBoxLayout; with another layout class the cast would be
    // undefined behaviour. Index 1 below puts the avatar right after the bar's first item.
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    auto* avatar = new NetworkImage(bar);
    avatar->setCircle(true);
    avatar->setFixedSize(40, 40);
    if (!m_otherAvatar.isEmpty())
        avatar->setUrl(QUrl(m_otherAvatar));
    barRow->insertWidget(1, avatar);
    auto* subtitle = new QLabel(m_title, bar);
    subtitle->setObjectName(u"propertyChatSubtitle"_s);
    barRow->addWidget(subtitle);
    auto* more = new QToolButton(bar);
    more->setObjectName(u"propertyChatMenu"_s);
    more->setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu at once.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIcon(Icons::icon(u"more_vert"_s, theme.colors.icon));
    auto* menu = new QMenu(more);
    QAction* end =
        menu->addAction(Icons::icon(u"close"_s, theme.colors.error), u"إنهاء المحادثة"_s);
    end->setObjectName(u"end_chat"_s);
    connect(end, &QAction::triggered, this,
            [this] { spawn(_showEndChatDialog(), u"end property chat"_s); });
    more->setMenu(menu);
    barRow->addWidget(more);
    column->addWidget(bar);

    auto* header = new QFrame(this);
    header->setObjectName(u"propertyChatHeader"_s);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, theme.colors.primary);
    hp.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(hp);
    auto* hl = new QVBoxLayout(header);
    auto* about = real_estate_ui::heading(u"🏠 محادثة حول العقار"_s, header);
    about->setAlignment(Qt::AlignCenter);
    hl->addWidget(about);
    auto* titleLine = new QLabel(m_title, header);
    titleLine->setAlignment(Qt::AlignCenter);
    titleLine->setWordWrap(true);
    hl->addWidget(titleLine);
    column->addWidget(header);

    // The order of adding fixes the indexes used in showMessages and _loadMessages: 0 loading, 1
    // empty, 2 messages. A page inserted between them would shift those numbers.
    m_body = new QStackedWidget(this);
    auto* loading = new QLabel(u"…"_s, m_body);
    loading->setObjectName(u"propertyChatLoading"_s);
    loading->setAlignment(Qt::AlignCenter);
    m_body->addWidget(loading);
    auto* empty = new QWidget(m_body);
    empty->setObjectName(u"propertyChatEmpty"_s);
    auto* el = new QVBoxLayout(empty);
    el->addStretch();
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(Icons::pixmap(u"chat_bubble_outline"_s, Qt::gray, 64));
    emptyIcon->setAlignment(Qt::AlignCenter);
    el->addWidget(emptyIcon);
    auto* start = real_estate_ui::heading(u"ابدأ المحادثة"_s, empty);
    start->setAlignment(Qt::AlignCenter);
    el->addWidget(start);
    auto* hint = new QLabel(u"اكتب رسالة للاستفسار عن العقار"_s, empty);
    hint->setAlignment(Qt::AlignCenter);
    el->addWidget(hint);
    el->addStretch();
    m_body->addWidget(empty);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(u"propertyChatMessages"_s);
    // Lets the list take the viewport's width, so long messages wrap instead of scrolling
    // sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_scroll);
    column->addWidget(m_body, 1);

    auto* inputBar = new QWidget(this);
    auto* il = new QHBoxLayout(inputBar);
    m_input = new QLineEdit(inputBar);
    m_input->setObjectName(u"propertyChatInput"_s);
    m_input->setPlaceholderText(u"اكتب رسالة..."_s);
    // One character more than the limit, so a text that is too long reaches the check in
    // _sendMessage instead of being cut silently at the limit. With a limit of 1000 the field
    // would take 1001.
    m_input->setMaxLength(property_rules::kMaxMessage + 1);
    connect(m_input, &QLineEdit::returnPressed, this,
            [this] { spawn(_sendMessage(), u"property message"_s); });
    il->addWidget(m_input, 1);
    m_send = new QToolButton(inputBar);
    m_send->setObjectName(u"propertyChatSend"_s);
    m_send->setToolTip(u"إرسال"_s);
    m_send->setIcon(Icons::icon(u"send"_s, theme.colors.primary));
    connect(m_send, &QToolButton::clicked, this,
            [this] { spawn(_sendMessage(), u"property message"_s); });
    il->addWidget(m_send);
    column->addWidget(inputBar);

    // Both sides see each other's messages as they arrive.
    m_context.chats->listenToMessages(m_chatId, this, [this](QList<PropertyMessage> list) {
        if (_isLoading)
            return;
        _messages = std::move(list);
        showMessages();
        _scrollToBottom();
        spawn(_markMessagesAsRead(), u"property chat read"_s);
    });
    spawn(_loadMessages(), u"property messages"_s);
    spawn(_markMessagesAsRead(), u"property chat read"_s);
}

// Has no catch because getChatMessages turns a failed read into an empty list; the page then shows
// the empty state.
QCoro::Task<> PropertyChatPage::_loadMessages() {
    QPointer self{this};
    _isLoading = true;
    m_body->setCurrentIndex(0);
    PropertyChatService* chats = m_context.chats;
    const QString id = m_chatId;
    const QList<PropertyMessage> list = co_await chats->getChatMessages(id);
    if (!self)
        co_return;
    _messages = list;
    // Has to come before showMessages, which would otherwise return to the loading page.
    _isLoading = false;
    showMessages();
    _scrollToBottom();
}

// Runs on opening and after each accepted live list. It touches nothing of the page after the
// wait, so it needs no QPointer, and the service only logs a failure.
QCoro::Task<> PropertyChatPage::_markMessagesAsRead() {
    PropertyChatService* chats = m_context.chats;
    const QString id = m_chatId;
    co_await chats->markMessagesAsRead(id);
}

// Sends the trimmed text, so "  hi " goes out as "hi" and spaces alone send nothing. Enter during
// a running send does nothing, and what was typed stays in the field.
QCoro::Task<> PropertyChatPage::_sendMessage() {
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || isSending())
        co_return;
    QPointer self{this};
    if (const QString problem = property_rules::messageProblem(text); !problem.isEmpty()) {
        // Nothing is lost: the text stays for the user to shorten.
        real_estate_ui::failure(this, u"فشل في إرسال الرسالة: "_s + problem);
        co_return;
    }
    m_send->setEnabled(false);
    // Cleared before the answer, so the next message can be typed meanwhile. On failure send puts
    // the old text back only into an empty field, so newer typing is not overwritten.
    m_input->clear();
    // A plain lambda, not a coroutine: send takes the text by value and keeps its own copy while
    // it waits.
    auto start = [this, text] { return send(text); };
    QCoro::Task<> flight = m_sending.run(start);
    co_await std::move(flight);
    // Reached after a failed send too, because send handles the exception itself.
    if (self)
        m_send->setEnabled(true);
}

// Does the actual send and shows the stored message the service returns, with its id and time, not
// the typed text.
QCoro::Task<> PropertyChatPage::send(QString text) {
    QPointer self{this};
    PropertyChatService* chats = m_context.chats;
    const QString id = m_chatId;
    try {
        const PropertyMessage sent = co_await chats->sendMessage(id, text);
        if (!self)
            co_return;
        // The live list may bring the message before this answer does, so it is added only when
        // its id is not there yet. A list that comes later replaces _messages as a whole and so
        // makes no duplicate.
        const bool known =
            std::any_of(_messages.cbegin(), _messages.cend(),
                        [&sent](const PropertyMessage& m) { return m.id == sent.id; });
        if (!known)
            _messages.append(sent);
        showMessages();
        _scrollToBottom();
    } catch (const std::exception&) {
        // errorMessage is given no exception, so it is called inside the handler, while the
        // exception is still the current one.
        const QString error = real_estate_ui::errorMessage();
        if (!self)
            co_return;
        // The text goes back into the field so nothing typed is lost.
        if (m_input->text().isEmpty())
            m_input->setText(text);
        real_estate_ui::failure(this, error);
    }
}

// Picks the page of the stack from the state and, when there are messages, builds the whole list
// anew. messagesShown is emitted only in that last case, not for the loading or empty page.
void PropertyChatPage::showMessages() {
    if (_isLoading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (_messages.isEmpty()) {
        m_body->setCurrentIndex(1);
        return;
    }
    auto* list = new QWidget;
    list->setObjectName(u"propertyChatList"_s);
    auto* column = new QVBoxLayout(list);
    column->setSpacing(12);
    for (const PropertyMessage& m : _messages)
        column->addWidget(_buildMessageBubble(m, m.senderId == m_me, list));
    // Keeps a short chat at the top instead of spreading its bubbles over the height.
    column->addStretch();
    // The scroll area takes ownership of the new list and deletes the one before, so pointers to
    // old bubbles must not be kept.
    m_scroll->setWidget(list);
    m_list = list;
    m_body->setCurrentIndex(2);
    Q_EMIT messagesShown();
}

// Builds one row with bubble and avatar; the stretch on the far side pushes them to their edge. In
// this right-to-left page own messages stand at the left, the other party's at the right.
QWidget* PropertyChatPage::_buildMessageBubble(const PropertyMessage& message, bool isMine,
                                               QWidget* parent) {
    const ThemeData& theme = ThemeData::of(this);
    auto* row = new QWidget(parent);
    row->setObjectName(isMine ? u"propertyChatOwnBubble"_s : u"propertyChatOtherBubble"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new QFrame(row);
    bubble->setAutoFillBackground(true);
    QPalette p = bubble->palette();
    p.setColor(QPalette::Window,
               isMine ? theme.colors.primary : theme.colors.surfaceContainerHighest);
    p.setColor(QPalette::WindowText, isMine ? QColor(Qt::white) : theme.colors.textPrimary);
    bubble->setPalette(p);
    auto* bl = new QVBoxLayout(bubble);
    auto* text = new QLabel(message.content, bubble);
    text->setObjectName(u"propertyChatText"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bl->addWidget(text);
    auto* time = new QLabel(property_rules::messageTime(message.createdAt), bubble);
    time->setObjectName(u"propertyChatTime"_s);
    QFont f = time->font();
    f.setPixelSize(10);
    time->setFont(f);
    bl->addWidget(time);
    // Short texts keep a narrow bubble; long ones wrap at this width.
    bubble->setMaximumWidth(520);
    auto* avatar = new NetworkImage(row);
    avatar->setCircle(true);
    avatar->setFixedSize(28, 28);
    // Only the other party's picture is known here. The own avatar gets no URL but still takes its
    // 28 pixels, so both sides are spaced alike.
    if (!isMine && !m_otherAvatar.isEmpty())
        avatar->setUrl(QUrl(m_otherAvatar));
    // Own messages at the end side, the other party's at the start side.
    if (isMine) {
        layout->addStretch();
        layout->addWidget(bubble);
        layout->addWidget(avatar);
    } else {
        layout->addWidget(avatar);
        layout->addWidget(bubble);
        layout->addStretch();
    }
    return row;
}

void PropertyChatPage::_scrollToBottom() {
    QPointer self{this};
    // Waits for the next turn of the event loop, because a list just set has not been laid out and
    // the bar's maximum is still the old one. For a list 1000 pixels high in a viewport of 400 it
    // then becomes 600.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_scroll)
            self->m_scroll->verticalScrollBar()->setValue(
                self->m_scroll->verticalScrollBar()->maximum());
    });
}

// Asks first, then ends the chat and leaves the page. If ending fails, the page stays open and
// shows the error.
QCoro::Task<> PropertyChatPage::_showEndChatDialog() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"إنهاء المحادثة"_s;
    options.message =
        u"هل أنت متأكد من إنهاء هذه المحادثة؟\n\nلن تتمكن من إرسال أو استقبال رسائل جديدة."_s;
    options.confirmText = u"إنهاء"_s;
    options.objectName = u"propertyChatEndDialog"_s;
    options.confirmObjectName = u"propertyChatEndConfirm"_s;
    const bool yes = co_await confirm(this, options);
    if (!self || !yes)
        co_return;
    PropertyChatService* chats = m_context.chats;
    const QString id = m_chatId;
    try {
        co_await chats->endChat(id);
        if (!self)
            co_return;
        // Fetched before pop, while the page is still in place; the parent outlives this page and
        // can carry the message.
        QWidget* target = parentWidget() ? parentWidget() : window();
        Navigator& navigator = Navigator::of(this);
        // The user may have moved to another page during the wait; pop would then close that one
        // instead of this.
        const bool shown = navigator.currentPage() == this;
        // The message shows over the screen the user returns to.
        real_estate_ui::success(target, u"تم إنهاء المحادثة"_s);
        if (shown)
            navigator.pop();
    } catch (const std::exception&) {
        const QString error = real_estate_ui::errorMessage();
        if (self)
            real_estate_ui::failure(this, error);
    }
}

} // namespace halvio
