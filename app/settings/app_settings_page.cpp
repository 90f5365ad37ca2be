/*
 * Builds the settings page and carries values between its tiles, the backend's settings row and
 * the preferences on this device. The constructor creates the tiles and then starts _load, which
 * fills the notification switches from the backend and autoplay from the preferences, and then
 * asks whether the administrator's section belongs here. Saving runs the other way through m_save
 * and saveOnce, and a refused save goes back through _load. Each coroutine that touches the page
 * after a wait first checks a QPointer, because the page may be gone by then.
 */
#include "app/settings/app_settings_page.h"

#include "app/accounts/accounts_api.h"
#include "app/core/app_notifiers.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/user_settings_api.h"
#include "app/settings/interface_choices.h"
#include "app/settings/language_settings_page.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_hub_rows.h"
#include "app/settings/settings_list_tile.h"
#include "app/settings/settings_logging.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_section.h"
#include "app/settings/switch_tile.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The key does three jobs: it is the tile's object name, its index in m_switches, and the field
// name in the row fetched and sent. Renaming one therefore changes what is read from and written
// to the backend. The order here is the order on the page.
const QList<AppSettingsPage::Switch>& AppSettingsPage::notificationSwitches() {
    static const QList<Switch> all{
        {u"notify_follow"_s, u"إشعارات المتابعين"_s, u"عند حصولك على متابع جديد"_s},
        {u"notify_like"_s, u"إشعارات الإعجابات"_s, u"عند إعجاب شخص بمنشوراتك"_s},
        {u"notify_comment"_s, u"إشعارات التعليقات"_s, u"عند وصول تعليق جديد لمنشوراتك"_s},
        {u"notify_chat"_s, u"إشعارات الرسائل"_s, u"إشعارات المحادثات والرسائل الخاصة"_s},
        {u"notify_job_offers"_s, u"إشعارات عروض العمل"_s, u"عند وجود وظائف مناسبة"_s},
        {u"notify_marketplace"_s, u"إشعارات السوق"_s, u"عند وجود منتجات جديدة قد تهمك"_s},
        {u"notify_app"_s, u"إشعارات التطبيق العامة"_s, u"إشعارات النظام والتحديثات المهمة"_s},
    };
    return all;
}

AppSettingsPage::~AppSettingsPage() = default;

// The tiles that _load and saveOnce use must exist before _load is spawned at the end, since
// neither tests them for null.
AppSettingsPage::AppSettingsPage(Options options, QWidget* parent)
    : SettingsPageFrame(u"الإعدادات"_s, u"app_settings_page"_s, parent)
    , m_options(std::move(options)) {
    QVBoxLayout* col = content();

    const auto listTile = [this](const QString& name, const QString& title, const QString& subtitle,
                                 const QString& icon, std::function<void()> onTap) {
        // The page is the context of the connection, so the handler, which usually captures the
        // page, is dropped when the page is destroyed.
        auto* tile = new SettingsListTile(title, subtitle, icon, this);
        tile->setObjectName(name);
        connect(tile, &SettingsListTile::clicked, this, std::move(onTap));
        return tile;
    };

    QList<QWidget*> notifications;
    for (const Switch& s : notificationSwitches()) {
        // On until _load brings the real value; true is also what _load hands to flag() along with
        // the key.
        auto* tile = new SwitchTile(s.title, s.subtitle, true, u"notifications"_s, this);
        tile->setObjectName(s.key);
        m_switches.insert(s.key, tile);
        notifications.append(tile);
    }
    col->addWidget(new SettingsSection(u"إعدادات الإشعارات"_s, u"notifications_active"_s,
                                       notifications, this));

    // Any theme mode other than Dark shows as off. The handler is connected after the starting
    // value is passed in, so building the page does not write the setting back.
    m_dark = new SwitchTile(u"الوضع الليلي"_s, u"تفعيل المظهر الداكن للتطبيق"_s,
                            themeModeNotifier().value() == ThemeMode::Dark, u"dark_mode"_s, this);
    m_dark->setObjectName(u"settings_dark_mode"_s);
    connect(m_dark, &SwitchTile::toggled, this, [this](bool on) {
        InterfaceChoices::setDarkMode(on, preferences(),
                                      m_options.cache ? m_options.cache : &Box::open(u"cache"_s));
    });
    // The starting value is provisional until _load sets the stored one. No handler is needed,
    // because saveOnce reads the tile itself.
    m_autoPlay = new SwitchTile(u"تشغيل الفيديوهات تلقائياً"_s, u"تشغيل الفيديوهات عند التمرير"_s,
                                true, u"play_circle"_s, this);
    m_autoPlay->setObjectName(u"settings_auto_play"_s);
    auto* languages =
        listTile(u"settings_languages"_s, u"اللغات"_s, u"اختر لغة التطبيق"_s, u"language"_s,
                 [this] { Navigator::of(this).push(new LanguageSettingsPage()); });
    col->addWidget(new SettingsSection(u"الإعدادات العامة"_s, u"tune"_s,
                                       {m_dark, m_autoPlay, languages}, this));

    // Each click handler keeps its own copy of row.open, so it does not depend on the row list
    // outliving the constructor. The screens are looked up in m_options at the time of the click.
    const auto hubSection = [&](const QString& title, const QString& icon,
                                const QList<SettingsHubRows::Row>& rows) {
        QList<QWidget*> tiles;
        for (const SettingsHubRows::Row& row : rows)
            tiles.append(listTile(row.objectName, row.title, row.subtitle, row.icon,
                                  [this, open = row.open] { open(this, m_options.screens); }));
        return new SettingsSection(title, icon, tiles, this);
    };
    col->addWidget(hubSection(u"إدارة الحساب"_s, u"manage_accounts"_s, SettingsHubRows::account()));
    col->addWidget(hubSection(u"أدوات إضافية"_s, u"build"_s, SettingsHubRows::extras()));

    // The administrator's block takes its place here once the backend confirms the role.
    m_adminSlot = new QWidget(this);
    // Without margins the section lines up with its neighbours, and while the slot is hidden the
    // column gives it no room.
    auto* adminLayout = new QVBoxLayout(m_adminSlot);
    adminLayout->setContentsMargins(0, 0, 0, 0);
    m_adminSlot->hide();
    col->addWidget(m_adminSlot);

    auto* signOut = listTile(u"settings_sign_out"_s, u"تسجيل الخروج"_s, u"تسجيل الخروج من الحساب"_s,
                             u"logout"_s, [this] { spawn(_signOut(), u"settings sign-out"_s); });
    col->addWidget(new SettingsSection(u"إدارة الحساب"_s, u"warning"_s, {signOut}, this));

    m_saveButton = new QPushButton(u"حفظ جميع الإعدادات"_s, this);
    m_saveButton->setObjectName(u"settings_save_all"_s);
    m_saveButton->setMinimumHeight(44);
    connect(m_saveButton, &QPushButton::clicked, this,
            [this] { spawn(_saveSettings(), u"settings save"_s); });
    col->addWidget(m_saveButton);
    col->addStretch(1);

    // The loading state goes on before _load starts: if _load finished without suspending, its
    // setLoading(false) would have to come last.
    setLoading(true);
    spawn(_load(), u"settings load"_s);
}

UserSettingsApi& AppSettingsPage::settings() const {
    return *m_options.settings;
}

// A null pointer in the options selects the shared instance.
PreferenceStore& AppSettingsPage::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

QCoro::Task<> AppSettingsPage::_load() {
    QPointer self{this};
    const JsonRow values = co_await settings().fetchSettings();
    if (!self)
        co_return;
    // This is the list the constructor built the tiles from, so value() finds a tile for each key.
    for (const Switch& s : notificationSwitches())
        m_switches.value(s.key)->setValue(values.flag(s.key, true));
    // Autoplay is kept on the device, not in the backend's row. The notifier gets the same value,
    // so its listeners agree with the tile.
    const bool autoPlay = InterfaceChoices::autoPlay(preferences());
    m_autoPlay->setValue(autoPlay);
    autoPlayVideosNotifier().set(autoPlay);
    setLoading(false);
    Q_EMIT loaded();
    // Started after loaded(), so the page can be used without waiting for the role.
    spawn(showAdminBlock(), u"settings administrator check"_s);
}

QCoro::Task<bool> AppSettingsPage::_isAdmin() {
    co_return co_await m_options.api->isAdministrator();
}

QCoro::Task<> AppSettingsPage::showAdminBlock() {
    QPointer self{this};
    const bool admin = co_await _isAdmin();
    if (!self)
        co_return;
    // _load runs again after a refused save and repeats this check; testing m_admin keeps a second
    // yes from adding a second section.
    if (admin && !m_admin) {
        auto* messages = new SettingsListTile(u"إدارة رسائل النظام"_s,
                                              u"إرسال وإدارة رسائل النظام"_s, u"campaign"_s, this);
        messages->setObjectName(u"settings_admin_messages"_s);
        connect(messages, &SettingsListTile::clicked, this, [this] {
            SettingsScreens::open(this, m_options.screens.adminSystemMessages,
                                  u"إدارة رسائل النظام"_s);
        });
        auto* medals = new SettingsListTile(
            u"طلبات الميداليات"_s, u"موافقة أو رفض طلبات الميداليات"_s, u"military_tech"_s, this);
        medals->setObjectName(u"settings_admin_medals"_s);
        connect(medals, &SettingsListTile::clicked, this, [this] {
            SettingsScreens::open(this, m_options.screens.adminMedalRequests,
                                  u"طلبات الميداليات"_s);
        });
        m_admin = new SettingsSection(u"لوحة تحكم المدير"_s, u"admin_panel_settings"_s,
                                      {messages, medals}, m_adminSlot);
        m_admin->setObjectName(u"settings_admin_section"_s);
        m_adminSlot->layout()->addWidget(m_admin);
        m_adminSlot->show();
    }
    // Sent for a no as well, so a listener learns that the check is over.
    Q_EMIT adminChecked(admin);
}

QCoro::Task<> AppSettingsPage::_saveSettings() {
    // m_save receives a function instead of a started coroutine, so saveOnce begins inside the
    // run. Its first refreshSaveButton call counts on isRunning() being true already; otherwise
    // the button would stay enabled.
    auto once = [this] { return saveOnce(); };
    co_await m_save.run(std::move(once));
}

// Derives the button's state from m_save alone, so it has to be called both when a run begins and
// after it has ended.
void AppSettingsPage::refreshSaveButton() {
    const bool busy = m_save.isRunning();
    m_saveButton->setEnabled(!busy);
    m_saveButton->setText(busy ? u"جاري الحفظ..."_s : u"حفظ جميع الإعدادات"_s);
}

QCoro::Task<> AppSettingsPage::saveOnce() {
    QPointer self{this};
    refreshSaveButton();
    // Switches and autoplay are read together before the wait, so a tile toggled during the write
    // is left for the next save.
    QJsonObject values;
    for (const Switch& s : notificationSwitches())
        values.insert(s.key, m_switches.value(s.key)->value());
    const bool autoPlay = m_autoPlay->value();
    const UserSettingsApi::WriteOutcome outcome = co_await settings().updateSettings(values);
    if (!self)
        co_return;
    // Stored on the device whatever the backend answered. A failure here is reported ahead of the
    // backend's outcome: with Written and stored false, the user sees the error and not the
    // success message.
    const bool stored = InterfaceChoices::setAutoPlay(autoPlay, preferences());
    if (!stored)
        SettingsMessages::error(this, u"خطأ في حفظ الإعدادات: "_s + u"تعذر الحفظ على الجهاز"_s);
    else if (outcome == UserSettingsApi::WriteOutcome::Written)
        SettingsMessages::success(this, u"تم حفظ الإعدادات بنجاح"_s);
    else if (outcome == UserSettingsApi::WriteOutcome::Queued)
        SettingsMessages::note(this, u"سيتم حفظ الإعدادات عند عودة الاتصال"_s);
    else
        SettingsMessages::error(this, u"فشل الحفظ"_s);
    // A queued write keeps the user's choices on screen, as they are still to be sent.
    if (outcome == UserSettingsApi::WriteOutcome::Refused)
        // The switches go back to what the backend holds.
        spawn(_load(), u"settings reload"_s);
    // The button comes back once this run has ended.
    QTimer::singleShot(0, this, [this] {
        // Called directly from saveOnce, this would still find m_save running and leave the button
        // disabled. The zero timer lets the coroutine return first, and does nothing if the page
        // is destroyed before it fires.
        refreshSaveButton();
        Q_EMIT saved();
    });
}

QCoro::Task<> AppSettingsPage::_signOut() {
    QPointer self{this};
    try {
        // The copy lives in the coroutine's frame. If the page goes away during the sign-out,
        // m_options goes with it, and a lambda coroutine would lose its captures while suspended.
        const auto signOut = m_options.signOut;
        co_await signOut();
    } catch (const std::exception& e) {
        // After a failure the page stays where it is and the reason goes to the log.
        qCDebug(lcSettings) << "sign-out failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    // Nothing stays under the login screen: back cannot return to the signed-in screens.
    leaveAllFor(Route::Home);
}

} // namespace halvio
