/*
 * Looks up the user name, tries the address route with it and otherwise opens the profile by id,
 * holding the originating widget weakly during the lookup.
 */
#include "app/profiles/profile_opener.h"

#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/profiles/profiles_api.h"
#include "app/profiles/profiles_logging.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QCoro::Task<> openerRun(QPointer<QWidget> from, QString userId, QString knownName,
                        ProfilesApi* api) {
    // Stays empty when the lookup fails, finds no profile or finds no name; each case leads to
    // opening by id.
    QString username;
    try {
        const std::optional<UserProfile> profile = co_await api->fetchProfile(userId);
        if (profile)
            username = profile->username;
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "user name of the author unreadable:" << ErrorUtils::errorText(e);
    }
    if (!from)
        co_return;
    // A false result from pushRoute() is not an error here: control simply falls through to the
    // screen opener.
    if (!username.isEmpty() && pushRoute(from, Route::Username, {{u"username"_s, username}}))
        co_return;
    ScreenOpener::of(from).openProfile(from, userId, knownName);
}

} // namespace

void ProfileOpener::open(QWidget* from, const QString& userId, const QString& knownName,
                         ProfilesApi& api) {
    if (!from || userId.isEmpty())
        return;
    // The API travels as a plain pointer, so it must outlive the lookup.
    spawn(openerRun(QPointer<QWidget>(from), userId, knownName, &api), u"profile open"_s);
}

} // namespace halvio
