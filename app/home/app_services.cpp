#include "app/home/app_services.h"

#include "app/accounts/accounts_api.h"
#include "app/chats/chat_page.h"
#include "app/chats/chat_settings_page.h"
#include "app/chats/chat_theme_service.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_directory.h"
#include "app/comments/comments_api.h"
#include "app/comments/controls/reaction_picker.h"
#include "app/comments/sheet/show_comments_sheet.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/composer/composer_services.h"
#include "app/composer/mention/mention_search_api.h"
#include "app/composer/new_post_sheet.h"
#include "app/composer/stickers/sticker_picker.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/feed/feed_cache.h"
#include "app/feed/feed_service.h"
#include "app/feed/feed_state.h"
#include "app/hashtags/hashtags_api.h"
#include "app/home/home_screens.h"
#include "app/media/media_api.h"
#include "app/media/quick_audio_fab.h"
#include "app/media/quick_camera_fab.h"
#include "app/media/recording_bubble.h"
#include "app/media/upload_manager_service.h"
#include "app/media/upload_tracker.h"
#include "app/media/video_preload_manager.h"
#include "app/moments/moments_store.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/system_messages_service.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/offline_service.h"
#include "app/post_card/post_card_api.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/relative_time_ticker.h"
#include "app/post_views/post_views_context.h"
#include "app/posts/posts_api.h"
#include "app/presence/presence_api.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "app/profiles/profile_page.h"
#include "app/share/share_api.h"
#include "app/share/share_services.h"
#include "app/social_graph/blocked_users_page.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_suggestions_card.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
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
#include "platform/ui/navigator.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

void downloadToFolder(const QUrl& url, const QString& fileName) {
    static auto* network = deleteWhenApplicationGoes(new QNetworkAccessManager());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    FolderDownload::start(*network, url, fileName, folder);
}

PreferenceStore& preferencesOf(const AppServices::Options& options) {
    return options.preferences ? *options.preferences : PreferenceStore::instance();
}

// The user id of the client's session; empty when signed out.
QString sessionUserId(supabase::SupabaseClient& client) {
    const auto session = client.auth().currentSession();
    return session ? session->user.id : QString();
}

// The relation the backend's comment policy asks for: an accepted follow of the author.
QCoro::Task<bool> followsAuthor(supabase::RequestScope client, QString authorId) {
    const auto session = client.auth().currentSession();
    if (!session)
        co_return false;
    const supabase::PostgrestFilterBuilder query = client.from(u"follows"_s)
                                                       .select(u"id"_s)
                                                       .eq(u"follower_id"_s, session->user.id)
                                                       .eq(u"following_id"_s, authorId)
                                                       .eq(u"status"_s, u"accepted"_s)
                                                       .limit(1);
    const auto answer = co_await query.execute();
    co_return answer.data.isArray() && !answer.data.toArray().isEmpty();
}

// Holds a root for as long as the page it is a child of.
class RootHold : public QObject {
public:
    RootHold(std::shared_ptr<AppServices> root, QObject* page)
        : QObject(page)
        , m_root(std::move(root)) {}

private:
    std::shared_ptr<AppServices> m_root;
};

} // namespace

AppServices::AppServices(Options options)
    : m_options(options)
    , m_requests(std::make_unique<supabase::RequestOwner>(*options.client))
    , m_notifications(std::make_unique<NotificationsApi>(*options.client))
    , m_chatsApi(std::make_unique<ChatsApi>(*options.client, m_notifications.get()))
    , m_chatThemes(std::make_unique<ChatThemeService>(*m_chatsApi, options.preferences))
    , m_systemMessages(std::make_unique<SystemMessagesService>(*options.client))
    , m_hashtags(std::make_unique<HashtagsApi>(*options.client))
    , m_shareApi(std::make_unique<ShareApi>(*options.client))
    , m_posts(std::make_unique<PostsApi>(*options.client, &preferencesOf(options)))
    , m_feed(std::make_unique<FeedService>(*options.client))
    , m_cardApi(std::make_unique<PostCardApi>(*options.client))
    , m_media(std::make_unique<MediaApi>(*options.client))
    , m_comments([this] {
        CommentsApi::FollowUps followUps;
        NotificationsApi* n = m_notifications.get();
        HashtagsApi* tags = m_hashtags.get();
        PostsApi* posts = m_posts.get();
        followUps.saveHashtags = [tags](QString content, QString post) {
            return tags->saveHashtagsFromText(content, post);
        };
        followUps.saveMentions = [posts](QString content, QString post, QString comment) {
            return posts->saveMentionsFromText(content, post, comment);
        };
        followUps.notifyPostComment = [n](QString sender, QString post, QString receiver) {
            return n->notifyPostComment(sender, post, receiver);
        };
        followUps.notifySpaceComment = [n](QString sender, QString post, QString receiver,
                                           QString space) {
            return n->notifySpaceComment(sender, post, receiver, space);
        };
        followUps.notifyCommunityComment = [n](QString sender, QString community, QString post,
                                               QString receiver) {
            return n->notifyCommunityComment(sender, community, post, receiver);
        };
        followUps.notifyCommentReply = [n](QString receiver, QString post, QString sender) {
            return n->notifyCommentReply(receiver, post, sender);
        };
        return std::make_unique<CommentsApi>(*m_options.client, std::move(followUps));
    }())
    , m_ownStoryRings([this]() -> std::unique_ptr<StoryRingCache> {
        if (m_options.facade)
            return nullptr; // the process's cache, shared with the app bar's avatar
        StoryRingCache::Options rings;
        PostCardApi* api = m_cardApi.get();
        rings.lookup = [api](QStringList userIds) { return api->activeStoryAuthors(userIds); };
        return std::make_unique<StoryRingCache>(rings);
    }())
    , m_loader(std::make_unique<PostCardLoader>(
          PostCardLoader::Sources{m_posts.get(), m_cardApi.get(),
                                  options.facade ? &FollowRequestService::instance() : nullptr}))
    , m_uploads(std::make_unique<UploadManagerService>(*m_media, preferencesOf(options),
                                                       Connectivity::instance()))
    , m_picker(std::make_unique<media::DesktopMediaPicker>())
    , m_recorder(std::make_unique<media::DeviceAudioRecorder>())
    , m_linkReader(std::make_unique<LinkDetailsReader>())
    , m_chats(std::make_unique<ChatsDirectory>(*m_chatsApi))
    , m_cards(std::make_unique<PostCardContext>())
    , m_thread(std::make_unique<CommentThreadContext>())
    , m_views(std::make_unique<PostViewsContext>())
    , m_composer(std::make_unique<ComposerServices>())
    , m_share(std::make_unique<ShareServices>())
    , m_screens(std::make_unique<HomeScreens>(*this)) {
    supabase::SupabaseClient* client = m_options.client;
    SupabaseService* facade = m_options.facade;
    // Posts cached for the feed leave the disk when their account signs out or is switched.
    FeedCache::clearOnAccountChange(*client);

    // What a new post hands on: its hashtags and mentions, the activity record, and the blocks
    // the feed words.
    PostsApi::FollowUps& posted = m_posts->followUps;
    HashtagsApi* tags = m_hashtags.get();
    NotificationsApi* notifications = m_notifications.get();
    ShareApi* shareApi = m_shareApi.get();
    posted.saveHashtags = [tags](QString content, QString post) {
        return tags->saveHashtagsFromText(content, post);
    };
    posted.sendMentionNotification = [client, notifications](QString user, QString post,
                                                             QString comment) {
        const std::optional<QString> commentId =
            comment.isEmpty() ? std::nullopt : std::optional<QString>(comment);
        const QString sender = sessionUserId(*client);
        return notifications->_sendMentionNotification(commentId, sender, user, post);
    };
    posted.logActivity = [shareApi](QString target, QString type, QString kind, QJsonObject extra) {
        return shareApi->logUserActivity(target, type, kind, extra);
    };
    if (facade) {
        posted.blockedUserIds = [facade] { return facade->blockedUserIds(); };
        posted.blockedCommunityIds = [facade] {
            return facade->blockedCommunityIdsNotifier.value();
        };
    }

    // The post cards.
    PostCardContext& cards = *m_cards;
    cards.client = client;
    cards.posts = m_posts.get();
    cards.cardApi = m_cardApi.get();
    cards.follows = facade ? &FollowRequestService::instance() : nullptr;
    cards.loader = m_loader.get();
    cards.blockedUsers = facade ? &facade->blockedUserIdsNotifier : nullptr;
    cards.uploads = &UploadTracker::instance();
    cards.ticker = &RelativeTimeTicker::instance();
    cards.storyRings = m_ownStoryRings ? m_ownStoryRings.get() : &StoryRingCache::instance();
    cards.feedFilter = [] { return FeedState::instance().filterNotifier.value(); };
    cards.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    cards.downloadFile = downloadToFolder;
    cards.comments = m_comments.get();
    cards.media = m_media.get();
    cards.pickSticker = [](QWidget* host) { return stickers::GiphyStickers::pickStickerUrl(host); };

    // The threaded comment views.
    CommentThreadContext& thread = *m_thread;
    thread.comments = m_comments.get();
    if (facade) {
        thread.blockUser = [](QString userId) -> QCoro::Task<> {
            co_await SocialGraphApi::instance().blockUser(userId);
        };
        thread.cachedProfile = [](QString userId) -> std::optional<QJsonObject> {
            const auto cache = AccountsApi::instance().profileCache().value();
            const auto found = cache.constFind(userId);
            if (found == cache.constEnd())
                return std::nullopt;
            return found->toMap();
        };
    }
    thread.storageUrl = QUrl(AppConfig::instance().backend.url + u"/storage/v1"_s);
    thread.openUrl = cards.openUrl;
    thread.downloadFile = downloadToFolder;

    // The full view and the detail page of a post.
    PostViewsContext& views = *m_views;
    views.cards = m_cards.get();
    views.thread = m_thread.get();
    views.comments = m_comments.get();
    views.media = m_media.get();
    if (facade)
        views.canCommentOnAnyPost = [](QString authorId) {
            return FollowRequestService::instance().canCommentOnAnyPost(std::move(authorId));
        };
    else
        views.canCommentOnAnyPost = [requests = m_requests->scope()](QString authorId) {
            return followsAuthor(requests, std::move(authorId));
        };
    views.pickStickerUrl = cards.pickSticker;
    views.openCommentsSheet = [](QWidget* context, const Post& post) {
        showCommentsSheet(context, post);
    };
    views.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };

    // The composer.
    ComposerServices& composer = *m_composer;
    composer.posts = m_posts.get();
    composer.media = m_media.get();
    composer.uploads = m_uploads.get();
    composer.picker = m_picker.get();
    composer.linkReader = m_linkReader.get();
    composer.box = m_options.box ? m_options.box : &Box::open(u"cache"_s);
    composer.userId = [client] { return sessionUserId(*client); };
    composer.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
    composer.playErrorSound = [] { SoundService::instance().playErrorSound(); };
    composer.recorder = m_recorder.get();
    composer.userName = [client] {
        const auto session = client->auth().currentSession();
        return session ? session->user.userMetadata.value(u"name"_s).toString() : QString();
    };
    if (facade)
        composer.mutualFollowers = [] { return SocialGraphApi::instance().fetchMutualFollowers(); };
    composer.mentionSearch = MentionSearchApi::searchOf(*client);
    HomeScreens* screens = m_screens.get();
    composer.openArticleEditor = [screens](QWidget* from) {
        return screens->openArticleEditor(from);
    };
    composer.pickFeeling = [](QWidget* context) { return ReactionPicker::pick(context); };
    composer.pickSticker = [client](QWidget* context) {
        return StickerPicker::pick(context, *client);
    };

    // The share sheets.
    ShareServices& share = *m_share;
    share.api = m_shareApi.get();
    share.posts = m_posts.get();
    share.postsRefresh = facade ? &facade->postsRefreshNotifier : nullptr;
    share.copyText = [](QString text) { media::MediaSaveTargets::copyText(text); };
    // The desktop's share target is the clipboard; the subject heads the text there.
    share.shareText = [](QString text, QString subject) {
        const QString shared = subject.isEmpty() ? text : subject + u"\n\n"_s + text;
        return media::MediaSaveTargets::shareFiles({}, shared);
    };
    share.playShareSound = [] { SoundService::instance().playShareSound(); };
    share.feedFilter = cards.feedFilter;
    share.webSiteUrl = AppConfig::instance().webSiteUrl;

    if (facade)
        ChatDirectory::setCurrent(m_chats.get());
}

AppServices::~AppServices() {
    if (ChatDirectory::current() == m_chats.get())
        ChatDirectory::setCurrent(nullptr);
}

std::shared_ptr<AppServices> AppServices::forProcess() {
    SupabaseService& facade = SupabaseService::instance();
    Options options;
    options.client = &facade.client();
    options.facade = &facade;
    return std::make_shared<AppServices>(options);
}

std::shared_ptr<AppServices> AppServices::forClient(supabase::SupabaseClient& client) {
    Options options;
    options.client = &client;
    return std::make_shared<AppServices>(options);
}

ScreenOpener& AppServices::screens() const {
    return *m_screens;
}

FeedContent::Services AppServices::feed() const {
    FeedContent::Services s;
    s.client = m_options.client;
    s.feed = m_feed.get();
    s.cards = m_cards.get();
    SupabaseService* facade = m_options.facade;
    if (facade) {
        s.postsRefresh = &facade->postsRefreshNotifier;
        s.blockedUsers = &facade->blockedUserIdsNotifier;
        s.offline = &OfflineService::instance().isOffline;
        s.flushPending = [] { return OfflineQueueService::instance().flushPending(); };
    }
    s.suggestionsCard = [](std::function<void()> onClose) -> QWidget* {
        return new FollowSuggestionsCard(std::move(onClose));
    };
    s.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    s.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
    s.playErrorSound = [] { SoundService::instance().playErrorSound(); };
    const std::weak_ptr<const AppServices> root = weak_from_this();
    const PostCreateBar::Services bar = createBar();
    s.createBar = [root, bar, facade](QWidget* page) -> QWidget* {
        QPointer<QWidget> host{page};
        return new PostCreateBar(
            {},
            [root, host, facade] {
                const auto services = root.lock();
                if (!host || !services)
                    return;
                // The feed reloads on the shared counter once the post exists.
                openNewPostSheet(
                    host,
                    [facade] {
                        if (!facade)
                            return;
                        Notifier<int>& refresh = facade->postsRefreshNotifier;
                        refresh.set(refresh.value() + 1);
                    },
                    services->composer());
            },
            bar);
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
    s.postsApi = m_posts.get();
    SupabaseService* facade = m_options.facade;
    if (facade) {
        s.lastCreatedPost = &facade->lastCreatedPostNotifier;
        s.blockedCommunities = &facade->blockedCommunityIdsNotifier;
        s.blockedUsers = &facade->blockedUserIdsNotifier;
        s.offline = &OfflineService::instance().isOffline;
        s.blockedUserIds = [facade] { return facade->blockedUserIdsNotifier.value(); };
        s.loadBlockedCommunities = [facade]() -> QCoro::Task<> {
            co_await facade->loadBlockedCommunitiesCache();
        };
        s.followedUsers = []() -> QCoro::Task<QSet<QString>> {
            const QList<PickerUser> users =
                co_await SocialGraphApi::instance().fetchFollowingUsers();
            QSet<QString> ids;
            for (const PickerUser& u : users)
                ids.insert(u.id);
            co_return ids;
        };
    }
    // Hand-over points: the stories bar and the followed spaces' posts plug in here.
    s.storiesBar = {};
    s.followedSpacesPosts = {};
    s.suggestionsCard = [](std::function<void()> onClose) -> QWidget* {
        return new FollowSuggestionsCard(std::move(onClose));
    };
    PostsApi* posts = m_posts.get();
    s.hidePostPermanently = [posts](QString id) { return posts->hidePostPermanently(id); };
    s.prefetchMedia = [](QStringList urls) -> QCoro::Task<> {
        co_await VideoPreloadManager::prefetchList(urls);
    };
    s.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    MediaApi* media = m_media.get();
    s.quickButtons = [media, posts](QWidget* page) -> QList<QWidget*> {
        return {new QuickAudioFab(*media, *posts, page), new QuickCameraFab(*media, *posts, page)};
    };
    // The existing composer; its post reaches the tab through the last-created-post notifier.
    ComposerServices composer = *m_composer;
    s.openComposer = [composer](QWidget* page, MomentsPage::PostCallback) {
        openNewPostSheet(page, {}, composer);
    };
    const PostCreateBar::Services bar = createBar();
    s.createBar = [bar, composer](QWidget* page, MomentsPage::PostCallback) -> QWidget* {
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
    if (m_options.facade)
        s.videosRefresh = &m_options.facade->videosRefreshNotifier;
    if (m_options.facade)
        s.mutedUserIds = [] {
            return SocialGraphApi::instance().getContentMutedUserIds(u"videos"_s);
        };
    return s;
}

PostCreateBar::Services AppServices::createBar() const {
    PostCreateBar::Services s;
    s.media = m_media.get();
    s.posts = m_posts.get();
    supabase::SupabaseClient* client = m_options.client;
    s.metadataAvatar = [client] {
        const auto user = client->auth().currentUser();
        return user ? user->userMetadata.value(u"avatar_url"_s).toString() : QString();
    };
    return s;
}

DraftsWidget::Services AppServices::drafts() const {
    DraftsWidget::Services s;
    s.box = m_composer->box;
    s.userId = m_composer->userId;
    ComposerServices composer = *m_composer;
    s.openMainComposer = [composer](QWidget* context, std::function<void()> onPosted) {
        openNewPostSheet(context, std::move(onPosted), composer);
    };
    return s;
}

QWidget* AppServices::chatPage(const QString& chatId, const QString& otherUserId,
                               const QString& otherUserName, const QString& otherUserAvatar) {
    ChatPage::Options options;
    options.api = m_chatsApi.get();
    options.themes = m_chatThemes.get();
    SupabaseService* facade = m_options.facade;
    if (facade) {
        // The process's services speak for the process's client only.
        options.canMessageUser = [](QString userId) {
            return FollowRequestService::instance().canMessageUser(std::move(userId));
        };
        options.isBlockedByCurrentUser = [](QString userId) {
            return SocialGraphApi::instance().isBlockedByCurrentUser(std::move(userId));
        };
        options.isBlockedByOtherUser = [](QString userId) {
            return SocialGraphApi::instance().isBlockedByOtherUser(std::move(userId));
        };
        options.blockUser = [](QString userId) {
            return SocialGraphApi::instance().blockUser(std::move(userId));
        };
        options.unblockUser = [](QString userId) {
            return SocialGraphApi::instance().unblockUser(std::move(userId));
        };
        options.onlineUserIds = &PresenceApi::instance().onlineUserIdsNotifier();
        options.openBlockedUsers = [](QWidget* from) {
            Navigator::of(from).push(new BlockedUsersPage);
        };
    }
    options.playSentSound = [] { SoundService::instance().playMessageSentSound(); };
    options.playReceivedSound = [] { SoundService::instance().playMessageReceivedSound(); };
    ChatsApi* chats = m_chatsApi.get();
    options.openChatSettings = [chats](QWidget* from) {
        ChatSettingsPage::Options settings;
        settings.api = chats;
        Navigator::of(from).push(new ChatSettingsPage(settings));
    };
    options.openProfile = [](QWidget* from, QString userId, QString name) {
        ScreenOpener::of(from).openProfile(from, userId, name);
    };
    return keepAliveWith(
        new ChatPage(chatId, otherUserId, otherUserName, otherUserAvatar, std::move(options)));
}

QWidget* AppServices::profilePage(const QString& userId, const QString& userName) {
    ProfilePage::Options options;
    options.cards = m_cards.get();
    return keepAliveWith(new ProfilePage(userId, userName, options));
}

QWidget* AppServices::keepAliveWith(QWidget* page) {
    if (page)
        new RootHold(shared_from_this(), page);
    return page;
}

void AppServices::attachTo(QWidget* host) {
    ScreenOpener::attach(host, m_screens.get());
}

} // namespace halvio
