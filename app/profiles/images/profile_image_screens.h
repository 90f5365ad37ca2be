#pragma once

#include "app/profiles/images/profile_picture_sheet.h"

namespace halvio {

namespace media {
class MediaPicker;
}

// The profile picture and cover change flows as the profile screen starts them, picking
// through `picker` (which must outlive the flows).
class ProfileImageScreens {
public:
    static ProfilePictureSheet::ChangeFlow avatarFlow(media::MediaPicker& picker);
    static ProfilePictureSheet::ChangeFlow coverFlow(media::MediaPicker& picker);
};

} // namespace halvio
