/*
 * Shows the signed-in user's marriage chats as cards and opens a conversation when one is clicked.
 * The constructor builds a stack of three views and starts the first read. _loadChats then
 * switches to the placeholders, awaits the service and stores the answer in m_chats, from which
 * the lazy list builds its cards through buildCard. A card click runs _openChat, which waits for
 * the conversation page to close and then loads again. Both coroutines check that the page still
 * exists after a wait before they touch its members.
 */
#include "app/marriage/marriage_chats_list_page.h"

#include "app/marriage/marriage_chat_page.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_widgets.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A card that opens its chat on a click.
class ChatCard : public QFrame {
public:
    ChatCard(std::function<void()> open, QWidget* parent)
        : QFrame(parent)
        , m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The callback runs before the base handler, so it must leave this card alive until it
    // returns. Other mouse buttons, or an empty callback, only reach the base class.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && m_open)
            m_open();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

MarriageChatsListPage::MarriageChatsListPage(const MarriageChatService& service, QWidget* parent)
    : QWidget(parent)
    , m_service(service.ownedBy(this)) {
    setObjectName(u"marriageChatsListPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    tools->addStretch(1);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(u"marriageChatsRefresh"_s);
    refresh->setAutoRaise(true);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, ThemeData::of(this).colors.icon));
    connect(refresh, &QToolButton::clicked, this,
            [this] { spawn(_loadChats(), u"marriage chats"_s); });
    tools->addWidget(refresh);
    column->addLayout(tools);

    auto* body = new QWidget(this);
    // The order in which views are added gives the indexes that showState uses: 0 for the
    // placeholders, 1 for the empty state, 2 for the list. A view inserted between them would
    // shift those numbers.
    m_stack = new QStackedLayout(body);
    auto* skeletons = new QWidget(body);
    skeletons->setObjectName(u"marriageChatsLoading"_s);
    auto* skeletonColumn = new QVBoxLayout(skeletons);
    for (int i = 0; i < 8; ++i)
        skeletonColumn->addWidget(new UserSkeleton(skeletons));
    skeletonColumn->addStretch(1);
    m_stack->addWidget(skeletons);
    m_stack->addWidget(MarriageWidgets::emptyState(
        u"chat_bubble_outline"_s, u"لا توجد محادثات بعد"_s,
        u"عندما يتم قبول طلبات التواصل ستظهر المحادثات هنا"_s, u"marriageChatsEmpty"_s, body));
    m_list = new LazyList(LazyList::Mode::Vertical, body);
    m_list->setObjectName(u"marriageChatsList"_s);
    m_list->setSpacing(8);
    m_list->setEstimatedExtent(96);
    // The list holds no chats of its own: both callbacks read m_chats when asked. Whoever replaces
    // m_chats must therefore reset the list, which showState does.
    m_list->setDelegate([this] { return int(m_chats.size()); },
                        [this](int i) { return buildCard(m_chats.at(i)); });
    m_stack->addWidget(m_list);
    column->addWidget(body, 1);
    showState();
    spawn(_loadChats(), u"marriage chats"_s);
}

MarriageChatsListPage::~MarriageChatsListPage() = default;

// Loading is tested first because m_chats is also empty before the first answer, and the user
// would otherwise read "no chats" while the read is still running.
void MarriageChatsListPage::showState() {
    if (m_loading)
        m_stack->setCurrentIndex(0);
    else if (m_chats.isEmpty())
        m_stack->setCurrentIndex(1);
    else {
        m_list->reset();
        m_stack->setCurrentIndex(2);
    }
}

QWidget* MarriageChatsListPage::buildCard(const MarriageChat& chat) {
    // The chat is captured by value: a reload replaces m_chats, and a reference into it would
    // dangle in a card that is still on screen.
    auto* card =
        new ChatCard([this, chat] { spawn(_openChat(chat), u"marriage chat"_s); }, nullptr);
    card->setObjectName(u"marriageChatCard_"_s + chat.id);
    card->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(MarriageWidgets::avatar(chat.other_user_avatar, Gender::male, 48, card));
    auto* lines = new QVBoxLayout;
    const QString me = m_service->currentUserId().value_or(QString());
    QLabel* name = MarriageWidgets::userText(chat.getOtherUserName(me), card, 15, true);
    name->setObjectName(u"marriageChatName"_s);
    name->setWordWrap(false);
    lines->addWidget(name);
    const QString preview = chat.last_message.value_or(u"لا توجد رسائل بعد"_s);
    QLabel* last = MarriageWidgets::userText(preview, card);
    last->setObjectName(u"marriageChatPreview"_s);
    // Caps the preview at two lines of text plus two pixels: with a line spacing of 20 the label
    // is at most 42 high, however long the message is.
    last->setMaximumHeight(last->fontMetrics().lineSpacing() * 2 + 2);
    lines->addWidget(last);
    lines->addWidget(
        MarriageWidgets::chip(MarriageWidgets::pink(), u"favorite"_s, u"محادثة زواج شرعي"_s, card),
        0, Qt::AlignLeading);
    row->addLayout(lines, 1);
    QLabel* when = MarriageWidgets::text(chat.getFormattedLastMessageTime(), card);
    when->setObjectName(u"marriageChatTime"_s);
    when->setWordWrap(false);
    row->addWidget(when, 0, Qt::AlignTop);
    auto* arrow = new QLabel(card);
    arrow->setPixmap(Icons::pixmap(u"chevron_left"_s, ThemeData::of(this).colors.icon, 20));
    row->addWidget(arrow);
    return card;
}

// A reload covers the present list with the placeholders until the answer comes. The self check
// must stand before the first member access after the wait, since the user may have left the page
// meanwhile.
QCoro::Task<> MarriageChatsListPage::_loadChats() {
    QPointer self{this};
    m_loading = true;
    showState();
    MarriageChatService* service = m_service.get();
    QList<MarriageChat> chats = co_await service->getUserChats();
    if (!self)
        co_return;
    m_chats = std::move(chats);
    m_loading = false;
    showState();
    Q_EMIT loaded();
}

// The chat comes by value so that it lives in the coroutine's frame during the whole visit.
// Messages may be sent or the chat ended there, hence the new read after closing.
QCoro::Task<> MarriageChatsListPage::_openChat(MarriageChat chat) {
    QPointer self{this};
    const QString me = m_service->currentUserId().value_or(QString());
    auto* page = new MarriageChatPage(chat.id, chat.getOtherUserName(me), chat.other_user_avatar,
                                      *m_service);
    const PageResult closed = Navigator::of(this).push(page);
    co_await closed;
    if (!self)
        co_return;
    co_await _loadChats();
}

} // namespace halvio
