#pragma once

#include "app/profiles/images/profile_image_publisher.h"

namespace halvio {

// Publishes a rendered 1200 × 400 PNG as the signed-in user's cover.
class ProfileCoverPublishService {
public:
    explicit ProfileCoverPublishService(ProfileImagePublisher::Options options);

    // The public address. Throws as ProfileImagePublisher::publish.
    QCoro::Task<QString> publishCoverBytes(QByteArray bytes);

private:
    ProfileImagePublisher m_publisher;
};

} // namespace halvio
