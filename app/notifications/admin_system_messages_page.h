#pragma once

#include "app/notifications/system_message.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace halvio {

class SystemMessagesService;

// The administrators' screen of messages from the staff: send to every user or to one,
// the list of every message with a delete, and counts by type. Anyone else sees that the
// screen is for administrators; the backend refuses them in any case.
class AdminSystemMessagesPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        SystemMessagesService* service = nullptr; // required
    };
    explicit AdminSystemMessagesPage(Options options, QWidget* parent = nullptr);

    bool isAdministrator() const { return m_admin; }
    bool isChecked() const { return m_checked; }
    bool isSending() const { return m_send.isRunning(); }
    const QList<SystemMessage>& messages() const { return m_messages; }
    const QHash<QString, int>& stats() const { return m_stats; }

    QCoro::Task<> _loadData();
    QCoro::Task<> _sendMessage();
    QCoro::Task<> _deleteMessage(SystemMessage message);

Q_SIGNALS:
    void ready();

private:
    QCoro::Task<> start();
    QCoro::Task<> sendOnce();
    QWidget* _buildSendMessageTab();
    QWidget* _buildMessagesListTab();
    QWidget* _buildStatsTab();
    void refreshList();
    void message(const QString& text, const QColor& colour = {});

    Options m_options;
    bool m_admin = false;
    bool m_checked = false;
    SingleFlight<> m_send;
    QList<SystemMessage> m_messages;
    QHash<QString, int> m_stats;

    QTabWidget* m_tabs = nullptr;
    QLabel* m_refused = nullptr;
    QRadioButton* m_everyone = nullptr;
    QRadioButton* m_oneUser = nullptr;
    QLineEdit* m_userId = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QPushButton* m_sendButton = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<QLabel*> m_statLabels;
};

} // namespace halvio
