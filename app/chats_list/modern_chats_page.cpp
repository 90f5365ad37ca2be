/*
 * Builds the chats page: a header with a bell above tabs for conversations, groups, users and
 * online people. Conversations come from a stream into m_chats, pass the hidden-chat filter into
 * m_shownChats and are drawn by refreshChats, which also runs when typing, the hidden set or the
 * online users change. One list of online users feeds the strip over the conversations, the online
 * tab and the full sheet. Navigation leaves through callbacks in m_options; server calls are
 * coroutines that check the page still exists before using it after a wait. Widgets are built
 * before the stream starts, and the loads run on show.
 */
#include "app/chats_list/modern_chats_page.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/chats/chats_api.h"
#include "app/chats/sheet_option.h"
#include "app/chats_list/chats_groups_tab.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_logging.h"
#include "app/chats_list/chats_list_parts.h"
#include "app/chats_list/chats_list_rules.h"
#include "app/chats_list/chats_list_stream.h"
#include "app/chats_list/chats_users_tab.h"
#include "app/chats_list/modern_chat_tile.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/groups/group_service.h"
#include "app/presence/presence_service.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/spawn.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using chats_list_parts::centred;
using chats_list_parts::skeletons;
using chats_list_parts::snack;
using chats_list_parts::textLabel;

namespace {

// How long a row keeps saying "typing" after the latest typing event; each new event restarts the
// count.
constexpr int kTypingMs = 3000;
// Upper limit of circles in the strip above the conversations; the button that opens the full
// sheet appears only beyond it.
constexpr int kOnlineCircles = 6;

// Texts stay as plain UTF-16 pointers, so the table holds no QString objects; they are converted
// where they are used.
struct TabMeta {
    const char16_t* label;
    const char16_t* icon;
    const char16_t* selectedIcon;
};
// The order is a contract: entry i describes tab i, and the constructor must add the pages to
// m_stack in the same order, because one index selects both.
const TabMeta kTabs[] = {
    {u"الدردشات", u"chat_bubble_outline", u"chat_bubble"},
    {u"المجموعات", u"people_outline", u"people"},
    {u"المستخدمون", u"person_outline", u"person"},
    {u"المتصلون", u"radio_button_unchecked", u"radio_button_checked"},
};

} // namespace

// The header must be built before the first updateTabIcons, which also sets the bell's icon, and
// the chats stack before the stream starts, since its callbacks draw into it.
ModernChatsPage::ModernChatsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"modernChatsPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"chatsTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->setIconSize(QSize(24, 24));
    for (const TabMeta& t : kTabs)
        m_tabs->addTab(QString::fromUtf16(t.label));
    root->addWidget(new TabStrip(m_tabs, this));

    // Pages go in at the positions of kTabs: conversations 0, groups 1, users 2, online 3.
    // Inserting a tab means changing both places together.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(buildChatsTab());
    m_stack->addWidget(buildGroupsTab());
    m_users = new ChatsUsersTab(*m_options.api, m_options.presence, this);
    connect(m_users, &ChatsUsersTab::chatRequested, this,
            [this](const ListedUser& user) { spawn(_startChatWithUser(user), u"start chat"_s); });
    m_stack->addWidget(m_users);
    m_stack->addWidget(buildOnlineTab());
    root->addWidget(m_stack, 1);
    // The index is stored before the icons are redrawn, because updateTabIcons reads
    // _currentTabIndex to decide which tab gets the filled icon.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        _currentTabIndex = index;
        m_stack->setCurrentIndex(index);
        updateTabIcons();
    });
    // QTabBar made the first tab current while the tabs were being added, before the connection
    // above existed, so the icons need this first pass by hand.
    updateTabIcons();
    AppTheme::onThemeChange(this, [this] { updateTabIcons(); });

    // The loads of the start-up run each time the shell shows the tab (showEvent).
    if (m_options.hiddenChatIds)
        m_options.hiddenChatIds->listen(this, [this](const QSet<QString>&) { refreshChats(); });

    // Each update replaces the whole list, and an error leaves the list already received in
    // m_chats untouched.
    _stream = new ChatsListStream(*m_options.api, this);
    _stream->listen(
        [this](const QList<Chat>& chats) {
            // This has to run before m_chats is replaced, since it compares the incoming list with
            // the previous one to find new messages.
            endTypingOfNewMessages(chats);
            m_chats = chats;
            m_streamError.clear();
            refreshChats();
        },
        [this](const std::exception_ptr& error) {
            // The text is kept rather than shown at once: refreshChats puts it on screen only
            // while no list has arrived, so a later failure does not take away conversations
            // already displayed.
            m_streamError = ErrorUtils::isNetworkError(error)
                                ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                                : u"خطأ في تحميل الدردشات"_s;
            refreshChats();
        });
    // Shows the skeleton page until the stream gives its first list or error.
    refreshChats();
}

void ModernChatsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window brought back from the task bar is not the shell showing the tab again.
    if (!event->spontaneous())
        startUp();
}

// Runs again on each non-spontaneous show, so everything started here must bear being repeated.
// The tasks are independent and may finish in any order.
void ModernChatsPage::startUp() {
    // Nothing is awaited; each part fills in when its answer comes.
    if (m_options.startPresence)
        m_options.startPresence();
    if (m_options.loadPinnedMuted)
        spawn(m_options.loadPinnedMuted(), u"pinned and muted chats"_s);
    spawn(_loadUnreadSystemMessagesCount(), u"system messages count"_s);
    spawn(_loadOnlineUsers(), u"online users"_s);
    spawn(m_users->loadAllUsers(), u"all users"_s);
}

// The timers are children of the page and go with it, but the channels belong to the client's side
// and have to be removed from it explicitly, or they would stay joined after the page is gone.
ModernChatsPage::~ModernChatsPage() {
    for (QTimer* t : std::as_const(_typingTimers))
        t->stop();
    for (supabase::RealtimeChannel* channel : std::as_const(_typingChannels))
        m_options.api->client().removeChannel(channel);
}

int ModernChatsPage::groupListsReceived() const {
    return m_groupsTab->listsReceived();
}

// Gives 0 while there is no stream.
int ModernChatsPage::streamReads() const {
    return _stream ? _stream->reads() : 0;
}

// Goes through the tab bar, so its currentChanged handler moves the page and the icons along with
// the tab. Setting m_stack directly would leave the tab bar behind.
void ModernChatsPage::setCurrentTab(int index) {
    m_tabs->setCurrentIndex(index);
}

// Redraws every tab icon in the theme's icon colour, filled for the current tab and outlined for
// the others. It runs on a tab change as well as on a theme change.
void ModernChatsPage::updateTabIcons() {
    const QColor color = ThemeData::of(this).colors.icon;
    // The bell follows the theme with the tabs.
    m_bell->setIcon(Icons::icon(u"notifications_none"_s, color, 26));
    for (int i = 0; i < m_tabs->count(); ++i) {
        const TabMeta& t = kTabs[i];
        m_tabs->setTabIcon(
            i, Icons::icon(QString::fromUtf16(i == _currentTabIndex ? t.selectedIcon : t.icon),
                           color, 24));
    }
}

QWidget* ModernChatsPage::buildHeader() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"chatsHeader"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 6);
    row->addWidget(textLabel(u"الدردشات"_s, 24, true, bar));
    row->addStretch(1);
    m_bell = new QToolButton(bar);
    m_bell->setObjectName(u"chatsBell"_s);
    m_bell->setAutoRaise(true);
    m_bell->setIconSize(QSize(26, 26));
    m_bell->setIcon(Icons::icon(u"notifications_none"_s, ThemeData::of(bar).colors.icon, 26));
    m_bell->setToolTip(u"رسائل النظام"_s);
    m_bell->setFixedSize(40, 40);
    // The badge is a child of the bell and sits in no layout, so its size and place are set by
    // hand once a count is loaded. It stays hidden until that count is above zero.
    m_bellBadge = new QLabel(m_bell);
    m_bellBadge->setObjectName(u"chatsBellBadge"_s);
    m_bellBadge->setAlignment(Qt::AlignCenter);
    QFont bf = m_bellBadge->font();
    bf.setPixelSize(10);
    bf.setBold(true);
    m_bellBadge->setFont(bf);
    m_bellBadge->setStyleSheet(
        u"background: %1; color: %2; border-radius: 8px; padding: 0 3px;"_s.arg(
            AppTheme::css(m_bellBadge, u"badgeRed"_s), AppTheme::css(m_bellBadge, u"onBadge"_s)));
    m_bellBadge->hide();
    connect(m_bell, &QToolButton::clicked, this, [this] {
        if (m_options.openSystemMessages)
            m_options.openSystemMessages(this);
    });
    row->addWidget(m_bell);
    return bar;
}

// Does nothing when the option is not set. A failed load is only logged, and the badge keeps what
// it showed before.
QCoro::Task<> ModernChatsPage::_loadUnreadSystemMessagesCount() {
    if (!m_options.unreadSystemMessages)
        co_return;
    // The page can be destroyed while the answer is pending, so the guarded pointer is tested
    // after the wait, before any member is written.
    QPointer self{this};
    try {
        const int count = co_await m_options.unreadSystemMessages();
        if (!self)
            co_return;
        _unreadSystemMessagesCount = count;
        m_bellBadge->setVisible(count > 0);
        // The text must be set before the size is taken, because the width comes from the label's
        // size hint. With a hint of 12 the pill is 16 by 16; with a hint of 22 it is 22 wide and
        // starts at x = 18 of the 40 pixel bell.
        m_bellBadge->setText(QString::number(count));
        // A round pill of its own height over the bell's corner.
        m_bellBadge->resize(std::max(16, m_bellBadge->sizeHint().width()), 16);
        m_bellBadge->move(m_bell->width() - m_bellBadge->width(), 0);
    } catch (const std::exception& e) {
        qCDebug(lcChatsList) << "خطأ في تحميل عدد الرسائل غير المقروءة: "
                             << ErrorUtils::errorText(e);
    }
}

// ---- Conversations ----

QWidget* ModernChatsPage::buildChatsTab() {
    // The pages are addressed by number in refreshChats: 0 skeletons, 1 error, 2 empty card, 3
    // list. Keep the order of the addWidget calls in step with it.
    m_chatsStack = new QStackedWidget(this);
    m_chatsStack->setObjectName(u"chatsTabStack"_s);
    m_chatsStack->addWidget(skeletons(8, false, m_chatsStack));
    m_chatsError = centred(QString(), u"chatsError"_s, m_chatsStack);
    m_chatsStack->addWidget(m_chatsError);
    m_chatsEmpty = new QWidget(m_chatsStack);
    m_emptyCard = new QVBoxLayout(m_chatsEmpty);
    m_emptyCard->setContentsMargins(8, 8, 8, 16);
    m_chatsStack->addWidget(m_chatsEmpty);
    m_chatList = new LazyList(LazyList::Mode::Vertical, m_chatsStack);
    m_chatList->setObjectName(u"chatsList"_s);
    m_chatList->setSpacing(8);
    m_chatList->setEstimatedExtent(92);
    m_chatsStack->addWidget(m_chatList);
    // Pulling reloads the online users; the conversations come live from the stream.
    new PullToRefresh(
        m_chatList, [this] { return m_chatList->scrollOffset() <= 0; },
        [this] { spawn(_loadOnlineUsers(), u"online users pull"_s); });
    // The online strip is the first row of the list and scrolls with it. It takes a row while
    // loading, as a skeleton, and afterwards only when somebody is online.
    const auto onlineShown = [this] { return _isLoadingOnlineUsers || !_onlineUsers.isEmpty(); };
    // Row numbers shift by one when the strip is shown. With 5 conversations and online users
    // there are 6 rows: row 0 is the strip and row 3 is m_shownChats.at(2).
    m_chatList->setDelegate(
        [this, onlineShown] { return int(m_shownChats.size()) + (onlineShown() ? 1 : 0); },
        [this, onlineShown](int index) -> QWidget* {
            if (onlineShown()) {
                if (index == 0)
                    return _buildOnlineUsersSection();
                --index;
            }
            // An index outside the list gets an empty widget instead of an out-of-range read.
            if (index < 0 || index >= m_shownChats.size())
                return new QWidget;
            return _buildModernChatTile(m_shownChats.at(index));
        });
    return m_chatsStack;
}

// Picks the page of the chats tab from the current state and rebuilds its rows. It is the single
// place that draws conversations, so code that changes typing, hidden chats or the list calls it
// afterwards.
void ModernChatsPage::refreshChats() {
    if (!m_chatsStack)
        return;
    // An error wins only when there is no list at all; with a list in m_chats the conversations
    // stay visible.
    if (!m_streamError.isEmpty() && !m_chats) {
        m_chatsError->setText(m_streamError);
        m_chatsStack->setCurrentIndex(1);
        return;
    }
    // No value means that nothing has arrived yet, which differs from an empty list: the first
    // shows skeletons, the second the empty card.
    if (!m_chats) {
        m_chatsStack->setCurrentIndex(0);
        return;
    }
    const QSet<QString> hidden =
        m_options.hiddenChatIds ? m_options.hiddenChatIds->value() : QSet<QString>();
    // Hiding works on a copy made here; m_chats keeps the full list, so a chat taken out of the
    // hidden set returns without a new read from the server.
    m_shownChats = chats_list_rules::visibleChats(*m_chats, hidden);
    if (m_shownChats.isEmpty()) {
        m_chatList->reset();
        // The card is rebuilt from scratch, since the online strip in it may have changed. Taking
        // an item from a layout frees neither it nor its widget, so both are deleted; for the
        // stretch the widget is null and that delete does nothing.
        while (QLayoutItem* item = m_emptyCard->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (_isLoadingOnlineUsers || !_onlineUsers.isEmpty())
            m_emptyCard->addWidget(_buildOnlineUsersSection());
        auto* icon = new IconLabel(u"chat_bubble_outline"_s, 64, QColor(), m_chatsEmpty);
        m_emptyCard->addWidget(icon, 0, Qt::AlignHCenter);
        auto* none = textLabel(u"لا توجد محادثات"_s, 18, false, m_chatsEmpty);
        none->setObjectName(u"chatsEmptyTitle"_s);
        m_emptyCard->addWidget(none, 0, Qt::AlignHCenter);
        auto* hint = textLabel(u"ابدأ محادثة جديدة مع أصدقائك"_s, 14, false, m_chatsEmpty);
        ThemeData::setRole(hint, ThemeData::Role::secondaryText);
        m_emptyCard->addWidget(hint, 0, Qt::AlignHCenter);
        m_emptyCard->addStretch(1);
        m_chatsStack->setCurrentIndex(2);
        return;
    }
    m_chatsStack->setCurrentIndex(3);
    // The scroll position is saved and put back around the reset, so a new message or a typing
    // change does not lose the reader's place.
    const int offset = m_chatList->scrollOffset();
    m_chatList->reset();
    m_chatList->setScrollOffset(offset);
}

// The tile is a snapshot: online, typing and presence text are read while it is built, so a later
// change shows only after the row is built again. The handlers hold their own copy of the chat,
// because m_shownChats may be replaced while the tile is alive.
QWidget* ModernChatsPage::_buildModernChatTile(const Chat& chat) {
    ModernChatTile::Handlers h;
    h.open = [this, chat] {
        // Typing is listened for only from the moment a conversation is opened from its tile; rows
        // never opened this way have no channel.
        _setupTypingListenerForChat(chat.id);
        if (m_options.openChat)
            m_options.openChat(this, chat);
    };
    h.openProfile = [this, chat] {
        if (m_options.openProfile)
            m_options.openProfile(this, chat.otherUserId, chat.name);
    };
    h.showOptions = [this, chat] { _showChatOptions(chat); };
    h.openLink = m_options.openLink;
    return new ModernChatTile(
        chat, chats_list_parts::isOnline(m_options.presence, chat.otherUserId),
        _typingByChat.value(chat.id),
        chats_list_parts::presenceText(m_options.presence, chat.otherUserId), std::move(h));
}

// Joins the typing channel of one conversation, at most once. The channel stays in _typingChannels
// until the page is destroyed, so later openings return at the first check.
void ModernChatsPage::_setupTypingListenerForChat(const QString& chatId) {
    if (_typingChannels.contains(chatId))
        return;
    supabase::RealtimeChannelConfig config;
    // A private channel makes the realtime server check that the user is authorised for the topic;
    // with broadcastSelf off, this connection does not get its own events back.
    config.isPrivate = true;
    config.broadcastSelf = false;
    auto* channel = m_options.api->client().channel(u"chat_typing:"_s + chatId, config);
    channel->onBroadcast(this, u"typing"_s,
                         [this, chatId](const QJsonObject& message) { onTyping(chatId, message); });
    channel->subscribe([](supabase::RealtimeSubscribeStatus, const QString&) {});
    _typingChannels.insert(chatId, channel);
}

// Marks the conversation as typing and starts or restarts its timer. Events at 0 s and at 2 s keep
// the mark until 5 s, three seconds after the last one.
void ModernChatsPage::onTyping(const QString& chatId, const QJsonObject& message) {
    // The sender the backend verified, never the payload's own claim.
    const QString sender = message.value(u"sender_id"_s).toString();
    const QString uid = message.value(u"payload"_s).toObject().value(u"uid"_s).toString();
    const QString who = sender.isEmpty() ? uid : sender;
    // Events with no sender are dropped, and so are those of the signed-in user, whose own typing
    // must not appear as the other member's. Without a group service the own id is unknown and
    // that second test does not apply.
    const auto me = m_options.groups ? m_options.groups->currentUserId() : std::optional<QString>();
    if (who.isEmpty() || (me && who == *me))
        return;
    _typingByChat.insert(chatId, true);
    // One single-shot timer per conversation, created on its first event and reused afterwards.
    // Calling start on a running timer begins the interval again.
    QTimer* timer = _typingTimers.value(chatId);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(kTypingMs);
        connect(timer, &QTimer::timeout, this, [this, chatId] {
            _typingByChat.insert(chatId, false);
            refreshChats();
        });
        _typingTimers.insert(chatId, timer);
    }
    timer->start();
    refreshChats();
}

// Clears the typing mark as soon as the awaited message is in the list, without waiting for the
// timer. It does not redraw; the stream callback calls refreshChats after it.
void ModernChatsPage::endTypingOfNewMessages(const QList<Chat>& chats) {
    // The other member's message came: the row no longer says they are typing.
    const QList<Chat> previous = m_chats.value_or(QList<Chat>());
    for (const Chat& chat : chats) {
        // Only rows marked as typing matter, and a last message of the user's own says nothing
        // about whether the other member has stopped.
        if (!_typingByChat.value(chat.id) || chat.lastMessageIsMine)
            continue;
        const auto before = std::find_if(previous.cbegin(), previous.cend(),
                                         [&](const Chat& c) { return c.id == chat.id; });
        // An unchanged time means the list was sent again for another reason, such as a read mark,
        // so typing goes on. A time moving from 10:00 to 10:01, or a chat absent from the previous
        // list, counts as a new message.
        if (before != previous.cend() && before->lastMessageAt == chat.lastMessageAt)
            continue;
        _typingByChat.insert(chat.id, false);
        // Without the stop, the old timer would still fire and redraw the list for nothing.
        if (QTimer* timer = _typingTimers.value(chat.id))
            timer->stop();
    }
}

// ---- Actions sheet ----

void ModernChatsPage::_showChatOptions(const Chat& chat) {
    // The sheet carries no actions of its own: each option closes it with a key, and the
    // continuation below turns that key into the action.
    auto* sheet = new QWidget;
    sheet->setObjectName(u"chatOptionsSheet"_s);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(12, 4, 12, 20);
    auto* header = new QHBoxLayout;
    header->addWidget(AvatarHelper::buildAvatar(chat.avatarUrl, 25, std::nullopt, sheet));
    auto* names = new QVBoxLayout;
    names->addWidget(textLabel(chat.name, 18, true, sheet));
    // An empty label asks for a minimum width of thousands of pixels here, which pushed the
    // options out of the panel: the line is left out when there is no last-seen text.
    const QString lastSeen = chats_list_parts::presenceText(m_options.presence, chat.otherUserId);
    if (!lastSeen.isEmpty()) {
        auto* seen = textLabel(lastSeen, 14, false, sheet);
        seen->setObjectName(u"chatOptionsLastSeen"_s);
        ThemeData::setRole(seen, ThemeData::Role::secondaryText);
        names->addWidget(seen);
    }
    header->addLayout(names, 1);
    column->addLayout(header);
    auto* line = new QFrame(sheet);
    line->setFrameShape(QFrame::HLine);
    ThemeData::setRole(line, ThemeData::Role::divider);
    column->addWidget(line);
    struct Row {
        const char16_t* key;
        const char16_t* icon;
        const char16_t* label;
    };
    // The keys are used three times: in the object names, as the sheet's result and in the
    // comparisons below. A renamed key must change there too, or its option does nothing.
    const Row rows[] = {{u"profile", u"person", u"عرض الملف الشخصي"},
                        {u"unread", u"mark_chat_unread", u"تحديد كغير مقروءة"},
                        {u"archive", u"archive", u"أرشفة الدردشة"},
                        {u"block", u"block", u"حظر المستخدم"},
                        {u"delete", u"delete", u"حذف الدردشة"}};
    for (const Row& r : rows) {
        const QString key = QString::fromUtf16(r.key);
        auto* b = new SheetOption(QString::fromUtf16(r.icon), QString::fromUtf16(r.label), sheet);
        b->setObjectName(u"chatOption_"_s + key);
        b->setDestructive(key == u"delete"_s);
        connect(b, &QPushButton::clicked, sheet, [sheet, key] { closeSheet(sheet, key); });
        column->addWidget(b);
    }
    QPointer self{this};
    // An invalid result means the sheet was closed without a choice. The chat is captured by value
    // because the caller's reference may be gone by the time the user answers.
    showBottomSheet(this, sheet).then(this, [self, chat](const QVariant& result) {
        if (!self || !result.isValid())
            return;
        const QString key = result.toString();
        if (key == u"profile"_s && self->m_options.openProfile)
            self->m_options.openProfile(self, chat.otherUserId, chat.name);
        else if (key == u"unread"_s)
            spawn(self->_markChatAsUnread(chat.id), u"mark unread"_s);
        else if (key == u"archive"_s)
            spawn(self->_archiveChat(chat.id), u"archive chat"_s);
        else if (key == u"block"_s)
            spawn(self->_blockUser(chat.otherUserId, chat.name), u"block user"_s);
        else if (key == u"delete"_s)
            spawn(self->_deleteChat(chat.id, chat.name), u"delete chat"_s);
    });
}

// The id is taken by value, as in the other actions here: a coroutine goes on after its caller has
// returned, and a reference could then dangle.
QCoro::Task<> ModernChatsPage::_markChatAsUnread(QString chatId) {
    QPointer self{this};
    try {
        co_await m_options.api->markChatAsUnread(chatId);
        if (!self)
            co_return;
        snack(this, u"تم تحديد الدردشة كغير مقروءة"_s);
        // Nothing is changed locally; the stream reads the list again so that the row shows the
        // new state.
        _stream->reload();
    } catch (const std::exception& e) {
        if (self)
            snack(this, u"خطأ: "_s + ErrorUtils::errorText(e));
    }
}

// Archives on the server first and hides the row only after that succeeded, so on failure the
// conversation stays in the list and the error is shown.
QCoro::Task<> ModernChatsPage::_archiveChat(QString chatId) {
    QPointer self{this};
    try {
        co_await m_options.api->chats().archiveChat(chatId, true);
        if (!self)
            co_return;
        // The official chat is never put in the hidden set. For the others the set is copied,
        // extended and set again as a whole, so that its listeners learn of the change.
        if (m_options.hiddenChatIds && chatId != Chat::officialChatId()) {
            QSet<QString> hidden = m_options.hiddenChatIds->value();
            hidden.insert(chatId);
            m_options.hiddenChatIds->set(hidden);
        }
        snack(this, u"تم أرشفة الدردشة"_s);
        refreshChats();
    } catch (const std::exception& e) {
        if (self)
            snack(this, u"خطأ في الأرشفة: "_s + ErrorUtils::errorText(e));
    }
}

// Asks first, then blocks through the option's callback. The page may vanish during the question
// as well as during the call, so self is tested after both.
QCoro::Task<> ModernChatsPage::_blockUser(QString userId, QString name) {
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"تأكيد الحظر"_s;
    ask.message = u"هل أنت متأكد من حظر "_s + name + u"؟"_s;
    ask.confirmText = u"حظر"_s;
    ask.objectName = u"confirmBlock"_s;
    ask.confirmObjectName = u"confirmBlockYes"_s;
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes || !m_options.blockUser)
        co_return;
    try {
        co_await m_options.blockUser(userId);
        if (self)
            snack(this, u"تم حظر "_s + name);
    } catch (const std::exception& e) {
        if (self)
            snack(this, u"خطأ في الحظر: "_s + ErrorUtils::errorText(e));
    }
}

// Follows the same path as archiving, with a question before it: the row disappears through the
// hidden set once the call has succeeded, and m_chats itself is not edited.
QCoro::Task<> ModernChatsPage::_deleteChat(QString chatId, QString name) {
    QPointer self{this};
    ConfirmOptions ask;
    ask.title = u"تأكيد الحذف"_s;
    ask.message =
        u"هل أنت متأكد من حذف الدردشة مع "_s + name + u"؟\nلا يمكن التراجع عن هذا الإجراء."_s;
    ask.confirmText = u"حذف"_s;
    ask.objectName = u"confirmDelete"_s;
    ask.confirmObjectName = u"confirmDeleteYes"_s;
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    try {
        co_await m_options.api->chats().deleteChatLocally(chatId);
        if (!self)
            co_return;
        if (m_options.hiddenChatIds && chatId != Chat::officialChatId()) {
            QSet<QString> hidden = m_options.hiddenChatIds->value();
            hidden.insert(chatId);
            m_options.hiddenChatIds->set(hidden);
        }
        snack(this, u"تم حذف الدردشة"_s);
        refreshChats();
    } catch (const std::exception& e) {
        if (self)
            snack(this, u"خطأ في الحذف: "_s + ErrorUtils::errorText(e));
    }
}

// ---- Groups ----

QWidget* ModernChatsPage::buildGroupsTab() {
    // The groups tab only signals what the user asked for; the page carries it out through its
    // options, and an option that is not set makes the signal do nothing.
    m_groupsTab = new ChatsGroupsTab(m_options.groups, this);
    connect(m_groupsTab, &ChatsGroupsTab::createRequested, this,
            [this] { spawn(createGroup(), u"create group"_s); });
    connect(m_groupsTab, &ChatsGroupsTab::discoverRequested, this, [this] {
        if (m_options.discoverGroups)
            m_options.discoverGroups(this);
    });
    connect(m_groupsTab, &ChatsGroupsTab::groupOpened, this, [this](const ChatGroup& group) {
        if (m_options.openGroup)
            m_options.openGroup(this, group);
    });
    return m_groupsTab;
}

// An empty result means no group was made, and nothing opens. Otherwise the new group is opened
// straight away.
QCoro::Task<> ModernChatsPage::createGroup() {
    if (!m_options.createGroup)
        co_return;
    QPointer self{this};
    const std::optional<ChatGroup> made = co_await m_options.createGroup(this);
    if (!self || !made)
        co_return;
    if (m_options.openGroup)
        m_options.openGroup(this, *made);
}

// ---- Online users ----

QCoro::Task<> ModernChatsPage::_loadOnlineUsers() {
    // The online tab switches to its skeletons at once, before the request is sent.
    QPointer self{this};
    _isLoadingOnlineUsers = true;
    refreshOnline();
    try {
        const QList<ListedUser> users = co_await m_options.api->loadOnlineUsers();
        if (!self)
            co_return;
        _onlineUsers = users;
    } catch (const std::exception& e) {
        // On failure _onlineUsers keeps the earlier list, and the code after the catch still runs
        // to end the loading state. It touches members, so a destroyed page has to leave here.
        if (!self)
            co_return;
        qCDebug(lcChatsList) << "خطأ عام في تحميل المستخدمين المتصلين: "
                             << ErrorUtils::errorText(e);
    }
    _isLoadingOnlineUsers = false;
    refreshOnline();
    // The strip above the conversations depends on the same data and changes the number of rows,
    // so the chats tab has to be redrawn too.
    refreshChats();
}

// Returns a card without a parent; the list or the empty card's layout that asked for it takes it
// in. While loading it holds just a skeleton, with a minimum height to keep its room.
QWidget* ModernChatsPage::_buildOnlineUsersSection() {
    auto* card = new QFrame;
    card->setObjectName(u"onlineCard"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(u"#onlineCard { background: %1; border-radius: 16px; }"_s.arg(
        AppTheme::css(card, u"softFill"_s)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    if (_isLoadingOnlineUsers) {
        card->setMinimumHeight(140);
        column->addWidget(new UserSkeleton(card));
        return card;
    }
    auto* header = new QHBoxLayout;
    auto* title = textLabel(u"متصل الآن"_s, 15, true, card);
    header->addWidget(title);
    auto* count = textLabel(QString::number(_onlineUsers.size()), 12, true, card);
    count->setObjectName(u"onlineCount"_s);
    count->setStyleSheet(u"background: %1; color: %2; border-radius: 8px; padding: 0 6px;"_s.arg(
        AppTheme::css(count, u"recordGreen"_s), AppTheme::css(count, u"onBadge"_s)));
    header->addWidget(count);
    header->addStretch(1);
    // Six users fit as circles and need no button. With seven, six circles are drawn, the count
    // says 7 and the button opens the full list.
    if (_onlineUsers.size() > kOnlineCircles) {
        auto* all = new QPushButton(u"عرض الكل"_s, card);
        all->setObjectName(u"onlineShowAll"_s);
        ThemeData::setRole(all, ThemeData::Role::textButton);
        connect(all, &QPushButton::clicked, this, [this] { _showAllOnlineUsers(); });
        header->addWidget(all);
    }
    column->addLayout(header);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(8);
    for (int i = 0; i < std::min<int>(kOnlineCircles, int(_onlineUsers.size())); ++i) {
        // A copy, since the click handler keeps it and _onlineUsers may be replaced by a reload in
        // the meantime.
        const ListedUser u = _onlineUsers.at(i);
        auto* circle = new QPushButton(card);
        circle->setObjectName(u"onlineCircle_"_s + u.id);
        circle->setFlat(true);
        circle->setFixedWidth(85);
        circle->setMinimumHeight(110);
        auto* c = new QVBoxLayout(circle);
        c->setContentsMargins(0, 4, 0, 4);
        c->addWidget(AvatarHelper::buildAvatar(u.avatarUrl, 30, std::nullopt, circle), 0,
                     Qt::AlignHCenter);
        auto* name = textLabel(u.shownName(), 12, false, circle);
        name->setAlignment(Qt::AlignCenter);
        name->setMaximumWidth(80);
        c->addWidget(name);
        auto* on = textLabel(u"متصل"_s, 10, false, circle);
        on->setAlignment(Qt::AlignCenter);
        on->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(on, u"recordGreen"_s)));
        c->addWidget(on);
        connect(circle, &QPushButton::clicked, this,
                [this, u] { spawn(_startChatWithUser(u), u"start chat"_s); });
        strip->addWidget(circle);
    }
    strip->addStretch(1);
    column->addLayout(strip);
    return card;
}

// Builds the row used by both the online tab and the sheet; inSheet changes only what a click
// does.
QWidget* ModernChatsPage::_buildOnlineUserListItem(const ListedUser& user, bool inSheet) {
    auto* row = new QPushButton;
    row->setObjectName(u"onlineRow_"_s + user.id);
    row->setFlat(true);
    row->setMinimumHeight(64);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(12, 6, 12, 6);
    l->addWidget(AvatarHelper::buildAvatar(user.avatarUrl, 24, std::nullopt, row));
    auto* names = new QVBoxLayout;
    auto* title = new QHBoxLayout;
    title->addWidget(textLabel(user.shownName(), 15, true, row));
    if (user.isVerified)
        title->addWidget(new InteractiveVerifiedBadge(14, user.shownName(), user.id, row));
    auto* active = textLabel(u"نشط الآن"_s, 11, false, row);
    active->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(active, u"recordGreen"_s)));
    title->addWidget(active);
    title->addStretch(1);
    names->addLayout(title);
    // The user name is isolated so that its direction does not disturb the right-to-left text
    // around it. For "sam" the line reads "@sam", a dot and the online text; without a user name
    // only the online text is left.
    auto* sub = textLabel((user.username.isEmpty()
                               ? QString()
                               : TextDirection::isolate(u"@"_s + user.username) + u" · "_s) +
                              u"متصل الآن"_s,
                          12, false, row);
    ThemeData::setRole(sub, ThemeData::Role::secondaryText);
    names->addWidget(sub);
    l->addLayout(names, 1);
    l->addWidget(textLabel(u"دردشة"_s, 13, true, row));
    connect(row, &QPushButton::clicked, this, [this, user, inSheet, row] {
        // The sheet is closed first and the chat opened 300 ms later. The timer hangs on the page
        // rather than on the row, because the row belongs to the sheet that is closing.
        if (inSheet) {
            closeSheet(row);
            QPointer self{this};
            QTimer::singleShot(300, this, [self, user] {
                if (self)
                    spawn(self->_startChatWithUser(user), u"start chat"_s);
            });
            return;
        }
        spawn(_startChatWithUser(user), u"start chat"_s);
    });
    return row;
}

void ModernChatsPage::_showAllOnlineUsers() {
    auto* sheet = new QWidget;
    sheet->setObjectName(u"onlineSheet"_s);
    auto* column = new QVBoxLayout(sheet);
    auto* header = new QHBoxLayout;
    auto* title =
        textLabel(u"المستخدمون المتصلون ("_s + QString::number(_onlineUsers.size()) + u")"_s, 17,
                  true, sheet);
    title->setObjectName(u"onlineSheetTitle"_s);
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QToolButton(sheet);
    close->setObjectName(u"onlineSheetClose"_s);
    close->setIcon(Icons::icon(u"close"_s, ThemeData::of(sheet).colors.icon));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, sheet, [sheet] { closeSheet(sheet); });
    header->addWidget(close);
    column->addLayout(header);
    auto* list = new LazyList(LazyList::Mode::Vertical, sheet);
    list->setObjectName(u"onlineSheetList"_s);
    list->setEstimatedExtent(64);
    // The sheet works on its own copy, so a reload while it is open can neither shift its rows nor
    // leave an index past the end, and the rows agree with the count in the title.
    const QList<ListedUser> users = _onlineUsers;
    list->setDelegate([users] { return int(users.size()); },
                      [this, users](int i) { return _buildOnlineUserListItem(users.at(i), true); });
    column->addWidget(list, 1);
    BottomSheetOptions options;
    options.heightFraction = 0.8;
    showBottomSheet(this, sheet, options);
}

QWidget* ModernChatsPage::buildOnlineTab() {
    // Page numbers used by refreshOnline: 0 skeletons, 1 list, 2 nobody online.
    m_onlineStack = new QStackedWidget(this);
    m_onlineStack->addWidget(skeletons(10, true, m_onlineStack));
    m_onlineList = new LazyList(LazyList::Mode::Vertical, m_onlineStack);
    m_onlineList->setObjectName(u"onlineList"_s);
    m_onlineList->setSpacing(8);
    m_onlineList->setEstimatedExtent(64);
    // Unlike the sheet, this delegate reads _onlineUsers directly, so the list must be reset
    // whenever that member changes; refreshOnline does it.
    m_onlineList->setDelegate(
        [this] { return int(_onlineUsers.size()); },
        [this](int i) { return _buildOnlineUserListItem(_onlineUsers.at(i), false); });
    m_onlineStack->addWidget(m_onlineList);
    m_onlineStack->addWidget(
        centred(u"لا يوجد مستخدمون متصلون حاليا"_s, u"onlineEmpty"_s, m_onlineStack));
    return m_onlineStack;
}

void ModernChatsPage::refreshOnline() {
    if (!m_onlineStack)
        return;
    // While loading, the list behind the skeletons is left alone; it is reset once the load has
    // ended.
    if (_isLoadingOnlineUsers) {
        m_onlineStack->setCurrentIndex(0);
        return;
    }
    m_onlineStack->setCurrentIndex(_onlineUsers.isEmpty() ? 2 : 1);
    m_onlineList->reset();
}

// Opens a conversation with a user from the users tab, the strip, the online tab or the sheet,
// creating it when there is none yet.
QCoro::Task<> ModernChatsPage::_startChatWithUser(ListedUser user) {
    QPointer self{this};
    // The signed-in user comes from the group service when there is one, otherwise from the chats
    // API.
    const auto me = m_options.groups ? m_options.groups->currentUserId()
                                     : m_options.api->chats().currentUserId();
    QString refusal;
    // The order matters: the test for a missing sign-in comes before *me is read. The exact reason
    // goes to the log, while the user sees one general message.
    if (user.id.isEmpty())
        refusal = u"معرف المستخدم غير صالح"_s;
    else if (!me)
        refusal = u"يجب تسجيل الدخول أولاً"_s;
    else if (user.id == *me)
        refusal = u"لا يمكنك مراسلة نفسك"_s;
    if (!refusal.isEmpty()) {
        qCDebug(lcChatsList) << "خطأ في فتح الدردشة: " << refusal;
        snack(this, u"تعذّر فتح الدردشة"_s);
        co_return;
    }
    try {
        const QString chatId = co_await m_options.api->chats().getOrCreateChat(user.id);
        if (!self)
            co_return;
        // Only the id, the other member, the name and the picture are known here; the remaining
        // fields keep their defaults, and the opened chat must not count on them.
        Chat chat;
        chat.id = chatId;
        chat.otherUserId = user.id;
        // The header shows the display name, as the other side's header does; the login name
        // only for a user without one.
        chat.name =
            user.name.isEmpty() && !user.username.isEmpty() ? user.username : user.shownName();
        chat.avatarUrl = user.avatarUrl;
        if (m_options.openChat)
            m_options.openChat(this, chat);
    } catch (const std::exception& e) {
        // Logging needs no member, so it comes before the test; the message to the user needs the
        // page to be alive.
        qCDebug(lcChatsList) << "خطأ في فتح الدردشة: " << ErrorUtils::errorText(e);
        if (self)
            snack(this, ErrorUtils::userFriendlyMessage(e, u"تعذّر فتح الدردشة"_s));
    }
}

} // namespace halvio
