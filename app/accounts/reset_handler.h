#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace halvio {

class AccountsApi;
class LoadingSpinner;

// The page behind "/reset": completes a sign-in or password-recovery link and moves on to "/",
// or explains why it could not and offers the way back to the login screen. Only the code of a
// sign-in flow this installation started is accepted; tokens carried in a link are refused.
class ResetHandler : public QWidget {
    Q_OBJECT
public:
    // `accounts`: the program shell's, whose client the link signs in; `query`: the link's
    // parameters (the "/reset" location's query).
    explicit ResetHandler(AccountsApi& accounts, QHash<QString, QString> query = {},
                          QWidget* parent = nullptr);

    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    bool succeeded() const { return m_message.contains(QStringLiteral("نجاح")); }

Q_SIGNALS:
    void stateChanged();
    void processingFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _process();
    QCoro::Task<bool> _exchange(const QString& credential, bool recovery, QString* error);
    void _setState(const QString& message, bool busy);
    void _succeed(bool recovery);
    void _render();

    AccountsApi& m_accounts;
    QHash<QString, QString> m_query;
    QString m_message;
    bool m_busy = true;
    bool m_started = false;

    QStackedWidget* m_indicator;
    LoadingSpinner* m_spinner;
    QLabel* m_icon;
    QLabel* m_text;
    QPushButton* m_backButton;
};

} // namespace halvio
