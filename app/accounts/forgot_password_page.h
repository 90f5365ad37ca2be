#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace halvio {

class AccountsApi;
class AuthFormField;

// "/forgot-password": asks for the address and has the backend send a one-time code to it,
// then opens the code-and-new-password page.
class ForgotPasswordPage : public QWidget {
    Q_OBJECT

public:
    // `accounts`: the program shell's, whose client is sent the code.
    explicit ForgotPasswordPage(AccountsApi& accounts, QWidget* parent = nullptr);

    static std::optional<QString> emailError(const QString& text);
    // "ar", "fr", "zh" stay; every other language is "en".
    static QString languageCodeFor(const QString& deviceLanguage);
    QString _getLanguageCode() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> _sendOtp();
    void _handleBackNavigation();
    void _setLoading(bool loading);

    AccountsApi& m_accounts;
    AuthFormField* m_emailController;
    QPushButton* m_send;
    bool m_isLoading = false;
};

} // namespace halvio
