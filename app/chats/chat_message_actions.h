#pragma once

#include "app/chats/chat_message_row.h"
#include "app/chats/message.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace halvio {

class ChatMediaAddresses;
class ChatsApi;

// What a conversation's user does with its messages: the action sheet of a long press, delete
// for everyone, reactions and their reactors, forwarding, downloads, opening files, links and
// pictures. It keeps what this screen shows over the messages' own values (a deletion or a
// reaction not yet answered) until the backend's copy takes over.
class ChatMessageActions : public QObject {
    Q_OBJECT
public:
    // Where the actions lead out of the screen.
    struct Targets {
        std::function<bool(QString text)> shareText;
        // Opens an address in the system's browser or mail program.
        std::function<bool(QUrl)> openExternal;
        // Plays a video address full screen.
        std::function<void(QWidget*, QString)> openVideo;
        // Saves a picture or video address; the noun names it in the result.
        std::function<QCoro::Task<bool>(QString)> saveImage;
        std::function<QCoro::Task<bool>(QString, std::function<void(double)>)> saveVideo;
        // Where files of messages are saved (empty: the downloads folder).
        QString downloadsFolder;
        // Shows a saved file in its folder.
        std::function<void(QString path)> showInFolder;
        // Opens a saved file the user asked to open.
        std::function<void(QString path)> openSavedFile;
    };

    struct Context {
        // Where sheets, dialogs and messages show.
        QWidget* page = nullptr;
        ChatsApi* api = nullptr;
        ChatMediaAddresses* media = nullptr;
        bool officialChat = false;
        std::function<QString()> myId;
        std::function<std::optional<Message>(QString)> messageById;
        Targets targets;
    };

    explicit ChatMessageActions(Context context, QObject* parent = nullptr);

    // Answers the row's requests (long press, swipes, media, links, shared posts).
    void connectRow(ChatMessageRow* row);
    // What this screen shows over the message's own values.
    ChatMessageRow::Overrides overridesFor(const QString& messageId) const;
    // The backend's copies of messages whose reactions it answered take over from the overrides.
    void settle(const QList<Message>& delivered);

    // The keys the action sheet offers for a message, in order.
    QStringList actionKeys(const Message& message, bool own) const;
    void _onMessageLongPress(const QString& messageId);
    QCoro::Task<> _onMessageAction(Message message, QString key);
    // Delete for everyone after asking; `ask` false skips the question (already asked).
    QCoro::Task<> _deleteForEveryone(Message message, bool ask = true);
    QCoro::Task<> _applyReaction(Message message, QString chosen);
    void _showReactionPicker(const Message& message);
    QCoro::Task<> _showReactorsList(Message message);
    QCoro::Task<> _forwardMessage(Message message);
    // Forwards to each chat in turn; the counts of successes and failures.
    QCoro::Task<QPair<int, int>> _forwardTo(Message message, QStringList chatIds);
    QCoro::Task<> _downloadMessage(Message message);
    QCoro::Task<> _openFileExternalUrl(QString url, QString fileName);
    void _showImageViewer(const Message& message, const QString& address);
    // Whether an address may be opened outside: http, https or mailto, the full address shown
    // first for one that is not the project's.
    QCoro::Task<bool> openLink(QUrl url);

    const QHash<QString, QString>& myReactionOverrides() const { return m_myReactions; }
    const QHash<QString, QMap<QString, int>>& reactionCountOverrides() const {
        return m_reactionCounts;
    }
    bool isLocallyDeleted(const QString& id) const { return m_locallyDeleted.contains(id); }

Q_SIGNALS:
    void replyRequested(const Message& message);
    void editRequested(const QString& messageId);
    // The overrides of a message changed: its row shows them again.
    void overridesChanged(const QString& messageId);
    void reactionAnswered(const QString& messageId, const std::optional<QString>& mine,
                          const QMap<QString, int>& counts);

private:
    void showFailure(const QString& text);
    void openPost(const QString& postId);
    void openOfficialVideo(const QString& path);

    Context m_context;
    // Overrides of this screen's life, by message id.
    QHash<QString, QString> m_myReactions;
    QHash<QString, QMap<QString, int>> m_reactionCounts;
    QHash<QString, bool> m_locallyDeleted;
    // Reactions the backend answered: the next delivered copy of the message takes over.
    QSet<QString> m_settledReactions;
};

} // namespace halvio
