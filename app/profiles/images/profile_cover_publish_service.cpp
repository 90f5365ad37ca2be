/*
 * Ties the shared publisher to the cover kind, so callers pass only the bytes and cannot mix up
 * cover and picture.
 */
#include "app/profiles/images/profile_cover_publish_service.h"

namespace halvio {

ProfileCoverPublishService::ProfileCoverPublishService(ProfileImagePublisher::Options options)
    : m_publisher(options) {}

QCoro::Task<QString> ProfileCoverPublishService::publishCoverBytes(QByteArray bytes) {
    const ProfileImagePublisher::Kind kind = ProfileImagePublisher::cover();
    co_return co_await m_publisher.publish(std::move(bytes), kind);
}

} // namespace halvio
