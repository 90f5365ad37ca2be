#pragma once

#include "app/settings/settings_page_frame.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class AuthFormField;
class MessagesService;
class SettingsApi;

// A request to the support team to delete an account, open without a sign-in. A signed-in
// sender proves the password first; the request goes as JSON fields (reason, details, backup
// wish), so nothing typed can pose as another field, and "sent" shows only once it is stored.
class AccountDeletionPage : public SettingsPageFrame {
    Q_OBJECT
public:
    static const QStringList& reasons();
    static const QString pageKey; // "delete_request"
    // The message content: {"request":"delete_account","reason","details","backupRequested"}.
    static QString requestContent(const QString& reason, const QString& details, bool backup);

    // `api` and `messages`: the root's, which prove a signed-in sender's password and send the
    // request.
    AccountDeletionPage(SettingsApi& api, MessagesService& messages, QWidget* parent = nullptr);
    ~AccountDeletionPage() override;

    QPushButton* deleteButton() const { return m_delete; }
    AuthFormField* passwordField() const { return m_password; }
    QCheckBox* understoodBox() const { return m_understood; }
    QCheckBox* confirmedBox() const { return m_confirmed; }
    QCheckBox* backupBox() const { return m_backup; }
    QPlainTextEdit* detailsField() const { return m_details; }
    void chooseReason(int index);

    // After the final confirmation.
    QCoro::Task<> _processDeletion();

Q_SIGNALS:
    void sent();
    void failed(const QString& message);

private:
    QCoro::Task<> _showFinalConfirmation();
    QCoro::Task<> processOnce();
    QCoro::Task<QString> senderName();
    void refreshButton();

    SettingsApi& m_api;
    MessagesService& m_messages;
    QString m_reason;
    QList<QPushButton*> m_reasonTiles;
    QPlainTextEdit* m_details;
    QCheckBox* m_backup;
    AuthFormField* m_password;
    QCheckBox* m_understood;
    QCheckBox* m_confirmed;
    QPushButton* m_delete;
    SingleFlight<> m_process;
};

} // namespace halvio
