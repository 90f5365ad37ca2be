#pragma once

#include "app/core/json_row.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

namespace halvio {

class SecurityService;

// The user's known devices, newest activity first, each with a sign-out that ends the
// device's sessions on the server; the outcome (done or failed) is shown.
class DeviceManagementPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit DeviceManagementPage(SecurityService& security, QWidget* parent = nullptr);

    // A row's time in local time as "yyyy/MM/dd HH:mm"; `now` for a missing or unreadable one.
    static QString formatTime(const QJsonValue& value, const QDateTime& now);

    const QList<JsonRow>& devices() const { return m_devices; }
    QCoro::Task<> _loadData();
    QCoro::Task<> _revokeDevice(QString deviceId, QString deviceName);

Q_SIGNALS:
    void loaded();
    void revoked(bool ok);

private:
    void rebuild();
    SecurityService& security() const;

    SecurityService* m_security;
    QList<JsonRow> m_devices;
    QWidget* m_list;
};

} // namespace halvio
