#pragma once

#include "app/profiles/images/profile_image_publisher.h"
#include "app/profiles/images/profile_picture_sheet.h"

namespace halvio {

namespace media {
class MediaPicker;
}

// The profile picture and cover change flows as the profile screen starts them, picking
// through `picker` (which must outlive the flows) and publishing with `publish`.
class ProfileImageScreens {
public:
    static ProfilePictureSheet::ChangeFlow avatarFlow(media::MediaPicker& picker,
                                                      ProfileImagePublisher::Options publish);
    static ProfilePictureSheet::ChangeFlow coverFlow(media::MediaPicker& picker,
                                                     ProfileImagePublisher::Options publish);
};

} // namespace halvio
