#pragma once

#include "app/chats/media_type.h"
#include "app/chats/message.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace halvio {

class ChatAttachments;
class ChatsApi;

// The bottom of a conversation: the reply bar and the composer (text, send, quick like, with
// the attachment and microphone buttons), or in its place the block, read-only or recording
// notice. It sends texts with a pending copy shown at once, edits own texts, keeps an unsent
// text for the next opening and sends it again when the connection comes back.
class ChatComposer : public QObject {
    Q_OBJECT
public:
    enum class Bottom { Composer, BlockedNotice, BlockedForMe, ReadOnly, Recording };

    struct Context {
        // Where the bars and the messages show.
        QWidget* page = nullptr;
        ChatsApi* api = nullptr;
        ChatAttachments* attachments = nullptr;
        // Whether a recorder is there for the microphone button.
        bool withMicrophone = false;
        QString chatId;
        QString otherUserId;
        // Whether the signed-in user may write to the user; throws when the check could not run.
        std::function<QCoro::Task<bool>(QString)> canMessageUser;
        std::function<void()> playSentSound;
        std::function<QString()> myId;
        // Whether the user may write in this chat at all.
        std::function<bool()> canSend;
        std::function<std::optional<Message>(QString)> messageById;
        // Whether the list holds the stored message of this id (not a pending copy).
        std::function<bool(QString)> isStored;
        // Pending copies: made with an id of their own, added to the list, taken away.
        std::function<Message(QString content, MediaType type, std::optional<QString> replyTo)>
            newPending;
        std::function<void(const Message&)> addPending;
        std::function<void(const QString& id)> removePending;
    };

    explicit ChatComposer(Context context, QObject* parent = nullptr);

    // Adds the reply bar and the bottom to the screen's column.
    void addTo(QVBoxLayout* column);
    void showBottom(Bottom bottom);
    void hideBottom();
    void setReplyingTo(std::optional<Message> message);
    // Puts an own text in the field to be edited, the cursor at its end.
    void startEditing(const QString& messageId);

Q_SIGNALS:
    // The user changed the text: the other member sees they are typing.
    void typed();
    void sent();
    void unblockRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildReplyBar();
    QWidget* buildComposerRow(QWidget* parent);
    QStackedWidget* buildBottom();
    QCoro::Task<> _sendText();
    QCoro::Task<> _sendQuickLike();
    // Whether the other member takes messages from the user now; says so when not, and says
    // the connection is down when the check could not run.
    QCoro::Task<bool> mayWriteNow();
    // Where the unsent text of this chat is kept.
    QString unsentPlace() const;
    void restoreUnsentText();
    void dropPendingIfListed(const QString& pendingId, const QString& rowId);
    void onTextChanged(const QString& text);
    void showFailure(const QString& text);

    Context m_context;
    std::optional<Message> m_editing;
    std::optional<Message> m_replyingTo;
    // The last text send failed for want of a connection: it goes again when the connection
    // comes back.
    bool m_retryWhenOnline = false;
    QWidget* m_replyBar = nullptr;
    QLabel* m_replyText = nullptr;
    QStackedWidget* m_bottom = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_send = nullptr;
    QToolButton* m_like = nullptr;
};

} // namespace halvio
