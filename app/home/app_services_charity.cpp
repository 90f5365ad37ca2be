// What the charity screens are handed, filled on the composition root.
#include "app/charity_jobs/charity/charity_service.h"
#include "app/charity_jobs/charity/charity_services.h"
#include "app/home/app_services.h"
#include "app/profiles/manage/profile_info_page.h"
#include "platform/media/media_picker.h"

namespace halvio {

CharityServices AppServices::charityServices() const {
    CharityServices s;
    s.charity = m_charity.get();
    s.picker = m_picker.get();
    s.settings = m_settings.get();
    ProfileManageApi* manage = m_profileManage.get();
    s.profileInfoPage = [manage] { return new ProfileInfoPage(*manage); };
    return s;
}

} // namespace halvio
