#pragma once

#include "app/settings/settings_step_page.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

class QButtonGroup;
class QPushButton;

namespace halvio {

class AccountsApi;
class AuthFormField;
class SettingsApi;
class StepIndicator;

// The signed-in user's own deletion in four steps: a warning, a reason, an offer to stay, and
// the password with the typed word "DELETE". The account is marked for deletion in 30 days
// (a sign-in before then restores it); only after the mark is stored are all of the account's
// sessions ended and its saved record dropped, and the login screen shown.
class DeleteAccountPage : public SettingsStepPage {
    Q_OBJECT
public:
    struct Options {
        SettingsApi* api = nullptr; // required: the root's
        AccountsApi& accounts;      // the root's: the sign-out and the saved record
    };
    static const QString confirmationWord; // "DELETE"
    static const QStringList& reasons();
    // True when the password is set and the word is exactly "DELETE".
    static bool inputAccepted(const QString& password, const QString& word);

    explicit DeleteAccountPage(Options options, QWidget* parent = nullptr);
    ~DeleteAccountPage() override;

    QString chosenReason() const { return m_reason; }
    AuthFormField* passwordField() const { return m_password; }
    AuthFormField* wordField() const { return m_word; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* cancelButton() const { return m_cancel; }
    StepIndicator* indicator() const { return m_indicator; }

    QCoro::Task<> _deleteAccountPermanently();

Q_SIGNALS:
    void failed(const QString& message);
    void deleted();

protected:
    void _handleBackNavigation() override;

private:
    void _nextStep();
    void _prevStep();
    void showStep(int step);
    void refreshButtons();
    void onNext();
    AccountsApi& accounts() const { return m_options.accounts; }

    Options m_options;
    QString m_reason;
    StepIndicator* m_indicator;
    QButtonGroup* m_reasons;
    AuthFormField* m_password;
    AuthFormField* m_word;
    QPushButton* m_cancel;
    QPushButton* m_next;
};

} // namespace halvio
