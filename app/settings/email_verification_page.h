#pragma once

#include "app/core/resend_button.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace halvio {

class SettingsApi;

namespace settings {

// The code step of an e-mail change (not the sign-up's page of the same name): six digit boxes
// left to right, the change button and a resend after a 60 s countdown. The backend asks both
// addresses to agree: after the new address's code it asks for the current one's on the same
// page. Closes with true once the account holds the new address.
class EmailVerificationPage : public SettingsPageFrame {
    Q_OBJECT
public:
    EmailVerificationPage(QString email, QString currentEmail, SettingsApi* api,
                          QWidget* parent = nullptr);

    // Milliseconds per countdown second (tests shorten it).
    int tickMs = 1000;
    int remainingSeconds() const { return m_resend->secondsLeft(); }
    bool canResend() const { return m_resend->canResend(); }
    // The address whose code is asked for now.
    const QString& codeAddress() const { return m_codeAddress; }
    const QList<QLineEdit*>& boxes() const { return m_boxes; }
    QPushButton* verifyButton() const { return m_verify; }
    QPushButton* resendButton() const { return m_resend; }

    void _startTimer();
    QCoro::Task<> _verifyOtp();
    QCoro::Task<> _resend();

Q_SIGNALS:
    void failed(const QString& message);

private:
    void askFor(const QString& address);
    void setBusy(bool busy);

    QString m_email;
    QString m_current;
    QString m_codeAddress;
    SettingsApi* m_api;
    QLabel* m_sentTo;
    QList<QLineEdit*> m_boxes;
    QPushButton* m_verify;
    ResendButton* m_resend;
    bool m_busy = false;
};

} // namespace settings
} // namespace halvio
