#pragma once

#include "app/chats/message.h"
#include "platform/async/single_flight.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class ChatMessageRow;
class ChatThemeService;
class ChatsApi;
class MessageStream;
namespace supabase {
class RealtimeChannel;
}

// The one-to-one conversation screen: the live list of the chat's newest messages (with the
// last delivered list kept on the device for the next opening), older pages as the user scrolls
// up, sending with a pending copy shown at once, read marks, the other member's typing and
// online state, the block and read-only notices, and the chat menu.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ChatsApi* api = nullptr;            // required
        ChatThemeService* themes = nullptr; // null: no chat theme
        // Whether the signed-in user may write to the user; false on any error.
        std::function<QCoro::Task<bool>(QString)> canMessageUser;
        std::function<QCoro::Task<bool>(QString)> isBlockedByCurrentUser;
        std::function<QCoro::Task<bool>(QString)> isBlockedByOtherUser;
        std::function<QCoro::Task<>(QString)> blockUser;
        std::function<QCoro::Task<>(QString)> unblockUser;
        Notifier<QSet<QString>>* onlineUserIds = nullptr;
        std::function<void()> playSentSound;
        std::function<void()> playReceivedSound;
        // Menu targets; an unset one is not offered.
        std::function<void(QWidget*)> openChatSettings;
        std::function<void(QWidget*)> openArchivedChats;
        std::function<void(QWidget*)> openBlockedUsers;
        std::function<void(QWidget*, QString, QString)> openProfile;
    };

    ChatPage(QString chatId, QString otherUserId, QString otherUserName, QString otherUserAvatar,
             Options options, QWidget* parent = nullptr);
    ~ChatPage() override;

    // The key of the chat's local copy.
    static QString cacheKey(const QString& chatId);

    // For tests and the menu.
    const QList<Message>& messages() const { return _messages; }
    bool isOtherTyping() const { return _otherTyping.value(); }
    bool isBlocked() const { return _isBlocked; }
    bool amBlocked() const { return _amBlocked; }
    bool canSendInThisChat() const { return _canSendInThisChat(); }
    const std::optional<QJsonObject>& chatTheme() const { return _chatTheme; }
    void setChatTheme(const std::optional<QJsonObject>& theme);
    // The colour behind the messages.
    QColor listBackground() const;
    void _onChatMenuSelected(const QString& value);
    int streamReads() const;

    // Whether a pending copy and an arrived message are the same send.
    static bool matchesPending(const Message& pending, const Message& arrived, const QString& me);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _myId() const;
    bool _isOfficialChat() const;
    bool _isOfficialBroadcaster() const;
    bool _canSendInThisChat() const;

    void buildHeader(QVBoxLayout* root);
    void buildBottom(QVBoxLayout* root);
    void showBottom();
    void showSkeleton();
    void rebuildList();
    void applyTheme();

    void _loadCachedMessages();
    void _onDelivered(const QList<Message>& delivered);
    void _reconcilePendingLocals(const QList<Message>& arrived);
    void _markReadIfNeeded();
    QCoro::Task<> _markRead(QList<QString> ids);
    void _onScroll(int value);
    QCoro::Task<> _loadMoreMessages();
    QCoro::Task<> _refreshMessages();
    void _scrollToBottom();

    QString _newPendingLocalMessageId();
    Message _buildPendingLocalMessage(const QString& content, const QString& id, MediaType type,
                                      std::optional<QString> replyToId = std::nullopt) const;
    void _addPendingLocalMessage(const Message& message);
    void _removePendingLocalMessage(const QString& id);

    QCoro::Task<> _sendText();
    QCoro::Task<> _sendQuickLike();
    // Whether the other member takes messages from the user now; says so when not.
    QCoro::Task<bool> mayWriteNow();
    void _setupTypingChannel();
    void _sendTyping();
    void _onTyping(const QJsonObject& message);

    QCoro::Task<> _checkBlocks();
    QCoro::Task<> _loadTheme();
    QCoro::Task<> _loadOfficialAccount();
    QCoro::Task<> _unblock();
    QCoro::Task<> _block();
    QCoro::Task<> _archive();
    // Runs the action, then closes the screen with `done`; a failure stays with its text.
    QCoro::Task<> leaveAfter(QCoro::Task<> action, QString done, QString failurePrefix);
    QCoro::Task<> _report();
    void _openThemeSheet();
    QCoro::Task<> saveTheme(QJsonObject theme);
    void _openMenu();
    void setReplyingTo(std::optional<Message> message);
    void startEditing(const QString& messageId);
    QCoro::Task<> deleteForAll(QString messageId);
    void showFailure(const QString& text);

    const QString m_chatId;
    const QString m_otherUserId;
    const QString m_otherUserName;
    const QString m_otherUserAvatar;
    Options m_options;
    const bool m_validChat;

    MessageStream* m_stream = nullptr;
    QList<Message> _messages;
    QSet<QString> _pendingLocalIds;
    std::optional<QDateTime> _oldestLoadedAt;
    bool _delivered = false;
    // One older page at a time.
    SingleFlight<> m_olderPage;
    bool _hasMore = true;
    std::optional<Message> _editingMessage;
    std::optional<Message> _replyingTo;
    Notifier<bool> _otherTyping{false};
    bool _isBlocked = false;
    bool _amBlocked = false;
    // The one account that writes in the official chat, once the backend said.
    QString m_officialAccountId;
    std::optional<QJsonObject> _chatTheme;
    supabase::RealtimeChannel* _typingChannel = nullptr;
    // Messages already asked to be marked read; a failure waits before asking again.
    QSet<QString> m_markedRead;
    QTimer m_markBackoff;
    qint64 m_lastPendingMicros = 0;

    QLabel* m_avatarLetter = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_onlineDot = nullptr;
    QLabel* m_typing = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_listNotice = nullptr;
    QWidget* m_replyBar = nullptr;
    QLabel* m_replyText = nullptr;
    QStackedWidget* m_bottom = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_send = nullptr;
    QToolButton* m_like = nullptr;
    QHash<QString, ChatMessageRow*> m_rows;
    QPointer<QWidget> m_themePicker;
};

} // namespace halvio
