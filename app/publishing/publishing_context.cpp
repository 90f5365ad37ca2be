/*
 * Ties the publishing services of one client together and opens the composer and draft cards with
 * them. The constructor points `sheet` at the context's own members, and every composer opened
 * here receives that same `sheet`. Draft cards get a callback that leads back to openComposer, so
 * both ways in share one setup. The composer part of `sheet` has to be filled before a draft card
 * is made, because draftCard copies from it.
 */
#include "app/publishing/publishing_context.h"

#include "app/core/app_config.h"
#include "app/posts/post.h"
#include "app/publishing/community_drafts_widget.h"
#include "app/publishing/space_drafts_widget.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

// `sheet` holds the addresses of api, spacePosts and position inside this very object. A copied or
// moved context would still point at the old one's members, so it has to stay where it was built.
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

// Both coordinates must be JSON numbers. A missing "device_position" reads as an empty object and
// gives nothing, as does a coordinate written as a string, while 0 is a valid value.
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

void PublishingContext::openComposer(QWidget* from, QString spaceId, QString spaceName,
                                     QString communityId, QString communityName,
                                     std::function<void()> onPosted) {
    if (!from)
        return;
    openNewSpacePostSheet(
        from, std::move(spaceId), std::move(spaceName), std::move(communityId),
        std::move(communityName),
        [onPosted](const Post&) {
            // Callers may pass no callback, and calling an empty std::function throws.
            if (onPosted)
                onPosted();
        },
        sheet);
}

// box and userId are copied as they are at this moment, so replacing them in `sheet` later does
// not reach a card already made.
TargetDraftCard::Services PublishingContext::draftCard(bool community) {
    TargetDraftCard::Services d;
    d.box = sheet.composer.box;
    d.userId = sheet.composer.userId;
    // The callback keeps `this`, so the context must outlive every card made from it.
    d.openComposer = [this, community](QWidget* from, QString id, QString name,
                                       std::function<void()> done) {
        // The id and name go into one pair of arguments and the other pair stays empty, which is
        // how openComposer tells a community from a space.
        if (community)
            openComposer(from, {}, {}, std::move(id), std::move(name), std::move(done));
        else
            openComposer(from, std::move(id), std::move(name), {}, {}, std::move(done));
    };
    return d;
}

// No parent is passed here; the caller has to place the returned widget.
QWidget* PublishingContext::spaceDraftsWidget(QString spaceId, QString spaceName,
                                              std::function<void()> onPosted) {
    return new SpaceDraftsWidget(std::move(spaceId), std::move(spaceName), std::move(onPosted),
                                 draftCard(false));
}

QWidget* PublishingContext::communityDraftsWidget(QString communityId, QString communityName,
                                                  std::function<void()> onPosted) {
    return new CommunityDraftsWidget(std::move(communityId), std::move(communityName),
                                     std::move(onPosted), draftCard(true));
}

} // namespace halvio
