#include "app/profiles/manage/profile_manage_screens.h"

#include "app/profiles/manage/profile_info_page.h"
#include "app/profiles/manage/profile_visitors_page.h"
#include "platform/ui/navigator.h"

namespace halvio {

ProfileManageScreens& ProfileManageScreens::instance() {
    static ProfileManageScreens screens;
    return screens;
}

void ProfileManageScreens::openVisitors(QWidget* from, std::optional<QString> userId) {
    Navigator::of(from).push(new ProfileVisitorsPage(std::move(userId)));
}

void ProfileManageScreens::openProfileInfo(QWidget* from) {
    Navigator::of(from).push(new ProfileInfoPage);
}

void registerProfileManageScreens() {
    // The profile screen's own openers (options sheet, edit sheet, visitors) are called by it
    // directly; what this area needs of others is filled in here once those screens exist.
    ProfileManageScreens::instance();
}

} // namespace halvio
