/*
 * Starts the shared change flow with the cover edit page as its template argument; that page type
 * brings the 3 : 1 cropper, the PNG render and the cover confirm page with it.
 */
#include "app/profiles/images/profile_cover_change_flow.h"

#include "app/profiles/images/profile_cover_edit_page.h"

namespace halvio {

QCoro::Task<bool> ProfileCoverChangeFlow::start(QWidget* context, media::MediaPicker& picker) {
    // The short form supplies only the first picker and default publish options; the other
    // overload lets the caller choose both.
    const ProfileImageChangeFlow::Pickers pickers{&picker, nullptr};
    const ProfileImagePublisher::Options publish;
    co_return co_await ProfileImageChangeFlow::runWith<ProfileCoverEditPage>(context, pickers,
                                                                             publish);
}

QCoro::Task<bool> ProfileCoverChangeFlow::start(QWidget* context,
                                                ProfileImageChangeFlow::Pickers pickers,
                                                ProfileImagePublisher::Options publish) {
    co_return co_await ProfileImageChangeFlow::runWith<ProfileCoverEditPage>(context, pickers,
                                                                             publish);
}

} // namespace halvio
