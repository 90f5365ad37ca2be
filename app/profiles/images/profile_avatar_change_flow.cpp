#include "app/profiles/images/profile_avatar_change_flow.h"

#include "app/profiles/images/profile_avatar_edit_page.h"

namespace halvio {

QCoro::Task<bool> ProfileAvatarChangeFlow::start(QWidget* context, media::MediaPicker& picker) {
    const ProfileImageChangeFlow::Pickers pickers{&picker, nullptr};
    const ProfileImagePublisher::Options publish;
    co_return co_await start(context, pickers, publish);
}

QCoro::Task<bool> ProfileAvatarChangeFlow::start(QWidget* context,
                                                 ProfileImageChangeFlow::Pickers pickers,
                                                 ProfileImagePublisher::Options publish) {
    const ProfileImageChangeFlow::EditPageFactory factory = [publish](QByteArray bytes) {
        return static_cast<QWidget*>(new ProfileAvatarEditPage(std::move(bytes), publish));
    };
    co_return co_await ProfileImageChangeFlow::run(context, pickers, factory);
}

} // namespace halvio
