#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "app/charity_jobs/charity/charity_services.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace halvio {

class UserSettingsApi;

// The owner's side of the charity area: their items (complete, edit, delete), the items they
// marked (take the mark back) and the settings (the interest notification switch, two privacy
// switches, the profile editor and the removal of all their charity data).
class CharitySettingsPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { MyItems = 0, MyInterests = 1, Settings = 2 };

    explicit CharitySettingsPage(CharityServices services, QWidget* parent = nullptr);
    ~CharitySettingsPage() override;

    bool isLoading() const { return _loading; }
    const QList<CharityItem>& myItems() const { return m_myItems; }
    const QList<CharityItem>& myInterests() const { return m_myInterests; }
    bool notifyInterest() const;
    bool showPhone() const;
    bool allowDirect() const;
    void setCurrentTab(int tab);
    QCheckBox* notifySwitch() const { return m_notify; }
    QCheckBox* directSwitch() const { return m_direct; }

    QCoro::Task<> _loadUserData();
    QCoro::Task<> _markAsCompleted(CharityItem item);
    QCoro::Task<> _editItem(CharityItem item);
    QCoro::Task<> _deleteItem(CharityItem item);
    QCoro::Task<> _removeInterest(CharityItem item);
    // After a card's own toggle took its mark back: told, and the lists read again.
    QCoro::Task<> interestTakenBack();
    // Writes the three switches; `changed` is the switch the user moved (put back when refused).
    QCoro::Task<> _saveSettings(QCheckBox* changed);
    QCoro::Task<> _editProfile();
    QCoro::Task<> _deleteAllData();

Q_SIGNALS:
    void loaded();
    void actionDone();
    void settingsSaved(bool stored);

private:
    QWidget* myItemsTab();
    QWidget* interestsTab();
    QWidget* settingsTab();
    QWidget* itemRow(const CharityItem& item, QWidget* parent);
    QCheckBox* addSwitch(QVBoxLayout* card, const QString& title, const QString& subtitle,
                         const QString& name);
    // Runs one action: its failure with the prefix, else the success message and a reload.
    QCoro::Task<> act(std::function<QCoro::Task<>()> call, QString prefix, QString success);
    void showState();
    void failed(const QString& prefix, const QString& error);
    void succeeded(const QString& message);
    void setSwitches(bool notify, bool phone, bool direct);

    CharityServices m_services;
    // The settings calls, their requests owned by the page.
    std::unique_ptr<UserSettingsApi> m_settings;
    bool _loading = true;
    QList<CharityItem> m_myItems;
    QList<CharityItem> m_myInterests;
    Generation m_loads;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_itemsState = nullptr;
    QStackedWidget* m_interestsState = nullptr;
    QVBoxLayout* m_itemsColumn = nullptr;
    QVBoxLayout* m_interestsColumn = nullptr;
    QCheckBox* m_notify = nullptr;
    QCheckBox* m_phone = nullptr;
    QCheckBox* m_direct = nullptr;
};

} // namespace halvio
