#include "app/profiles/manage/profile_manage_screens.h"

#include "app/profiles/identity/profile_image_openers.h"
#include "app/profiles/manage/change_email_page.h"
#include "app/profiles/manage/profile_edit_sheet.h"
#include "app/profiles/manage/profile_info_page.h"
#include "app/profiles/manage/profile_options_sheet.h"
#include "app/profiles/manage/profile_visitors_page.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_slots.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The page may be gone by the time a flow asks it to reload.
QCoro::Task<> reloadRelationshipOf(QPointer<ProfilePage> page) {
    if (page)
        co_await page->_loadRelationshipState();
}

QCoro::Task<> reloadProfileOf(QPointer<ProfilePage> page) {
    if (page)
        co_await page->_loadProfile();
}

ProfileOptionsState optionsStateOf(const ProfilePage& page) {
    ProfileOptionsState s;
    s.username = page.profile() ? page.profile()->username : QString();
    s.isBlockedByMe = page.isBlockedByMe();
    s.followStatus = page.followStatus();
    s.isMuted = page.isMuted();
    s.isPostsMuted = page.isPostsMuted();
    s.isStoriesMuted = page.isStoriesMuted();
    s.isVideosMuted = page.isVideosMuted();
    s.reportSent = page.reportSent();
    return s;
}

} // namespace

void ProfileManageScreens::openVisitors(QWidget* from, std::optional<QString> userId) {
    Navigator::of(from).push(new ProfileVisitorsPage(std::move(userId)));
}

void ProfileManageScreens::openProfileInfo(QWidget* from) {
    Navigator::of(from).push(new ProfileInfoPage);
}

void ProfileManageScreens::openOptionsSheet(ProfilePage& page) {
    if (page.isOwnProfile())
        return;
    const QPointer<ProfilePage> shown{&page};
    ProfileOptionsSheet::Hooks hooks;
    hooks.read = [shown] { return shown ? optionsStateOf(*shown) : ProfileOptionsState{}; };
    hooks.write = [shown](const ProfileOptionsState& s) {
        if (!shown)
            return;
        shown->setBlockedByMe(s.isBlockedByMe);
        shown->setFollowStatus(s.followStatus);
        shown->setMutes(s.isMuted, s.isPostsMuted, s.isStoriesMuted, s.isVideosMuted);
        shown->setReportSent(s.reportSent);
    };
    hooks.loadRelationshipState = [shown] { return reloadRelationshipOf(shown); };
    hooks.loadProfile = [shown] { return reloadProfileOf(shown); };
    spawn(ProfileOptionsSheet::show(&page, page.userId(), page.userName(), std::move(hooks)),
          u"profile options"_s);
}

void ProfileManageScreens::openEditSheet(ProfilePage& page) {
    if (!page.isOwnProfile() || !page.profile())
        return;
    const QPointer<ProfilePage> shown{&page};
    ProfileEditSheet::Hooks hooks;
    hooks.saved = [shown](bool) {
        if (shown)
            spawn(shown->_loadProfile(), u"profile reload"_s);
    };
    spawn(ProfileEditSheet::open(&page, page.profile()->toMap(), page.showBirthDate(),
                                 std::move(hooks)),
          u"profile edit"_s);
}

void ProfileManageScreens::openPictureSheet(ProfilePage& page) {
    if (!page.isOwnProfile())
        return;
    const ProfileImageOpeners& openers = ProfileImageOpeners::instance();
    if (!openers.openEditSheet)
        return;
    const QPointer<ProfilePage> shown{&page};
    ProfileImageOpeners::EditSheet sheet;
    if (const auto& profile = page.profile()) {
        sheet.avatarUrl = profile->avatarUrl;
        sheet.coverUrl = profile->coverUrl;
        sheet.name = profile->name;
        sheet.bio = profile->bio;
    }
    sheet.userName = page.userName();
    sheet.reload = [shown] { return reloadProfileOf(shown); };
    sheet.editInfo = [shown] {
        if (shown)
            ProfileManageScreens::openEditSheet(*shown);
    };
    openers.openEditSheet(&page, std::move(sheet));
}

void registerProfileManageScreens() {
    ProfileSlots& slots = ProfileSlots::instance();
    slots.openEditDialog = [](ProfilePage& page) { ProfileManageScreens::openEditSheet(page); };
    slots.onEditPressed = [](ProfilePage& page) { ProfileManageScreens::openPictureSheet(page); };
    slots.openOptions = [](ProfilePage& page) { ProfileManageScreens::openOptionsSheet(page); };
    slots.openVisitors = [](ProfilePage& page) {
        ProfileManageScreens::openVisitors(&page, page.userId());
    };
}

} // namespace halvio
