#pragma once

#include "app/core/json_row.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace halvio {

class SecurityService;
class SwitchTile;

// The sign-in alert switch and the recent sign-ins, newest first.
// A switch the backend refuses goes back with "فشل الحفظ".
class LoginAlertsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit LoginAlertsPage(SecurityService& security, QWidget* parent = nullptr);

    SwitchTile* alertSwitch() const { return m_switch; }
    const QList<JsonRow>& rows() const { return m_rows; }
    QCoro::Task<> _loadData();
    QCoro::Task<> _toggleAlerts(bool value);

Q_SIGNALS:
    void loaded();
    void toggled(bool stored);

private:
    void rebuild();
    SecurityService& security() const;

    SecurityService* m_security;
    SwitchTile* m_switch;
    QList<JsonRow> m_rows;
    QWidget* m_list;
};

} // namespace halvio
