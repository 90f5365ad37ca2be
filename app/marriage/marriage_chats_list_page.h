#pragma once

#include "app/marriage/marriage_chat.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace halvio {

class LazyList;
class MarriageChatService;

// The user's active marriage chats, newest message first; a card opens the conversation, and
// the list reads again when it closes or on the refresh button.
class MarriageChatsListPage : public QWidget {
    Q_OBJECT
public:
    explicit MarriageChatsListPage(const MarriageChatService& service, QWidget* parent = nullptr);
    ~MarriageChatsListPage() override;

    bool isLoading() const { return m_loading; }
    const QList<MarriageChat>& chats() const { return m_chats; }

    QCoro::Task<> _loadChats();
    QCoro::Task<> _openChat(MarriageChat chat);

Q_SIGNALS:
    void loaded();

private:
    void showState();
    QWidget* buildCard(const MarriageChat& chat);

    std::unique_ptr<MarriageChatService> m_service;
    QList<MarriageChat> m_chats;
    bool m_loading = true;
    QStackedLayout* m_stack = nullptr;
    LazyList* m_list = nullptr;
};

} // namespace halvio
