/*
 * Builds the chat screen and runs its conversation through MarriageChatService. The constructor
 * lays out the bar, banner, message stack and input, then starts the load and the read marks as
 * separate coroutines. Loaded and sent messages both pass through bubble into one column, while
 * showState picks the visible stack page from m_loading and m_messages. Sending goes from
 * _sendMessage through sendAndRestore to send, with m_sending guarding against overlap. Coroutines
 * that touch the page after an await hold a QPointer to it and stop if it is gone.
 */
#include "app/marriage/marriage_chat_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/safe_link.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_rules.h"
#include "app/marriage/marriage_widgets.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The page keeps its own service, made with the page as owner, instead of the reference it was
// given. m_me is initialised from m_service, so m_service must stay declared before m_me in the
// class. The user id is read once here and decides for the page's lifetime which bubbles count as
// the user's own.
MarriageChatPage::MarriageChatPage(QString chatId, QString otherUserName,
                                   std::optional<QString> otherUserAvatar,
                                   const MarriageChatService& service, QWidget* parent)
    : QWidget(parent)
    , m_chatId(std::move(chatId))
    , m_otherUserName(std::move(otherUserName))
    , m_otherUserAvatar(std::move(otherUserAvatar))
    , m_service(service.ownedBy(this))
    , m_me(m_service->currentUserId().value_or(QString())) {
    setObjectName(u"marriageChatPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* bar = MarriageWidgets::topBar(this, m_otherUserName, u"marriageChatBar"_s);
    // The cast is unchecked, so topBar has to return a widget whose layout is a QHBoxLayout. Index
    // 1 puts the avatar right after the bar's first item.
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    barRow->insertWidget(1, MarriageWidgets::avatar(m_otherUserAvatar, Gender::male, 36, bar));
    QLabel* subtitle = MarriageWidgets::text(u"محادثة زواج شرعي"_s, bar);
    subtitle->setWordWrap(false);
    barRow->addWidget(subtitle);
    auto* menuButton = new QToolButton(bar);
    menuButton->setObjectName(u"marriageChatMenu"_s);
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setIcon(Icons::icon(u"more_vert"_s, ThemeData::of(this).colors.icon));
    auto* menu = new QMenu(menuButton);
    QAction* end =
        menu->addAction(Icons::icon(u"close"_s, MarriageWidgets::red()), u"إنهاء المحادثة"_s);
    end->setObjectName(u"marriageChatEnd"_s);
    connect(end, &QAction::triggered, this,
            [this] { spawn(_showEndChatDialog(), u"end marriage chat"_s); });
    menuButton->setMenu(menu);
    barRow->addWidget(menuButton);
    column->addWidget(bar);

    auto* banner = new QWidget(this);
    auto* bannerColumn = new QVBoxLayout(banner);
    bannerColumn->addWidget(MarriageWidgets::box(MarriageWidgets::pink(), u"favorite"_s,
                                                 u"مبارك! تم قبول طلب التواصل\nيمكنكم الآن "
                                                 u"التواصل بحرية واحترام"_s,
                                                 banner));
    column->addWidget(banner);

    auto* body = new QWidget(this);
    // The order of the three addWidget calls on this stack fixes the indexes showState uses: 0 for
    // loading, 1 for the empty state, 2 for the message list.
    m_stack = new QStackedLayout(body);
    auto* busy = new QLabel(u"…"_s, body);
    busy->setObjectName(u"marriageChatLoading"_s);
    busy->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(busy);
    m_stack->addWidget(MarriageWidgets::emptyState(u"chat_bubble_outline"_s, u"ابدأ المحادثة"_s,
                                                   u"اكتب رسالة للبدء في التعارف"_s,
                                                   u"marriageChatEmpty"_s, body));
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(u"marriageChatMessages"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(m_scroll);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(12, 8, 12, 8);
    // The stretch stays the first item and takes the spare height, so a short conversation sits at
    // the bottom next to the input. Bubbles are appended after it.
    m_column->addStretch(1);
    m_scroll->setWidget(inner);
    m_stack->addWidget(m_scroll);
    column->addWidget(body, 1);

    auto* inputBar = new QWidget(this);
    auto* inputRow = new QHBoxLayout(inputBar);
    inputRow->setContentsMargins(10, 8, 10, 8);
    m_input = new QLineEdit(inputBar);
    m_input->setObjectName(u"marriageChatInput"_s);
    m_input->setPlaceholderText(u"اكتب رسالة..."_s);
    // QLineEdit cuts input at 32767 characters by default; this raises the limit.
    m_input->setMaxLength(100000);
    connect(m_input, &QLineEdit::returnPressed, this, &MarriageChatPage::_sendMessage);
    inputRow->addWidget(m_input, 1);
    m_send = new QToolButton(inputBar);
    m_send->setObjectName(u"marriageChatSend"_s);
    m_send->setToolTip(u"إرسال"_s);
    m_send->setIcon(Icons::icon(u"send"_s, MarriageWidgets::pink()));
    connect(m_send, &QToolButton::clicked, this, &MarriageChatPage::_sendMessage);
    inputRow->addWidget(m_send);
    column->addWidget(inputBar);

    // m_loading starts out true, so this shows the loading page before the first request is
    // answered.
    showState();
    spawn(_loadMessages(), u"marriage messages"_s);
    spawn(_markMessagesAsRead(), u"marriage read marks"_s);
}

MarriageChatPage::~MarriageChatPage() = default;

// Loading takes precedence over the message count, so the empty state appears only once a load has
// finished with nothing to show. Call this after each change to m_loading or m_messages.
void MarriageChatPage::showState() {
    if (m_loading)
        m_stack->setCurrentIndex(0);
    else if (m_messages.isEmpty())
        m_stack->setCurrentIndex(1);
    else
        m_stack->setCurrentIndex(2);
}

// Returns a row without a parent. The caller must add it to m_column, whose widget then becomes
// its parent and owner.
QWidget* MarriageChatPage::bubble(const MarriageMessage& message) {
    const bool own = message.isFromCurrentUser(m_me);
    auto* row = new QWidget;
    row->setObjectName(u"marriageMessage_"_s + message.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* frame = new QFrame(row);
    frame->setObjectName(u"marriageBubble"_s);
    const QColor fill = own ? MarriageWidgets::pink() : QColor::fromRgb(0xEE, 0xEE, 0xEE);
    const QColor ink = own ? QColor(Qt::white) : QColor::fromRgb(0x21, 0x21, 0x21);
    // The background is tied to the frame's object name so that it does not spread to child
    // widgets, while the QLabel rule is meant to reach both the text and the time inside the
    // frame.
    frame->setStyleSheet(u"QFrame#marriageBubble { background: %1; border-radius: 14px; }"
                         u"QLabel { color: %2; background: transparent; }"_s.arg(
                             AppTheme::css(fill), AppTheme::css(ink)));
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(12, 8, 12, 6);
    auto* text = new QLabel(frame);
    text->setObjectName(u"marriageMessageText"_s);
    // Rich text makes the label parse its input as HTML, which the links produced by linkedHtml
    // need in order to be clickable.
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With external opening off, QLabel emits linkActivated instead of opening the address itself,
    // which lets _openLink check the scheme and ask first.
    text->setOpenExternalLinks(false);
    const QColor linkColour = own ? QColor::fromRgb(0xFF, 0xF0, 0xF5) : MarriageWidgets::blue();
    text->setText(MarriageRules::linkedHtml(message.content, AppTheme::css(linkColour)));
    // An unbroken run of characters still wraps instead of widening the row.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(text, &QLabel::linkActivated, this,
            [this](const QString& link) { spawn(_openLink(QUrl(link)), u"marriage link"_s); });
    inside->addWidget(text);
    QLabel* time = MarriageWidgets::text(message.getFormattedTime(), frame, 11);
    inside->addWidget(time);
    frame->setMaximumWidth(520);
    QWidget* face =
        MarriageWidgets::avatar(own ? std::nullopt : m_otherUserAvatar, Gender::male, 28, row);
    // Start side (right) for the other member, end side (left) for the user's own: the row
    // is laid out right to left, so what is added first stands at the right.
    if (own) {
        // Stretch factors 1 and 3 share the width left beside the avatar, so a bubble gets about
        // three quarters of it, up to its 520 pixel maximum. With 400 pixels to share, that is
        // about 300.
        line->addStretch(1);
        line->addWidget(frame, 3);
        line->addWidget(face, 0, Qt::AlignBottom);
    } else {
        line->addWidget(face, 0, Qt::AlignBottom);
        line->addWidget(frame, 3);
        line->addStretch(1);
    }
    return row;
}

// Waits for the next pass of the event loop, because a bubble just added has not been laid out and
// the scroll bar's maximum would still be the old one. Passing the page as context drops the call
// if the page is destroyed first.
void MarriageChatPage::_scrollToBottom() {
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

QCoro::Task<> MarriageChatPage::_loadMessages() {
    QPointer self{this};
    m_loading = true;
    showState();
    MarriageChatService* service = m_service.get();
    const QString chat = m_chatId;
    // The service answers a failed read with an empty list rather than an exception, so a failure
    // ends in the empty state.
    QList<MarriageMessage> messages = co_await service->getChatMessages(chat);
    if (!self)
        co_return;
    m_messages = std::move(messages);
    for (const MarriageMessage& m : std::as_const(m_messages))
        m_column->addWidget(bubble(m));
    // Cleared only after the bubbles are in the column, so the switch away from the loading page
    // reveals a filled list.
    m_loading = false;
    showState();
    _scrollToBottom();
    Q_EMIT loaded();
}

// Uses nothing of the page after the await, so it needs no QPointer check.
QCoro::Task<> MarriageChatPage::_markMessagesAsRead() {
    MarriageChatService* service = m_service.get();
    const QString chat = m_chatId;
    try {
        co_await service->markMessagesAsRead(chat);
    } catch (const std::exception&) {
        // Read marks are best effort; the page may be gone.
    }
}

// Enter still triggers this while the send button is disabled, so the isRunning check is what
// stops a second send. It comes before the clear, which leaves text typed during a running send in
// the input.
void MarriageChatPage::_sendMessage() {
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || m_sending.isRunning())
        return;
    m_input->clear();
    m_send->setEnabled(false);
    m_send->setIcon(Icons::icon(u"hourglass_empty"_s, MarriageWidgets::pink()));
    spawn(sendAndRestore(text), u"marriage message"_s);
}

// Wraps send so that the button and its icon come back after success and failure alike; send
// handles std::exception itself, so such an error does not skip the restore. The lambda is not a
// coroutine: it passes the text by value to send, which keeps its own copy.
QCoro::Task<> MarriageChatPage::sendAndRestore(QString text) {
    QPointer self{this};
    auto start = [this, text] { return send(text); };
    QCoro::Task<> flight = m_sending.run(start);
    co_await std::move(flight);
    if (!self)
        co_return;
    m_send->setEnabled(true);
    m_send->setIcon(Icons::icon(u"send"_s, MarriageWidgets::pink()));
}

QCoro::Task<> MarriageChatPage::send(QString text) {
    QPointer self{this};
    MarriageChatService* service = m_service.get();
    const QString chat = m_chatId;
    try {
        const MarriageMessage stored = co_await service->sendMessage(chat, text);
        if (!self)
            co_return;
        // The bubble is built from the row the service returned, so it carries the stored id and
        // time. The append must precede showState: for a first message the list goes from 0 to 1
        // entries and the stack moves from page 1 to page 2.
        m_messages.append(stored);
        m_column->addWidget(bubble(stored));
        showState();
        _scrollToBottom();
        Q_EMIT sent();
    } catch (const std::exception& e) {
        // Nothing was added to the list at this point, so a failed send leaves the conversation as
        // it was and only shows the error.
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

QCoro::Task<> MarriageChatPage::_showEndChatDialog() {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"إنهاء المحادثة"_s;
    options.message = u"هل أنت متأكد من إنهاء هذه المحادثة؟\n\nلن تتمكن من إرسال أو استقبال "
                      u"رسائل جديدة."_s;
    options.confirmText = u"إنهاء"_s;
    options.objectName = u"marriageEndChatDialog"_s;
    options.confirmObjectName = u"marriageEndChatConfirm"_s;
    const bool yes = co_await confirm(this, options);
    // The page can be destroyed while the dialog is open, so self is tested before the answer is
    // acted on.
    if (!self || !yes)
        co_return;
    MarriageChatService* service = m_service.get();
    const QString chat = m_chatId;
    try {
        co_await service->endChat(chat);
        if (!self)
            co_return;
        // The window is fetched before the pop because the success message has to appear on
        // something that outlasts this page. Without a navigator, or with nothing to pop, the page
        // stays and only the message is shown.
        QWidget* window = this->window();
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop(true);
        MarriageWidgets::success(window, u"تم إنهاء المحادثة"_s);
    } catch (const std::exception& e) {
        if (self)
            MarriageWidgets::failure(this, ErrorUtils::errorText(e));
    }
}

QCoro::Task<> MarriageChatPage::_openLink(QUrl url) {
    QPointer self{this};
    // Invalid addresses and schemes that SafeLink does not allow are dropped silently, before any
    // dialog appears.
    if (!url.isValid() || !SafeLink::isAllowedScheme(url.scheme()))
        co_return;
    ConfirmOptions options;
    options.title = u"فتح الرابط"_s;
    options.message = u"سيتم فتح:\n"_s + url.toDisplayString();
    options.confirmText = u"فتح"_s;
    options.objectName = u"marriageLinkDialog"_s;
    options.confirmObjectName = u"marriageLinkOpen"_s;
    const bool yes = co_await confirm(this, options);
    if (!self || !yes)
        co_return;
    // A link the system does not take is left alone.
    SafeLink::open(url.toString());
}

} // namespace halvio
