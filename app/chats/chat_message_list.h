#pragma once

#include "app/chats/chat_message_row.h"
#include "app/chats/message.h"
#include "platform/ui/lazy_list.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>

namespace halvio {

// The rows of a conversation: only those near the view exist, each made from its message as it
// scrolls in, and the list follows the screen's messages without moving what the user looks at.
// The chat's background is painted under the rows.
class ChatMessageList : public LazyList {
    Q_OBJECT
public:
    struct Context {
        // The screen's messages, oldest first; they outlive the list.
        const QList<Message>* messages = nullptr;
        const ChatMessageRow::Host* host = nullptr;
        std::function<QString()> myId;
        std::function<ChatMessageRow::Overrides(QString messageId)> overridesFor;
        // Wires a row just made to the screen.
        std::function<void(ChatMessageRow*)> connectRow;
    };

    ChatMessageList(Context context, QWidget* parent = nullptr);

    // Brings the list in step with the messages: rows come and go where messages did, the rows
    // in view stay where they are, and built rows take the messages' new values.
    void sync();
    // The row of a message while the list has it built (near the view), else null.
    ChatMessageRow* rowOf(const QString& messageId) const;
    // The row of the message shows its overrides again (a row not built takes them when it is).
    void refreshOverrides(const QString& messageId);
    void setLook(const ChatMessageRow::Look& look, const QColor& background);
    QColor background() const { return m_background; }
    void scrollToBottom();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildRow(int index);
    ChatMessageRow::Shown shownFor(const Message& message) const;
    QList<ChatMessageRow*> liveRows() const;

    Context m_context;
    // The message ids in the list's order, kept in step with the list's rows.
    QStringList m_ids;
    // Where each id stands in the messages.
    QHash<QString, int> m_index;
    QString m_newestOwnReadId;
    ChatMessageRow::Look m_look;
    QColor m_background;
};

} // namespace halvio
