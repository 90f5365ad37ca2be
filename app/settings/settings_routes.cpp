/*
 * Builds the route table rows of two settings pages. Each row pairs a route and its path with a
 * small function that makes the page from the current settings screens, which rowOn supplies when
 * the route is opened.
 */
#include "app/settings/settings_routes.h"

#include "app/settings/account_deletion_page.h"
#include "app/settings/security_privacy_page.h"

namespace halvio {

QList<RouteRow> settingsRoutes(CurrentOf<SettingsScreens> screens) {
    const auto onScreens = [screens](Route id, const QString& path,
                                     QWidget* (*build)(const SettingsScreens&)) {
        // Adapts the builder to the shape rowOn expects; neither page needs the route state, so it
        // is dropped.
        const auto page = [build](const RouteState&, SettingsScreens& s) { return build(s); };
        return rowOn<SettingsScreens>(screens, id, path, page, true);
    };
    return {
        // The request proves a signed-in sender through the settings calls and sends through
        // the support inbox.
        onScreens(Route::DeleteAccount, routes::deleteAccount,
                  [](const SettingsScreens& s) -> QWidget* {
                      // Both pointers are dereferenced, so they must be set before this route
                      // opens.
                      return new AccountDeletionPage(*s.api, *s.messages);
                  }),
        onScreens(Route::SecurityPrivacy, routes::securityPrivacy,
                  [](const SettingsScreens& s) -> QWidget* { return new SecurityPrivacyPage(s); }),
    };
}

} // namespace halvio
