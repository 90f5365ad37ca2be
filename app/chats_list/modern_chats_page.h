#pragma once

#include "app/chats/chat.h"
#include "app/chats_list/listed_user.h"
#include "app/groups/chat_group.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class ChatsGroupsTab;
class ChatsListApi;
class ChatsListStream;
class ChatsUsersTab;
class GroupService;
class LazyList;
class PresenceService;
namespace supabase {
class RealtimeChannel;
}

// The chats tab of the home shell: four inner tabs, the conversations (live, with the online
// card above them), the user's groups (live), the users to start a conversation with, and the
// users online now; the system-messages bell in its bar.
class ModernChatsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ChatsListApi* api = nullptr;    // required
        GroupService* groups = nullptr; // null: the groups tab stays empty
        Notifier<QSet<QString>>* hiddenChatIds = nullptr;
        PresenceService* presence = nullptr;
        std::function<void()> startPresence;
        // Refreshes the pinned and muted sets of the chats area (the tab shows neither mark).
        std::function<QCoro::Task<>()> loadPinnedMuted;
        std::function<QCoro::Task<int>()> unreadSystemMessages;
        std::function<void(QWidget*)> openSystemMessages;
        std::function<void(QWidget*, const Chat&)> openChat;
        std::function<void(QWidget*, QString, QString)> openProfile;
        std::function<QCoro::Task<>(QString)> blockUser;
        std::function<void(QWidget*, const ChatGroup&)> openGroup;
        // The creation form; the new group, none when closed without one.
        std::function<QCoro::Task<std::optional<ChatGroup>>(QWidget*)> createGroup;
        std::function<void(QWidget*)> discoverGroups;
        std::function<void(QUrl)> openLink;
    };

    explicit ModernChatsPage(Options options, QWidget* parent = nullptr);
    ~ModernChatsPage() override;

    int currentTab() const { return _currentTabIndex; }
    void setCurrentTab(int index);
    int streamReads() const;
    int groupListsReceived() const;

    // The operations of the rows and tabs.
    QCoro::Task<> _loadOnlineUsers();
    QCoro::Task<> _startChatWithUser(ListedUser user);
    void _setupTypingListenerForChat(const QString& chatId);
    void _showChatOptions(const Chat& chat);
    QCoro::Task<> _markChatAsUnread(QString chatId);
    QCoro::Task<> _archiveChat(QString chatId);
    QCoro::Task<> _blockUser(QString userId, QString name);
    QCoro::Task<> _deleteChat(QString chatId, QString name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the tab loads each time it is shown.
    void startUp();
    QWidget* buildHeader();
    QWidget* buildChatsTab();
    QWidget* buildGroupsTab();
    QWidget* buildOnlineTab();
    QCoro::Task<> _loadUnreadSystemMessagesCount();
    QCoro::Task<> createGroup();
    void refreshChats();
    void refreshOnline();
    void updateTabIcons();
    void _showAllOnlineUsers();
    void onTyping(const QString& chatId, const QJsonObject& message);
    void endTypingOfNewMessages(const QList<Chat>& chats);
    QWidget* _buildModernChatTile(const Chat& chat);
    QWidget* _buildOnlineUsersSection();
    QWidget* _buildOnlineUserListItem(const ListedUser& user, bool inSheet);

    Options m_options;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QToolButton* m_bell = nullptr;
    QLabel* m_bellBadge = nullptr;
    int _currentTabIndex = 0;
    int _unreadSystemMessagesCount = 0;

    // Conversations.
    ChatsListStream* _stream = nullptr;
    std::optional<QList<Chat>> m_chats;
    QString m_streamError;
    QList<Chat> m_shownChats;
    QStackedWidget* m_chatsStack = nullptr;
    LazyList* m_chatList = nullptr;
    QLabel* m_chatsError = nullptr;
    QWidget* m_chatsEmpty = nullptr;
    QVBoxLayout* m_emptyCard = nullptr;
    QHash<QString, bool> _typingByChat;
    QHash<QString, QTimer*> _typingTimers;
    QHash<QString, supabase::RealtimeChannel*> _typingChannels;

    // Online users.
    QList<ListedUser> _onlineUsers;
    bool _isLoadingOnlineUsers = true;
    LazyList* m_onlineList = nullptr;
    QStackedWidget* m_onlineStack = nullptr;

    ChatsUsersTab* m_users = nullptr;
    ChatsGroupsTab* m_groupsTab = nullptr;
};

} // namespace halvio
