#pragma once

#include "app/accounts/linked_account.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace halvio {

class AccountsApi;

// The saved accounts of this installation in a sheet: every stored record (the signed-in one
// marked), a tap on another one switches to it, and "add a new account" puts the current one
// aside for the sign-in of another. Shown through showAccountSwitcher.
class AccountSwitcherBottomSheet : public QWidget {
    Q_OBJECT
public:
    // `accounts`: the root's, whose saved accounts it lists and switches between.
    explicit AccountSwitcherBottomSheet(AccountsApi& accounts, QWidget* parent = nullptr);

    // Where navigation and messages go once the sheet is closed (the window that opened it).
    void setHost(QWidget* host) { m_host = host; }

    // The circular light-grey icon of the add row.
    static QWidget* divCircleIcon(const QString& iconName, QWidget* parent = nullptr);

private:
    void rebuildRows(const QList<LinkedAccount>& records);
    QWidget* accountRow(const LinkedAccount& record, bool current);
    QCoro::Task<> switchTo(QString accountId);
    void askAddAccount();

    AccountsApi& m_accounts;
    QString m_currentUserId;
    QVBoxLayout* m_rows = nullptr;
    QPointer<QWidget> m_host;
};

} // namespace halvio
