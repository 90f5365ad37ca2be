#pragma once

#include "app/core/app_config.h"
#include "app/core/route_table.h"
#include "app/main_menu/linked_app.h"
#include "app/main_menu/main_menu_section.h"
#include "app/main_menu/menu_link_opener.h"
#include "app/main_menu/menu_profile.h"
#include "app/settings/settings_screens.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace halvio {

class MainMenuApi;
class MenuAccordion;
class MenuEntryRow;
class MenuGrid;
class MenuTile;

// The full-screen main menu from which the signed-in user reaches every feature area: the
// profile card, the administration entry of the official account, the sections with their
// update counts, the tools and linked apps, the creators' academy and the settings and account
// area. Entries whose screens the application does not have yet show the shared "not available
// yet" page.
class MainMenuPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The root's menu calls; null (a shell without a root): the menu reads nothing.
        MainMenuApi* api = nullptr;
        // Hands a link to the system; true when it was taken.
        std::function<bool(const QUrl&)> openLink = MenuLinkOpener::open;
        // The other areas' screens the settings entries lead to.
        SettingsScreens settings = {};
        // The product site the information entries link to; empty: none is set.
        QString webSite =
            AppConfig::instance().webSiteSet ? AppConfig::instance().webSiteUrl : QString();
    };

    explicit MainMenuPage(Options options, QWidget* parent = nullptr);
    ~MainMenuPage() override;

    // `icon`: the icon font's name drawn when the asset is missing, one per entry so the grid
    // can be scanned.
    struct SectionEntry {
        MainMenuSection section;
        QString svg;
        QString label;
        bool counted = false; // shows the number of updates of the last day
        QString icon = {};
    };
    struct ToolEntry {
        QString svg;
        QString label;
        QString subtitle;
        QString icon = {};
    };
    // A page of the product web site, or of the application when `route` is set.
    struct ExternalPageLink {
        QString title;
        QString path;
        QString iconAsset;
        Route route = Route::None; // an own screen instead of the site
        // The program's page of the same subject, opened when no site address is set.
        Route ownPage = Route::None;
    };

    static const QList<SectionEntry>& sectionEntries();
    static const QList<ToolEntry>& toolEntries();
    static const QList<ExternalPageLink>& supportLinks();
    static const QList<ExternalPageLink>& informationLinks();
    // The site's address followed by `path`.
    static QUrl webSitePage(const QString& path);

    bool isLoadingProfile() const { return m_isLoadingProfile; }
    const std::optional<MenuProfile>& userProfile() const { return m_userProfile; }
    bool isLoadingLinkedApps() const { return m_isLoadingLinkedApps; }
    const QList<LinkedApp>& linkedApps() const { return m_linkedApps; }
    bool showsAdministration() const;
    QString appVersion() const { return m_appVersion; }

    // Opens a linked app: its deep link when that may be opened and the system takes it, else
    // its store link; nothing when neither may be opened. Nothing is reported.
    static void openLinkedApp(const LinkedApp& app,
                              const std::function<bool(const QUrl&)>& open = MenuLinkOpener::open);

Q_SIGNALS:
    // The profile card was tapped with a user signed in.
    void profileRequested(const QString& userId);
    // A section tile was tapped; the shell shows that section's page. Without a receiver the
    // menu shows the "not available yet" page itself.
    void sectionRequested(MainMenuSection section);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _alignProfileTexts();
    // A tap on `entry` shows the shared page of a screen not there yet, titled `title`.
    void _showsNotAvailable(MenuEntryRow* entry, const QString& title);
    // The settings area's page of a settings or security entry (by its title).
    void _opensSettingsPage(MenuEntryRow* entry, const QString& title);
    QCoro::Task<> _loadUserProfile();
    QCoro::Task<> _loadLinkedApps();
    QCoro::Task<> _loadOfficialAccount();
    void _loadAppVersion();
    QCoro::Task<> _refreshCount(MenuTile* tile, MainMenuSection section);
    QCoro::Task<int> _fetchSectionCount(MainMenuSection section);
    QCoro::Task<> _openExternalPage(QUrl url);
    QCoro::Task<> _signOut();

    QWidget* _buildAppBar();
    QWidget* _buildProfileSection();
    QWidget* _buildAdminEntry();
    QWidget* _buildSectionsSection();
    QWidget* _buildLinkedAppsSection();
    QWidget* _buildAcademySection();
    QWidget* _buildSettingsSection();
    QWidget* _buildSupportSection();
    QWidget* _buildPagesSection();
    QWidget* _buildExternalPageTile(const ExternalPageLink& link);
    QWidget* _heading(const QString& text);
    void _showProfile();
    void _showLinkedApps();
    void _updateSectionsToggle();
    void _updateToolsToggle();
    void _openHalvioAdminSection();
    void _openShareSheet();
    void _refreshCounts();

    std::optional<MenuProfile> m_userProfile;
    bool m_isLoadingProfile = true;
    QList<LinkedApp> m_linkedApps;
    bool m_isLoadingLinkedApps = true;
    bool m_showAllTools = false;
    Options m_options;
    bool m_showAllSections = false;
    bool m_settingsExpanded = false;
    QString m_appVersion;
    std::optional<QString> m_officialUserId;

    QVBoxLayout* m_column = nullptr;
    QStackedWidget* m_profileTexts = nullptr;
    QLabel* m_profileName = nullptr;
    QLabel* m_profileUsername = nullptr;
    QLabel* m_profileBio = nullptr;
    QWidget* m_adminEntry = nullptr;
    MenuGrid* m_sectionsGrid = nullptr;
    QPushButton* m_sectionsToggle = nullptr;
    MenuGrid* m_toolsGrid = nullptr;
    QPushButton* m_toolsToggle = nullptr;
    QWidget* m_linkedAppsBox = nullptr;
    QLabel* m_versionLine = nullptr;
    QHash<MenuTile*, int> m_countRequests;
    QList<std::pair<MenuTile*, MainMenuSection>> m_countedTiles;
};

} // namespace halvio
