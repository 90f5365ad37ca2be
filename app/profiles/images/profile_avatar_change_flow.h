#pragma once

#include "app/profiles/images/profile_image_change_flow.h"
#include "app/profiles/images/profile_image_publisher.h"

namespace halvio {

// Picks a picture and opens ProfileAvatarEditPage with it; true when a new profile picture was
// published.
class ProfileAvatarChangeFlow {
public:
    static QCoro::Task<bool> start(QWidget* context, media::MediaPicker& picker);
    static QCoro::Task<bool> start(QWidget* context, ProfileImageChangeFlow::Pickers pickers,
                                   ProfileImagePublisher::Options publish);
};

} // namespace halvio
