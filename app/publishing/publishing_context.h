#pragma once

#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/space_posts_service.h"
#include "platform/device/position_source.h"

namespace halvio {

// What the publishing area keeps for one signed-in client: its API, the space posts service,
// the device position and the main composer's services, filled by the composition root.
struct PublishingContext {
    PublishingContext(supabase::SupabaseClient& client, PostCreateApi* posts,
                      std::optional<PositionSource::Position> position);

    // The position the settings give this desktop ("device_position"), and the largest
    // attachment ("max_upload_bytes", the storage's limit; 50 MB by default).
    static std::optional<PositionSource::Position> configuredPosition();
    static qint64 configuredUploadLimit();

    PublishingApi api;
    SpacePostsService spacePosts;
    PositionSource position;
    NewSpacePostSheet::Services sheet;
};

} // namespace halvio
