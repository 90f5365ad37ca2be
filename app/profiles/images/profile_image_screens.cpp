/*
 * Builds the two callbacks that run the avatar and the cover change. Each factory only captures a
 * picker and publish options. When the callback runs, it wraps the specific change flow in a
 * nested function and hands that to ProfileImageChangeFlow::startFromScreen, along with the reload
 * callback and the two messages.
 */
#include "app/profiles/images/profile_image_screens.h"

#include "app/profiles/images/profile_avatar_change_flow.h"
#include "app/profiles/images/profile_cover_change_flow.h"
#include "platform/media/media_picker.h"

using namespace Qt::StringLiterals;

namespace halvio {

ProfilePictureSheet::ChangeFlow
ProfileImageScreens::avatarFlow(media::MediaPicker& picker,
                                ProfileImagePublisher::Options publish) {
    // The picker is held as a pointer, so the returned callback may be stored and run many times
    // but must not outlive it; the publish options are copied.
    return [from = &picker, publish](QWidget* context, ProfilePictureSheet::Reload reload) {
        std::function<QCoro::Task<bool>()> flow = [context, from, publish] {
            const ProfileImageChangeFlow::Pickers pickers{from, nullptr};
            return ProfileAvatarChangeFlow::start(context, pickers, publish);
        };
        return ProfileImageChangeFlow::startFromScreen(context, std::move(flow), std::move(reload),
                                                       u"تم تحديث صورة الملف الشخصي بنجاح"_s,
                                                       u"فشل تغيير الصورة: "_s);
    };
}

ProfilePictureSheet::ChangeFlow
ProfileImageScreens::coverFlow(media::MediaPicker& picker, ProfileImagePublisher::Options publish) {
    // Differs from avatarFlow only in the flow started and the message texts, so a change to the
    // wiring belongs in both.
    return [from = &picker, publish](QWidget* context, ProfilePictureSheet::Reload reload) {
        std::function<QCoro::Task<bool>()> flow = [context, from, publish] {
            const ProfileImageChangeFlow::Pickers pickers{from, nullptr};
            return ProfileCoverChangeFlow::start(context, pickers, publish);
        };
        return ProfileImageChangeFlow::startFromScreen(context, std::move(flow), std::move(reload),
                                                       u"تم تحديث صورة الغلاف بنجاح"_s,
                                                       u"فشل تغيير صورة الغلاف: "_s);
    };
}

} // namespace halvio
