#pragma once

#include "app/marriage/marriage_message.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class MarriageChatService;

// One marriage conversation: what was loaded on opening plus the messages sent from here (no
// live delivery), the input, and ending the chat.
class MarriageChatPage : public QWidget {
    Q_OBJECT
public:
    MarriageChatPage(QString chatId, QString otherUserName, std::optional<QString> otherUserAvatar,
                     const MarriageChatService& service, QWidget* parent = nullptr);
    ~MarriageChatPage() override;

    bool isLoading() const { return m_loading; }
    bool isSending() const { return m_sending.isRunning(); }
    const QList<MarriageMessage>& messages() const { return m_messages; }

    QCoro::Task<> _loadMessages();
    QCoro::Task<> _markMessagesAsRead();
    // What the send button and the input's Enter do.
    void _sendMessage();
    QCoro::Task<> _showEndChatDialog();
    // Opens a tapped link after showing where it goes.
    QCoro::Task<> _openLink(QUrl url);

Q_SIGNALS:
    void loaded();
    void sent();

private:
    QCoro::Task<> send(QString text);
    QCoro::Task<> sendAndRestore(QString text);
    void showState();
    QWidget* bubble(const MarriageMessage& message);
    void _scrollToBottom();

    QString m_chatId;
    QString m_otherUserName;
    std::optional<QString> m_otherUserAvatar;
    std::unique_ptr<MarriageChatService> m_service;
    QString m_me;
    QList<MarriageMessage> m_messages;
    bool m_loading = true;
    SingleFlight<> m_sending;
    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLineEdit* m_input = nullptr;
    QToolButton* m_send = nullptr;
};

} // namespace halvio
