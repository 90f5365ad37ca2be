/*
 * Builds one session's object graph: the API and service objects over one Supabase client, and the
 * context structs that screens receive. The constructor creates the objects first, lending earlier
 * ones to later ones by raw pointer or reference, and then fills the contexts with pointers and
 * callbacks. Pages afterwards ask accessors such as feed(), moments() and videos() for a bundle of
 * services assembled per call. The process's root has a SupabaseService facade in its options,
 * while a root made for another client has none, and that difference decides which block, mute,
 * offline and refresh hooks are set. Since nearly everything lent is unowned, pages must keep the
 * root alive, which keepAliveWith() and the weak pointers in the callbacks are there for.
 */
#include "app/home/app_services.h"
#include "app/core/session_services.h"
#include "app/settings/messages_service.h"

#include "app/charity_jobs/charity/charity_service.h"
#include "app/marketplace/marketplace_service.h"

#include "app/live/live_api.h"
#include "app/live/live_services.h"
#include "app/live/live_stream_setup_page.h"
#include "platform/ui/navigator.h"

#include "app/spaces/space_members_api.h"
#include "app/spaces/space_services.h"
#include "app/spaces/spaces_api.h"

#include "app/accounts/accounts_api.h"
#include "app/awards/awards_api.h"
#include "app/awards/awards_services.h"
#include "app/awards/user_stats_sync.h"
#include "app/badges/level_counts.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/chats/chat_services.h"
#include "app/chats/chat_theme_service.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_directory.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_services.h"
#include "app/comments/comments_api.h"
#include "app/comments/controls/reaction_picker.h"
#include "app/comments/sheet/show_comments_sheet.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/communities/communities_api.h"
#include "app/communities/community_invites_api.h"
#include "app/communities/community_reads_api.h"
#include "app/communities/community_routes.h"
#include "app/communities/community_services.h"
#include "app/composer/composer_services.h"
#include "app/composer/mention/mention_search_api.h"
#include "app/composer/new_post_sheet.h"
#include "app/composer/stickers/sticker_picker.h"
#include "app/core/api_calls.h"
#include "app/core/app_config.h"
#include "app/core/opener_install.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/feed/feed_cache.h"
#include "app/feed/feed_service.h"
#include "app/feed/feed_state.h"
#include "app/groups/group_service.h"
#include "app/groups/group_services.h"
#include "app/hashtags/hashtags_api.h"
#include "app/home/home_api.h"
#include "app/home/home_profile_parts.h"
#include "app/home/home_screens.h"
#include "app/info/info_api.h"
#include "app/live/live_stream_recorder.h"
#include "app/live/tv_state.h"
#include "app/main_menu/main_menu_api.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_service.h"
#include "app/media/media_api.h"
#include "app/media/media_save_service.h"
#include "app/media/quick_audio_fab.h"
#include "app/media/quick_camera_fab.h"
#include "app/media/recording_bubble.h"
#include "app/media/upload_manager_service.h"
#include "app/media/upload_tracker.h"
#include "app/media/video_preload_manager.h"
#include "app/moments/moments_store.h"
#include "app/notes/notes_service.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/official_updates_api.h"
#include "app/notifications/system_messages_service.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/offline_service.h"
#include "app/places/places_api.h"
#include "app/post_card/post_card_api.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/relative_time_ticker.h"
#include "app/post_views/post_views_context.h"
#include "app/posts/post_create_api.h"
#include "app/posts/post_lists_api.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/posts/posts_shared.h"
#include "app/presence/presence_api.h"
#include "app/presence/presence_service.h"
#include "app/profiles/card/profile_card_api.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "app/profiles/profile_services.h"
#include "app/profiles/profiles_api.h"
#include "app/publishing/publishing_context.h"
#include "app/real_estate/property_chat_service.h"
#include "app/real_estate/real_estate_service.h"
#include "app/search/search_api.h"
#include "app/security/security_service.h"
#include "app/settings/settings_api.h"
#include "app/share/share_api.h"
#include "app/share/share_services.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_suggestions_card.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_bar.h"
#include "app/stories/stories_context.h"
#include "app/studio/activity_log_api.h"
#include "app/studio/analytics_api.h"
#include "platform/async/post_to_event_loop.h"
#include "platform/device/connectivity.h"
#include "platform/device/link_details_reader.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/folder_download.h"
#include "platform/media/media_picker.h"
#include "platform/media/media_save_targets.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/tools/quran_text_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

// The global search's jobs section (app_services_jobs.cpp).
SearchApi::Provider jobsSearchProvider(jobs::ProfessionalService* service);
// The global search's product section (app_services_marketplace.cpp).
SearchApi::Provider marketplaceSearchProvider(MarketplaceService* service);
// The global search's marriage section (app_services_marriage.cpp).
SearchApi::Provider marriageSearchProvider(MarriageService* service);
// The user's settings map (app_services_publishing.cpp).
QCoro::Task<QJsonObject> userSettings(UserSettingsApi* settings);

namespace {

void downloadToFolder(const QUrl& url, const QString& fileName) {
    // The function static is initialised on the first download and reused by later ones, so the
    // manager does not belong to a session and a running transfer does not depend on the root that
    // started it.
    static auto* network = deleteWhenApplicationGoes(new QNetworkAccessManager());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt returns an empty string when it cannot determine the download location; the home folder
    // then stands in, so the download still has a target folder.
    if (folder.isEmpty())
        folder = QDir::homePath();
    FolderDownload::start(*network, url, fileName, folder);
}

PreferenceStore& preferencesOf(const AppServices::Options& options) {
    // A store passed in the options wins, and null means the process-wide one. The result is a
    // reference whose address services keep, so a store that is passed in must outlive the root.
    return options.preferences ? *options.preferences : PreferenceStore::instance();
}

// The user id of the client's session; empty when signed out.
QString sessionUserId(supabase::SupabaseClient& client) {
    // The session is read at the time of the call, so callbacks that use this helper follow a
    // sign-in or sign-out without being wired again.
    const auto session = client.auth().currentSession();
    return session ? session->user.id : QString();
}

// A user's row in the session's profile cache; never fetches.
std::function<std::optional<QJsonObject>(QString)> cachedProfileRowIn(AccountsApi& accounts) {
    // The accounts object is captured by reference, so the returned function must not be called
    // after that object is gone. An id missing from the cache gives nullopt, which a caller can
    // tell apart from a row that exists but is empty.
    return [&accounts](QString userId) -> std::optional<QJsonObject> {
        // The plain auto takes a copy of the cache value, so the iterator found below points into
        // this local copy and stays valid until the row has been converted.
        const auto cache = accounts.profileCache().value();
        const auto found = cache.constFind(userId);
        if (found == cache.constEnd())
            return std::nullopt;
        return found->toMap();
    };
}

// The session's accounts calls: the root's settings, the shell's saved accounts when given.
AccountsApi::Options accountsOptions(UserSettingsApi& settings, const AccountsApi* shell) {
    AccountsApi::Options options;
    options.settings = &settings;
    // Null for a root made by forClient(), which passes no shell accounts. When set, it is a
    // borrowed pointer, so the shell's object has to outlive this root's accounts.
    options.savedAccountsOf = shell;
    return options;
}

// A new member's notice to the community's owner.
community_rows::JoinNotice joinNoticeThrough(NotificationsApi* notifications) {
    // The four strings are passed on in the same order they arrive. As they share one type,
    // swapping two of them would still build but would send the notice with the wrong name, owner
    // or sender.
    return [notifications](QString id, QString name, QString owner, QString sender) {
        return notifications->notifyCommunityJoin(id, name, owner, sender);
    };
}

// The invitations find the invited user through the accounts.
std::unique_ptr<CommunityInvitesApi> makeCommunityInvites(supabase::SupabaseClient& client,
                                                          AccountsApi& accounts,
                                                          NotificationsApi* notifications) {
    CommunityInvitesApi::Options o;
    o.client = &client;
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine's frame,
    // so the stored function must stay alive until a running lookup ends. The identifier is taken
    // by value and therefore does live in the frame across the co_await.
    o.findUserId = [&accounts](QString identifier) -> QCoro::Task<std::optional<QString>> {
        const auto profile = co_await accounts.findProfileByIdentifier(identifier);
        if (!profile)
            co_return std::nullopt;
        // Just the id is handed on, since an invitation needs no other part of the profile; an
        // unknown identifier has already ended above as nullopt.
        co_return profile->id;
    };
    o.notifyCommunityJoin = joinNoticeThrough(notifications);
    return std::make_unique<CommunityInvitesApi>(std::move(o));
}

// The communities' dependencies on the accounts, the notifications and the shared caches.
std::unique_ptr<CommunitiesApi> makeCommunities(supabase::SupabaseClient& client,
                                                AccountsApi& accounts,
                                                NotificationsApi* notifications,
                                                SupabaseService* facade,
                                                Notifier<int>& postsRefresh) {
    CommunitiesApi::Options o;
    o.client = &client;
    o.cachedProfile = cachedProfileRowIn(accounts);
    o.notifyCommunityJoin = joinNoticeThrough(notifications);
    // Without a facade the block list reader, the blocked communities notifier and the refresh
    // notifier stay unset, because those belong to the process's client and would describe another
    // account's state.
    if (facade) {
        o.readBlockedCommunityIds = [facade] { return facade->blockedCommunityIds(); };
        o.blockedCommunities = &facade->blockedCommunityIdsNotifier;
        o.communitiesRefresh = &facade->communitiesRefreshNotifier;
    }
    // This is the same notifier that the places, the space and community screens and feed() are
    // given, so one signal links them. It lives in m_postsShared, which must therefore be built
    // before the communities.
    o.postsRefresh = &postsRefresh;
    return std::make_unique<CommunitiesApi>(std::move(o));
}

// The listing leaves out the communities the reader blocked, read as the communities API does.
std::unique_ptr<CommunityReadsApi> makeCommunityReads(supabase::SupabaseClient& client,
                                                      PostReadsApi* posts, SupabaseService* facade,
                                                      CommunitiesApi* communities) {
    CommunityReadsApi::Options o;
    o.client = &client;
    o.posts = posts;
    // The blocked ids are asked for through the communities API at each call, not copied here, so
    // a later block is taken into account. The pointer is captured as it is now, which requires
    // m_communities to be built before m_communityReads.
    o.blockedCommunityIds = [communities] { return communities->blockedCommunityIds(); };
    if (facade)
        o.blockedCommunities = &facade->blockedCommunityIdsNotifier;
    return std::make_unique<CommunityReadsApi>(std::move(o));
}

// Awaits the join and drops whatever it yields, so the cards get a plain task. Being a free
// function that takes its arguments by value, it keeps them in the coroutine frame, and the lambda
// that calls it need not outlive the join.
QCoro::Task<> joinThrough(CommunitiesApi* api, QString communityId) {
    co_await api->joinCommunity(communityId);
}

// The global search's properties section.
SearchApi::Provider propertiesSearch(RealEstateService* service) {
    return [service](QString text, int limit) -> QCoro::Task<QList<SearchListingHit>> {
        // The limit goes to the service, so the loop below maps what comes back without cutting it
        // again. A property in Oslo whose formatted price reads 900 becomes a hit with the
        // subtitle "Oslo · 900".
        const QList<RealEstateProperty> found = co_await service->matchNewest(text, limit);
        QList<SearchListingHit> hits;
        for (const RealEstateProperty& p : found)
            hits.append({p.id, p.title, p.city + u" · "_s + p.getFormattedPrice()});
        co_return hits;
    };
}

// The feed's and the moments' "people you may know" strip, on the root's social graph.
std::function<QWidget*(std::function<void()>)> suggestionsCardOf(SocialGraphApi* social,
                                                                 FollowRequestService* follows) {
    // The returned factory makes a new card per call and gives it no parent, so the receiver has
    // to place it in a layout or otherwise own it. Both captured pointers belong to the root.
    return [social, follows](std::function<void()> onClose) -> QWidget* {
        FollowSuggestionsCard::Options options;
        options.api = social;
        options.follows = follows;
        return new FollowSuggestionsCard(std::move(onClose), std::move(options));
    };
}

} // namespace

// The client is required, since it is dereferenced throughout; the facade is optional, and without
// it the root makes its own. C++ initialises members in the order the class declares them,
// whatever the order written here, so a service must be declared after those it borrows, and the
// lambdas that read m_options rely on it being set early. HomeProfileParts and HomeScreens receive
// the root while it is still under construction, so their constructors must not use members
// declared after them.
AppServices::AppServices(Options options)
    : m_options(options)
    , m_ownFacade(options.facade ? nullptr : std::make_unique<SupabaseService>(*options.client))
    , m_facade(options.facade ? *options.facade : *m_ownFacade)
    , m_notifications(std::make_unique<NotificationsApi>(*options.client))
    , m_settings(std::make_unique<UserSettingsApi>(*options.client))
    , m_accounts(std::make_unique<AccountsApi>(m_facade,
                                               accountsOptions(*m_settings, options.shellAccounts)))
    , m_security(std::make_unique<SecurityService>(
          *options.client, SecurityService::Options{.preferences = &preferencesOf(options)}))
    , m_mainMenu([this] {
        // The menu is made inside an immediately called lambda so that its session record step is
        // set before the member exists for others. The step holds a raw pointer to m_security,
        // which has to be built first.
        auto menu = std::make_unique<MainMenuApi>(
            *m_options.client, MainMenuApi::Options{.preferences = &preferencesOf(m_options)});
        // A failed record raises, so the menu tries again instead of marking it done.
        menu->setSessionRecordStep(
            [security = m_security.get()] { return security->recordSession(); });
        return menu;
    }())
    , m_homeApi(std::make_unique<HomeApi>(*options.client))
    , m_settingsApi(std::make_unique<SettingsApi>(*options.client))
    , m_info(std::make_unique<InfoApi>(*options.client))
    , m_presenceApi(std::make_unique<PresenceApi>(
          *options.client, PresenceApi::Options{.settings = m_settings.get()}))
    , m_presence([this] {
        PresenceService::Options presence;
        // Settings are read through userSettings() each time the service asks, not captured as a
        // map now, so a changed setting reaches later reads.
        presence.readSettings = [settings = m_settings.get()] { return userSettings(settings); };
        // The service gets the address of the presence API's own notifier instead of a copy, so
        // both see the same set of online users. This needs m_presenceApi to be built earlier and
        // to live longer.
        presence.pingedUserIds = &m_presenceApi->onlineUserIdsNotifier();
        // Only the process's client follows the application's state and its session ends.
        presence.followApplicationState = m_options.facade != nullptr;
        auto made = std::make_unique<PresenceService>(*m_options.client, std::move(presence));
        if (m_options.facade)
            made->followSessionEndsOf(*m_options.facade);
        return made;
    }())
    , m_socialGraph(std::make_unique<SocialGraphApi>(
          m_facade, *m_accounts,
          SocialGraphApi::Options{.preferences = &preferencesOf(options),
                                  .settings = m_settings.get()}))
    , m_follows([this] {
        // The follow service shares the social graph's events object, passed below, with the feed,
        // the videos and the story rings, so they are all tied to one source of events for the
        // session.
        FollowRequestService::Options follows;
        // An accepted follower hears of it from the same client that accepted.
        follows.notifyFollowAccepted = [n = m_notifications.get()](const QString& accepter,
                                                                   const QString& follower) {
            return n->notifyFollowRequestAccepted(accepter, follower);
        };
        return std::make_unique<FollowRequestService>(*m_options.client, m_socialGraph->events(),
                                                      std::move(follows));
    }())
    , m_chatsApi(std::make_unique<ChatsApi>(*options.client, m_notifications.get()))
    , m_chatThemes(std::make_unique<ChatThemeService>(*m_chatsApi, options.preferences))
    , m_systemMessages(std::make_unique<SystemMessagesService>(*options.client))
    , m_officialUpdates(std::make_unique<OfficialUpdatesApi>(*options.client, *m_systemMessages))
    , m_activityLog(std::make_unique<ActivityLogApi>(*options.client))
    , m_analytics(std::make_unique<AnalyticsApi>(*options.client))
    , m_awardsApi(std::make_unique<AwardsApi>(*options.client))
    , m_statsSync(std::make_unique<UserStatsSync>(*m_awardsApi))
    , m_levelCounts(std::make_unique<LevelCounts>(*options.client))
    , m_postsShared(std::make_unique<PostsShared>())
    , m_places(std::make_unique<PlacesApi>(
          *options.client,
          PlacesApi::Options{.postsRefresh = &m_postsShared->postsRefreshNotifier}))
    , m_shareApi(std::make_unique<ShareApi>(*options.client, *m_notifications))
    , m_postViews(std::make_unique<PostViewsApi>(*options.client, &preferencesOf(options)))
    , m_postReads(std::make_unique<PostReadsApi>(*options.client))
    , m_postPages(std::make_unique<PostPagesApi>(*options.client, *m_postsShared, *m_postReads,
                                                 *m_postViews))
    , m_postCreate(std::make_unique<PostCreateApi>(*options.client, *m_postsShared, *m_postReads))
    , m_postWrites(std::make_unique<PostWritesApi>(*options.client, *m_postsShared))
    , m_postLists(std::make_unique<PostListsApi>(*options.client, *m_postViews))
    , m_posts(std::make_unique<PostsParts>(PostsParts{*m_postReads, *m_postPages, *m_postCreate,
                                                      *m_postWrites, *m_postViews, *m_postLists}))
    , m_hashtags(std::make_unique<HashtagsApi>(*options.client, *m_postReads))
    , m_communityInvites(makeCommunityInvites(*options.client, *m_accounts, m_notifications.get()))
    , m_communities(makeCommunities(*options.client, *m_accounts, m_notifications.get(),
                                    options.facade, m_postsShared->postsRefreshNotifier))
    , m_communityReads(makeCommunityReads(*options.client, m_postReads.get(), options.facade,
                                          m_communities.get()))
    , m_feed(std::make_unique<FeedService>(*options.client))
    , m_feedState(std::make_unique<FeedState>())
    , m_cardApi(std::make_unique<PostCardApi>(*options.client))
    , m_media(std::make_unique<MediaApi>(
          *options.client,
          MediaApi::Options{.playUploadSound = [] { SoundService::instance().playUploadSound(); }}))
    , m_comments([this] {
        // These callbacks let comments use hashtags, mentions, profiles and the activity log
        // without owning them. Each captures a raw pointer taken now, so the members read here
        // must already be built; one still null at this point would stay null in its lambda.
        CommentsApi::FollowUps followUps;
        HashtagsApi* tags = m_hashtags.get();
        PostCreateApi* posts = m_postCreate.get();
        followUps.saveHashtags = [tags](QString content, QString post) {
            return tags->saveHashtagsFromText(content, post);
        };
        followUps.saveMentions = [posts](QString content, QString post, QString comment) {
            return posts->saveMentionsFromText(content, post, comment);
        };
        // Authors read nowhere else come from the profile cache these fetches fill.
        followUps.cachedProfile = cachedProfileRowIn(*m_accounts);
        followUps.ensureProfileCached = [accounts = m_accounts.get()](QString userId) {
            return accounts->ensureProfileCached(userId);
        };
        ActivityLogApi* log = m_activityLog.get();
        followUps.logActivity = [log](QString target, QString kind, QString type,
                                      QJsonObject extra) {
            return log->logUserActivity(target, kind, type, extra);
        };
        // The notify steps go through the root's notifications API.
        return std::make_unique<CommentsApi>(*m_options.client, *m_notifications,
                                             std::move(followUps));
    }())
    , m_spacesApi(std::make_unique<SpacesApi>(
          *options.client,
          SpacesApi::Options{m_notifications.get(), m_media.get(), m_postReads.get()}))
    , m_spaceMembers(std::make_unique<SpaceMembersApi>(*options.client, m_notifications.get()))
    , m_storyRings([this] {
        // With a facade the lookup stays unset and the cache works through the facade alone.
        // Otherwise the rings are asked for through this root's card API, so the answer comes from
        // the root's own client.
        StoryRingCache::Options rings;
        // Another client's root asks through its own card API.
        if (!m_options.facade)
            rings.lookup = [api = m_cardApi.get()](QStringList userIds) {
                return api->activeStoryAuthors(userIds);
            };
        return std::make_unique<StoryRingCache>(m_facade, rings);
    }())
    , m_ownStoriesRefresh(options.facade ? nullptr : std::make_unique<Notifier<int>>(0))
    , m_stories([this] {
        StoriesApi::Services s;
        s.media = m_media.get();
        s.cards = m_cardApi.get();
        s.notifications = m_notifications.get();
        s.chats = m_chatsApi.get();
        // Exactly one of the two notifiers exists: m_ownStoriesRefresh is created only when there
        // is no facade. The two conditions must stay matched, because the constructor body listens
        // on this pointer without a null check.
        s.refresh = m_options.facade ? &m_options.facade->storiesRefreshNotifier
                                     : m_ownStoriesRefresh.get();
        if (m_options.facade)
            s.mutedForStories = [social = m_socialGraph.get()] {
                return social->getContentMutedUserIds(u"stories"_s);
            };
        return std::make_unique<StoriesApi>(*m_options.client, std::move(s));
    }())
    , m_liveApi(std::make_unique<LiveApi>(*m_options.client))
    , m_tv(std::make_unique<TvState>())
    , m_liveRecorder(std::make_unique<LiveStreamRecorder>())
    , m_profiles(
          std::make_unique<ProfilesApi>(*options.client, *m_accounts, *m_postReads,
                                        ProfilesApi::Options{.settings = m_settings.get(),
                                                             .socialGraph = m_socialGraph.get(),
                                                             .follows = m_follows.get()}))
    , m_profileCard(std::make_unique<ProfileCardApi>(
          *options.client, ProfileCardApi::Options{.follows = m_follows.get(),
                                                   .socialGraph = m_socialGraph.get(),
                                                   .settings = m_settings.get(),
                                                   .presence = m_presence.get()}))
    , m_profileManage([this] {
        ProfileManageApi::Options manage;
        // The profile editing calls get the same settings object as the accounts, the social graph
        // and the presence API, so the session has one place through which settings are read.
        manage.settings = m_settings.get();
        ActivityLogApi* log = m_activityLog.get();
        manage.logActivity = [log](QString target, QString kind, QString type, QJsonObject extra) {
            return log->logUserActivity(target, kind, type, extra);
        };
        return std::make_unique<ProfileManageApi>(*m_options.client, *m_accounts,
                                                  std::move(manage));
    }())
    , m_profileParts(std::make_unique<HomeProfileParts>(*this))
    , m_loader(std::make_unique<PostCardLoader>(
          PostCardLoader::Sources{m_posts.get(), m_cardApi.get(), m_follows.get()}))
    , m_uploads(std::make_unique<UploadManagerService>(*m_media, preferencesOf(options),
                                                       Connectivity::instance()))
    , m_uploadTracker(std::make_unique<UploadTracker>())
    , m_picker(std::make_unique<media::DesktopMediaPicker>())
    , m_recorder(std::make_unique<media::DeviceAudioRecorder>())
    , m_linkReader(std::make_unique<LinkDetailsReader>())
    , m_chats(std::make_unique<ChatsDirectory>(*m_chatsApi))
    , m_cards(std::make_unique<PostCardContext>())
    , m_thread(std::make_unique<CommentThreadContext>())
    , m_views(std::make_unique<PostViewsContext>())
    , m_composer(std::make_unique<ComposerServices>())
    , m_share(std::make_unique<ShareServices>())
    , m_storiesContext(std::make_unique<StoriesContext>())
    , m_spaceServices(std::make_unique<SpaceServices>())
    , m_communityServices(std::make_unique<CommunityServices>())
    , m_profileServices([this] {
        auto made = std::make_unique<ProfileServices>();
        // Just pointers to contexts are stored here. The card context is still empty at this point
        // and is filled in the constructor body; the profile page sees the filled one because both
        // refer to the same object.
        made->page.api = m_profiles.get();
        made->page.cards = m_cards.get();
        made->page.parts = m_profileParts.get();
        AwardsApi* awards = m_awardsApi.get();
        made->page.grantedMedals = [awards](QString id) {
            return awards->fetchGrantedMedalIds(id);
        };
        // The profile keeps the user's medal statistics fresh, at most once in five minutes.
        made->opened = [sync = m_statsSync.get()](const QString& userId) {
            // The task is started and not awaited, so opening a profile does not wait for the
            // statistics. The label names the task for spawn().
            spawn(sync->syncUserStats(userId), u"statistics sync"_s);
        };
        return made;
    }())
    , m_screens(std::make_unique<HomeScreens>(*this))
    , m_publishing(std::make_unique<PublishingContext>(*options.client, m_postCreate.get(),
                                                       PublishingContext::configuredPosition()))
    , m_groups(std::make_unique<GroupService>(*options.client, m_media.get()))
    , m_chatsList(std::make_unique<ChatsListApi>(*options.client, *m_chatsApi))
    , m_chatServices(std::make_unique<ChatServices>())
    , m_groupServices(std::make_unique<GroupServices>())
    , m_chatsListServices(std::make_unique<ChatsListServices>())
    , m_marketplace(std::make_unique<MarketplaceService>(
          *options.client, MarketplaceService::Options{m_notifications.get(), m_media.get()}))
    , m_jobs(std::make_unique<jobs::ProfessionalService>(
          *options.client,
          jobs::ProfessionalService::Options{.notifications = m_notifications.get()}))
    , m_realEstate(std::make_unique<RealEstateService>(
          *options.client, RealEstateService::Options{m_media.get(), m_notifications.get()}))
    , m_propertyChats(std::make_unique<PropertyChatService>(*options.client))
    , m_marriage(std::make_unique<MarriageService>(
          *options.client, MarriageService::Options{.notifications = m_notifications.get()}))
    , m_marriageChats(std::make_unique<MarriageChatService>(*options.client))
    , m_notes(std::make_unique<NotesService>(*options.client))
    , m_search(std::make_unique<SearchApi>(SearchApi::Options{.people = m_socialGraph.get(),
                                                              .posts = m_postPages.get(),
                                                              .hashtags = m_hashtags.get(),
                                                              .openers = listingOpeners()}))
    , m_charity(std::make_unique<CharityService>(
          *options.client, CharityService::Options{.notifications = m_notifications.get(),
                                                   .media = m_media.get(),
                                                   .nowMs = {}}))
    , m_supportMessages(std::make_unique<MessagesService>(*options.client))
    , m_quranText(std::make_unique<tools::QuranTextClient>(tools::ToolsServiceSettings::load())) {
    // The listing sections of the other areas.
    m_search->addProvider(u"marriage"_s, marriageSearchProvider(m_marriage.get()));
    // As with the other sections, the provider holds a pointer to a service this root owns, so the
    // search must not be asked once the root is gone. The string is the section's key and differs
    // for each provider.
    m_search->addProvider(u"jobs"_s, jobsSearchProvider(m_jobs.get()));
    m_search->addProvider(u"marketplace"_s, marketplaceSearchProvider(m_marketplace.get()));
    m_search->addProvider(u"properties"_s, propertiesSearch(m_realEstate.get()));
    supabase::SupabaseClient* client = m_options.client;
    SupabaseService* facade = m_options.facade;
    // Notes: the search's notes section.
    NotesService* notes = m_notes.get();
    m_search->addProvider(u"notes"_s,
                          [notes](QString text, int limit) -> QCoro::Task<QList<SearchListingHit>> {
                              // The notes search takes no limit, so the matches are cut
                              // afterwards. With a limit of 5, twelve matches give the first five
                              // hits and three matches give three, since mid() clips at the end of
                              // the list.
                              const QList<Note> found = co_await notes->searchNotes(text);
                              QList<SearchListingHit> hits;
                              for (const Note& n : found.mid(0, limit))
                                  hits.append({n.id, n.title, n.preview()});
                              co_return hits;
                          });
    // Posts cached for the feed leave the disk when their account signs out or is switched.
    FeedCache::clearOnAccountChange(*client);

    // What a new post hands on: its hashtags and mentions, the activity record, and the blocks
    // the feed words.
    PostsShared::FollowUps& posted = m_postsShared->followUps;
    // The members are copied into local pointers so that the lambdas below capture just the object
    // they need and not the whole root.
    HashtagsApi* tags = m_hashtags.get();
    NotificationsApi* notifications = m_notifications.get();
    ShareApi* shareApi = m_shareApi.get();
    posted.saveHashtags = [tags](QString content, QString post) {
        return tags->saveHashtagsFromText(content, post);
    };
    posted.sendMentionNotification = [client, notifications](QString user, QString post,
                                                             QString comment) {
        // An empty comment id means the mention stands in the post itself and becomes nullopt; an
        // id such as "c7" is passed on as it is. The callback receives user, post, comment, while
        // the API takes comment, sender, user, post, so keep the arguments in this order: they are
        // all strings and a swap would still build.
        const std::optional<QString> commentId =
            comment.isEmpty() ? std::nullopt : std::optional<QString>(comment);
        // The sender is looked up when the mention is sent, not when this is wired, so it is the
        // user signed in at that moment, and empty when nobody is.
        const QString sender = sessionUserId(*client);
        return notifications->_sendMentionNotification(commentId, sender, user, post);
    };
    // Every record of what the user did goes to the one activity log.
    ActivityLogApi* activity = m_activityLog.get();
    posted.logActivity = [activity](QString target, QString kind, QString type, QJsonObject extra) {
        return activity->logUserActivity(target, kind, type, extra);
    };
    // This copies the function object, so it has to come after the assignment above; copied
    // earlier, the share API would receive an empty function.
    shareApi->logActivity = posted.logActivity;
    if (facade) {
        // Set for the process's root alone. For another client's root both readers stay empty
        // functions, so code that uses them must test them before calling.
        posted.blockedUserIds = [facade] { return facade->blockedUserIds(); };
        posted.blockedCommunityIds = [facade] {
            return facade->blockedCommunityIdsNotifier.value();
        };
    }

    // The post cards.
    PostCardContext& cards = *m_cards;
    // From here on the body fills the shared context that other services already point to. The
    // order of the blocks matters where a later context copies a value out of an earlier one, as
    // the thread, the views, the share sheets and the stories do below.
    cards.client = client;
    cards.posts = m_posts.get();
    cards.chats = m_chats.get();
    cards.cardApi = m_cardApi.get();
    cards.follows = m_follows.get();
    cards.socialGraph = m_socialGraph.get();
    cards.loader = m_loader.get();
    // Uses m_facade and not the optional facade, so the cards have a notifier in both kinds of
    // root: the process's own or that of the root's private facade.
    cards.blockedUsers = &m_facade.blockedUserIdsNotifier;
    cards.uploads = m_uploadTracker.get();
    cards.ticker = &RelativeTimeTicker::instance();
    cards.storyRings = m_storyRings.get();
    // The filter is read from the feed state at each call, so a card or share sheet gets the
    // filter in force at that moment and not the one at start-up.
    cards.feedFilter = [state = m_feedState.get()] { return state->filterNotifier.value(); };
    cards.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    cards.downloadFile = downloadToFolder;
    cards.comments = m_comments.get();
    cards.media = m_media.get();
    cards.pickSticker = [](QWidget* host) { return stickers::GiphyStickers::pickStickerUrl(host); };
    cards.shareFiles = [](QStringList files, QString text) {
        return media::MediaSaveTargets::shareFiles(files, text);
    };
    cards.shareImageFromUrl = [](QString url, QString text) {
        return MediaSaveService::shareImageFromUrl(url, text);
    };
    cards.copyText = [](QString text) { media::MediaSaveTargets::copyText(text); };
    cards.temporaryFolder = [] { return QDir::tempPath(); };
    CommunitiesApi* communities = m_communities.get();
    // The wrapper's task keeps its own copy of the pointer and the id, so this lambda can return
    // at once and needs no coroutine of its own.
    cards.joinCommunity = [communities](QString communityId) {
        return joinThrough(communities, communityId);
    };

    // The threaded comment views.
    CommentThreadContext& thread = *m_thread;
    thread.comments = m_comments.get();
    if (facade) {
        // The wrapper awaits the block and discards its result, giving the comment views a plain
        // task. Without a facade blockUser stays unset, as the action is offered for the process's
        // client.
        thread.blockUser = [social = m_socialGraph.get()](QString userId) -> QCoro::Task<> {
            co_await social->blockUser(userId);
        };
    }
    thread.cachedProfile = cachedProfileRowIn(*m_accounts);
    // The storage path is appended to the configured backend address as plain text: an address B
    // gives B/storage/v1.
    thread.storageUrl = QUrl(AppConfig::instance().backend.url + u"/storage/v1"_s);
    // Copied from the cards' context, so the cards' block must run before this one; otherwise the
    // thread would hold an empty function.
    thread.openUrl = cards.openUrl;
    thread.downloadFile = downloadToFolder;

    // The full view and the detail page of a post.
    PostViewsContext& views = *m_views;
    views.cards = m_cards.get();
    views.chats = m_chats.get();
    views.thread = m_thread.get();
    views.comments = m_comments.get();
    views.media = m_media.get();
    if (facade)
        views.canCommentOnAnyPost = [follows = m_follows.get()](QString authorId) {
            // The process's root asks the follow service, while another client's root falls back
            // on whether the reader follows the author, through its own comments API. One of the
            // two is set in either case, so this hook is never empty.
            return follows->askCanCommentOnAnyPost(std::move(authorId));
        };
    else
        views.canCommentOnAnyPost = [comments = m_comments.get()](QString authorId) {
            return comments->followsAuthor(std::move(authorId));
        };
    views.pickStickerUrl = cards.pickSticker;
    // The sheet's options are built when the sheet opens and not here, which matters:
    // weak_from_this() yields nothing during construction, so options made now would not keep the
    // root alive. The lambda captures the root itself and must not be called after it is gone.
    views.openCommentsSheet = [this](QWidget* context, const Post& post) {
        showCommentsSheet(context, post, {}, {}, commentsSheet());
    };
    views.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };

    // The composer.
    ComposerServices& composer = *m_composer;
    composer.posts = m_postCreate.get();
    composer.reads = m_postReads.get();
    composer.media = m_media.get();
    composer.uploads = m_uploads.get();
    composer.picker = m_picker.get();
    composer.linkReader = m_linkReader.get();
    // A box given in the options replaces the process's "cache" box, which is opened only when
    // none is given. The stories and the drafts take this same pointer from the composer, so they
    // follow the choice made here.
    composer.box = m_options.box ? m_options.box : &Box::open(u"cache"_s);
    composer.userId = [client] { return sessionUserId(*client); };
    composer.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
    composer.playErrorSound = [] { SoundService::instance().playErrorSound(); };
    composer.recorder = m_recorder.get();
    // The name comes from the session's user metadata at the time of the call. Signed out, or with
    // no name in the metadata, it is an empty string, so the composer must cope with a missing
    // name.
    composer.userName = [client] {
        const auto session = client->auth().currentSession();
        return session ? session->user.userMetadata.value(u"name"_s).toString() : QString();
    };
    if (facade)
        composer.mutualFollowers = [social = m_socialGraph.get()] {
            return social->fetchMutualFollowers();
        };
    composer.mentionSearch = MentionSearchApi::searchOf(*client);
    HomeScreens* screens = m_screens.get();
    // HomeScreens was handed the root while it was still being built; going through it at click
    // time means the page is made from the finished root.
    composer.openArticleEditor = [screens](QWidget* from) {
        return screens->openArticleEditor(from);
    };
    composer.pickFeeling = [client = m_options.client](QWidget* context) {
        return ReactionPicker::pick(context, *client);
    };
    // Live broadcasts: the composer's live tool opens the go-live page.
    composer.openLiveStreamSetup = [this](QWidget* from) {
        // With no source widget, or one that has no navigator, nothing opens. The pushed page goes
        // through keepAliveWith() because its services are raw pointers into the root; that call
        // needs the root to be held by a shared pointer.
        if (auto* nav = from ? Navigator::maybeOf(from) : nullptr)
            nav->push(keepAliveWith(new LiveStreamSetupPage(liveServices())));
    };
    composer.pickSticker = [client](QWidget* context) {
        return StickerPicker::pick(context, *client);
    };

    // The share sheets.
    ShareServices& share = *m_share;
    share.api = m_shareApi.get();
    share.posts = m_postCreate.get();
    share.views = m_postViews.get();
    share.chats = m_chats.get();
    share.copyText = [](QString text) { media::MediaSaveTargets::copyText(text); };
    // The desktop's share target is the clipboard; the subject heads the text there.
    share.shareText = [](QString text, QString subject) {
        // A subject "Hi" with the text "Look" gives "Hi", an empty line and then "Look"; with an
        // empty subject the text goes alone, without leading blank lines.
        const QString shared = subject.isEmpty() ? text : subject + u"\n\n"_s + text;
        return media::MediaSaveTargets::shareFiles({}, shared);
    };
    share.playShareSound = [] { SoundService::instance().playShareSound(); };
    // Shares the cards' reader of the feed state, so a share sheet and the cards see the same
    // filter. The cards' block must have set it already.
    share.feedFilter = cards.feedFilter;
    share.webSiteUrl = AppConfig::instance().webSiteUrl;

    // Stories.
    StoriesContext& stories = *m_storiesContext;
    stories.api = m_stories.get();
    // Taken from the stories API's own services, so the listener below and the API use the same
    // notifier in both kinds of root.
    stories.refresh = m_stories->services().refresh;
    stories.box = composer.box;
    stories.picker = m_picker.get();
    stories.openUrl = cards.openUrl;
    SocialGraphEvents* graph = &m_socialGraph->events();
    stories.socialGraph = graph;
    // A new or deleted story changes who has a ring, and so do a block and a mute.
    StoryRingCache* rings = cards.storyRings;
    // The whole ring cache is dropped and not just one user's entry, because the signal here
    // carries nothing that the handler uses to tell whose ring changed.
    stories.refresh->listen(rings, [rings] { rings->invalidate(); });
    // Passing the cache as the context object makes Qt drop the connection when the cache is
    // destroyed, so the handler cannot run on a dead pointer.
    QObject::connect(graph, &SocialGraphEvents::blockChanged, rings,
                     [rings] { rings->invalidate(); });
    QObject::connect(graph, &SocialGraphEvents::muteChanged, rings,
                     [rings] { rings->invalidate(); });

    // Spaces: the cards' inline follow and what the space screens are handed. The space
    // composer and its drafts belong to the publishing area: unset, their buttons stay hidden.
    SpacesApi* spacesApi = m_spacesApi.get();
    // The views and the profile page already hold a pointer to this card context, and since they
    // share it by pointer, a field set this late still reaches them.
    cards.toggleSpaceFollow = [spacesApi](QString spaceId) {
        return spacesApi->toggleSpaceFollow(spaceId);
    };
    SpaceServices& spaces = *m_spaceServices;
    // The space screens get pointers to the contexts and services built above, not copies, so
    // values put into the shared cards or share context later in the constructor are seen here
    // too.
    spaces.api = spacesApi;
    spaces.members = m_spaceMembers.get();
    spaces.cards = m_cards.get();
    spaces.share = m_share.get();
    spaces.social = m_socialGraph.get();
    spaces.follows = m_follows.get();
    spaces.notifications = m_notifications.get();
    spaces.postsRefresh = &m_postsShared->postsRefreshNotifier;
    spaces.picker = m_picker.get();

    // The conversations, the groups and the chats tab.
    wireChats();
    // The space and community pages' composer and draft cards go through the publishing area.
    wirePublishing();
    // Communities: what the community screens are handed; a left or blocked community's page
    // returns to a new hub.
    CommunityServices& community = *m_communityServices;
    community.api = m_communities.get();
    community.invites = m_communityInvites.get();
    community.reads = m_communityReads.get();
    community.cards = m_cards.get();
    community.share = m_share.get();
    community.postsRefresh = &m_postsShared->postsRefreshNotifier;
    community.picker = m_picker.get();
    // The hub is built when it is asked for, so each return makes a new page over the community
    // services as they stand at that time. The lambda captures the root, which must still be alive
    // when it runs.
    community.hub = [this] { return communityHub(held(*m_communityServices)); };
    community.accounts = m_accounts.get();
    if (facade) {
        // The offline service and the two notifiers describe the process's account, so a root for
        // another client leaves them unset and the community screens have to accept that.
        community.offline = &OfflineService::instance();
        community.communitiesRefresh = &facade->communitiesRefreshNotifier;
        community.blockedCommunities = &facade->blockedCommunityIdsNotifier;
    }
    SocialGraphApi* social = m_socialGraph.get();
    // Set in both kinds of root, unlike the three fields above, because the social graph always
    // belongs to this root.
    community.fetchFollowersUsers = [social] { return social->fetchFollowersUsers(); };
    community.fetchFollowingUsers = [social] { return social->fetchFollowingUsers(); };
}

// Defaulted here, where the includes above make the owned types complete, as unique_ptr needs to
// delete them. Members are destroyed in reverse order of declaration, so a service that borrows
// from another must be declared after it in order to go first.
AppServices::~AppServices() = default;

CommentsSheetOptions AppServices::commentsSheet() const {
    // A send still on its way when its sheet closes keeps the root, as a page built on it does;
    // a root not held by a shared pointer (none in the program) lends its objects unowned.
    const std::shared_ptr<const AppServices> self = weak_from_this().lock();
    CommentsSheetOptions options;
    // The picker, and the thread below, are plain borrowed pointers. They stay valid because the
    // shared pointers next to them hold the root for as long as the options keep them.
    options.picker = m_picker.get();
    // The aliasing constructor gives a pointer to the comments API that shares the root's
    // reference count, so holding it keeps the whole root and with it the services the API itself
    // borrows.
    options.comments = std::shared_ptr<CommentsApi>(self, m_comments.get());
    options.posts = std::shared_ptr<PostViewsApi>(self, m_postViews.get());
    options.media = std::shared_ptr<MediaApi>(self, m_media.get());
    options.thread = m_thread.get();
    options.feedFilter = m_cards->feedFilter;
    return options;
}

namespace {

// The process's one facade, reached only by the process's root and the shell's accounts calls.
SupabaseService& processFacade() {
    // Roots made by forClient() do not come here, which keeps another client's session apart from
    // the process's account state.
    return SupabaseService::instance();
}

} // namespace

std::shared_ptr<AccountsApi> AppServices::forShell() {
    // The shell's accounts object is separate from the one a root owns and is made with default
    // options, so it has no settings object. Its pointer can be passed to forProcess(), which does
    // not take ownership; the caller must keep it alive as long as that root.
    return std::make_shared<AccountsApi>(processFacade());
}

std::shared_ptr<AppServices> AppServices::forProcess(const AccountsApi* shellAccounts) {
    SupabaseService& facade = processFacade();
    Options options;
    // The client is taken from the facade itself, so both speak for the same session. Passing a
    // facade with a different client would mix one account's block lists with another's data.
    options.client = &facade.client();
    options.facade = &facade;
    options.shellAccounts = shellAccounts;
    // The root has to be created through make_shared: keepAliveWith() and the weak pointers in the
    // page callbacks work only when a shared pointer owns it.
    return std::make_shared<AppServices>(options);
}

std::shared_ptr<AppServices> AppServices::forClient(supabase::SupabaseClient& client) {
    // Only the client is set, and it is borrowed, so it must outlive the root. With the facade
    // left null, the constructor makes a private facade and stories notifier and skips the
    // process-wide hooks for offline state, blocks and mutes.
    Options options;
    options.client = &client;
    return std::make_shared<AppServices>(options);
}

LiveServices AppServices::liveServices() const {
    LiveServices services;
    // Both pointers are unowned, so a page built on them has to hold the root, as the composer's
    // go-live step does through keepAliveWith().
    services.api = m_liveApi.get();
    services.recorder = m_liveRecorder.get();
    return services;
}

ScreenOpener& AppServices::screens() const {
    return *m_screens;
}

FeedContent::Services AppServices::feed() const {
    // A new bundle is assembled per call, but its pointers lead to the same shared objects, so two
    // feeds made from one root still react to the same notifiers.
    FeedContent::Services s;
    s.client = m_options.client;
    s.feed = m_feed.get();
    s.cards = m_cards.get();
    // Every post the session creates reloads the feed, whichever screen wrote it.
    s.postsRefresh = &m_postsShared->postsRefreshNotifier;
    // A block or a mute made anywhere in the session changes the feed, in front or not.
    s.socialGraph = &m_socialGraph->events();
    SupabaseService* facade = m_options.facade;
    if (facade) {
        // These three hooks stay unset for another client's root. The offline flag and the pending
        // queue are process-wide, and flushing them from another session would act for the wrong
        // account.
        s.blockedUsers = &facade->blockedUserIdsNotifier;
        s.offline = &OfflineService::instance().isOffline;
        s.flushPending = [] { return OfflineQueueService::instance().flushPending(); };
    }
    s.suggestionsCard = suggestionsCardOf(m_socialGraph.get(), m_follows.get());
    s.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    s.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
    s.playErrorSound = [] { SoundService::instance().playErrorSound(); };
    // The reels services are assembled once and copied into the factory, so the cards it makes
    // share one set of hooks and the factory needs no pointer to the root.
    const ShortReelsCard::Services reels = this->reels();
    s.reelsCard = [reels]() -> QWidget* { return new ShortReelsCard(reels); };
    // Held weakly so that the bar's callback does not keep the root alive by itself; a click that
    // comes after the root has gone then does nothing.
    const std::weak_ptr<const AppServices> root = weak_from_this();
    const PostCreateBar::Services bar = createBar();
    s.createBar = [root, bar](QWidget* page) -> QWidget* {
        // QPointer turns null when the page is destroyed, so the check below covers a page closed
        // before the click, and the lock covers a root that has gone.
        QPointer<QWidget> host{page};
        return new PostCreateBar(
            {},
            [root, host] {
                const auto services = root.lock();
                if (!host || !services)
                    return;
                openNewPostSheet(host, {}, services->composer());
            },
            bar);
    };
    // The stories bar sits under the create bar.
    StoriesContext* stories = m_storiesContext.get();
    // The earlier factory is copied into the new lambda before the assignment replaces it.
    // Capturing s by reference instead would make the new function call itself without end.
    s.createBar = [makeBar = s.createBar, stories](QWidget* page) -> QWidget* {
        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        // Margins and spacing are zero so that the wrapper adds no gap of its own around or
        // between the two bars.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Adding the bar to the layout makes the row its parent, so deleting the row deletes both
        // bars.
        column->addWidget(makeBar(page));
        column->addWidget(new StoriesBar(*stories, row));
        return row;
    };
    const DraftsWidget::Services drafts = this->drafts();
    s.draftsCard = [drafts]() -> QWidget* { return new DraftsWidget(drafts); };
    return s;
}

// ---- moments tab ------------------------------------------------------------------------------

MomentsPage::Services AppServices::moments() const {
    MomentsPage::Services s;
    s.client = m_options.client;
    s.cards = m_cards.get();
    s.postsApi = m_postReads.get();
    // The moments watch the last created post itself, while feed() is given the refresh notifier;
    // both live in m_postsShared, so a post from any screen using it reaches the two tabs.
    s.lastCreatedPost = &m_postsShared->lastCreatedPostNotifier;
    s.socialGraph = &m_socialGraph->events();
    SupabaseService* facade = m_options.facade;
    if (facade) {
        s.blockedCommunities = &facade->blockedCommunityIdsNotifier;
        s.blockedUsers = &facade->blockedUserIdsNotifier;
        s.offline = &OfflineService::instance().isOffline;
        // Returns the ids already held by the notifier without fetching, in contrast to the next
        // hook, which is a task the page must await before the blocked communities are loaded.
        s.blockedUserIds = [facade] { return facade->blockedUserIdsNotifier.value(); };
        s.loadBlockedCommunities = [facade]() -> QCoro::Task<> {
            co_await facade->loadBlockedCommunitiesCache();
        };
        // The picker users are reduced to a set of ids, so testing whether an author is followed
        // is a hash lookup and a user listed twice counts once. Without a facade this stays unset.
        s.followedUsers = [social = m_socialGraph.get()]() -> QCoro::Task<QSet<QString>> {
            const QList<PickerUser> users = co_await social->fetchFollowingUsers();
            QSet<QString> ids;
            for (const PickerUser& u : users)
                ids.insert(u.id);
            co_return ids;
        };
    }
    // The stories bar at the top; the followed spaces' posts plug in here once they are read.
    StoriesContext* stories = m_storiesContext.get();
    s.storiesBar = [stories]() -> QWidget* { return new StoriesBar(*stories); };
    s.followedSpacesPosts = {};
    publishingHooks(s);
    s.suggestionsCard = suggestionsCardOf(m_socialGraph.get(), m_follows.get());
    PostViewsApi* views = m_postViews.get();
    s.hidePostPermanently = [views](QString id) { return views->hidePostPermanently(id); };
    s.prefetchMedia = [](QStringList urls) -> QCoro::Task<> {
        co_await VideoPreloadManager::prefetchList(urls);
    };
    s.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    MediaApi* media = m_media.get();
    PostCreateApi* posts = m_postCreate.get();
    // Both buttons are created with the page as their last argument and return through the list,
    // so each call makes a new pair for that page.
    s.quickButtons = [media, posts](QWidget* page) -> QList<QWidget*> {
        return {new QuickAudioFab(*media, *posts, page), new QuickCameraFab(*media, *posts, page)};
    };
    // The struct is copied, so the click handler needs no pointer to the root for it; the pointers
    // inside still lead to objects the root owns, and the page must keep the root alive while the
    // bar is in use.
    ComposerServices composer = *m_composer;
    const PostCreateBar::Services bar = createBar();
    s.createBar = [bar, composer](QWidget* page, MomentsPage::PostCallback) -> QWidget* {
        // The guard is needed because the click comes later than this call: a page deleted in
        // between leaves the pointer null and the sheet is not opened.
        QPointer<QWidget> host{page};
        return new PostCreateBar(
            {},
            [host, composer] {
                if (host)
                    openNewPostSheet(host, {}, composer);
            },
            bar);
    };
    MomentsStore::clearOnAccountChange(*m_options.client);
    return s;
}

VideosPage::Services AppServices::videos() const {
    VideosPage::Services s;
    s.client = m_options.client;
    s.prefetchMedia = [](QStringList urls) -> QCoro::Task<> {
        co_await VideoPreloadManager::prefetchList(urls);
    };
    PostViewsApi* views = m_postViews.get();
    supabase::SupabaseClient* client = m_options.client;
    // The id is resolved at each call from the root's client, so a page left open follows a change
    // of session.
    s.item.currentUserId = [client] { return api::canonicalUserId(*client); };
    s.item.hidePost = [views](QString id) { return views->hidePostPermanently(id); };
    s.item.unhidePost = [views](QString id) { return views->unhidePostPermanently(id); };
    // The mini player's expand: a videos page of its own, built on this root.
    const std::weak_ptr<const AppServices> weak = weak_from_this();
    s.item.openVideosPage = [weak](QWidget* from) {
        // keepAliveWith() is not const while this accessor is, so the const is cast away from the
        // locked pointer. The root itself is created as a non-const object by the factories. A
        // failed lock leaves root null and the step below is skipped.
        const auto root = std::const_pointer_cast<AppServices>(weak.lock());
        if (root && from)
            Navigator::of(from).push(root->keepAliveWith(new VideosPage(root->videos())));
    };
    s.socialGraph = &m_socialGraph->events();
    if (m_options.facade) {
        // The key "videos" must match the one in reels(), so that a creator muted for videos is
        // left out of the reels card and the videos page alike.
        s.mutedUserIds = [social = m_socialGraph.get()] {
            return social->getContentMutedUserIds(u"videos"_s);
        };
        // The kept list and the process's services speak for the process's client only.
        s.loadCache = [] { return OfflineCacheService::loadJson(u"videos_feed_cache"_s); };
        // Saves under the same key that loadCache reads; change one and the kept list would no
        // longer be found at the next start.
        s.saveCache = [](const QJsonValue& v) {
            OfflineCacheService::saveJson(u"videos_feed_cache"_s, v);
        };
        s.isOffline = [] { return OfflineService::instance().isOffline.value(); };
        FollowRequestService* follows = m_follows.get();
        // The id arrives by value and is moved on, so the started request does not depend on the
        // caller's string.
        s.item.followStatus = [follows](QString userId) {
            return follows->getFollowStatus(std::move(userId));
        };
        s.item.isFollowing = [social = m_socialGraph.get()](QString userId) {
            return social->isFollowing(std::move(userId));
        };
        s.item.notifyEnabledForCreator = [settings = m_settings.get()](QString userId) {
            return settings->isNotifyEnabledForCreator(std::move(userId));
        };
        // The button is built for the author of the post shown and shares this root's follow
        // service, with the given parent owning it. For a root without a facade no follow control
        // is offered.
        s.item.followControl = [follows](const Post& post, QWidget* parent) -> QWidget* {
            return new FollowButton(post.userId, post.userName,
                                    FollowButton::Options{.follows = follows}, parent);
        };
    }
    return s;
}

ShortReelsCard::Services AppServices::reels() const {
    ShortReelsCard::Services s;
    s.client = m_options.client;
    if (m_options.facade)
        s.mutedUserIds = [social = m_socialGraph.get()] {
            return social->getContentMutedUserIds(u"videos"_s);
        };
    // Outside the home shell the reels open a videos page of their own, built on this root.
    const std::weak_ptr<const AppServices> weak = weak_from_this();
    // Gives null when the root has gone, so the caller must check before showing the page.
    // Otherwise the new page holds the root, because the card that opened it may be destroyed
    // first.
    s.videosPage = [weak](VideosPage::Open open) -> QWidget* {
        const auto root = std::const_pointer_cast<AppServices>(weak.lock());
        return root ? root->keepAliveWith(new VideosPage(root->videos(), std::move(open)))
                    : nullptr;
    };
    return s;
}

PostCreateBar::Services AppServices::createBar() const {
    PostCreateBar::Services s;
    s.media = m_media.get();
    s.posts = m_postCreate.get();
    supabase::SupabaseClient* client = m_options.client;
    // The avatar address is read from the signed-in user's metadata at each call. It is empty when
    // nobody is signed in or the metadata has no such entry, so the bar needs a fallback picture.
    s.metadataAvatar = [client] {
        const auto user = client->auth().currentUser();
        return user ? user->userMetadata.value(u"avatar_url"_s).toString() : QString();
    };
    return s;
}

DraftsWidget::Services AppServices::drafts() const {
    DraftsWidget::Services s;
    // The box and the user id reader come from the composer's services, so the drafts card and the
    // composer look in one place and for the same user. Both are set in the constructor, so this
    // accessor must not be called before the composer's block has run.
    s.box = m_composer->box;
    s.userId = m_composer->userId;
    // A copy lets the opener outlast this call. It can be copied here because the constructor has
    // finished filling the composer's services by the time a page asks for drafts.
    ComposerServices composer = *m_composer;
    installOpener(
        s.openMainComposer,
        [composer](QWidget* context, std::function<void()> onPosted) {
            openNewPostSheet(context, std::move(onPosted), composer);
        },
        "drafts' composer");
    publishingHooks(s);
    return s;
}

AwardsServices AppServices::awards() const {
    // The values fill the struct by position, the API first and the statistics sync second; both
    // remain owned by the root.
    return {m_awardsApi.get(), m_statsSync.get()};
}

ProfileParts& AppServices::profileParts() const {
    return *m_profileParts;
}

QWidget* AppServices::keepAliveWith(QWidget* page) {
    // The qualified name is needed because the member function hides the free one.
    // shared_from_this() throws std::bad_weak_ptr when no shared pointer owns the root, so this
    // must not be called from the constructor.
    return halvio::keepAliveWith(page, shared_from_this());
}

void AppServices::attachTo(QWidget* host) {
    // Widgets under the host can then find the screen opener and the level counts through it. Both
    // are lent as raw pointers, so the root must outlive the host's use of them.
    ScreenOpener::attach(host, m_screens.get());
    LevelCounts::attach(host, m_levelCounts.get());
}

SearchPage::Options AppServices::searchPage() const {
    SearchPage::Options options;
    options.search = m_search.get();
    // The people directory is the same social graph that the search itself uses for its people
    // section, so both work on one session's data.
    options.directory = m_socialGraph.get();
    // The box is passed exactly as the options hold it and may be null here, unlike the
    // composer's, which falls back on the process's "cache" box.
    options.history.box = m_options.box;
    supabase::SupabaseClient* client = m_options.client;
    // The history asks for the user at each call, so entries follow the account in use; signed
    // out, the id is an empty string.
    options.history.currentUserId = [client] { return sessionUserId(*client); };
    return options;
}

} // namespace halvio
