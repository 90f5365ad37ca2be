#pragma once

#include "app/chats/chat_message_actions.h"
#include "app/chats/chat_message_row.h"
#include "app/chats/message.h"
#include "platform/async/single_flight.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace halvio {

class AudioPlaybackKeeper;
class ChatAttachments;
class ChatComposer;
class ChatHeader;
class ChatMenu;
class ChatMediaAddresses;
class ChatMessageList;
class ChatThemeService;
class ChatsApi;
class MessageStream;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media
namespace supabase {
class RealtimeChannel;
}

// The one-to-one conversation screen. It keeps the chat's messages (the live list of the newest,
// with the last delivered list kept on the device for the next opening, older pages as the user
// scrolls up, pending copies of sends, read marks), the other member's typing, the blocks and
// the chat's look, and composes its parts: the header, the message list, the composer with its
// attachments, the message actions and the menu.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    // With the message actions' targets (sharing, links, videos, saving, files).
    struct Options : ChatMessageActions::Targets {
        ChatsApi* api = nullptr;            // required
        ChatThemeService* themes = nullptr; // null: no chat theme
        // Whether the signed-in user may write to the user; false on any error.
        // Throws when the check could not run: that is no refusal.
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

        // ---- Attachments, media and message actions ----
        // The gallery and file dialogs and the microphone; null: not offered.
        media::MediaPicker* picker = nullptr;
        media::AudioRecorder* recorder = nullptr;
        // The file dialog of the file action (a path, or nothing when cancelled).
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString filter)> pickFile;
        // The GIF sticker library's picker (it says so itself when it is not set up).
        std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickSticker;
        // The GIF service's local stand-in, which may answer over http.
        QString stickerServiceUrl;
        // A signed address of an official update's stored path; none when refused.
        std::function<QCoro::Task<std::optional<QString>>(QString)> signOfficialMedia;
        // The embedded card of a shared post.
        std::function<QWidget*(QString postId, QWidget* parent)> sharedPost;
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
    int streamReads() const;

    // Whether a pending copy and an arrived message are the same send.
    static bool matchesPending(const Message& pending, const Message& arrived, const QString& me);

    // The row of a message while the list has it built (near the view), else null.
    ChatMessageRow* rowOf(const QString& messageId) const;
    std::optional<Message> messageById(const QString& messageId) const;
    // Voice notes whose rows left the list and go on playing.
    AudioPlaybackKeeper* audioKeeper() const { return m_audio; }
    // The screen's parts.
    ChatMessageActions* messageActions() const { return m_actions; }
    ChatMediaAddresses* mediaAddresses() const { return m_media; }
    ChatAttachments* attachments() const { return m_attachments; }
    ChatMenu* menu() const { return m_menu; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _myId() const;
    bool _isOfficialChat() const;
    bool _isOfficialBroadcaster() const;
    bool _canSendInThisChat() const;

    // The parts that hold no widget of the column: media addresses, message actions,
    // attachments and the menu.
    void createParts();
    // Header, list, placeholders, notice and composer, top to bottom.
    void buildColumn();
    // The live part of a valid chat: typing, presence, blocks, look and the messages.
    void startLive();
    void showBottom();
    void showSkeleton();
    // Brings the list in step with `_messages` (the placeholders go with the first one).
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

    void _setupTypingChannel();
    void _sendTyping();
    void _onTyping(const QJsonObject& message);

    QCoro::Task<> _checkBlocks();
    QCoro::Task<> _loadTheme();
    QCoro::Task<> _loadOfficialAccount();
    void showFailure(const QString& text);
    void applyOverrides(const QString& messageId);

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

    ChatMessageList* m_list = nullptr;
    QWidget* m_skeleton = nullptr;
    QLabel* m_listNotice = nullptr;
    ChatMessageRow::Host m_host;
    AudioPlaybackKeeper* m_audio = nullptr;
    ChatMediaAddresses* m_media = nullptr;
    ChatMessageActions* m_actions = nullptr;
    ChatAttachments* m_attachments = nullptr;
    ChatComposer* m_composer = nullptr;
    ChatHeader* m_header = nullptr;
    ChatMenu* m_menu = nullptr;
};

} // namespace halvio
