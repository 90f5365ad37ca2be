/*
 * Answers what the profile screen asks of the backend: profiles, posts, files, counters and
 * visits. For another user's post list or single post, postsHiddenFromViewer() runs before the
 * query, and anonymous rows are dropped after it. Rows become posts in profilesPostFromRow() and
 * then pass through PostReadsApi for shared originals, reactions and stats. Side reads such as
 * files, counters and contact fields catch their errors and return a default, while errors of the
 * post queries reach the caller.
 */
#include "app/profiles/profiles_api.h"

#include "app/core/api_calls.h"

#include "app/accounts/accounts_api.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/posts/post_reads_api.h"
#include "app/profiles/profiles_logging.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString recordVisitFunction = u"record_profile_visit"_s;
const QString visitorStatsFunction = u"get_profile_visitor_stats"_s;
const QString contactFunction = u"get_profile_contact"_s;
const QString ownerParameter = u"p_profile_owner_id"_s;
const QString contactParameter = u"p_user_id"_s;
const QString postsTable = u"posts"_s;
const QString filesTable = u"post_files"_s;
const QString profilesTable = u"profiles"_s;
// The author is embedded through a named foreign key, which PostgREST needs when two tables are
// related in more than one way. profilesPostFromRow() reads its fields from these columns, so one
// removed here would look absent there.
const QString userPostColumns =
    u"id,is_anonymous,anonymous_name,user_id,content,created_at,type,media_url,media_urls,"
    "link_url,link_meta,bg_color,posts_privacy,likes_count,shares_count,comments_count,"
    "views_count,copies_count,comment_permission,is_pinned,pinned,shared_post_id,community_id,"
    "space_id,post_source_type,"
    "profiles!posts_user_id_fkey(name,avatar_url,posts_privacy,is_verified,is_gold_verified)"_s;
const QString fileColumns =
    u"id,post_id,user_id,file_name,file_type,file_size,file_url,created_at"_s;
// Files are read newest first, so beyond this number the oldest are left out.
constexpr int kMaxFiles = 400;

// A non-empty place id that is not the text "null" in any case.
bool profilesNamesPlace(const std::optional<QString>& id) {
    if (!id)
        return false;
    // Both "" and " NULL " count as no place, as some rows may hold the word instead of a real
    // null.
    const QString t = id->trimmed();
    return !t.isEmpty() && t.compare(u"null"_s, Qt::CaseInsensitive) != 0;
}

// One row of the user's posts as a Post: the embedded author flattened into the post's own
// author fields, the origin marked from the row.
Post profilesPostFromRow(const QJsonObject& row) {
    QJsonObject map = row;
    const QJsonValue embedded = row.value(u"profiles"_s);
    // The embedded author is accepted as an object or as a list holding one. If there is none, the
    // object is empty and the lines below give the default name, an empty picture and no badges.
    const QJsonObject author =
        embedded.isArray() ? embedded.toArray().first().toObject() : embedded.toObject();
    map.remove(u"profiles"_s);
    const QJsonValue name = author.value(u"name"_s);
    map.insert(u"name"_s, name.isString() ? name : QJsonValue(u"مستخدم"_s));
    map.insert(u"avatar_url"_s, author.value(u"avatar_url"_s).toString());
    map.insert(u"is_verified"_s, author.value(u"is_verified"_s).toBool());
    map.insert(u"is_gold_verified"_s, author.value(u"is_gold_verified"_s).toBool());
    if (row.value(u"posts_privacy"_s).isString())
        map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
    Post post = Post::fromMap(map);
    if (!post.bgColor)
        post.bgColor = u"#FFFFFF"_s;
    // Either of the two columns is enough to pin the post.
    post.isPinned = row.value(u"is_pinned"_s).toBool() || row.value(u"pinned"_s).toBool();
    // The source type or a usable place id marks the origin, so a row with only one of them is
    // still recognised.
    post.isCommunityPost =
        post.postSourceType == u"community_post"_s || profilesNamesPlace(post.communityId);
    post.isSpacePost = post.postSourceType == u"space_post"_s || profilesNamesPlace(post.spaceId);
    return post;
}

} // namespace

// The client and both APIs are kept by address and must outlive this object; the options are
// copied, including the pointers in them.
ProfilesApi::ProfilesApi(supabase::SupabaseClient& client, AccountsApi& accounts,
                         PostReadsApi& posts, Options options)
    : m_client(client)
    , m_accounts(&accounts)
    , m_options(options)
    , m_posts(&posts) {}

ProfilesApi::~ProfilesApi() = default;

// Makes a second API whose requests belong to the given owner, together with its own copies of the
// four APIs it relies on. The copies are created first because the constructor takes references to
// two of them. Moving the unique pointers into the view afterwards leaves the objects where they
// are, so those references stay valid.
std::unique_ptr<ProfilesApi> ProfilesApi::ownedBy(QObject* owner) {
    Options options = m_options;
    options.requestOwner = owner;
    std::unique_ptr<PostReadsApi> ownPosts = posts().ownedBy(owner);
    std::unique_ptr<AccountsApi> ownAccounts = accounts().ownedBy(owner);
    auto view = std::make_unique<ProfilesApi>(m_client, *ownAccounts, *ownPosts, options);
    view->m_ownPosts = std::move(ownPosts);
    view->m_ownAccounts = std::move(ownAccounts);
    view->m_ownSettings = settings().ownedBy(owner);
    view->m_ownSocialGraph = socialGraph().ownedBy(owner);
    // The copied options still point at this object's settings and social graph; they are
    // redirected to the view's own.
    view->m_options.settings = view->m_ownSettings.get();
    view->m_options.socialGraph = view->m_ownSocialGraph.get();
    return view;
}

// Needs the pointer in the options to be set, and so does settings(); ownedBy() uses both.
SocialGraphApi& ProfilesApi::socialGraph() const {
    return *m_options.socialGraph;
}

UserSettingsApi& ProfilesApi::settings() const {
    return *m_options.settings;
}

// The id is taken by value, here and in the other coroutines, because a reference to a caller's
// temporary could dangle after the first suspension. The signed-in user's own profile is returned
// as read, with no contact request.
QCoro::Task<std::optional<UserProfile>> ProfilesApi::fetchProfile(QString userId) {
    std::optional<UserProfile> profile = co_await accounts().fetchProfile(userId);
    if (!profile || api::currentUserId(m_client) == userId)
        co_return profile;
    // The public row never carries these; what the owner chose to show comes from the backend,
    // which checks the switches and blocks itself.
    profile->email.clear();
    profile->birthDate.reset();
    // The contact fields are an extra: if this call fails, the profile is still returned with both
    // of them blank.
    try {
        const supabase::RpcArguments args = supabase::RpcArguments().add(contactParameter, userId);
        const auto response = co_await m_requests->rpc(contactFunction, args);
        const JsonRow contact(response.data.toObject());
        profile->email = contact.text(u"email");
        // A missing or malformed date parses as invalid and leaves the birth date unset.
        const QDate birth = QDate::fromString(contact.text(u"birth_date"), Qt::ISODate);
        if (birth.isValid())
            profile->birthDate = birth;
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "shown contact fields unreadable:" << ErrorUtils::errorText(e);
    }
    co_return profile;
}

// Never fails towards the caller: being signed out, visiting one's own profile and a failed
// request all end quietly, so opening a profile does not depend on the visit being counted.
QCoro::Task<> ProfilesApi::recordProfileVisit(QString profileOwnerId) {
    const std::optional<QString> me = api::currentUserId(m_client);
    if (!me) {
        qCDebug(lcProfiles) << "visit not recorded: signed out";
        co_return;
    }
    if (*me == profileOwnerId)
        co_return;
    try {
        const supabase::RpcArguments args =
            supabase::RpcArguments().add(ownerParameter, profileOwnerId);
        co_await m_requests->rpc(recordVisitFunction, args);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "visit not recorded:" << ErrorUtils::errorText(e);
    }
}

// A failed read gives the same zeros as a profile without visitors; only the debug log tells them
// apart.
QCoro::Task<ProfileVisitorStats> ProfilesApi::getProfileVisitorStats(QString profileOwnerId) {
    try {
        const supabase::RpcArguments args =
            supabase::RpcArguments().add(ownerParameter, profileOwnerId);
        const auto response = co_await m_requests->rpc(visitorStatsFunction, args);
        co_return ProfileVisitorStats::fromMap(response.data);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "visitor counters unreadable:" << ErrorUtils::errorText(e);
    }
    co_return ProfileVisitorStats{};
}

// A locked profile settles the matter without reading the mutes. The lock check stands outside the
// try block, so its errors reach the caller instead of counting as not locked.
QCoro::Task<bool> ProfilesApi::postsHiddenFromViewer(QString userId) {
    if (co_await socialGraph().isProfileLockedForViewer(userId))
        co_return true;
    // A failed mute read only shows what the backend lets through.
    QSet<QString> muted;
    try {
        const QString postsKind = u"posts"_s;
        // Assigned before the second read starts, so if that one fails the general mutes still
        // apply.
        muted = co_await socialGraph().getMutedUserIds();
        const QSet<QString> postsMuted = co_await socialGraph().getContentMutedUserIds(postsKind);
        muted.unite(postsMuted);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "mutes unreadable:" << ErrorUtils::errorText(e);
    }
    co_return muted.contains(userId);
}

// Rows and posts are appended together and stay the same length: entry i of one belongs to entry i
// of the other when both go to linkSharedOriginals(). A skipped anonymous row is missing from
// both.
QCoro::Task<QList<Post>> ProfilesApi::postsFromUserRows(QJsonArray found, bool own) {
    QList<QJsonObject> rows;
    QList<Post> list;
    for (const QJsonValue& value : found) {
        const QJsonObject row = value.toObject();
        // Anonymous means anonymous: never on the author's profile for anyone else.
        if (!own && row.value(u"is_anonymous"_s).toBool())
            continue;
        rows.append(row);
        list.append(profilesPostFromRow(row));
    }
    // With nothing to show, the follow-up reads are skipped.
    if (list.isEmpty())
        co_return list;
    list = co_await posts().linkSharedOriginals(rows, std::move(list));
    co_return co_await posts().addReactionsAndStats(std::move(list));
}

QCoro::Task<QList<Post>> ProfilesApi::fetchPostsByUserIncludeSpaces(QString userId) {
    const std::optional<QString> me = api::currentUserId(m_client);
    // Signed out, the optional is empty and equals no id, so the viewer is treated as a stranger.
    const bool own = me == userId;
    if (!own && co_await postsHiddenFromViewer(userId))
        co_return {};
    const supabase::PostgrestFilterBuilder query =
        m_requests->from(postsTable)
            .select(userPostColumns)
            .eq(u"user_id"_s, userId)
            .order(u"created_at"_s, {.ascending = false});
    const auto response = co_await query;
    QCoro::Task<QList<Post>> mapping = postsFromUserRows(response.data.toArray(), own);
    co_return co_await std::move(mapping);
}

QCoro::Task<std::optional<Post>> ProfilesApi::fetchUserPost(QString userId, QString postId) {
    // Both ids go into filters: only well-formed ones are asked for.
    const QUuid user = QUuid::fromString(userId);
    // A malformed id yields a null UUID and ends the call before any request. The filters below
    // use the parsed value written back without braces, not the text passed in.
    const QUuid post = QUuid::fromString(postId);
    if (user.isNull() || post.isNull())
        co_return std::nullopt;
    const std::optional<QString> me = api::currentUserId(m_client);
    const bool own = me == userId;
    if (!own && co_await postsHiddenFromViewer(userId))
        co_return std::nullopt;
    // Both filters must match, so a post id that belongs to another author finds nothing.
    const supabase::PostgrestFilterBuilder query =
        m_requests->from(postsTable)
            .select(userPostColumns)
            .eq(u"user_id"_s, user.toString(QUuid::WithoutBraces))
            .eq(u"id"_s, post.toString(QUuid::WithoutBraces))
            .limit(1);
    const auto response = co_await query;
    QCoro::Task<QList<Post>> mapping = postsFromUserRows(response.data.toArray(), own);
    const QList<Post> list = co_await std::move(mapping);
    if (list.isEmpty())
        co_return std::nullopt;
    co_return list.first();
}

QCoro::Task<QList<PostFile>> ProfilesApi::fetchUserFiles(QString userId) {
    QList<PostFile> files;
    try {
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(filesTable)
                .select(fileColumns)
                .eq(u"user_id"_s, userId)
                .order(u"created_at"_s, {.ascending = false})
                .limit(kMaxFiles);
        const auto response = co_await query;
        for (const QJsonValue& value : response.data.toArray()) {
            if (auto file = PostFile::fromMap(value.toObject()))
                files.append(*file);
            else
                qCDebug(lcProfiles) << "file row skipped";
        }
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "files unreadable:" << ErrorUtils::errorText(e);
        // Drops rows gathered before an error, so the caller gets a full reading or an empty list,
        // never a part.
        files.clear();
    }
    co_return files;
}

// An empty optional means the read failed, which lets the caller tell that apart from true zero
// counts.
QCoro::Task<std::optional<FollowStats>> ProfilesApi::fetchFollowCounts(QString userId) {
    try {
        const supabase::PostgrestFilterBuilder query = m_requests->from(u"follow_stats"_s)
                                                           .select(u"*"_s)
                                                           .eq(u"user_id"_s, userId)
                                                           .maybeSingle();
        const auto response = co_await query;
        // A user nobody follows yet has no row: zero counts, read fine.
        co_return FollowStats::fromMap(response.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "follow counters unreadable:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// Three outcomes: the stored switch, false when the stored value is not a boolean, and no value
// when the row is missing or the read fails.
QCoro::Task<std::optional<bool>> ProfilesApi::fetchShowBirthDate(QString userId) {
    try {
        const supabase::PostgrestFilterBuilder query = m_requests->from(profilesTable)
                                                           .select(u"show_birth_date"_s)
                                                           .eq(u"id"_s, userId)
                                                           .maybeSingle();
        const auto response = co_await query;
        const QJsonObject row = response.data.toObject();
        if (row.contains(u"show_birth_date"_s))
            co_return row.value(u"show_birth_date"_s).toBool(false);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "birth-date switch unreadable:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Post>> ProfilesApi::fetchAvatarPost(QString userId) {
    // Not a coroutine itself: it hands on the task of fetchPicturePost(), which owns the moved id.
    return fetchPicturePost(std::move(userId), false);
}

QCoro::Task<std::optional<Post>> ProfilesApi::fetchCoverPost(QString userId) {
    return fetchPicturePost(std::move(userId), true);
}

// Finds the post behind the current picture by matching its address against the user's posts; if
// several used the same picture, the newest is taken. For other viewers only the profile lock is
// checked beforehand, not mutes.
QCoro::Task<std::optional<Post>> ProfilesApi::fetchPicturePost(QString userId, bool cover) {
    const bool own = api::currentUserId(m_client) == userId;
    if (!own && co_await socialGraph().isProfileLockedForViewer(userId))
        co_return std::nullopt;
    // Asks the accounts API directly, as the contact fields that this class's own fetchProfile()
    // adds are not needed here.
    const std::optional<UserProfile> profile = co_await accounts().fetchProfile(userId);
    if (!profile)
        co_return std::nullopt;
    const QString picture = cover ? profile->coverUrl : profile->avatarUrl;
    if (picture.isEmpty())
        co_return std::nullopt;
    const supabase::PostgrestFilterBuilder query = m_requests->from(postsTable)
                                                       .select(userPostColumns)
                                                       .eq(u"user_id"_s, userId)
                                                       .eq(u"media_url"_s, picture)
                                                       .order(u"created_at"_s, {.ascending = false})
                                                       .limit(1);
    const auto response = co_await query;
    const QJsonArray found = response.data.toArray();
    if (found.isEmpty())
        co_return std::nullopt;
    const QJsonObject row = found.first().toObject();
    // The picture is public on the profile, but naming an anonymous post behind it would reveal
    // its author, so others get nothing.
    if (!own && row.value(u"is_anonymous"_s).toBool())
        co_return std::nullopt;
    // Lists of one let this post take the same steps as a whole page of posts.
    const QList<QJsonObject> rows{row};
    QList<Post> list{profilesPostFromRow(row)};
    list = co_await posts().linkSharedOriginals(rows, std::move(list));
    list = co_await posts().addReactionsAndStats(std::move(list));
    if (list.isEmpty())
        co_return std::nullopt;
    co_return list.first();
}

} // namespace halvio
