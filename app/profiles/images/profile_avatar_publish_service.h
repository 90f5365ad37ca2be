#pragma once

#include "app/profiles/images/profile_image_publisher.h"

namespace halvio {

// Publishes a rendered 512 × 512 JPEG as the signed-in user's profile picture.
class ProfileAvatarPublishService {
public:
    explicit ProfileAvatarPublishService(ProfileImagePublisher::Options options);

    // The public address. Throws as ProfileImagePublisher::publish.
    QCoro::Task<QString> publishJpeg(QByteArray bytes);

private:
    ProfileImagePublisher m_publisher;
};

} // namespace halvio
