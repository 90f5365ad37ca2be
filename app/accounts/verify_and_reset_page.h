#pragma once

#include "app/core/resend_button.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace halvio {

class AccountsApi;
class AuthFormField;

// The second password-reset page: the six-digit code, the new password twice with its five
// rules, then the code is verified (a sign-in), the password set and the user signed out to
// "/login".
class VerifyAndResetPage : public QWidget {
    Q_OBJECT

public:
    // `accounts`: the program shell's, whose client verifies the code and sets the password.
    VerifyAndResetPage(const QString& email, AccountsApi& accounts, QWidget* parent = nullptr);

    const QString email;

    // The five rules of the new password.
    static bool hasMinLength(const QString& p);
    static bool hasDigit(const QString& p);
    static bool hasSymbol(const QString& p);
    static bool hasUpper(const QString& p);
    static bool hasLower(const QString& p);
    static bool isPasswordValid(const QString& p);

    // Seconds left before the code can be sent again; the tick interval (tests shorten it).
    int resendSeconds() const { return m_resend->secondsLeft(); }
    bool canResend() const { return m_resend->canResend(); }
    int tickMs = 1000;
    void _startTimer();

private:
    QCoro::Task<> _submit();
    QCoro::Task<> _resendCode();
    void _refreshRules();
    void _setLoading(bool loading);

    AccountsApi& m_accounts;
    QList<QLineEdit*> m_codeControllers;
    AuthFormField* m_passwordController;
    AuthFormField* m_confirmController;
    bool m_isLoading = false;
    bool m_obscurePassword = true;
    ResendButton* m_resend;
    QPushButton* m_submit;
    QList<QLabel*> m_ruleIcons;
    QList<QLabel*> m_ruleTexts;
};

} // namespace halvio
