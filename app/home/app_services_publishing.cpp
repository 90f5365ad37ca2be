// The publishing area in the composition root: the main composer's services from the areas
// above it, and the places that open it (the moments tab, the space pages, the drafts lists).
#include "app/communities/communities_api.h"
#include "app/communities/community_services.h"
#include "app/composer/drafts/drafts_widget.h"
#include "app/core/opener_install.h"
#include "app/core/user_settings_api.h"
#include "app/hashtags/hashtags_api.h"
#include "app/home/app_services.h"
#include "app/places/places_api.h"
#include "app/publishing/publishing_context.h"
#include "app/spaces/space_services.h"
#include "app/spaces/spaces_api.h"
#include "platform/async/with_timeout.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

// Connects the main composer to the services it reads from and to the places that open it. Small
// coroutines reshape the services' results into the types the composer and the moments tab expect.
// The wiring stores callbacks that hold raw pointers to the publishing context and to services of
// the root, so they are usable only while the root lives. The hooks then give the moments tab and
// the drafts lists callbacks onto that same context.
QCoro::Task<QJsonObject> userSettings(UserSettingsApi* settings) {
    const JsonRow row = co_await settings->fetchSettings();
    co_return row.map();
}

namespace {

// Reduces the user's spaces to id and name pairs in the order received. A failure of the request
// is not caught here and reaches whoever awaits the result.
QCoro::Task<PostSettingsScreen::Targets> userSpaceTargets(SpacesApi* api) {
    PostSettingsScreen::Targets out;
    const QList<Space> spaces = co_await api->getUserSpaces();
    for (const Space& s : spaces)
        out.append({s.id, s.name});
    co_return out;
}

QCoro::Task<PostSettingsScreen::Targets> userCommunityTargets(CommunitiesApi* api) {
    PostSettingsScreen::Targets out;
    const QList<Community> communities = co_await api->getUserCommunities();
    for (const Community& c : communities)
        out.append({c.id, c.name});
    co_return out;
}

// The query is taken by value so that the coroutine has its own copy while it waits.
QCoro::Task<QList<QJsonObject>> placeMaps(PlacesApi* places, QString query) {
    QList<QJsonObject> out;
    const QList<PlaceResult> found = co_await places->searchLocations(query);
    for (const PlaceResult& p : found)
        out.append(p.toMap());
    co_return out;
}

// The procedure first, then the view, then the rows of `hashtags` when both give nothing.
QCoro::Task<QList<TrendingHashtag>> trendingTags(HashtagsApi* tags, PublishingApi* api) {
    // An empty list is the signal to try the next source, so a source that fails and one that
    // answers with nothing are treated alike. Each wait is given 4000 ms, so three slow sources
    // can take about 12 seconds together.
    QList<TrendingHashtag> out;
    try {
        auto asking = tags->getPopularHashtags(20);
        const QList<HashtagSummary> popular =
            co_await withTimeout(std::move(asking), std::chrono::milliseconds(4000));
        // Names are trimmed and lowercased, so "  Music " becomes "music", and a name of spaces
        // alone is dropped. If every name is dropped the list stays empty and the next source is
        // asked.
        for (const HashtagSummary& h : popular)
            if (!h.name.trimmed().isEmpty())
                out.append({h.name.trimmed().toLower(), int(h.postsCount)});
    } catch (const std::exception&) {
        out.clear();
    }
    // The fallback stands after the handler, not inside it, because C++ does not allow co_await in
    // a catch block.
    if (out.isEmpty()) {
        try {
            auto viewing = api->trendingHashtagRows();
            out = co_await withTimeout(std::move(viewing), std::chrono::milliseconds(4000));
        } catch (const std::exception&) {
            out.clear();
        }
    }
    if (out.isEmpty()) {
        try {
            auto counting = api->countedHashtagRows();
            out = co_await withTimeout(std::move(counting), std::chrono::milliseconds(4000));
        } catch (const std::exception&) {
            // When the last source fails too, the caller gets an empty list instead of an
            // exception.
            out.clear();
        }
    }
    co_return out;
}

// Converts the posts one by one into the feed's type and keeps their order. Limit and offset go to
// the service unchanged, so paging is its work.
QCoro::Task<QList<Post>> followedSpaceFeedPosts(SpacePostsService* service, int limit, int offset) {
    QList<Post> out;
    const QList<SpacePost> posts = co_await service->getFollowedSpacesPosts(limit, offset);
    for (const SpacePost& p : posts)
        out.append(SpacePostsService::convertToFeedPost(p));
    co_return out;
}

} // namespace

// Fills the composer's services inside the publishing context first, then installs the callbacks
// of the space and community pages that open it. The context, the composer and both page structs
// must exist before this runs, since they are dereferenced straight away.
void AppServices::wirePublishing() {
    PublishingContext* ctx = m_publishing.get();
    NewSpacePostSheet::Services& s = ctx->sheet;
    s.composer = *m_composer;
    s.uploadEvents = m_uploadTracker.get();
    // Without a facade this callback is not assigned here, so no settings are read through it.
    if (m_options.facade)
        s.fetchSettings = [settings = m_settings.get()] { return userSettings(settings); };
    SpacesApi* spacesApi = m_spacesApi.get();
    CommunitiesApi* communities = m_communities.get();
    // The lambda only starts a coroutine that receives the pointer as a parameter, so the request
    // does not rely on the lambda still existing.
    s.settings.getUserSpaces = [spacesApi] { return userSpaceTargets(spacesApi); };
    s.settings.getUserCommunities = [communities] { return userCommunityTargets(communities); };
    PlacesApi* places = m_places.get();
    s.searchLocations = [places](QString query) { return placeMaps(places, std::move(query)); };
    s.createLocation = [places](QString name, double latitude, double longitude) {
        return places->createLocation(std::move(name), latitude, longitude);
    };
    s.attachPostLocation = [places](QString locationId, QString postId) {
        return places->attachPostLocation(std::move(locationId), std::move(postId));
    };
    // The publish tells a failed read apart from a missing place.
    s.getPostWithLocation = [places](QString postId) {
        return places->readPostWithLocation(std::move(postId));
    };
    // The space posts reuse the two callbacks assigned above, so these lines must stay below them;
    // moved up, they would pass on whatever the fields held before.
    ctx->spacePosts.options().createLocation = s.createLocation;
    ctx->spacePosts.options().attachPostLocation = s.attachPostLocation;
    HashtagsApi* tags = m_hashtags.get();
    // This points inside the context, so it stays valid for as long as that context object does.
    PublishingApi* api = &ctx->api;
    s.popularHashtags = [tags, api] { return trendingTags(tags, api); };

    SpaceServices& spaces = *m_spaceServices;
    installOpener(
        spaces.openComposer,
        [ctx](QWidget* from, QString spaceId, QString spaceName, std::function<void()> onPosted) {
            // The first pair of names is the space and the second the community; the empty pair
            // says which kind of target is not meant.
            ctx->openComposer(from, std::move(spaceId), std::move(spaceName), {}, {},
                              std::move(onPosted));
        },
        "space composer");
    spaces.draftsWidget = [ctx](QString spaceId, QString spaceName,
                                std::function<void()> onPosted) -> QWidget* {
        return ctx->spaceDraftsWidget(std::move(spaceId), std::move(spaceName),
                                      std::move(onPosted));
    };
    // The community pages' composer and draft card.
    CommunityServices& community = *m_communityServices;
    installOpener(
        community.openComposer,
        [ctx](QWidget* from, QString id, QString name, std::function<void()> onPosted) {
            // Here the space pair is left empty and the community fills the third and fourth
            // places. Swapping the pairs would still compile, as all four are strings.
            ctx->openComposer(from, {}, {}, std::move(id), std::move(name), std::move(onPosted));
        },
        "community composer");
    community.draftsWidget = [ctx](QString id, QString name, std::function<void()> published) {
        return ctx->communityDraftsWidget(std::move(id), std::move(name), std::move(published));
    };
}

// Gives the moments tab its feed of followed spaces and its composer. The method itself only
// stores callbacks; the feed is requested and the sheet opened when they are called.
void AppServices::publishingHooks(MomentsPage::Services& moments) const {
    SpacePostsService* service = &m_publishing->spacePosts;
    moments.followedSpacesPosts = [service](int limit, int offset) {
        return followedSpaceFeedPosts(service, limit, offset);
    };
    PublishingContext* ctx = m_publishing.get();
    // The moments tab writes plain posts with the main composer.
    installOpener(
        moments.openComposer,
        [ctx](QWidget* page, MomentsPage::PostCallback onCreated) {
            // With no page to open over, or no context, the call does nothing.
            if (!ctx || !page)
                return;
            // The four empty strings mean neither a space nor a community is chosen. The services
            // are read from the context at the time of opening, so the sheet gets what the wiring
            // has put there by then.
            openNewSpacePostSheet(
                page, {}, {}, {}, {},
                [onCreated](const Post& post) {
                    // The caller may leave its callback empty, and calling an empty std::function
                    // would throw.
                    if (onCreated)
                        onCreated(post);
                },
                ctx->sheet);
        },
        "main composer");
}

// The drafts lists reopen a space's draft through the same context as the space pages. Whatever
// was passed as the posted callback is handed on untouched.
void AppServices::publishingHooks(DraftsWidget::Services& drafts) const {
    PublishingContext* ctx = m_publishing.get();
    installOpener(
        drafts.openSpaceComposer,
        [ctx](QWidget* context, QString spaceId, QString spaceName,
              std::function<void()> onPosted) {
            ctx->openComposer(context, std::move(spaceId), std::move(spaceName), {}, {},
                              std::move(onPosted));
        },
        "drafts' space composer");
}

} // namespace halvio
