#pragma once

#include "app/settings/settings_step_page.h"

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;

namespace halvio {

class AuthFormField;
class SettingsApi;
class StepIndicator;

namespace settings {

// Moves the signed-in account to a new e-mail address: the current password proven on the
// session (which stays, with its assurance level), the new address typed twice and sent, then
// the code of the verification page. Closes with true once the change holds.
class ChangeEmailPage : public SettingsStepPage {
    Q_OBJECT
public:
    // `api`: the root's.
    explicit ChangeEmailPage(SettingsApi& api, QWidget* parent = nullptr);
    ~ChangeEmailPage() override;

    // Lenient on purpose: "+", long endings and letters beyond ASCII are the backend's to judge.
    static bool _isValidEmail(const QString& text);
    // The first refusal of step 1's two fields against the current address; empty when they
    // pass.
    static QString addressError(const QString& address, const QString& confirmation,
                                const QString& current);

    AuthFormField* passwordField() const { return m_password; }
    AuthFormField* addressField() const { return m_address; }
    AuthFormField* confirmField() const { return m_confirm; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* backStepButton() const { return m_backStep; }

    QCoro::Task<> _verifyCurrentPassword();
    QCoro::Task<> _validateAndSendOtp();

Q_SIGNALS:
    void failed(const QString& message);

protected:
    void _handleBackNavigation() override;

private:
    void showStep(int step);
    void refreshButtons();
    void fail(const QString& message);

    SettingsApi* m_api;
    StepIndicator* m_indicator;
    AuthFormField* m_password;
    AuthFormField* m_address;
    AuthFormField* m_confirm;
    QPushButton* m_backStep;
    QPushButton* m_next;
};

} // namespace settings
} // namespace halvio
