#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace halvio {

class AccountsApi;

// Changes the signed-in account's e-mail address: the new address with the current password,
// then the one-time code sent to the new address and, where the backend also asks the current
// address to agree, the code sent there. Closes without a result once the change is confirmed
// (or opens "/" when there is nothing to close to); leaving early closes it the same way.
class ChangeEmailPage : public QWidget {
    Q_OBJECT
public:
    enum class Step { Request, NewAddressCode, CurrentAddressCode, Done };
    struct Options {
        AccountsApi* accounts = nullptr; // null: the process's
    };

    explicit ChangeEmailPage(QWidget* parent = nullptr);
    explicit ChangeEmailPage(Options options, QWidget* parent = nullptr);

    Step step() const { return m_step; }
    // Why the entered address cannot be asked for; empty when it can.
    static QString addressError(const QString& newAddress, const QString& currentAddress);

Q_SIGNALS:
    void changed(const QString& newAddress);

private:
    QCoro::Task<> _request();
    QCoro::Task<> _verify();
    void showStep(Step step);
    void setBusy(bool busy);
    void finish();
    AccountsApi& accounts() const;

    Options m_options;
    Step m_step = Step::Request;
    QString m_current;
    QString m_requested;
    QStackedWidget* m_steps = nullptr;
    QLineEdit* m_newAddress = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_send = nullptr;
    QLabel* m_codeHint = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace halvio
