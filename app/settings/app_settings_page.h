#pragma once

#include "app/settings/settings_page_frame.h"
#include "app/settings/settings_screens.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QPushButton;

namespace halvio {

class Box;
class PreferenceStore;
class SettingsApi;
class SettingsSection;
class SwitchTile;
class UserSettingsApi;

// The main settings screen: the seven notification switches (kept by the save button), dark
// mode (applied and kept at once), video autoplay (kept by the save button), the entries to
// the language, profile, personal-list, chat and sound screens, the administrator's entries
// (only when the backend says so), and signing out.
class AppSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // required: the root's
        SettingsApi* api = nullptr;          // required: the root's
        PreferenceStore* preferences = nullptr;
        Box* cache = nullptr; // null: the box "cache"
        SettingsScreens screens;
        // Required: the sign-out of the root's accounts.
        std::function<QCoro::Task<>()> signOut;
    };

    struct Switch {
        QString key;
        QString title;
        QString subtitle;
    };
    static const QList<Switch>& notificationSwitches();

    explicit AppSettingsPage(Options options, QWidget* parent = nullptr);
    ~AppSettingsPage() override;

    SwitchTile* switchFor(const QString& key) const { return m_switches.value(key); }
    SwitchTile* darkSwitch() const { return m_dark; }
    SwitchTile* autoPlaySwitch() const { return m_autoPlay; }
    // Shown only to an administrator; null until the answer came.
    SettingsSection* adminSection() const { return m_admin; }
    bool isSaving() const { return m_save.isRunning(); }

    QCoro::Task<> _load();
    QCoro::Task<> _saveSettings();
    QCoro::Task<bool> _isAdmin();

Q_SIGNALS:
    void loaded();
    void saved();
    void adminChecked(bool admin);

private:
    QCoro::Task<> saveOnce();
    QCoro::Task<> showAdminBlock();
    QCoro::Task<> _signOut();
    void refreshSaveButton();
    UserSettingsApi& settings() const;
    PreferenceStore& preferences() const;

    Options m_options;
    SingleFlight<> m_save;
    QHash<QString, SwitchTile*> m_switches;
    SwitchTile* m_dark = nullptr;
    SwitchTile* m_autoPlay = nullptr;
    SettingsSection* m_admin = nullptr;
    QWidget* m_adminSlot = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace halvio
