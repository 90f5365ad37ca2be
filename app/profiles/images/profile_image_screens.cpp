#include "app/profiles/images/profile_image_screens.h"

#include "app/profiles/identity/profile_image_openers.h"
#include "app/profiles/images/profile_avatar_change_flow.h"
#include "app/profiles/images/profile_cover_change_flow.h"
#include "app/profiles/images/profile_image_edit_sheet.h"
#include "platform/media/media_picker.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

media::MediaPicker& processPicker() {
    static auto* picker = new media::DesktopMediaPicker();
    return *picker;
}

} // namespace

void ProfileImageScreens::install() {
    auto& openers = ProfileImageOpeners::instance();
    openers.startAvatarChangeFlow = [](QWidget* context, ProfileImageOpeners::Reload reload) {
        std::function<QCoro::Task<bool>()> flow = [context] {
            return ProfileAvatarChangeFlow::start(context, processPicker());
        };
        return ProfileImageChangeFlow::startFromScreen(context, std::move(flow), std::move(reload),
                                                       u"تم تحديث صورة الملف الشخصي بنجاح"_s,
                                                       u"فشل تغيير الصورة: "_s);
    };
    openers.startCoverChangeFlow = [](QWidget* context, ProfileImageOpeners::Reload reload) {
        std::function<QCoro::Task<bool>()> flow = [context] {
            return ProfileCoverChangeFlow::start(context, processPicker());
        };
        return ProfileImageChangeFlow::startFromScreen(context, std::move(flow), std::move(reload),
                                                       u"تم تحديث صورة الغلاف بنجاح"_s,
                                                       u"فشل تغيير صورة الغلاف: "_s);
    };
    openers.openEditSheet = [](QWidget* context, ProfileImageOpeners::EditSheet sheet) {
        ProfileImageEditSheet::open(context, std::move(sheet));
    };
}

} // namespace halvio
