#include "app/publishing/publishing_context.h"

#include "app/core/app_config.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

PublishingContext::PublishingContext(supabase::SupabaseClient& client, PostCreateApi* posts,
                                     std::optional<PositionSource::Position> at)
    : api(client)
    , spacePosts(SpacePostsService::Options{&client, posts, {}, {}})
    , position(at) {
    sheet.publishing = &api;
    sheet.spacePosts = &spacePosts;
    sheet.position = &position;
    sheet.maxFileBytes = configuredUploadLimit();
}

std::optional<PositionSource::Position> PublishingContext::configuredPosition() {
    const QJsonObject at = AppConfig::instance().raw.value(u"device_position"_s).toObject();
    if (!at.value(u"latitude"_s).isDouble() || !at.value(u"longitude"_s).isDouble())
        return std::nullopt;
    return PositionSource::Position{at.value(u"latitude"_s).toDouble(),
                                    at.value(u"longitude"_s).toDouble()};
}

qint64 PublishingContext::configuredUploadLimit() {
    const double limit = AppConfig::instance().raw.value(u"max_upload_bytes"_s).toDouble();
    return limit >= 1 ? qint64(limit) : qint64(50) * 1024 * 1024;
}

} // namespace halvio
