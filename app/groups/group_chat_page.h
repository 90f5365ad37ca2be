#pragma once

#include "app/groups/chat_group.h"
#include "app/groups/chat_group_message.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace halvio {

class GroupMessagesStream;
class GroupService;
class LazyList;
class VoiceNoteRecorder;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media

// The conversation of one group: its live messages (the newest 50) with an offline copy of the
// last list, the ways into members, join requests and settings, the reply banner and the
// composer for texts, pictures, stickers, files and voice notes. The backend decides what may
// be sent; its refusals show in Arabic.
class GroupChatPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GroupService* service = nullptr; // required
        media::MediaPicker* picker = nullptr;
        media::AudioRecorder* recorder = nullptr;
        std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickSticker;
        std::function<void(QWidget*, const ChatGroup&)> openMembers;
        std::function<void(QWidget*, const QString&)> openJoinRequests;
        // The settings screen; its result map ({"action", "group" | "groupId"}) or nothing.
        std::function<QCoro::Task<QVariant>(QWidget*, const ChatGroup&)> openSettings;
        std::function<void(QString)> openSavedFile;
        // Where files are saved (empty: the downloads folder).
        QString downloadsFolder;
    };

    GroupChatPage(ChatGroup group, Options options, QWidget* parent = nullptr);
    ~GroupChatPage() override;

    const ChatGroup& group() const { return _group; }
    const QList<ChatGroupMessage>& shownMessages() const { return m_shown; }
    std::optional<ChatGroupMessage> replyTarget() const { return m_replyTo; }
    static QString cacheKey(const QString& groupId);

    // The composer's actions.
    QCoro::Task<> _send();
    QCoro::Task<> _sendImage();
    QCoro::Task<> _openStickerPickerAndSend();
    QCoro::Task<> _pickAndSendFile();
    QCoro::Task<> _sendLocalFile(QString path, QString messageType);
    QCoro::Task<> _toggleRecording();
    // The message actions.
    void _onMessageLongPress(const ChatGroupMessage& message);
    QCoro::Task<> _deleteMessage(ChatGroupMessage message);
    QCoro::Task<> _downloadMessage(ChatGroupMessage message);
    void setReplyTarget(const std::optional<ChatGroupMessage>& message);
    QCoro::Task<> _openSettings();

Q_SIGNALS:
    void closedWith(const QVariantMap& result);

private:
    QWidget* buildBar();
    QWidget* buildComposer();
    void onList(const QList<ChatGroupMessage>& list);
    void readCache();
    void writeCache(const QList<ChatGroupMessage>& list);
    void showList();
    QWidget* buildRow(const ChatGroupMessage& message);
    QCoro::Task<> resolveAddress(QString content);
    void showFailure(const QString& text);

    ChatGroup _group;
    Options m_options;
    std::optional<QString> m_myId;
    GroupMessagesStream* _messagesStream = nullptr;
    bool m_delivered = false;
    QList<ChatGroupMessage> m_live;
    QList<ChatGroupMessage> m_cached;
    QList<ChatGroupMessage> m_shown;
    // Signed addresses of stored group files, by stored name.
    QHash<QString, QString> m_addresses;
    std::optional<ChatGroupMessage> m_replyTo;
    VoiceNoteRecorder* m_voice = nullptr;

    LazyList* m_list = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_replyBanner = nullptr;
    QLabel* m_replyText = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QToolButton* m_mic = nullptr;
};

} // namespace halvio
