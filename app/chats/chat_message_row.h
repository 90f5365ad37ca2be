#pragma once

#include "app/chats/message.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace halvio {

// One message of the conversation: a bubble on the sender's side with the text, the answered
// message above it, the reaction counts and the time; under the own newest read message the
// read mark. Its context menu answers, edits and deletes for everyone (own messages).
class ChatMessageRow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        std::optional<QColor> sent; // the chat theme's, else the application's
        std::optional<QColor> received;
    };

    ChatMessageRow(const Message& message, bool isMine, QWidget* parent = nullptr);

    const Message& message() const { return m_message; }
    void setMessage(const Message& message);
    void setShowsRead(bool shows);
    void setLook(const Look& look);
    bool showsRead() const;

    // The clock text of a message, in Eastern Arabic digits.
    static QString clockText(const QDateTime& time);

Q_SIGNALS:
    void replyRequested(const QString& messageId);
    void editRequested(const QString& messageId);
    void deleteRequested(const QString& messageId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fill();
    QColor bubbleColor() const;

    Message m_message;
    bool m_isMine;
    Look m_look;
    QWidget* m_bubble;
    QLabel* m_quote;
    QLabel* m_text;
    QLabel* m_meta;
    QLabel* m_read;
};

} // namespace halvio
