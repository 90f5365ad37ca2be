#pragma once

#include "app/real_estate/property_message.h"
#include "app/real_estate/real_estate_context.h"

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace halvio {

// One property chat: the messages with the other party about one listing, live as they
// arrive, a field to send text, and the end of the chat.
class PropertyChatPage : public QWidget {
    Q_OBJECT
public:
    PropertyChatPage(RealEstateContext context, QString chatId, QString propertyTitle,
                     QString otherUserName, QString otherUserAvatar, QWidget* parent = nullptr);

    const QList<PropertyMessage>& messages() const { return _messages; }
    bool isLoading() const { return _isLoading; }
    bool isSending() const { return m_sending.isRunning(); }
    QLineEdit* input() const { return m_input; }

    QCoro::Task<> _loadMessages();
    QCoro::Task<> _markMessagesAsRead();
    QCoro::Task<> _sendMessage();
    QCoro::Task<> _showEndChatDialog();

Q_SIGNALS:
    void messagesShown();

private:
    QWidget* _buildMessageBubble(const PropertyMessage& message, bool isMine, QWidget* parent);
    void _scrollToBottom();
    void showMessages();
    QCoro::Task<> send(QString text);

    RealEstateContext m_context;
    QString m_chatId;
    QString m_title;
    QString m_otherName;
    QString m_otherAvatar;
    QString m_me;
    QList<PropertyMessage> _messages;
    bool _isLoading = true;
    // One send at a time: the button and the Enter key join the one on its way.
    SingleFlight<> m_sending;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QLineEdit* m_input = nullptr;
    QToolButton* m_send = nullptr;
};

} // namespace halvio
