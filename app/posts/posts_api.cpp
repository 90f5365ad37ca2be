/*
 * Turns Supabase rows into Post records and carries out the reader's writes on posts, mentions,
 * hides and views. A list read usually runs a query, converts rows with postFromFeedRow or
 * apiLightPost, links originals with linkSharedOriginals and adds reactions. Writes act for
 * currentUserId and report to the optional followUps callbacks, often through spawn so that the
 * caller need not wait. Several actions try a stored procedure first and fall back to the table.
 * createPost measures postsServerTimeOffsetMs, which fetchCommunityAndSpacePostsForFeed later
 * subtracts, and broadcastCreatedPost tells listeners about new posts through the two notifiers.
 */
#include "app/posts/posts_api.h"

#include "app/core/text_snippet.h"

#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/posts/post_reaction_tally.h"

#include "platform/store/preference_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

// Many reads below absorb a failure and answer with an empty or partial result, so the debug line
// in this category is the place to look when data is missing on screen.
Q_LOGGING_CATEGORY(lcPostsApi, "halvio.posts.api")

namespace {

// A cancelled read means the client (or the request's owner) is gone: nothing more may be
// asked of it.
bool postsApiCancelled(const std::exception& error) {
    // The cast gives null for an exception of another type, so such an error counts as not
    // cancelled and the caller goes on with what it has.
    const auto* backend = dynamic_cast<const supabase::BackendError*>(&error);
    return backend && backend->isCancelled();
}

const QString kPostsTable = u"posts"_s;
const QString kFeedView = u"posts_feed"_s;
const QString kReactionsTable = u"reactions"_s;
const QString kHiddenTable = u"hidden_posts"_s;
const QString kSavedTable = u"saved_posts"_s;
const QString kWatchLaterTable = u"video_watch_later"_s;
// Base of the preference key for hides kept on this device; localHiddenKey appends ":" and the
// user id when somebody is signed in.
const QString kHiddenLocalKey = u"hidden_posts_local"_s;
// The "profiles!posts_user_id_fkey(...)" part embeds the author through that foreign key;
// PostgREST needs the hint when two tables are related in more than one way. These columns serve
// the originals of re-shares, and the verified flags are not asked for here.
const QString kSharedSourceColumns =
    u"id,user_id,content,created_at,type,media_url,media_urls,link_url,link_meta,bg_color,"
    "profiles!posts_user_id_fkey(name,avatar_url)"_s;
// No author is embedded in this set: getPostByIdWithReactions, its one user, reads the profile,
// the space and the community in requests of their own, so that one unreadable part does not cost
// the whole post.
const QString kFullPostColumns =
    u"id,user_id,content,media_url,media_urls,type,created_at,updated_at,likes_count,"
    "comments_count,shares_count,views_count,copies_count,comment_permission,is_pinned,pinned,"
    "bg_color,gradient_colors,pattern,custom_text,custom_background_color,custom_text_color,"
    "before_image,after_image,is_before_after,is_anonymous,anonymous_name,space_id,community_id,"
    "story_media,is_story,story_duration,link_url,link_meta,location_id,location_name,"
    "location_latitude,location_longitude,shared_post_id,posts_privacy,is_sensitive,"
    "sensitivity_title,sensitivity_description,slider_images,is_slider,reaction_id,reaction_text,"
    "dislikes_count,post_context_text,community_name,community_avatar,space_name,space_avatar"_s;
// One request with these columns carries the post and its author together, as apiLightPost
// expects. shared_post_id is not among them, so a read that wants linkSharedOriginals to work
// needs a column list of its own, as fetchPostsByUser has.
const QString kLightPostColumns =
    u"id,user_id,content,created_at,type,media_url,story_media,is_story,story_duration,media_urls,"
    "link_url,link_meta,bg_color,posts_privacy,likes_count,shares_count,comments_count,"
    "comment_permission,is_pinned,pinned,community_id,space_id,community_name,community_avatar,"
    "space_name,space_avatar,is_anonymous,anonymous_name,"
    "profiles!posts_user_id_fkey(name,avatar_url,posts_privacy,is_verified,is_gold_verified)"_s;

// Ids may arrive as JSON strings or numbers, and both become text so that they can be compared and
// used as hash keys. Null, booleans, arrays and missing values give an empty string, which callers
// test with isEmpty.
QString apiText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // Seventeen significant digits keep whole ids intact: 1234567 becomes "1234567", where the
    // default precision of six would give "1.23457e+06".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

QString apiSnippet(const QString& text) {
    return TextSnippet::of(text);
}

// Gives one readable text for logs and rethrown errors. A BackendError's own message is preferred,
// and what() steps in when that message is empty or the exception is of another type.
QString apiErrorText(const std::exception& e) {
    if (const auto* b = dynamic_cast<const supabase::BackendError*>(&e))
        return b->message.isEmpty() ? QString::fromUtf8(b->what()) : b->message;
    return QString::fromUtf8(e.what());
}

// The backend lacks a column the row names: PostgreSQL's undefined_column, or the schema
// cache's PGRST204 of the query interface.
bool isUnknownColumn(const std::exception& e) {
    // Anything that is not a BackendError answers false. Both ways of creating a post use this
    // answer to decide whether a second insert with fewer columns is worth trying.
    const auto* b = dynamic_cast<const supabase::BackendError*>(&e);
    return b && (b->code == u"42703"_s || b->code == u"PGRST204"_s);
}

// The same mention pattern the text parser of the application uses: "@" and what follows up to
// white space, "#" or "@".
QStringList apiMentionTokens(const QString& text) {
    // Static, so the expression is compiled once and reused by later calls. The hashtag
    // alternative consumes "#tag" as a match of its own, which the loop below then drops.
    static const QRegularExpression pattern(u"(#[^\\s#@]+|@[^\\s#@]+)"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Order and repeats are kept, and the "@" stays on each token: "hi @sara#x @ali @ali" matches
    // "@sara", "#x", "@ali", "@ali" and returns the three mentions. The pattern asks for no space
    // before the "@", so "a@b" yields "@b" as well.
    QStringList out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QString m = it.next().captured(0);
        if (m.startsWith(u'@'))
            out.append(m);
    }
    return out;
}

// Decides whether a token is worth a profile lookup. The first character must be a basic Latin
// letter or a letter of the Arabic script; digits, underscores and letters of other scripts are
// refused, so "@1st" costs no request.
bool apiStartsWithLetter(const QString& name) {
    // Must come before at(0), which requires a non-empty string.
    if (name.isEmpty())
        return false;
    const QChar c = name.at(0);
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    return c.isLetter() && c.script() == QChar::Script_Arabic;
}

// The embedded author may sit under the plain name or under the name with the foreign key; the
// first that holds an object wins. Without one the answer is an empty object, whose lookups are
// undefined, so callers fall through to their defaults.
QJsonObject apiProfileOf(const QJsonObject& row) {
    for (const QString& key : {u"profiles"_s, u"profiles:posts_user_id_fkey"_s})
        if (row.value(key).isObject())
            return row.value(key).toObject();
    return {};
}

// A light record of a posts row with its embedded author (originals, single light reads).
Post apiLightPost(const QJsonObject& row) {
    QJsonObject map = row;
    const QJsonObject author = apiProfileOf(row);
    map.remove(u"profiles"_s);
    // Inserting an undefined QJsonValue removes the key, so a row without an embedded author ends
    // up without these four keys instead of keeping stray values of its own.
    map.insert(u"name"_s, author.value(u"name"_s));
    map.insert(u"avatar_url"_s, author.value(u"avatar_url"_s));
    map.insert(u"is_verified"_s, author.value(u"is_verified"_s));
    map.insert(u"is_gold_verified"_s, author.value(u"is_gold_verified"_s));
    if (row.value(u"posts_privacy"_s).isString())
        map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
    // Reactions and the original are not taken from the row; applyReactions and
    // linkSharedOriginals supply them later where a caller wants them.
    for (const QString& key : {u"reactionCounts"_s, u"currentUserReaction"_s, u"originalPost"_s})
        map.remove(key);
    // A light record names its writer, not the place.
    map.insert(u"user_name_override"_s, author.value(u"name"_s).isString()
                                            ? author.value(u"name"_s)
                                            : QJsonValue(u"مستخدم"_s));
    // A missing picture is written as an empty string, not left out, so no other picture on the
    // row can stand in for the author's.
    map.insert(u"user_avatar_override"_s, author.value(u"avatar_url"_s).isString()
                                              ? author.value(u"avatar_url"_s)
                                              : QJsonValue(QString()));
    // fromMap may throw PostFormatError. The list reads catch it around a single row and skip that
    // row, whereas linkSharedOriginals lets it through.
    Post p = Post::fromMap(map);
    if (!p.bgColor)
        p.bgColor = u"#FFFFFF"_s;
    // For a post in a place the record carries the writer in the separate author fields too, so
    // the name is still there when the place's identity is shown beside it.
    if (p.communityId || p.spaceId) {
        p.authorName = author.value(u"name"_s).toString();
        p.authorAvatar = author.value(u"avatar_url"_s).toString();
        p.authorIsVerified = author.value(u"is_verified"_s).toBool();
    }
    // The space wins when both ids are set: space and community give "space_post", a community
    // alone gives "community_post", neither gives "user_post".
    p.postSourceType = p.spaceId       ? u"space_post"_s
                       : p.communityId ? u"community_post"_s
                                       : u"user_post"_s;
    return p;
}

// Whether a row describes a re-share that lacks its original.
bool apiLacksOriginal(const QJsonObject& row) {
    if (row.value(u"type"_s).toString() != u"shared")
        return false;
    // Missing, null and an empty array all count as lacking. {"type":"shared","original":[]}
    // answers true, the same row with an object under "original" answers false, and a row of
    // another type has already answered false above.
    const QJsonValue original = row.value(u"original"_s);
    return original.isUndefined() || original.isNull() ||
           (original.isArray() && original.toArray().isEmpty());
}

} // namespace

PostsApi::PostsApi(supabase::SupabaseClient& client, PreferenceStore* preferences)
    : m_client(client)
    , m_preferences(preferences) {}

// A view takes the shared state, the client and the preference store of the instance it is made
// from, but builds its own m_requests with the given owner. Its requests therefore end with that
// owner while the original instance's requests go on.
PostsApi::PostsApi(const PostsApi& shared, QObject* owner)
    : m_shared(shared.m_shared)
    , m_client(shared.m_client)
    , m_preferences(shared.m_preferences)
    , m_requests(shared.m_client, owner) {}

// The caller owns the returned view. It refers to the same client as this instance, so the client
// has to outlive it.
std::unique_ptr<PostsApi> PostsApi::ownedBy(QObject* owner) const {
    return std::make_unique<PostsApi>(*this, owner);
}

// Absent when there is no session or when the session has an empty user id, so a value that is
// present is non-empty. The methods below rely on this when they put *me straight into a filter or
// a row.
std::optional<QString> PostsApi::currentUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

// Converts a row of the feed view or of the filter procedure. It may throw PostFormatError, and
// both feed reads catch that inside their loop so one bad row costs one post, not the page.
Post PostsApi::postFromFeedRow(const QJsonObject& row) {
    // Both spellings of the flag are accepted, but just a JSON true counts; 1 or "true" leaves the
    // post under its author's name.
    const bool anonymous = row.value(u"is_anonymous"_s) == QJsonValue(true) ||
                           row.value(u"isAnonymous"_s) == QJsonValue(true);
    QJsonObject map = row;
    if (anonymous) {
        // The snake-case name is preferred, then the camel-case one, and the fixed Arabic label
        // for an unknown user when neither is text. The picture override is emptied in the same
        // branch so the author's picture does not reach an anonymous post.
        const QJsonValue name = row.value(u"anonymous_name"_s).isString()
                                    ? row.value(u"anonymous_name"_s)
                                    : row.value(u"anonymousName"_s);
        map.insert(u"user_name_override"_s, name.isString() ? name : QJsonValue(u"مستخدم مجهول"_s));
        map.insert(u"user_avatar_override"_s, QString());
    }
    if (row.value(u"posts_privacy"_s).isString())
        map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
    Post p = Post::fromMap(map);
    // Place flags follow the id columns; the names follow the source type too.
    p.isSpacePost = !row.value(u"space_id"_s).isNull() && !row.value(u"space_id"_s).isUndefined();
    // Null and missing are tested separately because QJsonValue tells them apart: a row may lack
    // the column or carry it as null, and neither makes a place post.
    p.isCommunityPost =
        !row.value(u"community_id"_s).isNull() && !row.value(u"community_id"_s).isUndefined();
    // Read back from the finished record, so anonymousName and userName agree whichever of the
    // three names was chosen above.
    if (anonymous)
        p.anonymousName = p.userName;
    if (!p.bgColor)
        p.bgColor = u"#FFFFFF"_s;
    return p;
}

// ---- single posts -----------------------------------------------------------------------

QCoro::Task<std::optional<Post>> PostsApi::getPostByIdWithReactions(QString postId) {
    // The post row is required, and without it the answer is nullopt. The author, space, community
    // and reactions are optional: a failed read leaves that part empty and the post is still
    // built, while a cancelled one ends the method because no further request may be started.
    QJsonObject row;
    try {
        const auto answer = co_await m_requests->from(kPostsTable)
                                .select(kFullPostColumns)
                                .eq(u"id"_s, postId)
                                .maybeSingle();
        // maybeSingle answers without an object when no row matches, so a deleted or unreadable
        // post is a plain nullopt and not an error.
        if (!answer.data.isObject())
            co_return std::nullopt;
        row = answer.data.toObject();
    } catch (const std::exception& e) {
        // Takes no argument and so works on the exception being handled; it belongs inside the
        // catch block and before the error is turned into an ordinary answer.
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "post read failed:" << apiErrorText(e);
        co_return std::nullopt;
    }
    QJsonObject author;
    // A post without a text user_id skips the lookup. The author object then stays empty and the
    // name falls back to the general label further down.
    if (row.value(u"user_id"_s).isString()) {
        try {
            const auto a = co_await m_requests->from(u"profiles"_s)
                               .select(u"name,avatar_url,is_verified,is_gold_verified"_s)
                               .eq(u"id"_s, row.value(u"user_id"_s).toString())
                               .maybeSingle();
            author = a.data.toObject();
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "author unreadable:" << apiErrorText(e);
            // Stops here instead of going on to the space and reaction reads, which would use an
            // owner that is gone.
            if (postsApiCancelled(e))
                co_return std::nullopt;
        }
    }
    QJsonObject space, community;
    if (row.value(u"space_id"_s).isString()) {
        try {
            space = (co_await m_requests->from(u"spaces"_s)
                         .select(u"id,name,profile_image,avatar_url"_s)
                         .eq(u"id"_s, row.value(u"space_id"_s).toString())
                         .maybeSingle())
                        .data.toObject();
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "space unreadable:" << apiErrorText(e);
            if (postsApiCancelled(e))
                co_return std::nullopt;
        }
    }
    if (row.value(u"community_id"_s).isString()) {
        try {
            community = (co_await m_requests->from(u"communities"_s)
                             .select(u"id,name,avatar_url"_s)
                             .eq(u"id"_s, row.value(u"community_id"_s).toString())
                             .maybeSingle())
                            .data.toObject();
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "community unreadable:" << apiErrorText(e);
            if (postsApiCancelled(e))
                co_return std::nullopt;
        }
    }
    // Counted from the reaction rows, not taken from the counters stored on the post.
    QMap<ReactionType, int> counts;
    ReactionType mine = ReactionType::None;
    const auto me = currentUserId();
    try {
        const auto reactions = co_await m_requests->from(kReactionsTable)
                                   .select(u"type,user_id"_s)
                                   .eq(u"post_id"_s, postId);
        for (const QJsonValue& v : reactions.data.toArray()) {
            const QJsonObject r = v.toObject();
            const ReactionType kind = reactionTypeFromString(r.value(u"type"_s).toString());
            // Unknown kinds are left out of the counts: two Like rows and one of an unknown type
            // give {Like: 2}. If the unknown row is the reader's own, `mine` stays None.
            if (kind != ReactionType::None)
                counts[kind] += 1;
            if (me && r.value(u"user_id"_s).toString() == *me)
                mine = kind;
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "reactions unreadable:" << apiErrorText(e);
        if (postsApiCancelled(e))
            co_return std::nullopt;
    }
    try {
        const bool anonymous = row.value(u"is_anonymous"_s) == QJsonValue(true);
        // A post belongs to one place here. With both ids set the space wins, and inCommunity is
        // false from then on. toString gives an empty string for null, so a null id means no
        // place.
        const bool inSpace = !row.value(u"space_id"_s).toString().isEmpty();
        const bool inCommunity = !inSpace && !row.value(u"community_id"_s).toString().isEmpty();
        QJsonObject map = row;
        // An anonymous post shows its anonymous name or the unknown-user label; other posts show
        // the author's name or the general label. The picture below follows the same split, so an
        // anonymous post gets an empty one.
        map.insert(u"user_name_override"_s,
                   anonymous
                       ? (row.value(u"anonymous_name"_s).isString() ? row.value(u"anonymous_name"_s)
                                                                    : QJsonValue(u"مستخدم مجهول"_s))
                       : (author.value(u"name"_s).isString() ? author.value(u"name"_s)
                                                             : QJsonValue(u"مستخدم"_s)));
        map.insert(u"user_avatar_override"_s,
                   anonymous ? QString() : author.value(u"avatar_url"_s).toString());
        // Comparing with a JSON true makes null, missing and non-boolean values false, so an
        // unreadable author is shown unverified.
        map.insert(u"is_verified"_s, author.value(u"is_verified"_s) == QJsonValue(true));
        map.insert(u"is_gold_verified"_s, author.value(u"is_gold_verified"_s) == QJsonValue(true));
        if (row.value(u"posts_privacy"_s).isString())
            map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
        map.insert(u"post_source_type"_s, inSpace       ? u"space_post"_s
                                          : inCommunity ? u"community_post"_s
                                                        : u"user_post"_s);
        // A post with both ids is treated as a space post, so its community id must not reach the
        // record and mark it as a community post as well.
        if (!inCommunity)
            map.remove(u"community_id"_s);
        Post p = Post::fromMap(map);
        // Gives a single-picture post a list too, so a reader of mediaUrls finds it: " a.jpg "
        // becomes the one-element list "a.jpg". An existing list is left alone, and a blank
        // address makes no list.
        if (!p.mediaUrls && p.mediaUrl && !p.mediaUrl->trimmed().isEmpty())
            p.mediaUrls = QStringList{p.mediaUrl->trimmed()};
        // Set after fromMap so the counted rows replace whatever the map gave for these two
        // fields.
        p.reactionCounts = counts;
        p.currentUserReaction = mine;
        // The place's own row names it; the names kept on the post stand in when that row
        // cannot be read.
        if (inSpace) {
            if (space.value(u"name"_s).isString())
                p.spaceName = space.value(u"name"_s).toString();
            QString avatar = space.value(u"avatar_url"_s).toString();
            if (avatar.isEmpty())
                avatar = space.value(u"profile_image"_s).toString();
            // An empty picture is still written when the space row was read, because the space
            // then really has none. Only when the row came back empty does the picture stored on
            // the post remain.
            if (!avatar.isEmpty() || !space.isEmpty())
                p.spaceAvatar = avatar;
        }
        if (inCommunity) {
            if (community.value(u"name"_s).isString())
                p.communityName = community.value(u"name"_s).toString();
            // Same rule as for spaces: a community row that was read decides the picture even when
            // it has none, and an empty row leaves the stored one.
            if (!community.isEmpty())
                p.communityAvatar = community.value(u"avatar_url"_s).toString();
        }
        // In a place the record also carries the writer's own name and picture. Anonymous posts
        // are left out, as these fields would name the person the overrides above have just
        // covered.
        if ((inSpace || inCommunity) && !anonymous) {
            p.authorName = author.value(u"name"_s).toString();
            p.authorAvatar = author.value(u"avatar_url"_s).toString();
            p.authorIsVerified = author.value(u"is_verified"_s) == QJsonValue(true);
        }
        // linkSharedOriginals works on two parallel lists, so the single post and its row are
        // wrapped as lists of one and the result is unwrapped again.
        if (p.type == PostType::Shared && !p.originalPost) {
            // An original that cannot be read leaves the missing-original notice.
            QList<QJsonObject> rows{row};
            QList<Post> one{p};
            try {
                QList<Post> linked = co_await linkSharedOriginals(rows, one);
                if (!linked.isEmpty())
                    p = linked.constFirst();
            } catch (const PostFormatError& e) {
                qCDebug(lcPostsApi) << "shared original unreadable:" << e.what();
            } catch (const std::exception& e) {
                qCDebug(lcPostsApi) << "shared original unreadable:" << apiErrorText(e);
                // A cancelled link read gives up the whole answer, unlike other failures here,
                // which return the post without its original.
                if (postsApiCancelled(e))
                    co_return std::nullopt;
            }
        }
        co_return p;
    } catch (const PostFormatError& e) {
        qCDebug(lcPostsApi) << "post unreadable:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Post>> PostsApi::fetchPostById(QString postId) {
    // A single request without reactions or re-share linking. Every std::exception, cancellation
    // included, becomes nullopt, so a caller that goes on afterwards must check for itself that
    // its object still exists, as broadcastCreatedPost does.
    try {
        const auto answer = co_await m_requests->from(kPostsTable)
                                .select(kLightPostColumns)
                                .eq(u"id"_s, postId)
                                .maybeSingle();
        if (!answer.data.isObject())
            co_return std::nullopt;
        co_return apiLightPost(answer.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "light post read failed:" << apiErrorText(e);
        co_return std::nullopt;
    }
}

// ---- pages --------------------------------------------------------------------------------

QCoro::Task<QSet<QString>> PostsApi::getUserHiddenPostIds() {
    // The union of the backend's hides and those kept on this device. Signed-out readers get an
    // empty set.
    QSet<QString> out;
    const auto me = currentUserId();
    if (!me)
        co_return out;
    try {
        const auto rows =
            co_await m_requests->from(kHiddenTable).select(u"post_id"_s).eq(u"user_id"_s, *me);
        for (const QJsonValue& v : rows.data.toArray())
            out.insert(apiText(v.toObject().value(u"post_id"_s)));
    } catch (const std::exception& e) {
        // A failed read does not end the method: the local ids are still added, so posts hidden on
        // this device stay hidden while the backend cannot be reached.
        qCDebug(lcPostsApi) << "hidden posts unreadable:" << apiErrorText(e);
    }
    for (const QString& id : localHiddenPostIds())
        out.insert(id);
    // apiText gives an empty string for an unusable id; it is taken out here once for both sources
    // so that it cannot match a post with an empty id.
    out.remove(QString());
    co_return out;
}

QCoro::Task<QList<Post>> PostsApi::linkSharedOriginals(QList<QJsonObject> rows, QList<Post> posts) {
    // rows[i] must describe posts[i], so callers append to both lists together or build the
    // descriptions in post order. Errors are not caught here: a failed request or a malformed
    // original row reaches the caller, which decides whether the page survives.
    if (rows.isEmpty() || posts.isEmpty())
        co_return posts;
    QHash<QString, QString> originalOf; // post id -> original id
    // Guards against lists of different length: three rows and two posts give two comparisons, and
    // the third row is ignored.
    const qsizetype n = std::min(rows.size(), posts.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString shared = apiText(rows.at(i).value(u"shared_post_id"_s));
        // Only re-shares that lack an original and name one are looked up; if there are none the
        // method returns below without a request.
        if (apiLacksOriginal(rows.at(i)) && !shared.isEmpty())
            originalOf.insert(posts.at(i).id, shared);
    }
    if (originalOf.isEmpty())
        co_return posts;
    QJsonArray ids;
    // The set removes repeats, so ten re-shares of one post ask for a single id.
    for (const QString& id : QSet<QString>(originalOf.cbegin(), originalOf.cend()))
        ids.append(id);
    const auto answer =
        co_await m_requests->from(kPostsTable).select(kSharedSourceColumns).in(u"id"_s, ids);
    QHash<QString, std::shared_ptr<const Post>> originals;
    for (const QJsonValue& v : answer.data.toArray()) {
        // One row that is not an object ends the linking with an exception instead of being
        // skipped.
        if (!v.isObject())
            throw PostFormatError("shared original row is not a map");
        Post light = apiLightPost(v.toObject());
        // The key is copied first: the record is moved into its holder in the same call.
        const QString id = light.id;
        originals.insert(id, std::make_shared<const Post>(std::move(light)));
    }
    // Originals that did not come back, because they are deleted or not visible to this reader,
    // leave their re-shares unchanged. If A and B share X, and C shares Y, and just X returns,
    // then A and B point to the same shared record and C keeps no original.
    for (Post& p : posts) {
        const auto it = originalOf.constFind(p.id);
        if (it != originalOf.cend() && originals.contains(*it))
            p = p.copyWith({.originalPost = originals.value(*it)});
    }
    co_return posts;
}

// Reads the permission straight from the posts table for the whole list in one request and writes
// it over what the posts carried.
QCoro::Task<QList<Post>> PostsApi::applyCommentPermissions(QList<Post> posts) {
    if (posts.isEmpty())
        co_return posts;
    QJsonArray ids;
    for (const Post& p : posts)
        ids.append(p.id);
    QHash<QString, QString> permission;
    try {
        const auto rows = co_await m_requests->from(kPostsTable)
                              .select(u"id,comment_permission"_s)
                              .in(u"id"_s, ids);
        for (const QJsonValue& v : rows.data.toArray()) {
            const QJsonObject r = v.toObject();
            // A null permission, a row that is not returned and a failed request all end as
            // "everyone": the first is set here, the other two through the default of value() in
            // the last loop.
            permission.insert(apiText(r.value(u"id"_s)),
                              r.value(u"comment_permission"_s).isString()
                                  ? r.value(u"comment_permission"_s).toString()
                                  : u"everyone"_s);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "comment permissions unreadable:" << apiErrorText(e);
    }
    for (Post& p : posts)
        p = p.copyWith({.commentPermission = permission.value(p.id, u"everyone"_s)});
    co_return posts;
}

QCoro::Task<QList<Post>> PostsApi::applyReactions(QList<Post> posts) {
    // Read before the tally starts; a signed-out reader is handed on as an empty optional. The
    // counting itself is PostReactionTally's work, with requests made in this instance's scope.
    const std::optional<QString> me = currentUserId();
    QCoro::Task<QList<Post>> reading =
        PostReactionTally::apply(m_requests.scope(), std::move(posts), me);
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Post>> PostsApi::fetchPostsPaginated() {
    // The order matters: blocked and hidden ids first so rows can be dropped while converting,
    // then permissions and originals, then the posts of the reader's places, then sorting, and
    // reactions last over the finished list.
    const auto me = currentUserId();
    QSet<QString> blocked;
    // The callback is optional, so it is tested before the call. Without it, or when it fails, no
    // author counts as blocked.
    if (me && followUps.blockedUserIds) {
        try {
            const QStringList ids = co_await followUps.blockedUserIds();
            for (const QString& id : ids)
                blocked.insert(id);
        } catch (const std::exception& e) {
            // A cancellation leaves the method here; other failures just mean that the page is
            // built without the block list.
            api::rethrowIfCancelled();
            qCDebug(lcPostsApi) << "blocked users unreadable:" << apiErrorText(e);
        }
    }
    const QSet<QString> hidden = co_await getUserHiddenPostIds();
    const supabase::OrderOptions descending{.ascending = false};
    // PostgreSQL puts nulls first in a descending sort, which would place undated posts on top;
    // nullsFirst = false sends them to the end.
    const supabase::OrderOptions descendingNullsLast{.ascending = false, .nullsFirst = false};
    // The range includes both ends, so this asks for up to 200 rows. Sorting by id after the time
    // fixes the order of posts created at the same moment. Blocked and hidden posts are dropped
    // afterwards, so the page can be shorter than the answer.
    const auto answer = co_await m_requests->from(kFeedView)
                            .select(u"*"_s)
                            .order(u"created_at"_s, descendingNullsLast)
                            .order(u"id"_s, descending)
                            .range(0, 199);
    QList<QJsonObject> rows;
    QList<Post> posts;
    for (const QJsonValue& v : answer.data.toArray()) {
        if (!v.isObject())
            continue;
        try {
            // Converted before anything is appended: if this throws, neither list has grown and
            // they stay in step.
            Post p = postFromFeedRow(v.toObject());
            if (blocked.contains(p.userId) || hidden.contains(p.id))
                continue;
            // Both lists grow together, after the filters, because linkSharedOriginals pairs them
            // by index.
            rows.append(v.toObject());
            posts.append(std::move(p));
        } catch (const PostFormatError& e) {
            qCDebug(lcPostsApi) << "feed row skipped:" << e.what();
        }
    }
    if (posts.isEmpty())
        co_return posts;
    // Permissions are looked up just for signed-in readers; for others the posts keep what the
    // view gave.
    if (me)
        posts = co_await applyCommentPermissions(std::move(posts));
    posts = co_await linkSharedOriginals(rows, std::move(posts));
    // The newest posts of the reader's places join the page; the view's form of a post wins,
    // and a post the reader hid stays hidden here too.
    QSet<QString> listed;
    for (const Post& p : posts)
        listed.insert(p.id);
    const QList<Post> placePosts = co_await fetchCommunityAndSpacePostsForFeed(
        me, QStringList(blocked.cbegin(), blocked.cend()));
    for (const Post& p : placePosts) {
        if (listed.contains(p.id) || hidden.contains(p.id))
            continue;
        // Also catches repeats among the place posts themselves, such as a post that comes back
        // through both a community and a space.
        listed.insert(p.id);
        posts.append(p);
    }
    // The appended place posts have to move to their places by time. The stable sort leaves equal
    // times in their earlier order, so a post from the view stays ahead of a place post created at
    // the same moment.
    std::stable_sort(posts.begin(), posts.end(),
                     [](const Post& a, const Post& b) { return a.createdAt > b.createdAt; });
    // Needs the place ids on the joined list, so it runs after the place posts were added. The
    // writers' step that follows overwrites author fields and leaves the place names alone.
    posts = co_await fillPlaceIdentities(std::move(posts));
    posts = co_await fillPlaceWriters(std::move(posts));
    co_return co_await applyReactions(std::move(posts));
}

QCoro::Task<QList<Post>> PostsApi::fetchPostsPaginatedWithFilter() {
    QList<Post> posts;
    QList<QJsonObject> rows;
    // A handler cannot contain co_await, so the failure is noted here and the fallback read runs
    // after the catch block.
    bool procedureFailed = false;
    try {
        const auto answer = co_await m_requests->rpc(u"get_posts_with_filter"_s,
                                                     supabase::RpcArguments()
                                                         .add(u"filter_type"_s, u"newest"_s)
                                                         .add(u"limit_count"_s, 200)
                                                         .add(u"offset_count"_s, 0));
        for (const QJsonValue& v : answer.data.toArray()) {
            if (!v.isObject())
                continue;
            try {
                posts.append(postFromFeedRow(v.toObject()));
                rows.append(v.toObject());
            } catch (const PostFormatError& e) {
                qCDebug(lcPostsApi) << "procedure row skipped:" << e.what();
            }
        }
    } catch (const std::exception& e) {
        // Just an exception leads to the view. A procedure that answers with no rows is taken at
        // its word and gives an empty page.
        qCDebug(lcPostsApi) << "feed procedure failed, reading the view:" << apiErrorText(e);
        procedureFailed = true;
    }
    if (procedureFailed)
        co_return co_await fetchPostsPaginated();
    const QSet<QString> hidden = co_await getUserHiddenPostIds();
    QList<Post> out;
    for (Post& p : posts) {
        // The procedure's answer is filtered here, before the per-post read below, so that a
        // hidden post costs no extra request.
        if (hidden.contains(p.id))
            continue;
        // A post without text may carry its styled text only in the full row.
        if (p.content.trimmed().isEmpty() && (!p.customText || p.customText->trimmed().isEmpty())) {
            // One more request for a post with neither content nor styled text. Three text-style
            // fields are copied from the full record and the rest of the post stays as the
            // procedure gave it; if the full read yields nothing, the post is kept as it is.
            const std::optional<Post> full = co_await getPostByIdWithReactions(p.id);
            if (full)
                p = p.copyWith({.customBackgroundColor = full->customBackgroundColor,
                                .customText = full->customText,
                                .customTextColor = full->customTextColor});
        }
        out.append(std::move(p));
    }
    co_return out;
}

QCoro::Task<QList<Post>> PostsApi::fetchPostsByUser(QString authorId) {
    // Lists the author's posts outside communities and spaces, newest first; the two null filters
    // below leave place posts out. A failed posts query reaches the caller, so an empty list means
    // that no usable post was returned.
    const supabase::OrderOptions descending{.ascending = false};
    const auto answer =
        co_await m_requests->from(kPostsTable)
            .select(u"id,is_anonymous,anonymous_name,user_id,content,created_at,type,"
                    "media_url,media_urls,link_url,link_meta,bg_color,posts_privacy,"
                    "likes_count,shares_count,comments_count,views_count,copies_count,"
                    "shared_post_id,community_id,space_id,custom_text,"
                    "custom_background_color,custom_text_color,before_image,"
                    "after_image,is_before_after,story_media,is_story,story_duration,"
                    "profiles!posts_user_id_fkey(name,avatar_url,posts_privacy,"
                    "is_verified,is_gold_verified)"_s)
            .eq(u"user_id"_s, authorId)
            .is(u"community_id"_s, QJsonValue::Null)
            .is(u"space_id"_s, QJsonValue::Null)
            .order(u"created_at"_s, descending)
            .order(u"id"_s, descending);
    QList<QJsonObject> rows;
    QList<Post> posts;
    for (const QJsonValue& v : answer.data.toArray()) {
        try {
            Post p = apiLightPost(v.toObject());
            // The returned records carry Everyone whatever the row's posts_privacy says.
            p.privacy = PostPrivacy::Everyone;
            // Appended after the conversion has succeeded, so rows and posts stay parallel for
            // linkSharedOriginals.
            rows.append(v.toObject());
            posts.append(std::move(p));
        } catch (const PostFormatError& e) {
            qCDebug(lcPostsApi) << "author's post skipped:" << e.what();
        }
    }
    posts = co_await linkSharedOriginals(rows, std::move(posts));
    co_return co_await applyReactions(std::move(posts));
}

QCoro::Task<QList<Post>> PostsApi::fetchSavedPosts() {
    const auto me = currentUserId();
    if (!me)
        co_return {};
    try {
        const auto saved =
            co_await m_requests->from(kSavedTable).select(u"post_id"_s).eq(u"user_id"_s, *me);
        // A post can be saved in more than one row, which setPostSaved tidies up, so repeated ids
        // are dropped before they go into the filter.
        QJsonArray ids;
        for (const QJsonValue& v : saved.data.toArray())
            if (!ids.contains(v.toObject().value(u"post_id"_s)))
                ids.append(v.toObject().value(u"post_id"_s));
        // Without ids there is nothing to ask for, and the posts request is skipped.
        if (ids.isEmpty())
            co_return {};
        // The list follows the posts' creation time, not the moment they were saved.
        const supabase::OrderOptions descending{.ascending = false};
        const auto answer = co_await m_requests->from(kPostsTable)
                                .select(kLightPostColumns)
                                .in(u"id"_s, ids)
                                .order(u"created_at"_s, descending);
        QList<Post> out;
        for (const QJsonValue& v : answer.data.toArray()) {
            try {
                Post p = apiLightPost(v.toObject());
                // Set directly, since the list is made of the reader's saves and no further lookup
                // is needed.
                p.isSaved = true;
                p.privacy = PostPrivacy::Everyone;
                out.append(std::move(p));
            } catch (const PostFormatError& e) {
                qCDebug(lcPostsApi) << "saved post skipped:" << e.what();
            }
        }
        co_return out;
    } catch (const std::exception& e) {
        // A failure and an empty collection look the same to the caller; the log line tells them
        // apart.
        qCDebug(lcPostsApi) << "saved posts unreadable:" << apiErrorText(e);
        co_return {};
    }
}

// ---- creation ------------------------------------------------------------------------------

QCoro::Task<> PostsApi::createPost(QString content, PostType type, std::optional<QString> mediaUrl,
                                   std::optional<QStringList> mediaUrls) {
    // Inserts the post, starts the broadcast without waiting for it and then waits for the
    // follow-ups, so the method returns after hashtags and mentions have been dealt with.
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("فشل في إنشاء المنشور: المستخدم غير مسجل الدخول");
    // Read before the row is built, as the chosen visibility goes both into the row and into the
    // record given to the follow-ups.
    const PostPrivacy privacy = co_await postVisibilitySetting();
    NewPost post{.content = content,
                 .type = type,
                 .privacy = privacy,
                 .mediaUrl = mediaUrl,
                 .mediaUrls = mediaUrls};
    QJsonObject row{{u"user_id"_s, *me},
                    {u"content"_s, content},
                    {u"type"_s, toBackendValue(type)},
                    {u"posts_privacy"_s, toString(privacy)},
                    {u"post_source_type"_s, u"user_post"_s}};
    // An empty address or list is treated as absent, and the column is left out of the insert.
    if (mediaUrl && !mediaUrl->isEmpty())
        row.insert(u"media_url"_s, *mediaUrl);
    if (mediaUrls && !mediaUrls->isEmpty())
        row.insert(u"media_urls"_s, QJsonArray::fromStringList(*mediaUrls));
    QJsonObject created;
    // The outcome is kept in variables because the second attempt has to be awaited, which a catch
    // block does not allow.
    std::optional<QString> failure;
    bool unknownColumn = false;
    try {
        created =
            (co_await m_requests->from(kPostsTable).insert(row).select(u"id,created_at"_s).single())
                .data.toObject();
    } catch (const std::exception& e) {
        // A cancelled insert leaves at once, without a second attempt and without the wrapped
        // error below.
        api::rethrowIfCancelled();
        failure = apiErrorText(e);
        unknownColumn = isUnknownColumn(e);
    }
    // A backend without an optional column answers once more without it; the post then gets the
    // same follow-ups as on the first path.
    if (failure && unknownColumn) {
        row.remove(u"gradient_colors"_s);
        try {
            created = (co_await m_requests->from(kPostsTable)
                           .insert(row)
                           .select(u"id,created_at"_s)
                           .single())
                          .data.toObject();
            failure.reset();
        } catch (const std::exception& e) {
            api::rethrowIfCancelled();
            failure = apiErrorText(e);
        }
    }
    if (failure)
        throw std::runtime_error(QString(u"فشل في إنشاء المنشور: "_s + *failure).toStdString());
    const QString postId = apiText(created.value(u"id"_s));
    std::optional<QDateTime> createdAt;
    // An unreadable time gives an invalid QDateTime. The post still counts as created, but the
    // clock offset stays as it was and the broadcast gets no time.
    const QDateTime at =
        QDateTime::fromString(created.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    if (at.isValid()) {
        createdAt = at.toUTC();
        // Server time minus device time in milliseconds. If the row says 12:00:05.000 while this
        // device reads 12:00:00.000, the offset is 5000, and fetchCommunityAndSpacePostsForFeed
        // subtracts it from post times.
        postsServerTimeOffsetMs = QDateTime::currentDateTimeUtc().msecsTo(*createdAt);
    }
    // Started but not awaited, so the caller does not wait for the post to be read back.
    spawn(broadcastCreatedPost(createdAt, row, postId), u"created-post broadcast"_s);
    co_await runCreateFollowUps(postId, post);
}

void PostsApi::logCreation(const QString& postId, const NewPost& post) {
    if (!followUps.logActivity)
        return;
    const bool video = post.type == PostType::Video;
    QJsonObject extra;
    // An empty snippet is left out of the entry instead of being stored as an empty text.
    if (!apiSnippet(post.content).isEmpty())
        extra.insert(u"snippet"_s, apiSnippet(post.content));
    if (post.communityId)
        extra.insert(u"community_id"_s, *post.communityId);
    if (post.spaceId)
        extra.insert(u"space_id"_s, *post.spaceId);
    // A re-share is logged against the original post, with the new post's id in the extra data;
    // other posts are logged against themselves. If post 9 shares post 4, the entry is for 4 with
    // new_post_id 9.
    if (post.sharedPostId && !post.sharedPostId->isEmpty()) {
        extra.insert(u"new_post_id"_s, postId);
        spawn(followUps.logActivity(*post.sharedPostId, u"post"_s, u"share_post"_s, extra),
              u"activity entry"_s);
    } else {
        spawn(followUps.logActivity(postId, video ? u"video"_s : u"post"_s,
                                    video ? u"upload_video"_s : u"create_post"_s, extra),
              u"activity entry"_s);
    }
}

QCoro::Task<> PostsApi::runCreateFollowUps(QString postId, NewPost post) {
    // Logged first, since the early return for posts without text would otherwise skip the entry.
    logCreation(postId, post);
    // Without text there are neither hashtags nor mentions to find.
    if (post.content.isEmpty())
        co_return;
    if (followUps.saveHashtags) {
        try {
            co_await followUps.saveHashtags(post.content, postId);
        } catch (const std::exception& e) {
            // A failure to save hashtags is logged and absorbed, so the mentions below are still
            // handled.
            qCDebug(lcPostsApi) << "hashtags not saved:" << apiErrorText(e);
        }
    }
    if (post.isAnonymous) {
        // The rows would name the author of an anonymous post.
        const QStringList mentioned = co_await mentionedIdsInText(post.content);
        co_await createAnonymousPostMentions(mentioned, postId);
        co_return;
    }
    co_await saveMentionsFromText(post.content, postId);
}

// The fuller way to create a post, from a NewPost. Along with the insert it starts the broadcast
// and writes the activity entry; hashtags and mentions are not handled in this method.
QCoro::Task<QString> PostsApi::createPostAndReturnId(NewPost post) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QJsonObject row{{u"user_id"_s, *me},
                    {u"content"_s, post.content},
                    {u"type"_s, toBackendValue(post.type)},
                    {u"posts_privacy"_s, toString(post.privacy)}};
    // Writes a column only when the optional holds a value, so an unset field is missing from the
    // insert and not sent as null. An optional holding an empty string is still written, unlike in
    // createPost.
    const auto put = [&row](const QString& key, const auto& value) {
        if (value)
            row.insert(key, *value);
    };
    put(u"comment_permission"_s, post.commentPermission);
    put(u"media_url"_s, post.mediaUrl);
    // A QStringList has to be turned into a JSON array, which the helper above does not do.
    if (post.mediaUrls)
        row.insert(u"media_urls"_s, QJsonArray::fromStringList(*post.mediaUrls));
    put(u"link_url"_s, post.linkUrl);
    put(u"link_meta"_s, post.linkMeta);
    put(u"bg_color"_s, post.bgColor);
    put(u"gradient_colors"_s, post.gradientColors);
    put(u"shared_post_id"_s, post.sharedPostId);
    put(u"before_image"_s, post.beforeImage);
    put(u"after_image"_s, post.afterImage);
    if (post.sliderImages)
        row.insert(u"slider_images"_s, QJsonArray::fromStringList(*post.sliderImages));
    put(u"community_id"_s, post.communityId);
    put(u"space_id"_s, post.spaceId);
    put(u"anonymous_name"_s, post.anonymousName);
    put(u"publish_key"_s, post.publishKey);
    // The flags are sent only when true, so an ordinary post does not mention these columns at all
    // and can be stored even where one of them does not exist.
    if (post.isAiContent)
        row.insert(u"is_ai_content"_s, true);
    if (post.isBeforeAfter)
        row.insert(u"is_before_after"_s, true);
    if (post.isSlider)
        row.insert(u"is_slider"_s, true);
    if (post.isAnonymous)
        row.insert(u"is_anonymous"_s, true);
    // The place's names, picture and the source type are filled by the backend.

    QString postId;
    // Both are decided in the handler and acted on after it, because the lookup and the second
    // insert have to be awaited. `existing` leads to the post of an earlier try, `dropped` to an
    // insert with fewer columns.
    bool dropped = false;
    std::optional<QString> existing;
    try {
        postId = apiText(
            (co_await m_requests->from(kPostsTable).insert(row).select(u"id,created_at"_s).single())
                .data.toObject()
                .value(u"id"_s));
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        // An earlier try of this publish made the post; its answer was lost on the way.
        const auto* refused = dynamic_cast<const supabase::BackendError*>(&e);
        // 23505 is PostgreSQL's unique violation. It is read as "already published" just when a
        // publish key was sent; if another constraint was the cause, the lookup below finds no
        // post and the method throws.
        if (post.publishKey && refused && refused->code == u"23505"_s)
            existing = *post.publishKey;
        // The code says a column is unknown; only the text names which.
        const QString message = apiErrorText(e);
        const bool missing = isUnknownColumn(e);
        // Two columns may be given up, and only if the error text names them and the row has them.
        // An unknown-column error that names is_ai_content removes that key and sets `dropped`;
        // one that names another column falls through to the throw.
        for (const QString& column : {u"is_ai_content"_s, u"comment_permission"_s}) {
            if (missing && message.contains(column) && row.contains(column)) {
                row.remove(column);
                dropped = true;
            }
        }
        // A bare throw passes the original exception on with its type and code intact.
        if (!dropped && !existing)
            throw;
    }
    // The earlier post is returned as it is, with no second insert, broadcast or activity entry.
    if (existing) {
        const std::optional<QString> found = co_await postIdForPublishKey(*existing);
        if (!found)
            throw std::runtime_error("the post of this publish key is not readable");
        co_return *found;
    }
    // One more try without the optional columns the backend lacks.
    if (dropped)
        postId =
            apiText((co_await m_requests->from(kPostsTable).insert(row).select(u"id"_s).single())
                        .data.toObject()
                        .value(u"id"_s));
    // The device's time is passed here, and postsServerTimeOffsetMs is left alone; createPost is
    // the one that measures it.
    spawn(broadcastCreatedPost(QDateTime::currentDateTimeUtc(), row, postId),
          u"created-post broadcast"_s);
    logCreation(postId, post);
    co_return postId;
}

// Finds the reader's own post with this key; the user filter keeps another account's equal key
// from matching. Nullopt means signed out or no such post, while a failed request throws.
QCoro::Task<std::optional<QString>> PostsApi::postIdForPublishKey(QString publishKey) {
    const auto me = currentUserId();
    if (!me)
        co_return std::nullopt;
    const supabase::PostgrestResponse r = co_await m_requests->from(kPostsTable)
                                              .select(u"id"_s)
                                              .eq(u"user_id"_s, *me)
                                              .eq(u"publish_key"_s, publishKey)
                                              .maybeSingle();
    const QString id = apiText(r.data.toObject().value(u"id"_s));
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<> PostsApi::broadcastCreatedPost(std::optional<QDateTime> createdAt, QJsonObject row,
                                             QString postId) {
    // The method runs detached, so the API may be destroyed while the post is being read back. The
    // weak pointer is taken before the first wait and tested before members are used again.
    const std::weak_ptr<const bool> alive = m_alive;
    try {
        // A missing community gives an empty text, and the literal text "null" is treated the same
        // way. A post in a community the reader has blocked ends here, with neither the new-post
        // notice nor the refresh signal.
        const QString communityId = apiText(row.value(u"community_id"_s));
        if (!communityId.isEmpty() && communityId != u"null" && followUps.blockedCommunityIds &&
            followUps.blockedCommunityIds().contains(communityId))
            co_return;
        std::optional<Post> post = co_await fetchPostById(postId);
        if (alive.expired())
            co_return;
        if (!post) {
            // Built from the written row and the signed-in user when the read-back fails.
            const auto session = m_client.auth().currentSession();
            const QJsonObject meta = session ? session->user.userMetadata : QJsonObject();
            // The name is looked for in this order: "name" in the user's metadata, "full_name",
            // the part of the e-mail before the "@", and last the general label.
            QString authorName = meta.value(u"name"_s).toString();
            if (authorName.isEmpty())
                authorName = meta.value(u"full_name"_s).toString();
            if (authorName.isEmpty() && session)
                authorName = session->user.email.section(u'@', 0, 0);
            if (authorName.isEmpty())
                authorName = u"مستخدم"_s;
            // Starts from the row that was written, then adds what the backend would have
            // supplied: the id, the time and the author. Without a known creation time the current
            // one is used.
            QJsonObject map = row;
            map.insert(u"id"_s, postId);
            map.insert(u"user_id"_s, session ? session->user.id : apiText(row.value(u"user_id"_s)));
            map.insert(u"created_at"_s, (createdAt ? *createdAt : QDateTime::currentDateTimeUtc())
                                            .toString(Qt::ISODateWithMs));
            map.insert(u"name"_s, authorName);
            map.insert(u"avatar_url"_s, meta.value(u"avatar_url"_s).toString());
            post = Post::fromMap(map);
            // Set on the finished record as well, so the author fields are filled whatever fromMap
            // made of the map.
            post->authorName = authorName;
            post->authorAvatar = meta.value(u"avatar_url"_s).toString();
        }
        lastCreatedPostNotifier.set(*post);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "created post not announced:" << apiErrorText(e);
    }
    // Checked again because an exception can lead here without passing the test after the wait.
    if (alive.expired())
        co_return;
    // The number has no meaning of its own; raising it makes the value differ so listeners notice.
    // It is raised even when the post itself could not be announced, so lists can still reload.
    postsRefreshNotifier.set(postsRefreshNotifier.value() + 1);
}

// Resolves "@name" tokens to profile ids, one token at a time. The result keeps the order of the
// text, may repeat an id and leaves out the reader; callers that need distinct ids must remove
// repeats themselves.
QCoro::Task<QStringList> PostsApi::mentionedIdsInText(QString text) {
    const QStringList tokens = apiMentionTokens(text);
    const auto me = currentUserId();
    QStringList ids;
    if (tokens.isEmpty() || !me)
        co_return ids;
    for (const QString& token : tokens) {
        QString name = token;
        // The tokens start with "@", so this removes the first character and leaves the bare name
        // for the lookup.
        name.remove(name.indexOf(u'@'), 1);
        name = name.trimmed();
        if (!apiStartsWithLetter(name))
            continue;
        try {
            // Two equality reads (user name first): the name is a value, never part of a filter
            // expression.
            QJsonArray found = (co_await m_requests->from(u"profiles"_s)
                                    .select(u"id"_s)
                                    .eq(u"username"_s, name)
                                    .limit(2))
                                   .data.toArray();
            // The display name is tried just when no user name matched, so a user name takes
            // precedence over somebody else's equal display name.
            if (found.isEmpty())
                found = (co_await m_requests->from(u"profiles"_s)
                             .select(u"id"_s)
                             .eq(u"name"_s, name)
                             .limit(2))
                            .data.toArray();
            // The limit of two is enough to tell a unique match from an ambiguous one. One row is
            // accepted; two profiles called "ali" give two rows and the mention is dropped,
            // because there is no telling who was meant.
            if (found.size() != 1) {
                if (found.size() > 1)
                    qCDebug(lcPostsApi) << "mention matches several profiles:" << name;
                continue;
            }
            const QString id = apiText(found.first().toObject().value(u"id"_s));
            if (!id.isEmpty() && id != *me)
                ids.append(id);
        } catch (const std::exception& e) {
            // The try block covers a single token, so a failed lookup loses that mention and the
            // loop goes on.
            qCDebug(lcPostsApi) << "mention not resolved:" << apiErrorText(e);
        }
    }
    co_return ids;
}

// Writes one row per mention and notifies each person once: "@ali @ali" yields two rows but a
// single notification. An empty commentId means that the mention stands in the post itself.
QCoro::Task<> PostsApi::saveMentionsFromText(QString text, QString postId, QString commentId) {
    const auto me = currentUserId();
    if (!me)
        co_return;
    const QStringList ids = co_await mentionedIdsInText(text);
    QJsonArray rows;
    QSet<QString> notified;
    for (const QString& id : ids) {
        QJsonObject row{
            {u"mentioned_user_id"_s, id}, {u"post_id"_s, postId}, {u"created_by_user_id"_s, *me}};
        if (!commentId.isEmpty())
            row.insert(u"comment_id"_s, commentId);
        rows.append(row);
        if (notified.contains(id))
            continue;
        // Marked before the call, so a notification that fails is not tried again for a repeated
        // mention.
        notified.insert(id);
        try {
            if (followUps.sendMentionNotification)
                co_await followUps.sendMentionNotification(id, postId, commentId);
        } catch (const std::exception& e) {
            // A cancellation leaves the method, and the rows gathered so far are then not written;
            // other failures are logged and the next person is tried.
            api::rethrowIfCancelled();
            qCDebug(lcPostsApi) << "mention not announced:" << apiErrorText(e);
        }
    }
    if (rows.isEmpty())
        co_return;
    try {
        // The whole array goes into one insert, after the notifications, so a failure here does
        // not take back notices already sent.
        co_await m_requests->from(u"mentions"_s).insert(rows);
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "mentions not saved:" << apiErrorText(e);
    }
}

// Handles people picked explicitly, where saveMentionsFromText finds them in the text. It writes
// to post_mentions, with mentioner_id for the author, which is the table fetchPostMentions reads.
QCoro::Task<> PostsApi::createPostMentions(QStringList mentionedIds, QString postId) {
    const auto me = currentUserId();
    if (mentionedIds.isEmpty() || !me)
        co_return;
    QJsonArray rows;
    QStringList others;
    for (const QString& id : mentionedIds) {
        // Mentioning oneself makes neither a row nor a notification; if nobody else remains, no
        // request is sent.
        if (id == *me)
            continue;
        others.append(id);
        rows.append(QJsonObject{
            {u"post_id"_s, postId}, {u"mentioner_id"_s, *me}, {u"mentioned_user_id"_s, id}});
    }
    if (rows.isEmpty())
        co_return;
    try {
        co_await m_requests->from(u"post_mentions"_s).insert(rows);
    } catch (const std::exception& e) {
        // The notifications below are sent even when the rows could not be saved.
        qCDebug(lcPostsApi) << "post mentions not saved:" << apiErrorText(e);
    }
    if (!followUps.sendMentionNotification)
        co_return;
    // One try block surrounds the loop, so the first failing notification stops the remaining
    // ones, unlike in saveMentionsFromText.
    try {
        for (const QString& id : others)
            co_await followUps.sendMentionNotification(id, postId, QString());
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "mention notifications stopped:" << apiErrorText(e);
    }
}

QCoro::Task<> PostsApi::createAnonymousPostMentions(QStringList mentionedIds, QString postId) {
    if (mentionedIds.isEmpty() || !currentUserId())
        co_return;
    try {
        // The arguments name the post and the mentioned people but not the author.
        const supabase::RpcArguments arguments =
            supabase::RpcArguments()
                .add(u"p_post_id"_s, postId)
                .add(u"p_user_ids"_s, QJsonArray::fromStringList(mentionedIds));
        co_await m_requests->rpc(u"create_anonymous_post_mentions"_s, arguments);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "anonymous post mentions not saved:" << apiErrorText(e);
    }
}

QCoro::Task<QString> PostsApi::createStoryAndReturnId(QString mediaAddress) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Stories live in the posts table, marked by both the type and is_story. Their visibility is
    // fixed to everyone and does not follow the reader's setting from postVisibilitySetting.
    const QJsonObject row{
        {u"user_id"_s, *me},   {u"type"_s, u"story"_s},   {u"story_media"_s, mediaAddress},
        {u"is_story"_s, true}, {u"story_duration"_s, 24}, {u"posts_privacy"_s, u"everyone"_s}};
    try {
        const auto created =
            co_await m_requests->from(kPostsTable).insert(row).select(u"id"_s).single();
        co_return apiText(created.data.toObject().value(u"id"_s));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "story not created:" << apiErrorText(e);
        // Logged and then passed on unchanged, so the caller sees the original exception type.
        throw;
    }
}

// The visibility a new post gets when its author has not chosen one for it. Signed-out readers and
// failed reads give Everyone; otherwise the stored text is converted by postPrivacyFromString.
QCoro::Task<PostPrivacy> PostsApi::postVisibilitySetting() {
    const auto me = currentUserId();
    if (!me)
        co_return PostPrivacy::Everyone;
    try {
        const auto settings = co_await m_requests->from(u"user_settings"_s)
                                  .select(u"post_visibility"_s)
                                  .eq(u"user_id"_s, *me)
                                  .maybeSingle();
        co_return postPrivacyFromString(
            settings.data.toObject().value(u"post_visibility"_s).toString());
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "settings unreadable, posting to everyone:" << apiErrorText(e);
    }
    co_return PostPrivacy::Everyone;
}

QCoro::Task<bool> PostsApi::setPostReaction(QString postId, int reactionId, QString reactionText) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    try {
        // This is the reaction_id and reaction_text kept on the post row itself, written by its
        // author, and has nothing to do with the reactions table that toggleReaction changes.
        const QJsonObject body1 =
            QJsonObject{{u"reaction_id"_s, reactionId}, {u"reaction_text"_s, reactionText}};
        const auto answer = co_await m_requests->from(kPostsTable)
                                .update(body1)
                                .eq(u"id"_s, postId)
                                .eq(u"user_id"_s, *me)
                                .select(u"id"_s);
        // Selecting the id makes the update return the rows it changed. An empty answer means that
        // the post does not exist or is not the reader's, and the result is false; a failed
        // request gives false as well.
        co_return !answer.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post reaction not set:" << apiErrorText(e);
        co_return false;
    }
}

QCoro::Task<> PostsApi::toggleReaction(QString postId, ReactionType reaction) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Read before the toggle because the activity entry needs the state from before: after the
    // change, the row no longer tells whether a like was added or taken back. A failure here ends
    // the method before anything is changed.
    const auto earlierRow = (co_await m_requests->from(kReactionsTable)
                                 .select(u"id,type"_s)
                                 .eq(u"post_id"_s, postId)
                                 .eq(u"user_id"_s, *me)
                                 .maybeSingle())
                                .data.toObject();
    const QString earlier = earlierRow.value(u"type"_s).toString();
    bool procedureDone = false;
    try {
        co_await m_requests->rpc(u"simple_toggle_reaction"_s,
                                 supabase::RpcArguments()
                                     .add(u"p_user_id"_s, *me)
                                     .add(u"p_post_id"_s, postId)
                                     .add(u"p_type"_s, toString(reaction)));
        procedureDone = true;
    } catch (const std::exception& e) {
        // A cancelled call must not reach the table path.
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "toggle procedure failed, using the table:" << apiErrorText(e);
    }
    // Only a failed procedure call takes the table path, so a reaction is never toggled twice.
    if (!procedureDone) {
        // Read again instead of reusing earlierRow, so the decision below rests on the state after
        // the failed call.
        const QJsonObject current = (co_await m_requests->from(kReactionsTable)
                                         .select(u"id,type"_s)
                                         .eq(u"post_id"_s, postId)
                                         .eq(u"user_id"_s, *me)
                                         .maybeSingle())
                                        .data.toObject();
        const QJsonValue rowId = current.value(u"id"_s);
        const ReactionType kind = reactionTypeFromString(current.value(u"type"_s).toString());
        const QJsonObject added{
            {u"post_id"_s, postId}, {u"user_id"_s, *me}, {u"type"_s, toString(reaction)}};
        const QJsonObject changed{{u"type"_s, toString(reaction)}};
        // Three cases: with Like stored, asking for Like deletes the row and asking for Dislike
        // rewrites its type; with nothing stored, a row is inserted. A reader thus keeps at most
        // the one row found here.
        if (!current.isEmpty() && kind == reaction)
            co_await m_requests->from(kReactionsTable).remove().eq(u"id"_s, rowId);
        else if (current.isEmpty())
            co_await m_requests->from(kReactionsTable).insert(added);
        else
            co_await m_requests->from(kReactionsTable).update(changed).eq(u"id"_s, rowId);
        // The counters follow the rows on the backend.
    }
    // Likes are the one kind that is logged. `earlier` decides the wording: a stored "like" means
    // that this call took it back.
    if (reaction == ReactionType::Like && followUps.logActivity)
        spawn(followUps.logActivity(postId, u"post"_s,
                                    earlier == u"like" ? u"unlike_post"_s : u"like_post"_s, {}),
              u"activity entry"_s);
}

// Reads whether a save exists and asks setPostSaved for the opposite: no rows means save, one or
// more means remove. Errors come out as a runtime_error, and one from setPostSaved carries both
// prefixes in its text.
QCoro::Task<> PostsApi::toggleSavePost(QString postId) {
    try {
        const auto me = currentUserId();
        if (!me)
            throw std::runtime_error("المستخدم غير مسجل الدخول");
        const auto rows = co_await m_requests->from(kSavedTable)
                              .select(u"id"_s)
                              .eq(u"post_id"_s, postId)
                              .eq(u"user_id"_s, *me);
        co_await setPostSaved(postId, rows.data.toArray().isEmpty());
    } catch (const std::exception& e) {
        throw std::runtime_error(
            QString(u"Failed to toggle saved post: "_s + apiErrorText(e)).toStdString());
    }
}

// Sets a wanted state instead of flipping it, so repeating a call with the same value changes
// nothing more.
QCoro::Task<> PostsApi::setPostSaved(QString postId, bool saved) {
    try {
        const auto me = currentUserId();
        if (!me)
            throw std::runtime_error("المستخدم غير مسجل الدخول");
        // Oldest first, so that the clean-up below can keep the first row and with it the original
        // time of saving.
        const supabase::OrderOptions ascending{.ascending = true};
        const auto rows = co_await m_requests->from(kSavedTable)
                              .select(u"id,created_at"_s)
                              .eq(u"post_id"_s, postId)
                              .eq(u"user_id"_s, *me)
                              .order(u"created_at"_s, ascending);
        const QJsonArray existing = rows.data.toArray();
        if (saved) {
            const QJsonObject body4 = QJsonObject{{u"post_id"_s, postId}, {u"user_id"_s, *me}};
            if (existing.isEmpty())
                co_await m_requests->from(kSavedTable).insert(body4);
            else if (existing.size() > 1) {
                // Starts at index 1: with three saves of one post the second and third ids are
                // deleted and the oldest stays.
                QJsonArray extra;
                for (qsizetype i = 1; i < existing.size(); ++i)
                    extra.append(existing.at(i).toObject().value(u"id"_s));
                try {
                    co_await m_requests->from(kSavedTable).remove().in(u"id"_s, extra);
                } catch (const std::exception& e) {
                    // Except for a cancellation, a failed clean-up is absorbed, because the post
                    // is saved either way.
                    api::rethrowIfCancelled();
                    qCDebug(lcPostsApi) << "duplicate saves kept:" << apiErrorText(e);
                }
            }
        } else if (!existing.isEmpty()) {
            // Deletes by post and user and not by row id, so duplicate saves go in the same
            // request.
            co_await m_requests->from(kSavedTable)
                .remove()
                .eq(u"post_id"_s, postId)
                .eq(u"user_id"_s, *me);
        }
    } catch (const std::exception& e) {
        // Comes before the wrapping so that a cancellation keeps its own type.
        api::rethrowIfCancelled();
        throw std::runtime_error(
            QString(u"Failed to set saved state: "_s + apiErrorText(e)).toStdString());
    }
}

// Answers true when the insert went through. A signed-out reader and a failed insert both give
// false, so the caller cannot tell the two apart.
QCoro::Task<bool> PostsApi::reportPost(QString postId, QString reason,
                                       std::optional<QString> description) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    QJsonObject row{{u"post_id"_s, postId}, {u"reporter_id"_s, *me}, {u"reason"_s, reason}};
    // A missing description leaves the column out; an empty one is stored as empty.
    if (description)
        row.insert(u"description"_s, *description);
    try {
        co_await m_requests->from(u"post_reports"_s).insert(row).select(u"id"_s);
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "report not saved:" << apiErrorText(e);
        co_return false;
    }
}

QCoro::Task<> PostsApi::updatePostCommentPermission(QString postId, QString permission) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Checked before any request, so just these three values can reach the table.
    if (permission != u"everyone" && permission != u"followers" && permission != u"none")
        throw std::runtime_error("قيمة إعداد التعليقات غير صالحة");
    const QJsonObject body5 = QJsonObject{{u"comment_permission"_s, permission}};
    // Filtering on the author as well as the id limits the change to the reader's own post, and
    // selecting the id returns the changed rows that the check below depends on.
    const supabase::PostgrestFilterBuilder update = m_requests->from(kPostsTable)
                                                        .update(body5)
                                                        .eq(u"id"_s, postId)
                                                        .eq(u"user_id"_s, *me)
                                                        .select(u"id"_s);
    const supabase::PostgrestResponse changed = co_await update.execute();
    // Another author's post (or none) changes no row: that is a refusal, not a success.
    if (changed.data.toArray().isEmpty())
        throw UserFacingError(u"لا يمكنك تغيير إعدادات التعليقات لهذا المنشور"_s);
    if (followUps.logActivity) {
        const QJsonObject extra{{u"field"_s, u"comment_permission"_s}, {u"value"_s, permission}};
        spawn(followUps.logActivity(postId, u"post"_s, u"update_post"_s, extra),
              u"activity entry"_s);
    }
}

QCoro::Task<> PostsApi::updatePostContent(QString postId, QString text) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // The content column alone is sent, so the post's other fields stay as they are. The user
    // filter on the update limits it to the reader's own post.
    const QJsonObject body6 = QJsonObject{{u"content"_s, text}};
    co_await m_requests->from(kPostsTable).update(body6).eq(u"id"_s, postId).eq(u"user_id"_s, *me);
    if (followUps.logActivity) {
        const QJsonObject extra{{u"snippet"_s, apiSnippet(text)}};
        spawn(followUps.logActivity(postId, u"post"_s, u"update_post"_s, extra),
              u"activity entry"_s);
    }
}

QCoro::Task<bool> PostsApi::setPostPinned(QString postId, bool pinned) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QJsonArray rows;
    // The name is used three times: as the key of the change, as the selected column and to read
    // the answer. Changing it for the second attempt therefore switches all three together.
    QString column = u"is_pinned"_s;
    bool retry = false;
    try {
        const QJsonObject change{{column, pinned}};
        rows = (co_await m_requests->from(kPostsTable)
                    .update(change)
                    .eq(u"id"_s, postId)
                    .eq(u"user_id"_s, *me)
                    .select(column))
                   .data.toArray();
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "pin through is_pinned failed:" << apiErrorText(e);
        // Any failure except a cancellation leads to the older column, not just an unknown one;
        // the write is awaited after the handler, where co_await is allowed.
        retry = true;
    }
    if (retry) {
        column = u"pinned"_s;
        const QJsonObject change{{column, pinned}};
        // The last attempt, so its exceptions are left to the caller.
        rows = (co_await m_requests->from(kPostsTable)
                    .update(change)
                    .eq(u"id"_s, postId)
                    .eq(u"user_id"_s, *me)
                    .select(column))
                   .data.toArray();
    }
    // The stored value is returned, not the requested one; `pinned` stands in only when the answer
    // holds no boolean for the column.
    if (!rows.isEmpty())
        co_return rows.first().toObject().value(column).toBool(pinned);
    // No row changed: the post is not the reader's, or it is gone.
    throw std::runtime_error("لم يتم العثور على المنشور");
}

QCoro::Task<bool> PostsApi::isInWatchLater(QString postId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    // Signed-out readers get false above, while a failed read throws, so a false from here means
    // that the post is not listed.
    const auto rows = co_await m_requests->from(kWatchLaterTable)
                          .select(u"id"_s)
                          .eq(u"post_id"_s, postId)
                          .eq(u"user_id"_s, *me);
    co_return !rows.data.toArray().isEmpty();
}

QCoro::Task<bool> PostsApi::toggleWatchLater(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // One delete on the unique key; nothing removed means the video was not listed, and one
    // insert that ignores a duplicate adds it (two devices toggling at once never fail).
    const auto removed = co_await m_requests->from(kWatchLaterTable)
                             .remove()
                             .eq(u"post_id"_s, postId)
                             .eq(u"user_id"_s, *me)
                             .select(u"id"_s);
    // A deleted row shows the post was on the list, so the toggle has taken it off and the new
    // membership is false.
    if (!removed.data.toArray().isEmpty())
        co_return false;
    const QJsonObject row{{u"post_id"_s, postId}, {u"user_id"_s, *me}};
    // onConflict names the columns of the unique key and ignoreDuplicates leaves an existing row
    // alone. If two devices both find nothing to delete and both insert, one row results and both
    // answer true.
    const supabase::UpsertOptions once{.onConflict = u"user_id,post_id"_s,
                                       .ignoreDuplicates = true};
    co_await m_requests->from(kWatchLaterTable).upsert(row, once);
    co_return true;
}

QCoro::Task<> PostsApi::hideAuthorPosts(QString authorId, std::optional<int> days) {
    supabase::RpcArguments arguments;
    arguments.add(u"p_author"_s, authorId);
    // Without a number of days the argument is left out altogether instead of being sent as null,
    // so the procedure sees a call without it.
    if (days)
        arguments.add(u"p_days"_s, *days);
    co_await m_requests->rpc(u"hide_author_posts"_s, arguments);
}

QCoro::Task<> PostsApi::deletePost(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Read before the deletion, since the type cannot be looked up afterwards. It serves the
    // activity entry alone: if the read fails, the text stays empty, the post is still deleted and
    // the entry says "delete_post".
    QString type;
    try {
        type = (co_await m_requests->from(kPostsTable)
                    .select(u"type"_s)
                    .eq(u"id"_s, postId)
                    .maybeSingle())
                   .data.toObject()
                   .value(u"type"_s)
                   .toString();
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "post type unreadable:" << apiErrorText(e);
    }
    // Both filters are needed, the id for the post and the user id so that just the reader's own
    // post is removed.
    co_await m_requests->from(kPostsTable).remove().eq(u"id"_s, postId).eq(u"user_id"_s, *me);
    if (followUps.logActivity) {
        const bool video = type == u"video";
        spawn(followUps.logActivity(postId, video ? u"video"_s : u"post"_s,
                                    video ? u"delete_video"_s : u"delete_post"_s, {}),
              u"activity entry"_s);
    }
}

// ---- views, hides, events ----------------------------------------------------------------

QCoro::Task<bool> PostsApi::recordPostView(QString postId) {
    // Answers whether this call counted a new view. The procedure is asked first, and the table is
    // used when that call fails.
    const auto me = currentUserId();
    if (!me)
        co_return false;
    QJsonValue answer;
    bool procedureFailed = false;
    try {
        answer =
            (co_await m_requests->rpc(
                 u"add_post_view"_s,
                 supabase::RpcArguments().add(u"p_post_id"_s, postId).add(u"p_user_id"_s, *me)))
                .data;
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "view procedure failed:" << apiErrorText(e);
        procedureFailed = true;
    }
    if (procedureFailed) {
        // The procedure alone decides uniquely; the older path is only a fallback.
        try {
            const auto existing = co_await m_requests->from(u"post_views"_s)
                                      .select(u"id"_s)
                                      .eq(u"post_id"_s, postId)
                                      .eq(u"user_id"_s, *me)
                                      .maybeSingle();
            // A row for this reader means the post was viewed before, so nothing is written and
            // the answer is false.
            if (existing.data.isObject())
                co_return false;
            const QJsonObject body7 = QJsonObject{
                {u"post_id"_s, postId},
                {u"user_id"_s, *me},
                {u"viewed_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
            co_await m_requests->from(u"post_views"_s).insert(body7);
        } catch (const std::exception& e2) {
            qCDebug(lcPostsApi) << "view not recorded:" << apiErrorText(e2);
            co_return false;
        }
        // The backend counts the inserted row itself; nothing writes views_count from here.
        co_return true;
    }
    // A procedure that returns a set answers with an array. Its first row is taken, and an empty
    // array becomes null and so ends as false just below.
    if (answer.isArray())
        answer = answer.toArray().isEmpty() ? QJsonValue() : answer.toArray().first();
    if (!answer.isObject())
        co_return false;
    // The name of the result column does not matter: the first boolean or number found decides.
    // {"x": 1} gives true and {"x": 0} false. Text counts when it reads "t", "true" or "1" in any
    // letter case; other text and nulls are passed over, and without a decision the answer is
    // false.
    for (const QJsonValue& v : answer.toObject()) {
        if (v.isBool())
            co_return v.toBool();
        if (v.isDouble())
            co_return v.toDouble() != 0;
        if (v.isString()) {
            const QString t = v.toString().toLower();
            if (t == u"t" || t == u"true" || t == u"1")
                co_return true;
        }
    }
    co_return false;
}

QString PostsApi::localHiddenKey() const {
    // Kept per user: another account on this machine has its own list.
    const auto me = currentUserId();
    // User 42 gets "hidden_posts_local:42"; a signed-out reader uses the bare key. Reading and
    // writing go through this method, so both see the same list.
    return me ? kHiddenLocalKey + u":"_s + *me : kHiddenLocalKey;
}

QStringList PostsApi::localHiddenPostIds() const {
    // The store is an optional dependency; without one there are simply no local hides.
    if (!m_preferences)
        return {};
    return m_preferences->getStringList(localHiddenKey()).value_or(QStringList());
}

// Tries the backend first and keeps the hide on this device if that fails. The caller gets an
// exception when neither place could take it, so a normal return means that the hide is stored.
QCoro::Task<> PostsApi::hidePostPermanently(QString postId) {
    const auto me = currentUserId();
    try {
        // Thrown inside the try block so that being signed out takes the same path to the local
        // list as a failed insert.
        if (!me)
            throw std::runtime_error("not signed in");
        const QJsonObject body8 = QJsonObject{
            {u"user_id"_s, *me}, {u"post_id"_s, postId}, {u"reason"_s, u"user_choice"_s}};
        co_await m_requests->from(kHiddenTable).insert(body8);
        co_return;
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "hide kept on this device:" << apiErrorText(e);
    }
    // From here the local list is the last resort, so problems are thrown and no longer absorbed.
    if (!m_preferences)
        throw std::runtime_error("no preference store");
    QStringList ids = localHiddenPostIds();
    // An id that is already listed needs no second entry and no write.
    if (!ids.contains(postId)) {
        ids.append(postId);
        if (!m_preferences->setStringList(localHiddenKey(), ids))
            throw std::runtime_error("the preference store could not be written");
    }
}

// Undoes both kinds of hide: the backend's through the procedure or, if that fails, the table, and
// then the copy on this device.
QCoro::Task<> PostsApi::unhidePostPermanently(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("فشل في إلغاء إخفاء المنشور: المستخدم غير مسجل الدخول");
    bool procedureFailed = false;
    try {
        co_await m_requests->rpc(u"unhide_post_permanently"_s,
                                 supabase::RpcArguments().add(u"post_uuid"_s, postId));
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "unhide procedure failed:" << apiErrorText(e);
        procedureFailed = true;
    }
    if (procedureFailed) {
        try {
            co_await m_requests->from(kHiddenTable)
                .remove()
                .eq(u"user_id"_s, *me)
                .eq(u"post_id"_s, postId);
        } catch (const std::exception& e2) {
            // Thrown before the local list is touched, so a hide that could not be removed on the
            // backend keeps its local entry.
            throw std::runtime_error(
                QString(u"فشل في إلغاء إخفاء المنشور: "_s + apiErrorText(e2)).toStdString());
        }
    }
    if (m_preferences) {
        QStringList ids = localHiddenPostIds();
        // The store is written just when the id was in the list. removeAll also clears repeats.
        if (ids.removeAll(postId) > 0)
            m_preferences->setStringList(localHiddenKey(), ids);
    }
}

QCoro::Task<> PostsApi::trackFeedEvent(QString eventKey, QJsonObject meta) {
    // Fire-and-forget: the API and its client may be gone when the counter call answers, so
    // everything the fallback needs is taken before the first wait.
    QPointer<supabase::SupabaseClient> client(&m_client);
    QJsonObject row{{u"event_key"_s, eventKey},
                    {u"meta"_s, meta},
                    {u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    if (const auto me = currentUserId())
        row.insert(u"user_id"_s, *me);
    const supabase::RpcArguments args =
        supabase::RpcArguments().add(u"counter_key"_s, eventKey).add(u"by"_s, 1);
    const QString counter = u"increment_analytics_counter"_s;
    try {
        // Called on the client and not through m_requests, so the request is not tied to the owner
        // of a page's view.
        co_await client->rpc(counter, args);
        // The event row is a fallback: when the counter was raised, nothing is written to
        // feed_events.
        co_return;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "counter call failed:" << apiErrorText(e);
    }
    // No member may be used from here on, as the API may no longer exist; the local pointer and
    // the row built earlier are enough.
    if (!client)
        co_return;
    try {
        const QString table = u"feed_events"_s;
        co_await client->from(table).insert(row);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "trackFeedEvent failed: " << apiErrorText(e);
    }
}

// ---- lists attached to posts --------------------------------------------------------------

QCoro::Task<QList<PostFile>> PostsApi::fetchPostFiles(QString postId) {
    const supabase::OrderOptions ascending{.ascending = true};
    co_return co_await api::softly(
        api::listOf<PostFile>(
            m_requests->from(u"post_files"_s)
                .select(u"id,post_id,user_id,file_name,file_type,file_size,file_url,created_at"_s)
                .eq(u"post_id"_s, postId)
                .order(u"created_at"_s, ascending)),
        QList<PostFile>(), lcPostsApi, "post files");
}

// Two requests: the mentioned ids from post_mentions, then their profiles sorted by name. A
// failure of either gives an empty list.
QCoro::Task<QList<PostPerson>> PostsApi::fetchPostMentions(QString postId) {
    try {
        const auto mentioned = co_await m_requests->from(u"post_mentions"_s)
                                   .select(u"mentioned_user_id"_s)
                                   .eq(u"post_id"_s, postId);
        QJsonArray ids;
        // A person mentioned twice is asked for once; without ids the second request is skipped.
        for (const QJsonValue& v : mentioned.data.toArray())
            if (!ids.contains(v.toObject().value(u"mentioned_user_id"_s)))
                ids.append(v.toObject().value(u"mentioned_user_id"_s));
        if (ids.isEmpty())
            co_return {};
        const supabase::OrderOptions ascending{.ascending = true};
        co_return co_await api::listOf<PostPerson>(m_requests->from(u"profiles"_s)
                                                       .select(u"id,name,username,avatar_url"_s)
                                                       .in(u"id"_s, ids)
                                                       .order(u"name"_s, ascending));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post mentions unreadable:" << apiErrorText(e);
    }
    co_return {};
}

QCoro::Task<QList<QPair<ReactionType, QList<PostPerson>>>>
PostsApi::getPostReactionDetails(QString postId) {
    // A list of pairs and not a map, because the order carries meaning: rows come newest first, so
    // the kind of the latest reaction leads. Rows Like by A, Dislike by B, Like by C give Like
    // with A and C, then Dislike with B.
    QList<QPair<ReactionType, QList<PostPerson>>> out;
    try {
        // reactions names auth users, so the people are read in one query beside the rows.
        const supabase::OrderOptions descending{.ascending = false};
        const auto rows = co_await m_requests->from(kReactionsTable)
                              .select(u"type,user_id"_s)
                              .eq(u"post_id"_s, postId)
                              .order(u"created_at"_s, descending);
        QJsonArray ids;
        for (const QJsonValue& v : rows.data.toArray())
            if (!ids.contains(v.toObject().value(u"user_id"_s)))
                ids.append(v.toObject().value(u"user_id"_s));
        QHash<QString, PostPerson> people;
        if (!ids.isEmpty()) {
            const QList<PostPerson> found = co_await api::softly(
                api::listOf<PostPerson>(
                    m_requests->from(u"profiles"_s)
                        .select(u"id,name,username,avatar_url,is_verified,is_gold_verified"_s)
                        .in(u"id"_s, ids)),
                QList<PostPerson>(), lcPostsApi, "reacting profiles");
            for (const PostPerson& p : found)
                people.insert(p.id, p);
        }
        for (const QJsonValue& v : rows.data.toArray()) {
            const JsonRow row(v.toObject());
            const ReactionType kind = reactionTypeFromString(row.text(u"type"));
            if (kind == ReactionType::None)
                continue;
            // value() gives a default person when the profile was not found. The id is set
            // afterwards from the reaction, so the entry still says who reacted.
            PostPerson person = people.value(row.text(u"user_id"));
            person.id = row.text(u"user_id");
            // The general label counts as no name: the user name replaces it when there is one,
            // otherwise the label stays.
            if (person.name.isEmpty() || person.name == u"مستخدم")
                person.name = person.username.isEmpty() ? u"مستخدم"_s : person.username;
            auto group = std::find_if(out.begin(), out.end(),
                                      [kind](const auto& g) { return g.first == kind; });
            if (group == out.end()) {
                out.append({kind, {}});
                // append may move the list's storage and makes the earlier iterator invalid, so
                // the position is taken again.
                group = out.end() - 1;
            }
            group->second.append(person);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "reaction details unreadable:" << apiErrorText(e);
        // A failure gives an empty answer and not a half-filled one.
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<QPair<ReactionType, QList<PostReactor>>>>
PostsApi::fetchPostReactors(QString postId) {
    // Reads the complete list of reactions in pages, then the profiles in batches, and groups the
    // result by kind. Nothing is caught here, so a failed request reaches the caller instead of
    // looking like a post without reactions.
    constexpr int kRowPage = 500;
    constexpr int kProfileBatch = 100;
    QList<QJsonObject> rows;
    for (qint64 from = 0;; from += kRowPage) {
        // Ranges include both ends: 0 to 499, then 500 to 999. The second sort by id settles the
        // order of reactions made at the same moment, which keeps such rows from switching sides
        // at a page border.
        const supabase::PostgrestFilterBuilder page =
            m_requests->from(kReactionsTable)
                .select(u"type,user_id,created_at"_s)
                .eq(u"post_id"_s, postId)
                .order(u"created_at"_s, {.ascending = false})
                .order(u"id"_s, {.ascending = false})
                .range(from, from + kRowPage - 1);
        const supabase::PostgrestResponse answer = co_await page.execute();
        const QJsonArray got = answer.data.toArray();
        for (const QJsonValue& v : got)
            rows.append(v.toObject());
        // A page shorter than asked for is the last. 1200 reactions take three requests with 500,
        // 500 and 200 rows; exactly 1000 take a third that comes back empty.
        if (got.size() < kRowPage)
            break;
    }
    QStringList ids;
    for (const QJsonObject& r : rows) {
        const QString id = r.value(u"user_id"_s).toString();
        // Each person is listed once, and rows without a user id ask for no profile.
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    QHash<QString, PostPerson> people;
    // Bounds the id list of a single request: 250 people are read as 100, 100 and 50. mid()
    // returns the shorter rest for the last batch.
    for (qsizetype at = 0; at < ids.size(); at += kProfileBatch) {
        const QJsonArray batch = QJsonArray::fromStringList(ids.mid(at, kProfileBatch));
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(u"profiles"_s)
                .select(u"id,name,username,avatar_url,is_verified,is_gold_verified"_s)
                .in(u"id"_s, batch);
        const QList<PostPerson> found = co_await api::listOf<PostPerson>(query);
        for (const PostPerson& p : found)
            people.insert(p.id, p);
    }
    QList<QPair<ReactionType, QList<PostReactor>>> out;
    for (const QJsonObject& r : rows) {
        const JsonRow row(r);
        const ReactionType kind = reactionTypeFromString(row.text(u"type"));
        if (kind == ReactionType::None)
            continue;
        PostReactor reactor;
        const QString userId = row.text(u"user_id");
        if (people.contains(userId))
            reactor.person = people.value(userId);
        else
            reactor.person.name.clear(); // no readable profile: the sheet words it
        // Set in both cases, so a reactor without a readable profile can still be identified.
        reactor.person.id = userId;
        // A time that cannot be read gives an invalid QDateTime, and the reactor is kept in the
        // list.
        reactor.reactedAt = QDateTime::fromString(row.text(u"created_at"), Qt::ISODateWithMs);
        auto group =
            std::find_if(out.begin(), out.end(), [kind](const auto& g) { return g.first == kind; });
        if (group == out.end()) {
            out.append({kind, {}});
            // Taken anew after the append, which may have moved the storage.
            group = out.end() - 1;
        }
        group->second.append(reactor);
    }
    co_return out;
}

// Lists the backend's hides newest first, followed by those kept on this device. Being signed out
// throws, but a failed read of the table is absorbed and the local entries are still returned.
QCoro::Task<QList<HiddenPostEntry>> PostsApi::getUserHiddenPosts() {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error(
            QString(u"فشل في جلب المنشورات المخفية: المستخدم غير مسجل الدخول"_s).toStdString());
    QList<HiddenPostEntry> out;
    QSet<QString> listed;
    // Supplies the placeholder author an entry starts with, which stays in place when the post
    // turns out to be gone or unreadable.
    const auto unknownAuthor = [] {
        PostPerson p;
        p.name = u"مستخدم غير معروف"_s;
        return p;
    };
    try {
        const supabase::OrderOptions descending{.ascending = false};
        const auto rows = co_await m_requests->from(kHiddenTable)
                              .select(u"post_id,hidden_at,reason"_s)
                              .eq(u"user_id"_s, *me)
                              .order(u"hidden_at"_s, descending);
        for (const auto& member : membersOf(rows.data)) {
            if (!member)
                continue;
            HiddenPostEntry e;
            e.postId = apiText(member->value(u"post_id"));
            e.hiddenAt = member->text(u"hidden_at");
            e.reason = member->text(u"reason");
            e.author = unknownAuthor();
            // A try block for each entry, so one post that cannot be read gets an error text while
            // the rest of the list is still built. The price is one request per hidden post.
            try {
                const auto post = co_await m_requests->from(kPostsTable)
                                      .select(u"id,content,created_at,user_id,"
                                              "profiles!posts_user_id_fkey(name,avatar_url,"
                                              "is_verified,is_gold_verified)"_s)
                                      .eq(u"id"_s, e.postId)
                                      .maybeSingle();
                if (post.data.isObject()) {
                    const JsonRow row(post.data.toObject());
                    const JsonRow author(apiProfileOf(row.map()));
                    e.content = row.text(u"content");
                    if (e.content.isEmpty())
                        e.content = u"محتوى غير متوفر"_s;
                    e.createdAt = row.text(u"created_at");
                    e.author.id = row.text(u"user_id");
                    // The current name is passed as the default, so the placeholder remains when
                    // the profile has no name.
                    e.author.name = author.text(u"name", e.author.name);
                    e.author.avatarUrl = author.text(u"avatar_url");
                    e.author.isVerified = author.value(u"is_verified") == QJsonValue(true);
                } else {
                    // No row came back, so the post is deleted or not visible to the reader. The
                    // entry is kept so that it can still be unhidden, with the time of hiding in
                    // place of the creation time.
                    e.content = u"هذا المنشور لم يعد متاحاً"_s;
                    e.createdAt = e.hiddenAt;
                }
            } catch (const std::exception& err) {
                qCDebug(lcPostsApi) << "hidden post unreadable:" << apiErrorText(err);
                e.content = u"خطأ في تحميل المحتوى"_s;
                e.createdAt = e.hiddenAt;
            }
            // Remembered so that the same post in the local list is not shown a second time.
            listed.insert(e.postId);
            out.append(std::move(e));
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "hidden posts unreadable:" << apiErrorText(e);
    }
    for (const QString& id : localHiddenPostIds()) {
        if (id.isEmpty() || listed.contains(id))
            continue;
        listed.insert(id);
        HiddenPostEntry e;
        e.postId = id;
        e.localOnly = true;
        // The local list holds ids and no times, so the moment of this call is used for both
        // dates.
        e.hiddenAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        e.createdAt = e.hiddenAt;
        e.reason = u"user_choice"_s;
        e.content = u"منشور مخفي محلياً"_s;
        e.author.name = u"مستخدم محلي"_s;
        out.append(std::move(e));
    }
    co_return out;
}

// ---- posts outside the feed's view ---------------------------------------------------------

QCoro::Task<std::optional<Post>> PostsApi::getPostById(QString postId) {
    // Reads one post with its author, space and community embedded in a single request, without
    // reactions. All failures, including a record that cannot be built, end as nullopt.
    try {
        const auto answer =
            co_await m_requests->from(kPostsTable)
                .select(u"id,user_id,content,media_url,media_urls,media_type,type,created_at,"
                        "updated_at,is_anonymous,anonymous_name,likes_count,comments_count,"
                        "shares_count,profiles!posts_user_id_fkey(name,avatar_url,is_verified),"
                        "spaces(id,name,profile_image),communities(id,name,avatar_url)"_s)
                .eq(u"id"_s, postId)
                .maybeSingle();
        if (!answer.data.isObject())
            co_return std::nullopt;
        const JsonRow row(answer.data.toObject());
        const JsonRow author(apiProfileOf(row.map()));
        // The map is built from chosen keys instead of the whole row; the type, the media and the
        // place are worked out below and set on the record.
        QJsonObject map{{u"id"_s, row.value(u"id")},
                        {u"user_id"_s, row.value(u"user_id")},
                        {u"content"_s, row.value(u"content")},
                        {u"created_at"_s, row.value(u"created_at")},
                        {u"likes_count"_s, row.value(u"likes_count")},
                        {u"comments_count"_s, row.value(u"comments_count")},
                        {u"shares_count"_s, row.value(u"shares_count")},
                        {u"is_anonymous"_s, row.value(u"is_anonymous")},
                        {u"anonymous_name"_s, row.value(u"anonymous_name")},
                        {u"is_verified"_s, author.value(u"is_verified")},
                        {u"user_name_override"_s, author.text(u"name", u"مستخدم"_s)},
                        {u"user_avatar_override"_s, author.text(u"avatar_url")}};
        Post p = Post::fromMap(map);
        QStringList urls;
        // Blank entries are dropped and the others trimmed: ["", " a.jpg "] leaves "a.jpg". If
        // nothing remains, the record keeps no list.
        for (const QJsonValue& v : row.array(u"media_urls")) {
            const QString url = v.toString().trimmed();
            if (!url.isEmpty())
                urls.append(url);
        }
        if (!urls.isEmpty())
            p.mediaUrls = urls;
        // The single address wins; without it the first of the list stands in, so a post with just
        // media_urls still has a mediaUrl.
        const QString media = row.text(u"media_url").trimmed();
        if (!media.isEmpty())
            p.mediaUrl = media;
        else if (!urls.isEmpty())
            p.mediaUrl = urls.first();
        // The kind follows the media, except for the kinds media cannot tell.
        const PostType stored = postTypeFromBackend(row.text(u"type"));
        const QString mediaType = row.text(u"media_type");
        // A stored link, re-share or ended live keeps its type even with a picture attached.
        // Otherwise media_type decides, so "video" gives a video post, and a missing or unknown
        // media_type gives a text post whatever type was stored.
        if (stored == PostType::Link || stored == PostType::Shared || stored == PostType::LiveEnded)
            p.type = stored;
        else if (mediaType == u"image" || mediaType == u"video" || mediaType == u"audio" ||
                 mediaType == u"voice")
            p.type = postTypeFromBackend(mediaType);
        else
            p.type = PostType::Text;
        const JsonRow space(row.object(u"spaces"));
        // A post outside a space has no embedded object, so there is no id and the record stays
        // untouched. The community below is tested the same way.
        if (space.has(u"id")) {
            p.isSpacePost = true;
            p.spaceId = space.text(u"id");
            p.spaceName = space.maybeText(u"name");
            p.spaceAvatar = space.maybeText(u"profile_image");
        }
        const JsonRow community(row.object(u"communities"));
        if (community.has(u"id")) {
            p.isCommunityPost = true;
            p.communityId = community.text(u"id");
            p.communityName = community.maybeText(u"name");
            p.communityAvatar = community.maybeText(u"avatar_url");
        }
        co_return p;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post by id unreadable:" << apiErrorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Post>> PostsApi::fetchAvatarPost(QString userId) {
    co_return co_await fetchProfilePicturePost(userId, u"avatar_url"_s);
}

QCoro::Task<std::optional<Post>> PostsApi::fetchCoverPost(QString userId) {
    co_return co_await fetchProfilePicturePost(userId, u"cover_url"_s);
}

QCoro::Task<std::optional<Post>> PostsApi::fetchProfilePicturePost(QString userId, QString column) {
    // Followers-only and locked profiles are decided by the posts policy: a post this reader
    // may not see never comes back.
    const auto profile =
        co_await m_requests->from(u"profiles"_s).select(column).eq(u"id"_s, userId).maybeSingle();
    // The picture the profile shows now. The post is found through this address, so earlier avatar
    // or cover posts are not matched.
    const QString picture = JsonRow(profile.data.toObject()).text(column);
    if (picture.isEmpty())
        co_return std::nullopt;
    const supabase::OrderOptions descending{.ascending = false};
    // The same picture may have been posted more than once; sorting newest first with a limit of
    // one takes the latest.
    const auto answer =
        co_await m_requests->from(kPostsTable)
            .select(u"id,user_id,content,created_at,type,media_url,media_urls,link_url,link_meta,"
                    "bg_color,gradient_colors,pattern,likes_count,dislikes_count,shares_count,"
                    "comments_count,copies_count,views_count,story_media,is_story,story_duration,"
                    "is_anonymous,anonymous_name,profiles!posts_user_id_fkey(name,avatar_url)"_s)
            .eq(u"user_id"_s, userId)
            .eq(u"media_url"_s, picture)
            .order(u"created_at"_s, descending)
            .limit(1);
    const QJsonArray rows = answer.data.toArray();
    if (rows.isEmpty() || !rows.first().isObject())
        co_return std::nullopt;
    QJsonObject map = rows.first().toObject();
    const JsonRow author(apiProfileOf(map));
    // The writer is filled in from the profile just below, so the embedded object and the
    // anonymity columns are taken out first.
    for (const QString& key : {u"profiles"_s, u"is_anonymous"_s, u"anonymous_name"_s})
        map.remove(key);
    map.insert(u"user_id"_s, userId);
    // Set whatever the row says, because the post was found through a picture address.
    map.insert(u"type"_s, u"image"_s);
    map.insert(u"user_name_override"_s, author.text(u"name", u"مستخدم"_s));
    map.insert(u"user_avatar_override"_s, author.text(u"avatar_url"));
    Post p = Post::fromMap(map);
    const auto me = currentUserId();
    try {
        const auto reactions = co_await m_requests->from(kReactionsTable)
                                   .select(u"type,user_id"_s)
                                   .eq(u"post_id"_s, p.id);
        for (const QJsonValue& v : reactions.data.toArray()) {
            const JsonRow r(v.toObject());
            const ReactionType kind = reactionTypeFromString(r.text(u"type"));
            if (kind == ReactionType::None)
                continue;
            // operator[] creates a missing kind with zero, so the first reaction counts as one.
            p.reactionCounts[kind] += 1;
            if (me && r.text(u"user_id") == *me)
                p.currentUserReaction = kind;
        }
    } catch (const std::exception& e) {
        // The post is still returned, with the reactions counted so far.
        qCDebug(lcPostsApi) << "picture post reactions unreadable:" << apiErrorText(e);
    }
    co_return p;
}

// Fills in reactions, saved marks and the like and dislike counts for a list. The requests come
// before the first post is changed, so a failed read returns the posts as they came.
QCoro::Task<QList<Post>> PostsApi::addReactionsAndStats(QList<Post> posts) {
    if (posts.isEmpty())
        co_return posts;
    try {
        QJsonArray ids;
        for (const Post& p : posts)
            ids.append(p.id);
        const auto me = currentUserId();
        const auto rows = co_await m_requests->from(kReactionsTable)
                              .select(u"post_id,type,user_id"_s)
                              .in(u"post_id"_s, ids);
        QSet<QString> saved;
        // A signed-out reader has no saves, so the request is skipped and the posts are marked as
        // not saved.
        if (me) {
            const auto savedRows = co_await m_requests->from(kSavedTable)
                                       .select(u"post_id"_s)
                                       .eq(u"user_id"_s, *me)
                                       .in(u"post_id"_s, ids);
            for (const QJsonValue& v : savedRows.data.toArray())
                saved.insert(apiText(v.toObject().value(u"post_id"_s)));
        }
        QHash<QString, QMap<ReactionType, int>> counts;
        QHash<QString, ReactionType> mine;
        for (const QJsonValue& v : rows.data.toArray()) {
            const JsonRow r(v.toObject());
            const QString id = apiText(r.value(u"post_id"));
            // Unknown kinds are counted under None here, as the space lists show them.
            const ReactionType kind = reactionTypeFromString(r.text(u"type"));
            counts[id][kind] += 1;
            if (me && r.text(u"user_id") == *me)
                mine.insert(id, kind);
        }
        for (Post& p : posts) {
            // A post without reaction rows gets an empty map and so zero likes and dislikes: the
            // counts from the rows replace the counters the post came with. Three Like rows and
            // one Dislike row give likesCount 3 and dislikesCount 1.
            const QMap<ReactionType, int> c = counts.value(p.id);
            Post::Changes changes{.dislikesCount = c.value(ReactionType::Dislike, 0),
                                  .isSaved = saved.contains(p.id),
                                  .likesCount = c.value(ReactionType::Like, 0),
                                  .reactionCounts = c};
            // Set only when the reader has a reaction here; otherwise copyWith leaves the earlier
            // value in place.
            if (mine.contains(p.id))
                changes.currentUserReaction = mine.value(p.id);
            p = p.copyWith(changes);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "reactions and stats unreadable:" << apiErrorText(e);
    }
    co_return posts;
}

// ---- community and space posts of the feed -------------------------------------------------

QCoro::Task<QList<Post>> PostsApi::fetchCommunityAndSpacePostsForFeed(std::optional<QString> userId,
                                                                      QStringList blockedUserIds) {
    // Without a reader there are no memberships to follow, so the feed gets no place posts.
    if (!userId || userId->isEmpty())
        co_return {};
    const QSet<QString> blocked(blockedUserIds.cbegin(), blockedUserIds.cend());
    const QString base =
        u"id,user_id,content,created_at,type,media_url,media_urls,link_url,link_meta,bg_color,"
        "posts_privacy,likes_count,shares_count,comments_count,views_count,copies_count,"
        "shared_post_id,profiles!posts_user_id_fkey(name,avatar_url,is_verified)"_s;
    // One record of a place's post row; the place's identity is given.
    const auto record = [](const QJsonObject& row, const QJsonObject& place) {
        const JsonRow author(apiProfileOf(row));
        QJsonObject map = row;
        // These keys are removed first and the place's own are added last, so the record belongs
        // to the place it was read for. shared_post_id goes too, which is why the re-shares are
        // looked up again at the end.
        for (const QString& key : {u"profiles"_s, u"spaces"_s, u"posts_privacy"_s,
                                   u"shared_post_id"_s, u"community_id"_s, u"space_id"_s})
            map.remove(key);
        map.insert(u"user_name_override"_s, author.text(u"name", u"مستخدم"_s));
        map.insert(u"user_avatar_override"_s, author.text(u"avatar_url"));
        map.insert(u"is_verified"_s, author.value(u"is_verified") == QJsonValue(true));
        for (auto it = place.constBegin(); it != place.constEnd(); ++it)
            map.insert(it.key(), it.value());
        Post p = Post::fromMap(map);
        if (!p.bgColor)
            p.bgColor = u"#FFFFFF"_s;
        return p;
    };
    try {
        QList<Post> out;
        // At most five posts are taken from each community, newest first: a member of ten
        // communities gets up to fifty. Blocked authors are dropped after that limit, so a
        // community can contribute fewer.
        const auto communities = co_await m_requests->from(u"community_members"_s)
                                     .select(u"community_id"_s)
                                     .eq(u"user_id"_s, *userId);
        for (const QJsonValue& m : communities.data.toArray()) {
            const QString cid = apiText(m.toObject().value(u"community_id"_s));
            const supabase::OrderOptions descending{.ascending = false};
            const auto rows = co_await m_requests->from(kPostsTable)
                                  .select(base + u",community_id"_s)
                                  .eq(u"community_id"_s, cid)
                                  .order(u"created_at"_s, descending)
                                  .limit(5);
            std::optional<QJsonObject> identity;
            for (const QJsonValue& v : rows.data.toArray()) {
                const QJsonObject row = v.toObject();
                // Tested before the identity is read, so a community whose latest posts are all by
                // blocked authors costs no further request.
                if (blocked.contains(apiText(row.value(u"user_id"_s))))
                    continue;
                // The community's name and picture, read once for its posts.
                if (!identity)
                    identity = (co_await m_requests->from(u"communities"_s)
                                    .select(u"name,avatar_url"_s)
                                    .eq(u"id"_s, cid)
                                    .maybeSingle())
                                   .data.toObject();
                QJsonObject place{{u"community_id"_s, cid}, {u"isCommunityPost"_s, true}};
                // A name or picture that is not text is left out, and fillPlaceIdentities can look
                // for it later.
                if (identity->value(u"name"_s).isString())
                    place.insert(u"community_name"_s, identity->value(u"name"_s));
                if (identity->value(u"avatar_url"_s).isString())
                    place.insert(u"community_avatar"_s, identity->value(u"avatar_url"_s));
                out.append(record(row, place));
            }
        }
        const auto spaces = co_await m_requests->from(u"space_members"_s)
                                .select(u"space_id"_s)
                                .eq(u"user_id"_s, *userId);
        for (const QJsonValue& m : spaces.data.toArray()) {
            const QString sid = apiText(m.toObject().value(u"space_id"_s));
            const supabase::OrderOptions descending{.ascending = false};
            // The space's name and picture are embedded in the rows, so no separate request is
            // needed as it is for communities.
            const auto rows = co_await m_requests->from(kPostsTable)
                                  .select(base + u",space_id,spaces(name,avatar_url)"_s)
                                  .eq(u"space_id"_s, sid)
                                  .order(u"created_at"_s, descending)
                                  .limit(5);
            for (const QJsonValue& v : rows.data.toArray()) {
                const QJsonObject row = v.toObject();
                if (blocked.contains(apiText(row.value(u"user_id"_s))))
                    continue;
                const JsonRow space(row.value(u"spaces"_s).toObject());
                QJsonObject place{{u"space_id"_s, sid}, {u"isSpacePost"_s, true}};
                if (const auto name = space.maybeText(u"name"))
                    place.insert(u"space_name"_s, *name);
                if (const auto avatar = space.maybeText(u"avatar_url"))
                    place.insert(u"space_avatar"_s, *avatar);
                out.append(record(row, place));
            }
        }
        // Times move onto the device clock; one far ahead (a skewed server) becomes now.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // With an offset of 5000 a post stamped 12:00:05 becomes 12:00:00 here. The feed sorts by
        // this value afterwards. If a post is still more than sixty seconds ahead it gets `now`:
        // at 12:00:00 a post at 12:02:00 is pulled back, one at 12:00:30 is not.
        for (Post& p : out) {
            p.createdAt = p.createdAt.addMSecs(-postsServerTimeOffsetMs);
            if (p.createdAt > now.addSecs(60))
                p.createdAt = now;
        }
        if (out.isEmpty())
            co_return out;
        QJsonArray ids;
        for (const Post& p : out)
            ids.append(p.id);
        // record() removed shared_post_id from the maps, so the ids of the originals are read
        // again, just for the posts that are re-shares.
        const auto shared = co_await m_requests->from(kPostsTable)
                                .select(u"id,shared_post_id"_s)
                                .in(u"id"_s, ids)
                                .eq(u"type"_s, u"shared"_s);
        QHash<QString, QJsonValue> originalOf;
        for (const QJsonValue& v : shared.data.toArray())
            originalOf.insert(apiText(v.toObject().value(u"id"_s)),
                              v.toObject().value(u"shared_post_id"_s));
        // linkSharedOriginals pairs rows and posts by index, so one small description is made per
        // post in the same order. It holds what that method looks at: the type and, for a
        // re-share, the original's id.
        QList<QJsonObject> descriptions;
        for (const Post& p : out) {
            QJsonObject d{{u"id"_s, p.id}, {u"type"_s, toBackendValue(p.type)}};
            const QJsonValue original = originalOf.value(p.id);
            if (original.isString())
                d.insert(u"shared_post_id"_s, original);
            descriptions.append(d);
        }
        co_return co_await linkSharedOriginals(descriptions, std::move(out));
    } catch (const std::exception& e) {
        // A failure gives up the place posts as a whole; fetchPostsPaginated then goes on with the
        // posts of the feed view alone.
        qCDebug(lcPostsApi) << "community and space posts unreadable:" << apiErrorText(e);
    }
    co_return {};
}

// Completes place names and pictures, with one request for communities and one for spaces however
// many posts there are. Values a post already has are kept.
QCoro::Task<QList<Post>> PostsApi::fillPlaceIdentities(QList<Post> posts) {
    try {
        QJsonArray communityIds, spaceIds;
        for (const Post& p : posts) {
            // A place is asked for when the name or the picture is missing, and once even if
            // several posts belong to it.
            if (p.communityId && (!p.communityName || !p.communityAvatar) &&
                !communityIds.contains(*p.communityId))
                communityIds.append(*p.communityId);
            if (p.spaceId && (!p.spaceName || !p.spaceAvatar) && !spaceIds.contains(*p.spaceId))
                spaceIds.append(*p.spaceId);
        }
        if (!communityIds.isEmpty()) {
            const auto rows = co_await m_requests->from(u"communities"_s)
                                  .select(u"id,name,avatar_url"_s)
                                  .in(u"id"_s, communityIds);
            QHash<QString, JsonRow> byId;
            for (const auto& r : membersOf(rows.data))
                if (r)
                    byId.insert(apiText(r->value(u"id")), *r);
            for (Post& p : posts) {
                // Tested before byId is indexed below, since operator[] on a non-const QHash would
                // insert an empty row for an unknown id.
                if (!p.communityId || !byId.contains(*p.communityId))
                    continue;
                const JsonRow& r = byId[*p.communityId];
                // The picture becomes an empty string if the row has none, so it counts as known
                // afterwards, whereas the name stays unset when the row does not give one.
                p = p.copyWith(
                    {.communityAvatar = p.communityAvatar.value_or(r.text(u"avatar_url")),
                     .communityName = p.communityName ? p.communityName : r.maybeText(u"name")});
            }
        }
        if (!spaceIds.isEmpty()) {
            const auto rows = co_await m_requests->from(u"spaces"_s)
                                  .select(u"id,name,avatar_url,profile_image"_s)
                                  .in(u"id"_s, spaceIds);
            QHash<QString, JsonRow> byId;
            for (const auto& r : membersOf(rows.data))
                if (r)
                    byId.insert(apiText(r->value(u"id")), *r);
            for (Post& p : posts) {
                if (!p.spaceId || !byId.contains(*p.spaceId))
                    continue;
                const JsonRow& r = byId[*p.spaceId];
                // A space may keep its picture in either column: avatar_url is taken first and
                // profile_image is its default.
                p = p.copyWith({.spaceAvatar = p.spaceAvatar.value_or(
                                    r.text(u"avatar_url", r.text(u"profile_image"))),
                                .spaceName = p.spaceName ? p.spaceName : r.maybeText(u"name")});
            }
        }
    } catch (const std::exception& e) {
        // The posts are returned with what was filled in by then; communities completed before a
        // failed space request keep their values.
        qCDebug(lcPostsApi) << "place identities not filled:" << apiErrorText(e);
    }
    co_return posts;
}

// Puts the writer's current name, picture and verified flag on posts in communities and spaces;
// posts elsewhere are passed over. One request covers the distinct authors, and none is sent when
// there are no such posts.
QCoro::Task<QList<Post>> PostsApi::fillPlaceWriters(QList<Post> posts) {
    try {
        QJsonArray authors;
        for (const Post& p : posts)
            if ((p.communityId || p.spaceId) && !p.userId.isEmpty() && !authors.contains(p.userId))
                authors.append(p.userId);
        if (authors.isEmpty())
            co_return posts;
        const auto rows = co_await m_requests->from(u"profiles"_s)
                              .select(u"id,name,avatar_url,is_verified"_s)
                              .in(u"id"_s, authors);
        QHash<QString, JsonRow> byId;
        for (const auto& r : membersOf(rows.data))
            if (r)
                byId.insert(r->text(u"id"), *r);
        for (Post& p : posts) {
            if (!(p.communityId || p.spaceId) || !byId.contains(p.userId))
                continue;
            const JsonRow& r = byId[p.userId];
            // The picture and the source type are set in any case; with both ids present the
            // community decides the type here.
            Post::Changes c{.authorAvatar = r.text(u"avatar_url"),
                            .postSourceType =
                                p.communityId ? u"community_post"_s : u"space_post"_s};
            // The verified flag and the name change only when the profile gives a usable value, so
            // a null in the profile does not wipe out what the post already shows.
            if (r.value(u"is_verified").isBool())
                c.authorIsVerified = r.value(u"is_verified").toBool();
            if (const auto name = r.maybeText(u"name"))
                c.authorName = *name;
            if (p.communityId)
                c.isCommunityPost = true;
            if (p.spaceId)
                c.isSpacePost = true;
            p = p.copyWith(c);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "place writers not filled:" << apiErrorText(e);
    }
    co_return posts;
}

} // namespace halvio
