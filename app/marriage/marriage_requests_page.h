#pragma once

#include "app/marriage/contact_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>

class QStackedLayout;
class QTabBar;
class QVBoxLayout;

namespace halvio {

class MarriageChatService;
class MarriageService;

// The requests tab of the marriage home: the requests the user sent and received, answering a
// received one, withdrawing a pending sent one, and the chat of an accepted one. The cards
// carry no name or photo of the other person.
class MarriageRequestsPage : public QWidget {
    Q_OBJECT
public:
    MarriageRequestsPage(const MarriageService& service, const MarriageChatService& chats,
                         QWidget* parent = nullptr);
    ~MarriageRequestsPage() override;

    bool isLoading() const { return m_loading; }
    const QList<ContactRequest>& sentRequests() const { return m_sent; }
    const QList<ContactRequest>& receivedRequests() const { return m_received; }
    QTabBar* tabs() const { return m_tabs; }

    QCoro::Task<> _loadRequests();
    QCoro::Task<> _respondToRequest(QString requestId, ContactRequestStatus status);
    QCoro::Task<> _deleteRequest(QString requestId);
    QCoro::Task<> _openChat(QString requestId);
    static QString _formatDate(const QDateTime& time);

Q_SIGNALS:
    void loaded();
    void chatOpened(const QString& chatId);

private:
    void showState();
    void fill(QVBoxLayout* column, const QList<ContactRequest>& requests, bool sent);
    QWidget* _buildRequestCard(const ContactRequest& request, bool sent);

    std::unique_ptr<MarriageService> m_service;
    std::unique_ptr<MarriageChatService> m_chats;
    QList<ContactRequest> m_sent;
    QList<ContactRequest> m_received;
    bool m_loading = true;
    QSet<QString> m_deleting;
    QTabBar* m_tabs = nullptr;
    QStackedLayout* m_pages = nullptr;
    QStackedLayout* m_sentStack = nullptr;
    QStackedLayout* m_receivedStack = nullptr;
    QVBoxLayout* m_sentColumn = nullptr;
    QVBoxLayout* m_receivedColumn = nullptr;
};

} // namespace halvio
