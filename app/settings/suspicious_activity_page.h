#pragma once

#include "app/core/json_row.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace halvio {

class SecurityService;
class SwitchTile;

// The suspicious-activity switch and the recent sign-ins the backend marked suspicious; "not me"
// ends the other sessions and sends a reset e-mail after asking. A switch the backend refuses goes
// back with "فشل الحفظ".
class SuspiciousActivityPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit SuspiciousActivityPage(SecurityService& security, QWidget* parent = nullptr);

    SwitchTile* alertSwitch() const { return m_switch; }
    const QList<JsonRow>& rows() const { return m_rows; }
    QCoro::Task<> _loadData();
    QCoro::Task<> _toggleAlerts(bool value);
    QCoro::Task<> _notMe();

Q_SIGNALS:
    void loaded();
    void toggled(bool stored);
    void secured();

private:
    void rebuild();
    SecurityService& security() const;

    SecurityService* m_security;
    SwitchTile* m_switch;
    QList<JsonRow> m_rows;
    QWidget* m_list;
};

} // namespace halvio
