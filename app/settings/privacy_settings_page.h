#pragma once

#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QList>

class QComboBox;

namespace halvio {

class SwitchTile;
class UserSettingsApi;

// The user's ten privacy choices, each saved by itself at once (only its own key is sent). A
// refusal of the backend shows "فشل الحفظ" and the stored values come back; a change that
// waits for the connection says so. The backend enforces the choices for other users.
class PrivacySettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // required: the root's
    };
    struct Setting {
        QString section;
        QString key;
        QString label;
        QString description;
        bool isSwitch = true;
        // A switch's fallback for an empty value; a list's is "everyone".
        bool fallback = false;
        bool includeNone = true;
    };
    static const QList<Setting>& settingsList();
    // "everyone" / "followers" / "none" as shown; a stored "public" reads as "everyone".
    static QString audienceOf(const QJsonValue& stored);

    explicit PrivacySettingsPage(Options options, QWidget* parent = nullptr);

    SwitchTile* switchFor(const QString& key) const { return m_switches.value(key); }
    QComboBox* listFor(const QString& key) const { return m_lists.value(key); }

    QCoro::Task<> _load();
    QCoro::Task<> _saveSetting(QString key, QJsonValue value);

Q_SIGNALS:
    void loaded();
    void saved(const QString& key);

private:
    UserSettingsApi& settings() const;

    Options m_options;
    QHash<QString, SwitchTile*> m_switches;
    QHash<QString, QComboBox*> m_lists;
};

} // namespace halvio
