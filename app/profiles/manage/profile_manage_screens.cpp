/*
 * Connects the profile page to its visitors page and its options, edit and picture sheets. Each
 * sheet gets a set of callbacks instead of the page itself, and those callbacks hold the page in a
 * QPointer, so one that runs after the page is gone does nothing or gives default values. The
 * services are handed on by address or reference and must outlive whatever is opened here.
 */
#include "app/profiles/manage/profile_manage_screens.h"

#include "app/profiles/images/profile_image_edit_sheet.h"
#include "app/profiles/images/profile_image_screens.h"
#include "app/profiles/manage/profile_edit_sheet.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "app/profiles/manage/profile_options_sheet.h"
#include "app/profiles/manage/profile_visitors_page.h"
#include "app/profiles/profile_page.h"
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

// Takes the pointer by value, so the coroutine keeps its own copy and does not depend on the
// lambda that started it.
QCoro::Task<> reloadProfileOf(QPointer<ProfilePage> page) {
    if (page)
        co_await page->_loadProfile();
}

ProfileOptionsState optionsStateOf(const ProfilePage& page) {
    ProfileOptionsState s;
    // The username stays empty while the page has no profile loaded; the sheet's link is built
    // from this value together with the name the page was opened with.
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

void ProfileManageScreens::openVisitors(QWidget* from, ProfileManageApi& api,
                                        std::optional<QString> userId) {
    Navigator::of(from).push(new ProfileVisitorsPage(api, std::move(userId)));
}

void ProfileManageScreens::openOptionsSheet(ProfilePage& page, ProfileManageApi& api,
                                            SocialGraphApi& social, FollowRequestService& follows) {
    // Blocking, muting or reporting oneself makes no sense, so the owner's page opens nothing.
    if (page.isOwnProfile())
        return;
    const QPointer<ProfilePage> shown{&page};
    ProfileOptionsSheet::Hooks hooks;
    hooks.read = [shown] { return shown ? optionsStateOf(*shown) : ProfileOptionsState{}; };
    // Writes back the flags but not the username, which the sheet only reads.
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
    hooks.api = &api;
    hooks.socialGraph = &social;
    hooks.follows = &follows;
    spawn(ProfileOptionsSheet::show(&page, page.userId(), page.userName(), std::move(hooks)),
          u"profile options"_s);
}

void ProfileManageScreens::openEditSheet(ProfilePage& page, ProfileManageApi& api) {
    // The form is filled from the loaded profile, so the dialog cannot open before that load has
    // finished.
    if (!page.isOwnProfile() || !page.profile())
        return;
    const QPointer<ProfilePage> shown{&page};
    ProfileEditSheet::Hooks hooks;
    // The flag passed in is ignored: the page reloads whether it is true or false.
    hooks.saved = [shown](bool) {
        if (shown)
            spawn(shown->_loadProfile(), u"profile reload"_s);
    };
    hooks.api = &api;
    spawn(ProfileEditSheet::open(&page, page.profile()->toMap(), page.showBirthDate(),
                                 std::move(hooks)),
          u"profile edit"_s);
}

void ProfileManageScreens::openPictureSheet(ProfilePage& page, ProfileManageApi& api,
                                            media::MediaPicker& picker, MediaApi& media) {
    if (!page.isOwnProfile())
        return;
    const QPointer<ProfilePage> shown{&page};
    ProfilePictureSheet sheet;
    // Without a loaded profile the sheet still opens, with these four fields left at their
    // defaults.
    if (const auto& profile = page.profile()) {
        sheet.avatarUrl = profile->avatarUrl;
        sheet.coverUrl = profile->coverUrl;
        sheet.name = profile->name;
        sheet.bio = profile->bio;
    }
    sheet.userName = page.userName();
    sheet.reload = [shown] { return reloadProfileOf(shown); };
    // A new picture or cover is a profile edit: written through the management API, it is
    // recorded in the activity log like any other.
    ProfileImagePublisher::Options publish;
    publish.media = &media;
    // Captures the API's address and not the page, so an upload that ends after the page has
    // closed can still save its result.
    publish.updateProfile = [manage = &api](ProfileUpdate update) {
        return manage->updateProfile(std::move(update));
    };
    sheet.changeAvatar = ProfileImageScreens::avatarFlow(picker, publish);
    sheet.changeCover = ProfileImageScreens::coverFlow(picker, publish);
    // Goes through openEditSheet so that its ownership and loaded-profile checks apply at the
    // moment of the tap.
    sheet.editInfo = [shown, manage = &api] {
        if (shown)
            ProfileManageScreens::openEditSheet(*shown, *manage);
    };
    ProfileImageEditSheet::open(&page, std::move(sheet));
}

} // namespace halvio
