#pragma once

#include <QWidget>
#include <optional>

class QPushButton;

namespace halvio {

class AccountsApi;
class AuthFormField;
class AuthPageFrame;

// The sign-in screen: e-mail and password, and the ways to the registration, the password
// reset and the (announced) phone sign-in. A successful sign-in goes to "/".
class LoginPage : public QWidget {
    Q_OBJECT

public:
    // `accounts`: the program shell's or the root's, whose client it signs in.
    explicit LoginPage(AccountsApi& accounts, QWidget* parent = nullptr);

    // Field rules, checked only when the button is pressed.
    static std::optional<QString> emailError(const QString& text);
    static std::optional<QString> passwordError(const QString& text);

    // The guard around the whole sign-in (tests shorten it).
    int signInTimeoutMs = 20000;

    bool isLoading() const { return m_isLoading; }

private:
    void _signIn();
    // The account asks for its second factor: the page asks for the code.
    void _askForCode();
    void _finish(quint64 attempt, bool timedOut, std::exception_ptr error, bool hasUser,
                 bool needsCode, const QString& email, const QString& typedEmail);
    void _setLoading(bool loading);
    void _showPhoneLogin();

    AccountsApi& m_accounts;
    AuthPageFrame* m_frame;
    AuthFormField* m_emailController;
    AuthFormField* m_passwordController;
    AuthFormField* m_codeController = nullptr;
    QPushButton* m_submit;
    bool m_isLoading = false;
    bool m_awaitingCode = false;
    quint64 m_attempt = 0;
};

} // namespace halvio
