#pragma once

#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/composer/drafts/drafts_widget.h"
#include "app/composer/drafts/post_create_bar.h"
#include "app/feed/page/feed_content.h"
#include "app/moments/moments_page.h"
#include "app/search/search_page.h"
#include "app/settings/settings_screens.h"
#include "app/videos/short_reels_card.h"
#include "app/videos/videos_page.h"

#include <functional>
#include <memory>

class QWidget;

namespace halvio {

class ChatGroup;
// Charity items.
class CharityService;
struct CharityServices;
class PropertyChatService;
class RealEstateService;
struct RealEstateContext;
class ChatsListApi;
class GroupService;
struct ChatServices;
struct ChatsListServices;
struct GroupServices;

class FeedService;
class FeedState;

class ChatThemeService;
class AwardsApi;
// The studio: its dashboard's calls and the activity log.
class ActivityLogApi;
class AccountsApi;
class AnalyticsApi;
class LevelCounts;
class UserStatsSync;
struct AwardsServices;
class ChatsApi;
class ChatsDirectory;
class Box;
class CommentsApi;
class CommunitiesApi;
class CommunityInvitesApi;
class CommunityReadsApi;
struct CommunityServices;
class HashtagsApi;
class HomeScreens;
class HomeProfileParts;
class ProfileCardApi;
class ProfileManageApi;
class ProfileParts;
struct ProfileServices;
class ProfilesApi;
class LinkDetailsReader;
class MediaApi;
class NotificationsApi;
class SystemMessagesService;
class OfficialUpdatesApi;
class PlacesApi;
// Notes.
class NotesService;
struct PublishingContext;
class SearchApi;
class SocialGraphApi;
class FollowRequestService;
class UserSettingsApi;
class PresenceApi;
class SecurityService;
class MainMenuApi;
class HomeApi;
class SettingsApi;
class InfoApi;
class PresenceService;
class PostCardApi;
class PostCardLoader;
class PostCreateApi;
class PostListsApi;
class PostPagesApi;
class PostReadsApi;
class PostViewsApi;
class PostWritesApi;
struct PostsParts;
struct PostsShared;
class PreferenceStore;
class ScreenOpener;
class ShareApi;
class SpaceMembersApi;
class SpacesApi;
class MessagesService;
class StoryRingCache;
class StoriesApi;
// Live broadcasts.
class LiveApi;
struct LiveServices;
class LiveStreamRecorder;
class TvState;
// Marriage profiles, contact requests and the marriage chat.
class MarriageChatService;
class MarriageService;
// The marketplace.
class MarketplaceService;
struct MarketplaceContext;
struct StoriesContext;
template <typename T> class Notifier;
class SupabaseService;
class UploadManagerService;
class UploadTracker;
struct CommentThreadContext;
struct CommentsSheetOptions;
struct ComposerServices;
struct PostCardContext;
struct PostViewsContext;
struct ShareServices;
struct SpaceServices;
namespace tools {
class QuranTextClient;
} // namespace tools
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media
namespace supabase {
class SupabaseClient;
}
namespace jobs {
class ProfessionalService;
}

// The composition root of one signed-in client: every area API and service built once, in
// dependency order, owned here and destroyed in reverse, and the contexts the screens are handed
// filled from them. Sign-out and an account switch replace it whole: pages built on it keep it
// alive (keepAliveWith) until they go, so nothing of the old session outlives its pages and no
// request of a page reads the next session.
class AppNotification;

class AppServices : public std::enable_shared_from_this<AppServices> {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr; // required
        // The process's facade when this root serves the process's client: the shared block
        // and refresh caches. Null for another client (tests, a second account), whose root
        // builds a facade of its own.
        SupabaseService* facade = nullptr;
        PreferenceStore* preferences = nullptr; // null: the process's store
        Box* box = nullptr;                     // null: the "cache" box
        // The program shell's accounts API, whose saved accounts (the device's) this root's
        // shares. Null: saved accounts of its own.
        const AccountsApi* shellAccounts = nullptr;
    };

    explicit AppServices(Options options);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The root of the process's client (SupabaseService's); `shellAccounts` as in Options.
    static std::shared_ptr<AppServices> forProcess(const AccountsApi* shellAccounts = nullptr);
    // The shell's accounts calls on the process's client, for the screens of no user and the
    // process's sign-in steps; built here with the process's root, from the same facade.
    static std::shared_ptr<AccountsApi> forShell();
    // The root of another signed-in client (tests, a second account).
    static std::shared_ptr<AppServices> forClient(supabase::SupabaseClient& client);

    supabase::SupabaseClient& client() const { return *m_options.client; }
    // The facade of this root's session: the process's for its root, else one of its own.
    SupabaseService& facade() const { return m_facade; }
    // Whether this is the root of the process's client (whose copies the device keeps).
    bool servesTheProcess() const { return m_options.facade != nullptr; }
    // The posts APIs, one per concern (`posts().reads`, `posts().writes`, …).
    PostsParts& posts() const { return *m_posts; }
    PostCardApi& cardApi() const { return *m_cardApi; }
    CommentsApi& comments() const { return *m_comments; }
    MediaApi& media() const { return *m_media; }
    ShareApi& shareApi() const { return *m_shareApi; }
    HashtagsApi& hashtags() const { return *m_hashtags; }
    // The places of posts: search, storing, linking and the posts of a place.
    PlacesApi& places() const { return *m_places; }
    NotificationsApi& notifications() const { return *m_notifications; }
    // The user settings, the social graph (blocks, mutes, relations, the directory) and the
    // follow model of this client.
    UserSettingsApi& settings() const { return *m_settings; }
    // The session's profile row and its cache, sign-in and sign-out, the saved accounts.
    AccountsApi& accounts() const { return *m_accounts; }
    SocialGraphApi& socialGraph() const { return *m_socialGraph; }
    FollowRequestService& follows() const { return *m_follows; }
    PresenceApi& presenceApi() const { return *m_presenceApi; }
    PresenceService& presence() const { return *m_presence; }
    SecurityService& security() const { return *m_security; }
    MainMenuApi& mainMenu() const { return *m_mainMenu; }
    HomeApi& homeApi() const { return *m_homeApi; }
    SettingsApi& settingsApi() const { return *m_settingsApi; }
    // The information pages' calls: the download counter.
    InfoApi& info() const { return *m_info; }
    ChatsApi& chats() const { return *m_chatsApi; }
    ChatThemeService& chatThemes() const { return *m_chatThemes; }
    SystemMessagesService& systemMessages() const { return *m_systemMessages; }
    OfficialUpdatesApi& officialUpdates() const { return *m_officialUpdates; }
    AwardsServices awards() const;
    // The studio: the dashboard's calls and the activity log every writer records into.
    AnalyticsApi& analytics() const { return *m_analytics; }
    ActivityLogApi& activityLog() const { return *m_activityLog; }
    LevelCounts& levelCounts() const { return *m_levelCounts; }
    StoriesApi& stories() const { return *m_stories; }
    // Live broadcasts: the area API and what the go-live page is handed.
    LiveApi& live() const { return *m_liveApi; }
    // The count behind the home bar's TV badge.
    TvState& tv() const { return *m_tv; }
    LiveServices liveServices() const;
    StoriesContext& storiesContext() const { return *m_storiesContext; }
    // Communities: the area's APIs (what its screens are handed is communityServices()).
    CommunitiesApi& communities() const { return *m_communities; }
    CommunityInvitesApi& communityInvites() const { return *m_communityInvites; }
    // Spaces: the area API and what its screens are handed (and the notifications tab's
    // openers, spaceOpeners).
    SpacesApi& spacesApi() const { return *m_spacesApi; }
    SpaceMembersApi& spaceMembers() const { return *m_spaceMembers; }
    SpaceServices& spaces() const { return *m_spaceServices; }

    // What the screens are handed.
    PostCardContext& cards() const { return *m_cards; }
    CommentThreadContext& commentThread() const { return *m_thread; }
    // What a comments sheet opened anywhere is handed: this root's APIs, kept alive by the
    // sheet's sends, and its thread hooks.
    CommentsSheetOptions commentsSheet() const;
    PostViewsContext& postViews() const { return *m_views; }
    ComposerServices& composer() const { return *m_composer; }
    ShareServices& share() const { return *m_share; }
    FeedContent::Services feed() const;
    PostCreateBar::Services createBar() const;
    DraftsWidget::Services drafts() const;
    ScreenOpener& screens() const;
    // The moments tab's reach; its stories bar and followed spaces' posts are hooks left unset
    // until those areas exist.
    MomentsPage::Services moments() const;
    VideosPage::Services videos() const;
    // The feed's short-videos block and what it opens.
    ShortReelsCard::Services reels() const;
    // The marketplace: its service and what its screens are handed.
    MarketplaceService& marketplace() const { return *m_marketplace; }
    MarketplaceContext marketplaceContext();

    // The global search: every section this root has, the directory and the history on the
    // root's box.
    SearchApi& search() const { return *m_search; }
    NotesService& notes() const { return *m_notes; }
    MessagesService& supportMessages() const { return *m_supportMessages; }
    // The personal tools' outside services: the Quran text and recitations, prayer times.
    tools::QuranTextClient& quranText() const { return *m_quranText; }
    SearchPage::Options searchPage() const;

    // Jobs: professional profiles and what the jobs screen is handed.
    jobs::ProfessionalService& jobs() const { return *m_jobs; }
    jobs::NewJobSeekersPage::Options jobSeekers();

    // Group chats and the chats tab.
    GroupService& groups() const { return *m_groups; }
    ChatsListApi& chatsList() const { return *m_chatsList; }
    // What a conversation (chatPage), a group's (groupChatPage) and the chats tab
    // (modernChatsPage) are built on.
    ChatServices& chatServices() const { return *m_chatServices; }
    GroupServices& groupServices() const { return *m_groupServices; }
    ChatsListServices& chatsListServices() const { return *m_chatsListServices; }
    // The profile area: what a profile page is handed, built on this root.
    ProfilesApi& profiles() const { return *m_profiles; }
    ProfileCardApi& profileCard() const { return *m_profileCard; }
    ProfileManageApi& profileManage() const { return *m_profileManage; }
    ProfileParts& profileParts() const;
    // What a profile page is built on (ProfilePage::open).
    ProfileServices& profileServices() const { return *m_profileServices; }
    media::MediaPicker& picker() const { return *m_picker; }
    // What the community screens are handed; their composer is the publishing area's.
    CommunityServices& communityServices() const { return *m_communityServices; }
    // The other areas' screens the settings screens open, each built on this root.
    SettingsScreens settingsScreens();
    // Keeps this root alive as long as `page` (a routed or pushed page built on it).
    QWidget* keepAliveWith(QWidget* page);
    // `part` of this root (an area's bundle) as a pointer that keeps the root alive, for the
    // area's page builders.
    template <typename T> std::shared_ptr<T> held(T& part) {
        return std::shared_ptr<T>(shared_from_this(), &part);
    }
    // Attaches this root's opener to `host`, the widget its screens live under.
    void attachTo(QWidget* host);

    // Publishing: the main composer and the draft cards of the space and community pages.
    PublishingContext& publishing() const { return *m_publishing; }

    // Charity: the area API and what its screens are handed.
    CharityService& charity() const { return *m_charity; }
    CharityServices charityServices() const;
    // Real estate: its service and what its screens are handed.
    RealEstateService& realEstate() const { return *m_realEstate; }
    RealEstateContext realEstateContext() const;
    // ---- Marriage (app_services_marriage.cpp) ----
    MarriageService& marriage() const { return *m_marriage; }
    MarriageChatService& marriageChats() const { return *m_marriageChats; }

private:
    Options m_options;
    // The facade of another client's session (its block and mute caches), built on its client;
    // the process's root is handed the process's one.
    const std::unique_ptr<SupabaseService> m_ownFacade;
    SupabaseService& m_facade;
    // In dependency order; destroyed in reverse.
    const std::unique_ptr<NotificationsApi> m_notifications;
    const std::unique_ptr<UserSettingsApi> m_settings;
    // The session's accounts calls; its profile cache is this session's.
    const std::unique_ptr<AccountsApi> m_accounts;
    // The account-security layer: the device, the sessions and the alerts.
    const std::unique_ptr<SecurityService> m_security;
    // The main menu's calls; it reports each sign-in's session once, to the security layer.
    const std::unique_ptr<MainMenuApi> m_mainMenu;
    // The shell's calls: the bar's counts and the user-name lookup.
    const std::unique_ptr<HomeApi> m_homeApi;
    // The settings screens' calls: the administrator check, password and e-mail changes.
    const std::unique_ptr<SettingsApi> m_settingsApi;
    const std::unique_ptr<InfoApi> m_info;
    // Presence: the ping channel, and the own row with the mirror of everyone's.
    const std::unique_ptr<PresenceApi> m_presenceApi;
    const std::unique_ptr<PresenceService> m_presence;
    const std::unique_ptr<SocialGraphApi> m_socialGraph;
    const std::unique_ptr<FollowRequestService> m_follows;
    // The direct chats and their themes.
    const std::unique_ptr<ChatsApi> m_chatsApi;
    const std::unique_ptr<ChatThemeService> m_chatThemes;
    const std::unique_ptr<SystemMessagesService> m_systemMessages;
    const std::unique_ptr<OfficialUpdatesApi> m_officialUpdates;
    // The studio; the activity log before the areas whose writes it records.
    const std::unique_ptr<ActivityLogApi> m_activityLog;
    const std::unique_ptr<AnalyticsApi> m_analytics;
    // Levels, statistics, medals and verification.
    const std::unique_ptr<AwardsApi> m_awardsApi;
    const std::unique_ptr<UserStatsSync> m_statsSync;
    const std::unique_ptr<LevelCounts> m_levelCounts;
    // What the posts APIs share, the session's announcements of new posts among it, before the
    // places that announce through it too.
    const std::unique_ptr<PostsShared> m_postsShared;
    const std::unique_ptr<PlacesApi> m_places;
    const std::unique_ptr<ShareApi> m_shareApi;
    // The posts APIs, one per concern, and the front of them all.
    const std::unique_ptr<PostViewsApi> m_postViews;
    const std::unique_ptr<PostReadsApi> m_postReads;
    const std::unique_ptr<PostPagesApi> m_postPages;
    const std::unique_ptr<PostCreateApi> m_postCreate;
    const std::unique_ptr<PostWritesApi> m_postWrites;
    const std::unique_ptr<PostListsApi> m_postLists;
    const std::unique_ptr<PostsParts> m_posts;
    // The posts of a tag read through the one PostReadsApi.
    const std::unique_ptr<HashtagsApi> m_hashtags;
    // The communities: the invitations, then the record, membership, blocks, the owner's
    // edits and creation, then the listing, posts and search reads.
    const std::unique_ptr<CommunityInvitesApi> m_communityInvites;
    const std::unique_ptr<CommunitiesApi> m_communities;
    const std::unique_ptr<CommunityReadsApi> m_communityReads;
    // The feed's reads; each feed page reads through a view of its own.
    const std::unique_ptr<FeedService> m_feed;
    // The feed filter the feed events of every screen report.
    const std::unique_ptr<FeedState> m_feedState;
    const std::unique_ptr<PostCardApi> m_cardApi;
    const std::unique_ptr<MediaApi> m_media;
    const std::unique_ptr<CommentsApi> m_comments;
    const std::unique_ptr<SpacesApi> m_spacesApi;
    const std::unique_ptr<SpaceMembersApi> m_spaceMembers;
    const std::unique_ptr<StoryRingCache> m_storyRings;
    // Stories: their own refresh counter when no facade lends its one.
    const std::unique_ptr<Notifier<int>> m_ownStoriesRefresh;
    const std::unique_ptr<StoriesApi> m_stories;
    // Live broadcasts.
    const std::unique_ptr<LiveApi> m_liveApi;
    const std::unique_ptr<TvState> m_tv;
    // The recording of the broadcast this session runs.
    const std::unique_ptr<LiveStreamRecorder> m_liveRecorder;
    // The profile area: its reads, the card's, the management calls (an edit is recorded in the
    // activity log) and the pieces and screens every profile page is handed.
    const std::unique_ptr<ProfilesApi> m_profiles;
    const std::unique_ptr<ProfileCardApi> m_profileCard;
    const std::unique_ptr<ProfileManageApi> m_profileManage;
    const std::unique_ptr<HomeProfileParts> m_profileParts;
    const std::unique_ptr<PostCardLoader> m_loader;
    const std::unique_ptr<UploadManagerService> m_uploads;
    // The attachment upload events the cards show and the space composer tells.
    const std::unique_ptr<UploadTracker> m_uploadTracker;
    const std::unique_ptr<media::MediaPicker> m_picker;
    const std::unique_ptr<media::AudioRecorder> m_recorder;
    const std::unique_ptr<LinkDetailsReader> m_linkReader;
    // The reader's direct chats, for the full-screen pictures' send dialog.
    const std::unique_ptr<ChatsDirectory> m_chats;
    const std::unique_ptr<PostCardContext> m_cards;
    const std::unique_ptr<CommentThreadContext> m_thread;
    const std::unique_ptr<PostViewsContext> m_views;
    const std::unique_ptr<ComposerServices> m_composer;
    const std::unique_ptr<ShareServices> m_share;
    const std::unique_ptr<StoriesContext> m_storiesContext;
    const std::unique_ptr<SpaceServices> m_spaceServices;
    const std::unique_ptr<CommunityServices> m_communityServices;
    const std::unique_ptr<ProfileServices> m_profileServices;
    const std::unique_ptr<HomeScreens> m_screens;
    // Publishing, filled last from the areas above (app_services_publishing.cpp).
    const std::unique_ptr<PublishingContext> m_publishing;
    void wirePublishing();
    void publishingHooks(MomentsPage::Services& moments) const;
    void publishingHooks(DraftsWidget::Services& drafts) const;
    // Group chats and the chats tab.
    const std::unique_ptr<GroupService> m_groups;
    const std::unique_ptr<ChatsListApi> m_chatsList;
    // What the conversations, the groups and the chats tab are built on, filled by wireChats
    // (app_services_chats_list.cpp).
    const std::unique_ptr<ChatServices> m_chatServices;
    const std::unique_ptr<GroupServices> m_groupServices;
    const std::unique_ptr<ChatsListServices> m_chatsListServices;
    void wireChats();
    // The marketplace, before the search that lists its products.
    const std::unique_ptr<MarketplaceService> m_marketplace;
    // Jobs, before the search that registers its section.
    const std::unique_ptr<jobs::ProfessionalService> m_jobs;
    // Real estate: listings and the property chat.
    const std::unique_ptr<RealEstateService> m_realEstate;
    const std::unique_ptr<PropertyChatService> m_propertyChats;
    // Marriage profiles, requests and chats (app_services_marriage.cpp).
    const std::unique_ptr<MarriageService> m_marriage;
    const std::unique_ptr<MarriageChatService> m_marriageChats;
    // The openers of the search's listing hits, from the areas that have them.
    QHash<QString, std::function<void(QWidget*, const QString&)>> listingOpeners();
    // After the APIs it searches through.
    // Notes: before the search, whose notes section reads through it.
    const std::unique_ptr<NotesService> m_notes;
    const std::unique_ptr<SearchApi> m_search;
    // Charity items, after the notifications and media it uses.
    const std::unique_ptr<CharityService> m_charity;
    // The support inbox's messages.
    const std::unique_ptr<MessagesService> m_supportMessages;
    // The personal tools' outside services, from their settings file.
    const std::unique_ptr<tools::QuranTextClient> m_quranText;
};

} // namespace halvio
