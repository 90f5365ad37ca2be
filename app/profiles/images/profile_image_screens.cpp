#include "app/profiles/images/profile_image_screens.h"

#include "app/profiles/images/profile_avatar_change_flow.h"
#include "app/profiles/images/profile_cover_change_flow.h"
#include "platform/media/media_picker.h"

using namespace Qt::StringLiterals;

namespace halvio {

ProfilePictureSheet::ChangeFlow ProfileImageScreens::avatarFlow(media::MediaPicker& picker) {
    return [from = &picker](QWidget* context, ProfilePictureSheet::Reload reload) {
        std::function<QCoro::Task<bool>()> flow = [context, from] {
            return ProfileAvatarChangeFlow::start(context, *from);
        };
        return ProfileImageChangeFlow::startFromScreen(context, std::move(flow), std::move(reload),
                                                       u"تم تحديث صورة الملف الشخصي بنجاح"_s,
                                                       u"فشل تغيير الصورة: "_s);
    };
}

ProfilePictureSheet::ChangeFlow ProfileImageScreens::coverFlow(media::MediaPicker& picker) {
    return [from = &picker](QWidget* context, ProfilePictureSheet::Reload reload) {
        std::function<QCoro::Task<bool>()> flow = [context, from] {
            return ProfileCoverChangeFlow::start(context, *from);
        };
        return ProfileImageChangeFlow::startFromScreen(context, std::move(flow), std::move(reload),
                                                       u"تم تحديث صورة الغلاف بنجاح"_s,
                                                       u"فشل تغيير صورة الغلاف: "_s);
    };
}

} // namespace halvio
