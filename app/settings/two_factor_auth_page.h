#pragma once

#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class QLabel;
class QPushButton;

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Turns a time-based second factor on (enrol, show the secret, verify a first code) and off.
// Off needs a current code: the session must be at the second level (aal2) before the backend
// removes a verified factor, so the page asks for one and verifies it first.
class TwoFactorAuthPage : public SettingsPageFrame {
    Q_OBJECT
public:
    static const QString issuer;

    // `client`: the session's, whose second factors it lists and changes.
    explicit TwoFactorAuthPage(supabase::SupabaseClient& client, QWidget* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    QPushButton* actionButton() const { return m_action; }

    QCoro::Task<> _checkStatus();
    QCoro::Task<> _enroll();
    QCoro::Task<> _verifyAndEnable(QString factorId, QString code);
    // `code`: a current code of the factor (asked in a dialog when empty).
    QCoro::Task<> _unenroll(QString code = {});

Q_SIGNALS:
    void statusChecked(bool enabled);
    // The verify dialog is open with the new factor's secret.
    void secretShown(const QString& factorId, const QString& secret);
    void failed(const QString& message);

private:
    QCoro::Task<> _showVerifyDialog(QString factorId, QString secret);
    void refresh();
    supabase::SupabaseClient& client() const { return m_client; }

    supabase::SupabaseClient& m_client;
    bool m_loadingState = true;
    bool m_enabled = false;
    QStringList m_factors;
    QLabel* m_icon;
    QLabel* m_heading;
    QPushButton* m_action;
};

} // namespace halvio
