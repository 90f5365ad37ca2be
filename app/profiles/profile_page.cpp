/*
 * Shows one user's profile and keeps it current. _loadProfile() checks blocks, reads profile,
 * privacy settings, posts and files into locals, then stores them all together and calls
 * rebuild(), which picks the loading, blocked or full view from _isLoading and _isBlocked. Smaller
 * changes, such as new posts, follow counts or a follow made elsewhere, update the model and
 * refresh only the tabs or header. Because coroutines may outlive the page or overlap, results are
 * applied only after checking a weak pointer and, for loads and relationship reads, a ticket.
 */
#include "app/profiles/profile_page.h"

#include "app/badges/interactive_gold_verified_badge.h"
#include "app/badges/interactive_verified_badge.h"
#include "app/badges/local_awards_store.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/session_services.h"
#include "app/core/user_settings_api.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_create_api.h"
#include "app/posts/posts_parts.h"
#include "app/profiles/profile_labels.h"
#include "app/profiles/profile_page_rules.h"
#include "app/profiles/profile_parts.h"
#include "app/profiles/profile_services.h"
#include "app/profiles/profile_side_panels.h"
#include "app/profiles/profile_tabs.h"
#include "app/profiles/profiles_api.h"
#include "app/profiles/profiles_logging.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_stats.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/social_graph_events.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/postgres_change_payload.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/shimmer.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kBlockedRed{QRgb(0xFFB71C1C)};

// User id "42" gives "profile_42_cache"; the posts are stored under a key of their own.
QString profileCacheKey(const QString& userId) {
    return u"profile_"_s + userId + u"_cache"_s;
}

QString postsCacheKey(const QString& userId) {
    return u"profile_posts_"_s + userId + u"_cache"_s;
}

// These buttons show only an icon, so one without a tooltip uses its object name as accessible
// name and is never left without one.
QToolButton* appBarButton(QWidget* parent, const QString& name, const QString& icon,
                          const QString& tooltip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Icons::icon(icon, parent->palette().color(QPalette::WindowText), 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip.isEmpty() ? name : tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// api() reads m_options, so m_options has to be initialised before m_reads.
ProfilePage::ProfilePage(const QString& userId, const QString& userName, Options options,
                         QWidget* parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_userName(userName)
    , m_options(options)
    , m_reads(api().ownedBy(this))
    , m_root(new QVBoxLayout(this)) {
    Q_ASSERT(m_options.cards);
    setObjectName(u"profile"_s);
    setLayoutDirection(Qt::RightToLeft);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    rebuild();
    // After the first frame. The visit is recorded by the load once the block checks passed.
    QTimer::singleShot(0, this, [this] { spawn(_loadProfile(), u"profile load"_s); });
    subscribeLivePosts();
    // A post this session creates shows on its author's profile at once, whatever the stream
    // has heard yet.
    if (PostsParts* posts = m_options.cards->posts)
        posts->create.lastCreatedPostNotifier.listen(this, [this](const std::optional<Post>& post) {
            if (post && post->userId == m_userId)
                _showNewPost(*post);
        });
    // A follow or unfollow made anywhere moves this profile's counts and status.
    connect(&api().socialGraph().events(), &SocialGraphEvents::relationChanged, this,
            [this](const QString& readerId, const QString& userId) {
                // The ids in the event are compared with the lower-case form of this one. Either
                // side may match, since the shown user can be the one who follows as well as the
                // one followed. During a load the event is dropped, because a load that succeeds
                // reads the relationship and the counts itself.
                const QString shown = m_userId.toLower();
                if ((userId != shown && readerId != shown) || _isLoading)
                    return;
                spawn(_loadRelationshipState(), u"profile relationship"_s);
                spawn(_refreshFollowCounts(), u"profile follow counts"_s);
            });
}

QWidget* ProfilePage::open(std::shared_ptr<ProfileServices> services, const QString& userId,
                           const QString& userName) {
    if (services->opened)
        services->opened(userId);
    auto* page = new ProfilePage(userId, userName, services->page);
    // The page works through the options copied from services, so services is handed over to be
    // kept alive with it.
    return keepAliveWith(page, std::move(services));
}

ProfilePage::~ProfilePage() {
    // Only a page that got as far as creating a channel has one to give back.
    if (m_livePosts && m_options.cards && m_options.cards->client)
        m_options.cards->client->removeChannel(m_livePosts);
}

void ProfilePage::subscribeLivePosts() {
    supabase::SupabaseClient* client = m_options.cards ? m_options.cards->client : nullptr;
    // The id goes into a filter: only a well-formed one is listened for.
    const QUuid user = QUuid::fromString(m_userId);
    if (!client || user.isNull())
        return;
    // Written back from the parsed value, so the filter and the channel name get the canonical
    // form without braces, however the id was spelled.
    const QString id = user.toString(QUuid::WithoutBraces);
    try {
        supabase::PostgresChangeFilter inserts{.event = supabase::PostgresChangeEvent::Insert,
                                               .table = u"posts"_s,
                                               .filter = u"user_id=eq."_s + id};
        m_livePosts = client->channel(u"public:posts:user:"_s + id);
        m_livePosts->onPostgresChanges(
            this, inserts, [this](const supabase::PostgresChangePayload& change) {
                // Only the id is taken from the change; _onLivePost() then reads the full post
                // through the API.
                const QString postId = change.newRecord.value(u"id"_s).toString();
                if (!postId.isEmpty())
                    spawn(_onLivePost(postId), u"profile live post"_s);
            });
        m_livePosts->subscribe();
    } catch (const std::exception& e) {
        // Live updates are an extra: without them the page still shows what its loads bring.
        qCDebug(lcProfiles) << "profile posts not subscribed:" << e.what();
    }
}

// Having a channel is not enough, as subscribing completes later; only the joined state counts as
// listening.
bool ProfilePage::listensForNewPosts() const {
    return m_livePosts && m_livePosts->state() == supabase::RealtimeChannel::State::Joined;
}

// The id is passed by value because the coroutine still needs it after the caller's string is
// gone.
QCoro::Task<> ProfilePage::_onLivePost(QString postId) {
    QPointer self{this};
    std::optional<Post> post;
    try {
        QCoro::Task<std::optional<Post>> reading = reads().fetchUserPost(m_userId, postId);
        post = co_await std::move(reading);
    } catch (const std::exception& e) {
        // Gone with the page, or unreadable: the next load shows it.
        qCDebug(lcProfiles) << "live post not read:" << e.what();
        co_return;
    }
    if (self && post)
        _showNewPost(*post);
}

// Can be called twice for one post, once by the notifier for posts made in this session and once
// by the live stream, so it has to cope with a post that is already listed.
void ProfilePage::_showNewPost(const Post& post) {
    const QString postId = post.id;
    // The load under way lists it itself.
    if (_isLoading || _isBlocked || showsLockedView())
        return;
    // Must be determined before _applyPostUpdate(), after which the post is in the list in any
    // case. With 12 posts, a new one sets the count to 13; when it arrives again it replaces
    // itself and the count stays at 13.
    const bool listed = std::any_of(_posts.cbegin(), _posts.cend(),
                                    [&postId](const Post& p) { return p.id == postId; });
    _applyPostUpdate(post);
    if (!listed && _stats) {
        _stats->posts = _posts.size();
        headerChanged();
    }
}

ProfilesApi& ProfilePage::api() const {
    Q_ASSERT(m_options.api);
    return *m_options.api;
}

PostCardContext& ProfilePage::cards() const {
    return *m_options.cards;
}

ProfileParts& ProfilePage::parts() const {
    Q_ASSERT(m_options.parts);
    return *m_options.parts;
}

// Until a profile with a name is loaded, the name given on opening is used.
QString ProfilePage::displayName() const {
    if (_profile && !_profile->name.isEmpty())
        return _profile->name;
    return m_userName;
}

void ProfilePage::_recordVisit() {
    if (!m_options.recordVisit || m_visitRecorded || _isOwnProfile)
        return;
    // Set before the request starts, so a reload of the same page does not record a second visit.
    m_visitRecorded = true;
    spawn(api().recordProfileVisit(m_userId), u"profile visit"_s);
}

// Runs in stages: block checks, profile, privacy settings, posts and files, then a single switch
// to the new state. Everything read is kept in locals until then, so a load that is overtaken or
// fails midway leaves no mixture of old and new data.
QCoro::Task<> ProfilePage::_loadProfile() {
    QPointer self{this};
    // Identifies this load. After its awaits the method checks both the page and the ticket, and
    // leaves without touching any member if either no longer holds.
    const Generation::Ticket ticket = m_loads.next();
    const QString userId = m_userId;
    ProfilesApi& profiles = reads();
    SocialGraphApi& graph = profiles.socialGraph();
    _isLoading = true;
    rebuild();
    _isOwnProfile = api::currentUserId(profiles.client()) == userId;
    const bool own = _isOwnProfile;
    try {
        if (!own) {
            // Unreadable checks count as blocked (the social graph fails closed).
            bool blocked = graph.isUserBlockedCached(userId);
            if (!blocked) {
                // Both ways at once: either one blocks the page.
                QCoro::Task<bool> byMe = graph.isBlockedByCurrentUser(userId);
                QCoro::Task<bool> byThem = graph.isBlockedByOtherUser(userId);
                const bool mine = co_await std::move(byMe);
                const bool theirs = co_await std::move(byThem);
                blocked = mine || theirs;
            }
            if (!self || !ticket)
                co_return;
            if (blocked) {
                _onBlocked();
                co_return;
            }
            _recordVisit();
        }
        OfflineService& offline = OfflineService::instance();
        const std::function<QCoro::Task<std::optional<UserProfile>>()> readProfile =
            whileShown<std::optional<UserProfile>>(
                this, [&profiles, userId] { return profiles.fetchProfile(userId); });
        const std::optional<UserProfile> noProfile;
        const std::function<QCoro::Task<QList<Post>>()> readPosts = whileShown<QList<Post>>(
            this, [&profiles, userId] { return profiles.fetchPostsByUserIncludeSpaces(userId); });
        const std::function<QCoro::Task<QList<PostFile>>()> readFiles = whileShown<QList<PostFile>>(
            this, [&profiles, userId] { return profiles.fetchUserFiles(userId); });
        // These fallbacks and the read functions are named locals because the tasks below may be
        // started now and awaited much later; temporaries would be gone by then.
        const QList<Post> noPosts;
        const QList<PostFile> noFiles;
        std::optional<UserProfile> profile =
            co_await offline.safeApiCall(readProfile, noProfile, 2);
        if (!self || !ticket)
            co_return;
        // The user's own posts and files need no privacy settings: read beside them.
        std::optional<QCoro::Task<QList<Post>>> postsReading;
        std::optional<QCoro::Task<QList<PostFile>>> filesReading;
        if (own) {
            postsReading.emplace(offline.safeApiCall(readPosts, noPosts, 2));
            filesReading.emplace(offline.safeApiCall(readFiles, noFiles, 1));
        }

        // When this column can be read it decides about the birth date, and the settings row is
        // asked only in its absence.
        const std::optional<bool> birthColumn = co_await profiles.fetchShowBirthDate(userId);
        if (!self || !ticket)
            co_return;
        // A first value from the profile row. The settings replace it below, and the row is then
        // applied once more: row locked and settings unlocked still ends up locked.
        bool locked = !own && profile && profile->profileLocked;
        // Start from the values now in use, so unreadable settings leave them unchanged.
        bool showEmail = _showEmail, showPhone = _showPhoneNumber, showBirth = _showBirthDate;
        if (birthColumn)
            showBirth = *birthColumn;
        // Has its own handler so that missing privacy settings don't end the whole load.
        try {
            const JsonRow settings = co_await profiles.settings().fetchSettingsForUser(userId);
            if (!self || !ticket)
                co_return;
            locked = settings.flag(u"profile_locked");
            showEmail = settings.flag(u"show_email");
            showPhone = settings.flag(u"show_phone_number");
            // Without a stored choice the birth date counts as shown.
            if (!birthColumn)
                showBirth = settings.value(u"show_birth_date").toBool(true);
        } catch (const std::exception& e) {
            qCDebug(lcProfiles) << "privacy settings unreadable:" << ErrorUtils::errorText(e);
        }
        if (!self || !ticket)
            co_return;
        // The row's own lock also holds when the settings say otherwise: the backend withholds
        // the posts either way.
        if (!own && profile && profile->profileLocked)
            locked = true;

        QList<Post> posts;
        QList<PostFile> files;
        // For a locked profile of someone else nothing is requested, both lists stay empty and the
        // post count becomes 0. An owner sees everything regardless of the lock.
        if (own || !locked) {
            if (!postsReading) {
                postsReading.emplace(offline.safeApiCall(readPosts, noPosts, 2));
                filesReading.emplace(offline.safeApiCall(readFiles, noFiles, 1));
            }
            const QList<Post> fetched = co_await std::move(*postsReading);
            if (!self || !ticket)
                co_return;
            posts.reserve(fetched.size());
            for (const Post& post : fetched)
                if (!ProfilePageRules::isPlacePost(post))
                    posts.append(post);
            // A file is kept only if its post survived the filter above: if post B was dropped as
            // a place post, the files attached to B go with it.
            QSet<QString> ids;
            for (const Post& post : posts)
                ids.insert(post.id);
            const QList<PostFile> allFiles = co_await std::move(*filesReading);
            if (!self || !ticket)
                co_return;
            for (const PostFile& file : allFiles)
                if (ids.contains(file.postId))
                    files.append(file);
        }

        // When the read brought no profile, the copy saved by an earlier load is used; a fresh
        // profile replaces that copy.
        if (!profile) {
            if (const auto cached = OfflineCacheService::loadJson(profileCacheKey(userId));
                cached && cached->isObject())
                profile = UserProfile::fromMap(cached->toObject());
        } else {
            OfflineCacheService::saveJson(profileCacheKey(userId), QJsonValue(profile->toMap()));
        }
        ProfilePageRules::orderPosts(posts);
        // An empty list is not written, so a copy saved earlier stays in place.
        if ((own || !locked) && !posts.isEmpty()) {
            // Hundreds of posts take tens of milliseconds to write out: not on this thread.
            // Taken after the sort, which would otherwise copy the list the copy shares.
            const auto maps = [posts] {
                QJsonArray out;
                for (const Post& post : posts)
                    out.append(post.toMap());
                return QJsonValue(out);
            };
            spawn(OfflineCacheService::saveJsonAside(postsCacheKey(userId), maps),
                  u"profile posts copy"_s);
        }

        // The newest load applies everything at once.
        _profile = profile;
        _posts = posts;
        _files = files;
        _profileLocked = locked;
        _showEmail = showEmail;
        _showPhoneNumber = showPhone;
        _showBirthDate = showBirth;
        // Counted from the filtered list, so posts left out above add neither to the count nor to
        // the views: three posts with 10, 5 and 0 views give 3 posts and 15 views. The follower
        // number from the profile row is provisional until the counts are read at the end.
        Stats stats;
        stats.followers = profile ? profile->followersCount : 0;
        stats.posts = posts.size();
        for (const Post& post : posts)
            stats.views += post.viewsCount;
        _stats = stats;
        // Ends the blocked state after a successful unblock(); until this point the flag keeps its
        // old value.
        _isBlocked = false;
        _isLoading = false;
        // rebuild() chooses the view from the flags just set, so it must come after them.
        dataChanged();

        // Started without waiting, so neither delays the rest of the load.
        spawn(_loadAwardedMedals(), u"profile medals"_s);
        spawn(_loadRelationshipState(), u"profile relationship"_s);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "profile load failed:" << ErrorUtils::errorText(e);
        // The skeletons have to give way after a failure too. What was loaded before is shown
        // again, and the load is not counted as completed.
        if (self && ticket) {
            _isLoading = false;
            dataChanged();
        }
        co_return;
    }

    // From here on the page is already visible, so these late answers refresh only the header, and
    // this one does so only if the value changed.
    if (!own) {
        const bool followsYou = co_await graph.isFollowedBy(userId);
        if (!self || !ticket)
            co_return;
        if (followsYou != _followsYou) {
            _followsYou = followsYou;
            headerChanged();
        }
    }
    const std::optional<FollowStats> counts = co_await reads().fetchFollowCounts(userId);
    if (!self || !ticket)
        co_return;
    applyFollowCounts(counts);
    if (self && ticket) {
        // Counted only once the follow counts are in as well. A load that ends in the blocked view
        // is counted in _onBlocked().
        ++m_completedLoads;
    }
}

// Removes everything already loaded about the user before switching the view, so nothing of it
// remains behind the blocked page.
void ProfilePage::_onBlocked() {
    _profile.reset();
    _posts.clear();
    _files.clear();
    _stats.reset();
    _isBlocked = true;
    _isLoading = false;
    dataChanged();
    ++m_completedLoads;
    QPointer self{this};
    // Leaving is postponed to the event loop, because this method is called from inside a running
    // load and popping may destroy the page. The message comes before the pop, while the page
    // still exists. If there is no screen to return to, the blocked view stays with its unblock
    // button.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        Navigator* navigator = Navigator::maybeOf(self);
        if (!navigator || !navigator->canPop())
            return;
        showSnackBar(self, u"هذا المستخدم محظور"_s);
        navigator->pop();
    });
}

// Writes the follower number to both the profile and the stats, so that the two don't drift apart.
void ProfilePage::applyFollowCounts(const std::optional<FollowStats>& counts) {
    // A failed counter read keeps the counts shown.
    if (counts && _profile) {
        _profile->followersCount = counts->followersCount;
        _profile->followingCount = counts->followingCount;
        if (_stats)
            _stats->followers = counts->followersCount;
        headerChanged();
    }
}

QCoro::Task<> ProfilePage::_refreshFollowCounts() {
    QPointer self{this};
    QCoro::Task<std::optional<FollowStats>> reading = reads().fetchFollowCounts(m_userId);
    const std::optional<FollowStats> counts = co_await std::move(reading);
    // Discarded during a load, which fetches the counts itself.
    if (self && !_isLoading)
        applyFollowCounts(counts);
}

// Reads block, follow and mute states one after another into locals and stores them together at
// the end. Does nothing on the reader's own profile or when nobody is signed in.
QCoro::Task<> ProfilePage::_loadRelationshipState() {
    QPointer self{this};
    const std::optional<QString> me = api::currentUserId(reads().client());
    if (_isOwnProfile || !me)
        co_return;
    const QString userId = m_userId;
    // Remembers the state of local edits before reading. setBlockedByMe(), setFollowStatus() and
    // setMutes() invalidate it, and then the whole result is dropped: a mute switched on while the
    // reads are out is not overwritten by the older answer.
    const Generation::Ticket edits = m_relationEdits.current();
    SocialGraphApi& graph = reads().socialGraph();
    const QString postsKind = u"posts"_s, storiesKind = u"stories"_s, videosKind = u"videos"_s;
    bool blockedByMe = false;
    QString status = _followStatus;
    bool muted = _isMuted, postsMuted = _isPostsMuted, storiesMuted = _isStoriesMuted,
         videosMuted = _isVideosMuted;
    // Each read has its own handler, so a failure leaves just that value at its starting one and
    // the others are still read.
    try {
        blockedByMe = co_await graph.isBlockedByCurrentUser(userId);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    try {
        status = co_await reads().follows().getFollowStatus(userId);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    try {
        muted = co_await graph.isUserMutedByCurrentUser(userId);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    try {
        postsMuted = co_await graph.isUserContentMuted(userId, postsKind);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    try {
        storiesMuted = co_await graph.isUserContentMuted(userId, storiesKind);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    try {
        videosMuted = co_await graph.isUserContentMuted(userId, videosKind);
    } catch (const std::exception&) {
    }
    // A change made meanwhile (the options sheet) is newer than what was read.
    if (!self || !edits.isCurrent())
        co_return;
    _isBlockedByMe = blockedByMe;
    _followStatus = status;
    _isMuted = muted;
    _isPostsMuted = postsMuted;
    _isStoriesMuted = storiesMuted;
    _isVideosMuted = videosMuted;
}

QCoro::Task<> ProfilePage::_loadAwardedMedals() {
    // Locally stored medals come first and the granted ones are added without duplicates: local 3,
    // 5 and granted 5, 8 give 3, 5, 8. If the granted ones can't be read, the local ones are still
    // used.
    QList<int> ids = LocalAwardsStore::getGrantedMedalIds(m_userId);
    if (m_options.grantedMedals) {
        QPointer self{this};
        try {
            const QString userId = m_userId;
            const QList<int> granted = co_await m_options.grantedMedals(userId);
            if (!self)
                co_return;
            for (const int id : granted)
                if (!ids.contains(id))
                    ids.append(id);
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCDebug(lcProfiles) << "granted medals not read:" << ErrorUtils::errorText(e);
        }
    }
    // With no ids at all, the keys already shown are kept.
    if (ids.isEmpty())
        co_return;
    _awardedMedalKeys = ProfilePageRules::medalKeysFor(ids);
}

// Replaces the post with the same id or adds it as a new one, then tells the tabs which post
// changed.
void ProfilePage::_applyPostUpdate(const Post& post) {
    auto it = std::find_if(_posts.begin(), _posts.end(),
                           [&post](const Post& p) { return p.id == post.id; });
    if (it != _posts.end())
        *it = post;
    else
        _posts.prepend(post);
    // Sorting follows both branches, so the front position of a newly added post is not final.
    ProfilePageRules::orderPosts(_posts);
    // Only the model: rebuilding here would swap the cards under the reader's pointer.
    if (m_tabs)
        m_tabs->postUpdated(post.id);
}

void ProfilePage::_removePostsOfUser(const QString& userId) {
    // Only the model changes here. The tabs are told if they exist, which is not the case in the
    // loading and blocked views.
    _posts.removeIf([&userId](const Post& p) { return p.userId == userId; });
    if (m_tabs)
        m_tabs->postsRemoved();
}

void ProfilePage::setReportSent(bool sent) {
    _reportSent = sent;
}

void ProfilePage::setBlockedByMe(bool blocked) {
    // Makes a relationship read that is still under way discard its answer, which would be older
    // than this change.
    m_relationEdits.invalidate();
    _isBlockedByMe = blocked;
}

void ProfilePage::setFollowStatus(const QString& status) {
    m_relationEdits.invalidate();
    _followStatus = status;
}

void ProfilePage::setMutes(bool user, bool posts, bool stories, bool videos) {
    m_relationEdits.invalidate();
    _isMuted = user;
    _isPostsMuted = posts;
    _isStoriesMuted = stories;
    _isVideosMuted = videos;
}

void ProfilePage::dataChanged() {
    rebuild();
}

// Without tabs there is no header to update in place, so the whole view is built again.
void ProfilePage::headerChanged() {
    if (!m_tabs) {
        dataChanged();
        return;
    }
    // In place: the tab, its scroll position and the header's offset stay.
    m_tabs->refreshHeader();
    // The panel exists only in the wide layout. The new one gets the same parent, which keeps it
    // in the same row.
    if (QWidget* old = m_infoPanel) {
        m_infoPanel = ProfileSidePanels::buildInfoPanel(*this, old->parentWidget());
        // replaceWidget() returns the old layout item and leaves its deletion to the caller. The
        // old widget itself is not deleted by this and is retired separately.
        delete old->parentWidget()->layout()->replaceWidget(old, m_infoPanel);
        old->hide();
        old->deleteLater();
    }
}

void ProfilePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = ProfilePageRules::showsSidePanels(width());
    // Only crossing the width limit matters, not every resize. The loading and blocked views look
    // the same at any width, and the next rebuild() measures again anyway.
    if (wide != m_wide && !_isLoading && !(_isBlocked && !_isOwnProfile))
        rebuild();
}

// Replaces the entire content, which also loses the selected tab and scroll positions;
// headerChanged() exists for changes that shouldn't cost that.
void ProfilePage::rebuild() {
    m_wide = ProfilePageRules::showsSidePanels(width());
    if (m_content) {
        m_root->removeWidget(m_content);
        // Deletion waits for the event loop, so the old content is hidden at once to keep it from
        // showing beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    // Both pointed into the content just retired. buildFull() sets them again as needed, and
    // elsewhere a null value tells that the full view is not up.
    m_tabs = nullptr;
    m_infoPanel = nullptr;
    // Loading is tested first, so a reload after unblocking shows skeletons although _isBlocked is
    // still set.
    if (_isLoading)
        m_content = buildLoading();
    else if (_isBlocked && !_isOwnProfile)
        m_content = buildBlocked();
    else
        m_content = buildFull();
    m_root->addWidget(m_content);
}

QWidget* ProfilePage::buildLoading() {
    auto* page = new QWidget(this);
    page->setObjectName(u"profileLoading"_s);
    auto* column = new QVBoxLayout(page);
    QLabel* title = makeProfileBoldLabel(u"الملف الشخصي"_s, page);
    title->setObjectName(u"profileTitle"_s);
    column->addWidget(title);
    for (int i = 0; i < 8; ++i) {
        auto* skeleton = new Shimmer(page);
        skeleton->setObjectName(u"profilePostSkeleton"_s);
        skeleton->setMinimumHeight(72);
        column->addWidget(skeleton);
    }
    column->addStretch(1);
    return page;
}

QWidget* ProfilePage::buildBlocked() {
    auto* page = new QWidget(this);
    page->setObjectName(u"profileBlocked"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QLabel(u"ملف مستخدم"_s, page);
    bar->setObjectName(u"profileTitle"_s);
    // A label paints no background of its own; without this the red window colour would not
    // appear.
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, kBlockedRed);
    barPalette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPalette);
    bar->setMargin(14);
    column->addWidget(bar);
    column->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setPixmap(Icons::pixmap(u"block"_s, kBlockedRed, 64));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* text = new QLabel(u"هذا المستخدم محظور"_s, page);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* unblockButton = new QPushButton(u"إلغاء الحظر"_s, page);
    unblockButton->setObjectName(u"profileUnblock"_s);
    column->addWidget(unblockButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(unblockButton, &QPushButton::clicked, this,
            [this] { spawn(unblock(), u"profile unblock"_s); });
    return page;
}

// On failure the blocked view stays and the reader gets the reason, provided the page still
// exists.
QCoro::Task<> ProfilePage::unblock() {
    QPointer self{this};
    const QString userId = m_userId;
    try {
        co_await api().socialGraph().unblockUser(userId);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(self, u"فشل إلغاء الحظر: "_s + ErrorUtils::errorText(e));
        co_return;
    }
    if (!self)
        co_return;
    // A full load is needed because _onBlocked() cleared all data. It repeats the block checks, so
    // if the other user still blocks the reader, the page becomes blocked again.
    co_await _loadProfile();
}

// Built from the current profile and ownership, so it is right only until those change; a
// rebuild() creates it afresh.
QWidget* ProfilePage::buildAppBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"profileAppBar"_s);
    auto* row = new QHBoxLayout(bar);
    QLabel* title = makeProfileBoldLabel(displayName(), bar, 1.2);
    title->setObjectName(u"profileTitle"_s);
    row->addWidget(title, 1);
    if (_isOwnProfile) {
        QToolButton* switcher =
            appBarButton(bar, u"profileAccountSwitcher"_s, u"keyboard_arrow_down"_s, {});
        connect(switcher, &QToolButton::clicked, this,
                [this] { this->parts().openAccountSwitcher(*this); });
        row->insertWidget(1, switcher);
    }
    // The marks beside the name, the same tappable ones as everywhere else.
    const QString markName = _profile ? _profile->name : m_userName;
    if (_profile && _profile->isVerified) {
        auto* badge = new InteractiveVerifiedBadge(16, markName, m_userId, bar);
        badge->setObjectName(u"profileVerified"_s);
        // Position 1 is directly after the title, so the badge lands between the name and the
        // account switcher, which was inserted there earlier.
        row->insertWidget(1, badge);
    }
    if (_profile && _profile->isGoldVerified) {
        auto* badge = new InteractiveGoldVerifiedBadge(16, markName, m_userId, bar);
        badge->setObjectName(u"profileGoldVerified"_s);
        row->insertWidget(2, badge);
    }
    using Open = void (ProfileParts::*)(ProfilePage&);
    const auto addAction = [&](const QString& name, const QString& icon, const QString& tip,
                               Open open) {
        QToolButton* button = appBarButton(bar, name, icon, tip);
        connect(button, &QToolButton::clicked, this, [this, open] { (parts().*open)(*this); });
        row->addWidget(button);
    };
    if (_isOwnProfile) {
        addAction(u"profileVisitors"_s, u"visibility"_s, u"زوار الملف الشخصي"_s,
                  &ProfileParts::openVisitors);
        addAction(u"profileActivityLog"_s, u"history"_s, u"سجل النشاطات"_s,
                  &ProfileParts::openActivityLog);
        addAction(u"profileVerification"_s, u"verified_user"_s, u"طلب توثيق الحساب"_s,
                  &ProfileParts::openVerification);
        addAction(u"profileEdit"_s, u"edit"_s, {}, &ProfileParts::openPictureSheet);
    } else {
        addAction(u"profileMore"_s, u"more_vert"_s, u"المزيد"_s, &ProfileParts::openOptions);
    }
    return bar;
}

// Expects m_wide to be up to date, which rebuild() ensures before calling it.
QWidget* ProfilePage::buildFull() {
    auto* page = new QWidget(this);
    page->setObjectName(u"profileFull"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    // Created as a child of the page; in the wide layout, adding it to the row below moves it into
    // the frame.
    m_tabs = new ProfileTabs(*this, page);
    if (!m_wide) {
        column->addWidget(m_tabs, 1);
        return page;
    }
    auto* frame = new QWidget(page);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    m_infoPanel = ProfileSidePanels::buildInfoPanel(*this, frame);
    row->addWidget(m_infoPanel, 0, Qt::AlignTop);
    // With stretch factors 1, 100 and 1 the tabs take nearly all spare width until they reach this
    // maximum; after that the two outer stretches share the rest and keep them centred.
    m_tabs->setMaximumWidth(ProfilePageRules::kBodyMaxWidth);
    row->addStretch(1);
    row->addWidget(m_tabs, 100);
    row->addStretch(1);
    // No pointer to this panel is kept, so headerChanged() leaves it alone and only a rebuild()
    // renews it.
    row->addWidget(ProfileSidePanels::buildActionsPanel(*this, frame), 0, Qt::AlignTop);
    column->addWidget(frame, 1);
    return page;
}

} // namespace halvio
