#pragma once

#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/space_posts_service.h"
#include "app/publishing/target_draft_card.h"
#include "platform/device/position_source.h"

#include <functional>

class QWidget;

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

    // The main composer over `from` for a plain post (all ids empty), a space or a community;
    // `onPosted` runs after a publish from it.
    void openComposer(QWidget* from, QString spaceId, QString spaceName, QString communityId,
                      QString communityName, std::function<void()> onPosted);
    // The saved draft card of a space's or a community's page (empty when none is saved); its
    // composer is the one above.
    QWidget* spaceDraftsWidget(QString spaceId, QString spaceName, std::function<void()> onPosted);
    QWidget* communityDraftsWidget(QString communityId, QString communityName,
                                   std::function<void()> onPosted);

    PublishingApi api;
    SpacePostsService spacePosts;
    PositionSource position;
    NewSpacePostSheet::Services sheet;

private:
    // What a draft card is handed; its composer writes into a community or a space.
    TargetDraftCard::Services draftCard(bool community);
};

} // namespace halvio
