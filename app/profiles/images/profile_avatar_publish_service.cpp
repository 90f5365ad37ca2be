/*
 * Ties the shared publisher to the avatar kind, so callers pass only the bytes and cannot mix up
 * picture and cover.
 */
#include "app/profiles/images/profile_avatar_publish_service.h"

namespace halvio {

ProfileAvatarPublishService::ProfileAvatarPublishService(ProfileImagePublisher::Options options)
    : m_publisher(options) {}

QCoro::Task<QString> ProfileAvatarPublishService::publishJpeg(QByteArray bytes) {
    const ProfileImagePublisher::Kind kind = ProfileImagePublisher::avatar();
    co_return co_await m_publisher.publish(std::move(bytes), kind);
}

} // namespace halvio
