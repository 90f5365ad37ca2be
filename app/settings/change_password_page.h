#pragma once

#include "app/settings/settings_step_page.h"

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;

namespace halvio {

class AuthFormField;
class SettingsApi;
class StepIndicator;

// Sets a new password in three steps: the current password proven, the new one typed twice,
// done. The proof and the change run on the signed-in session (current-password check), so the
// session and its assurance level stay. Passwords go exactly as typed.
class ChangePasswordPage : public SettingsStepPage {
    Q_OBJECT
public:
    // `api`: the root's.
    explicit ChangePasswordPage(SettingsApi& api, QWidget* parent = nullptr);
    ~ChangePasswordPage() override;

    // The first refusal of the new password and its confirmation; empty when they pass.
    static QString newPasswordError(const QString& password, const QString& confirmation);

    AuthFormField* currentField() const { return m_current; }
    AuthFormField* newField() const { return m_new; }
    AuthFormField* confirmField() const { return m_confirm; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* backStepButton() const { return m_backStep; }

    QCoro::Task<> _handleNextAction();

Q_SIGNALS:
    void failed(const QString& message);

protected:
    void _handleBackNavigation() override;

private:
    QCoro::Task<> _verifyCurrentPassword();
    QCoro::Task<> _updatePassword();
    void showStep(int step);
    void refreshButtons();
    QString _getNextButtonText() const;
    void fail(const QString& message);

    SettingsApi* m_api;
    StepIndicator* m_indicator;
    AuthFormField* m_current;
    AuthFormField* m_new;
    AuthFormField* m_confirm;
    QPushButton* m_backStep;
    QPushButton* m_next;
};

} // namespace halvio
