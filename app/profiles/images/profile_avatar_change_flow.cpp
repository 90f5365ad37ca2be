/*
 * Starts the shared change flow with the avatar edit page as its template argument; that page type
 * brings the round cropper, the JPEG render and the avatar confirm page with it.
 */
#include "app/profiles/images/profile_avatar_change_flow.h"

#include "app/profiles/images/profile_avatar_edit_page.h"

namespace halvio {

QCoro::Task<bool> ProfileAvatarChangeFlow::start(QWidget* context, media::MediaPicker& picker) {
    // The short form supplies only the first picker and default publish options; the other
    // overload lets the caller choose both.
    const ProfileImageChangeFlow::Pickers pickers{&picker, nullptr};
    const ProfileImagePublisher::Options publish;
    co_return co_await ProfileImageChangeFlow::runWith<ProfileAvatarEditPage>(context, pickers,
                                                                              publish);
}

QCoro::Task<bool> ProfileAvatarChangeFlow::start(QWidget* context,
                                                 ProfileImageChangeFlow::Pickers pickers,
                                                 ProfileImagePublisher::Options publish) {
    co_return co_await ProfileImageChangeFlow::runWith<ProfileAvatarEditPage>(context, pickers,
                                                                              publish);
}

} // namespace halvio
