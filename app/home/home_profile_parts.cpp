/*
 * Connects a profile page's slots and actions to the screens and sheets that carry them out,
 * adding the services each one needs from the shared root. The page is passed in on every call and
 * nothing about it is kept here, so one object can serve several pages in any order.
 */
#include "app/home/home_profile_parts.h"

#include "app/accounts/account_switcher_sheet.h"
#include "app/comments/sheet/show_comments_sheet.h"
#include "app/core/screen_opener.h"
#include "app/home/app_services.h"
#include "app/profiles/card/profile_card_slots.h"
#include "app/profiles/manage/profile_manage_screens.h"
#include "app/profiles/profile_page.h"

namespace halvio {

// Only stores the root; each service is fetched from it when a method runs, not here.
HomeProfileParts::HomeProfileParts(AppServices& root)
    : m_root(root) {}

QWidget* HomeProfileParts::card(ProfilePage& page) {
    return ProfileCardSlots::card(page, m_root.profileCard(), m_root.profiles());
}

QWidget* HomeProfileParts::detailsCard(ProfilePage& page) {
    return ProfileCardSlots::detailsCard(page);
}

QWidget* HomeProfileParts::aboutTab(ProfilePage& page) {
    return ProfileCardSlots::aboutTab(page, m_root.profileCard());
}

QWidget* HomeProfileParts::lockedView(ProfilePage& page) {
    return ProfileCardSlots::lockedView(page);
}

void HomeProfileParts::openOptions(ProfilePage& page) {
    ProfileManageScreens::openOptionsSheet(page, m_root.profileManage(), m_root.socialGraph(),
                                           m_root.follows());
}

void HomeProfileParts::openVisitors(ProfilePage& page) {
    ProfileManageScreens::openVisitors(&page, m_root.profileManage(), page.userId());
}

// The opener is looked up from the page itself, so this path uses nothing from the root.
void HomeProfileParts::openActivityLog(ProfilePage& page) {
    ScreenOpener::of(&page).openActivityLog(&page);
}

void HomeProfileParts::openVerification(ProfilePage& page) {
    ScreenOpener::of(&page).openVerifyAccount(&page);
}

void HomeProfileParts::openAccountSwitcher(ProfilePage& page) {
    showAccountSwitcher(&page, m_root.accounts());
}

void HomeProfileParts::openPictureSheet(ProfilePage& page) {
    ProfileManageScreens::openPictureSheet(page, m_root.profileManage(), m_root.picker(),
                                           m_root.media());
}

void HomeProfileParts::openEditDialog(ProfilePage& page) {
    ProfileManageScreens::openEditSheet(page, m_root.profileManage());
}

// Both callbacks are taken by value and moved onward; `added` goes to the sheet as it came, even
// when empty.
void HomeProfileParts::openComments(QWidget* from, const Post& post, std::function<void()> added,
                                    std::function<void()> removed) {
    showCommentsSheet(
        from, post, std::move(added),
        [removed = std::move(removed)](const QString&) {
            // Calling an empty std::function throws, so a caller that passes no `removed` gets a
            // no-op; the string argument is dropped.
            if (removed)
                removed();
        },
        m_root.commentsSheet());
}

} // namespace halvio
