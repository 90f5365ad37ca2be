#include "app/profiles/images/profile_cover_change_flow.h"

#include "app/profiles/images/profile_cover_edit_page.h"

namespace halvio {

QCoro::Task<bool> ProfileCoverChangeFlow::start(QWidget* context, media::MediaPicker& picker) {
    const ProfileImageChangeFlow::Pickers pickers{&picker, nullptr};
    const ProfileImagePublisher::Options publish;
    co_return co_await start(context, pickers, publish);
}

QCoro::Task<bool> ProfileCoverChangeFlow::start(QWidget* context,
                                                ProfileImageChangeFlow::Pickers pickers,
                                                ProfileImagePublisher::Options publish) {
    const ProfileImageChangeFlow::EditPageFactory factory = [publish](QByteArray bytes) {
        return static_cast<QWidget*>(new ProfileCoverEditPage(std::move(bytes), publish));
    };
    co_return co_await ProfileImageChangeFlow::run(context, pickers, factory);
}

} // namespace halvio
