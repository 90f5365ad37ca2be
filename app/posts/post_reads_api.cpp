// Single posts, their reactions and stats, and the originals of re-shares.
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_api_rows.h"

#include "app/core/api_calls.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using namespace posts_rows;

PostReadsApi::PostReadsApi(supabase::SupabaseClient& client)
    : m_client(client) {}

// The view borrows the client of `shared` but gets its own m_requests bound to `owner`, so the
// reads made through it belong to that owner and not to the API it was made from.
PostReadsApi::PostReadsApi(const PostReadsApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_requests(shared.m_client, owner) {}

// The caller owns the returned view. The coroutines below go on using `this` after a co_await, so
// the view has to outlive the calls started on it.
std::unique_ptr<PostReadsApi> PostReadsApi::ownedBy(QObject* owner) const {
    return std::make_unique<PostReadsApi>(*this, owner);
}

std::optional<QString> PostReadsApi::currentUserId() const {
    return signedInUserId(m_client);
}

// Works on a copy of the row: names and privacy are settled before Post::fromMap reads it, and the
// place flags, anonymous name and background are set on the Post afterwards. It makes no request.
Post PostReadsApi::postFromFeedRow(const QJsonObject& row) {
    // Either spelling of the key marks the post as anonymous, but only with a JSON true.
    const bool anonymous = row.value(u"is_anonymous"_s) == QJsonValue(true) ||
                           row.value(u"isAnonymous"_s) == QJsonValue(true);
    QJsonObject map = row;
    if (anonymous) {
        // The first spelling wins when it holds a string. A null anonymous_name with an
        // anonymousName of "Guest" gives "Guest"; when neither is a string, the fixed fallback
        // name is used.
        const QJsonValue name = row.value(u"anonymous_name"_s).isString()
                                    ? row.value(u"anonymous_name"_s)
                                    : row.value(u"anonymousName"_s);
        map.insert(u"user_name_override"_s, name.isString() ? name : QJsonValue(u"مستخدم مجهول"_s));
        map.insert(u"user_avatar_override"_s, QString());
    }
    // A string in posts_privacy replaces the row's own privacy value; otherwise that value stays
    // as it came.
    if (row.value(u"posts_privacy"_s).isString())
        map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
    Post p = Post::fromMap(map);
    // Place flags follow the id columns; the names follow the source type too.
    p.isSpacePost = !row.value(u"space_id"_s).isNull() && !row.value(u"space_id"_s).isUndefined();
    // value() answers Undefined for a missing key and Null for a JSON null, so both have to be
    // ruled out before an id counts as present.
    p.isCommunityPost =
        !row.value(u"community_id"_s).isNull() && !row.value(u"community_id"_s).isUndefined();
    if (anonymous)
        p.anonymousName = p.userName;
    // Only a post without a background colour gets white; one that has its own keeps it.
    if (!p.bgColor)
        p.bgColor = u"#FFFFFF"_s;
    return p;
}

// ---- single posts -----------------------------------------------------------------------

QCoro::Task<std::optional<Post>> PostReadsApi::getPostByIdWithReactions(QString postId) {
    // Only the post row has to be readable. Author, place, reactions and shared original are read
    // after it, each with its own catch, so a failure there leaves that part empty or on its
    // fallback and the post is still returned.
    QJsonObject row;
    try {
        const auto answer = co_await m_requests->from(kPostsTable)
                                .select(kFullPostColumns)
                                .eq(u"id"_s, postId)
                                .maybeSingle();
        // maybeSingle gives no object when no row matches, so an unknown id ends here as nullopt
        // without an exception.
        if (!answer.data.isObject())
            co_return std::nullopt;
        row = answer.data.toObject();
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post read failed:" << apiErrorText(e);
        co_return std::nullopt;
    }
    QJsonObject author;
    // With no user id, or when the profile cannot be read, `author` stays an empty object and the
    // name falls back further down.
    if (row.value(u"user_id"_s).isString()) {
        try {
            const auto a = co_await m_requests->from(u"profiles"_s)
                               .select(u"name,avatar_url,is_verified,is_gold_verified"_s)
                               .eq(u"id"_s, row.value(u"user_id"_s).toString())
                               .maybeSingle();
            author = a.data.toObject();
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "author unreadable:" << apiErrorText(e);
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
        }
    }
    QMap<ReactionType, int> counts;
    ReactionType mine = ReactionType::None;
    const auto me = currentUserId();
    try {
        const auto reactions = co_await m_requests->from(kReactionsTable)
                                   .select(u"type,user_id"_s)
                                   .eq(u"post_id"_s, postId);
        // The counts come from the rows themselves: three like rows and one of an unknown type
        // give a map with Like at 3 and no entry for the unknown one.
        for (const QJsonValue& v : reactions.data.toArray()) {
            const QJsonObject r = v.toObject();
            const ReactionType kind = reactionTypeFromString(r.value(u"type"_s).toString());
            if (kind != ReactionType::None)
                counts[kind] += 1;
            if (me && r.value(u"user_id"_s).toString() == *me)
                mine = kind;
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "reactions unreadable:" << apiErrorText(e);
    }
    try {
        const bool anonymous = row.value(u"is_anonymous"_s) == QJsonValue(true);
        // A space takes precedence. A row with both space_id and community_id set gives inSpace
        // true and inCommunity false, so it is built as a space_post. A null id reads as an empty
        // string and counts as absent.
        const bool inSpace = !row.value(u"space_id"_s).toString().isEmpty();
        const bool inCommunity = !inSpace && !row.value(u"community_id"_s).toString().isEmpty();
        QJsonObject map = row;
        // An anonymous post takes its anonymous_name, others the profile's name; each has its own
        // fallback text for when that value is not a string.
        map.insert(u"user_name_override"_s,
                   anonymous
                       ? (row.value(u"anonymous_name"_s).isString() ? row.value(u"anonymous_name"_s)
                                                                    : QJsonValue(u"مستخدم مجهول"_s))
                       : (author.value(u"name"_s).isString() ? author.value(u"name"_s)
                                                             : QJsonValue(u"مستخدم"_s)));
        map.insert(u"user_avatar_override"_s,
                   anonymous ? QString() : author.value(u"avatar_url"_s).toString());
        map.insert(u"is_verified"_s, author.value(u"is_verified"_s) == QJsonValue(true));
        map.insert(u"is_gold_verified"_s, author.value(u"is_gold_verified"_s) == QJsonValue(true));
        if (row.value(u"posts_privacy"_s).isString())
            map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
        map.insert(u"post_source_type"_s, inSpace       ? u"space_post"_s
                                          : inCommunity ? u"community_post"_s
                                                        : u"user_post"_s);
        // Must happen before fromMap: a space post that also carries a community id would
        // otherwise hand that id on to the Post.
        if (!inCommunity)
            map.remove(u"community_id"_s);
        Post p = Post::fromMap(map);
        // A post with only a single media_url gets a list of one trimmed entry, so code that reads
        // the list finds it too. A blank url leaves the list unset.
        if (!p.mediaUrls && p.mediaUrl && !p.mediaUrl->trimmed().isEmpty())
            p.mediaUrls = QStringList{p.mediaUrl->trimmed()};
        p.reactionCounts = counts;
        p.currentUserReaction = mine;
        // The place's own row names it; the names kept on the post stand in when that row
        // cannot be read.
        if (inSpace) {
            if (space.value(u"name"_s).isString())
                p.spaceName = space.value(u"name"_s).toString();
            // avatar_url is preferred; profile_image is used only when the first is empty.
            QString avatar = space.value(u"avatar_url"_s).toString();
            if (avatar.isEmpty())
                avatar = space.value(u"profile_image"_s).toString();
            // A space row that was read decides the picture, even when both its columns are empty.
            // If the read failed or found nothing, `space` is empty and the avatar already on the
            // post stays.
            if (!avatar.isEmpty() || !space.isEmpty())
                p.spaceAvatar = avatar;
        }
        if (inCommunity) {
            if (community.value(u"name"_s).isString())
                p.communityName = community.value(u"name"_s).toString();
            if (!community.isEmpty())
                p.communityAvatar = community.value(u"avatar_url"_s).toString();
        }
        // For place posts the author is kept in separate fields beside the place's name and
        // picture. Anonymous posts are left out so that the profile's real name and avatar are not
        // copied here.
        if ((inSpace || inCommunity) && !anonymous) {
            p.authorName = author.value(u"name"_s).toString();
            p.authorAvatar = author.value(u"avatar_url"_s).toString();
            p.authorIsVerified = author.value(u"is_verified"_s) == QJsonValue(true);
        }
        // linkSharedOriginals works on parallel lists, so the single row and post are wrapped in
        // lists of one and the result is taken back out. On failure `p` keeps its state from
        // before the call.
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
            }
        }
        co_return p;
    } catch (const PostFormatError& e) {
        qCDebug(lcPostsApi) << "post unreadable:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Post>> PostReadsApi::fetchPostById(QString postId) {
    try {
        // A single read of the light columns, with no extra requests for reactions, author or
        // place. A missing row and a failed read both end as nullopt.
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

// `rows` and `posts` must be in the same order, because row i tells which original post i shares.
// All originals come in one request, and a failed read throws to the caller.
QCoro::Task<QList<Post>> PostReadsApi::linkSharedOriginals(QList<QJsonObject> rows,
                                                           QList<Post> posts) {
    if (rows.isEmpty() || posts.isEmpty())
        co_return posts;
    QHash<QString, QString> originalOf; // post id -> original id
    // The shorter length bounds the loop, so lists of unequal size are never read past their end;
    // surplus posts are returned without a link.
    const qsizetype n = std::min(rows.size(), posts.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString shared = apiText(rows.at(i).value(u"shared_post_id"_s));
        // Only rows that still lack their original and name one are looked up. If there are none,
        // the method returns without a request.
        if (apiLacksOriginal(rows.at(i)) && !shared.isEmpty())
            originalOf.insert(posts.at(i).id, shared);
    }
    if (originalOf.isEmpty())
        co_return posts;
    QJsonArray ids;
    // Iterating a QHash yields its values, here the original ids, and the set drops repeats. Two
    // posts sharing the same original put one id in the request and later point to the same Post
    // object.
    for (const QString& id : QSet<QString>(originalOf.cbegin(), originalOf.cend()))
        ids.append(id);
    const auto answer =
        co_await m_requests->from(kPostsTable).select(kSharedSourceColumns).in(u"id"_s, ids);
    QHash<QString, std::shared_ptr<const Post>> originals;
    for (const QJsonValue& v : answer.data.toArray()) {
        // One malformed row abandons the whole batch, not just its own post, so callers have to
        // expect PostFormatError.
        if (!v.isObject())
            throw PostFormatError("shared original row is not a map");
        Post light = apiLightPost(v.toObject());
        // The key is copied first: the record is moved into its holder in the same call.
        const QString id = light.id;
        originals.insert(id, std::make_shared<const Post>(std::move(light)));
    }
    // Matching goes by post id, not by position. When the answer did not include an original, the
    // post stays as it was.
    for (Post& p : posts) {
        const auto it = originalOf.constFind(p.id);
        if (it != originalOf.cend() && originals.contains(*it))
            p = p.copyWith({.originalPost = originals.value(*it)});
    }
    co_return posts;
}

// ---- posts outside the feed's view ---------------------------------------------------------

QCoro::Task<std::optional<Post>> PostReadsApi::getPostById(QString postId) {
    // Author, space and community come embedded in the same answer, so one request is enough. A
    // failure anywhere in the block is logged and ends as nullopt.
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
        // Only these fields go through fromMap. Media, type and place are left out of the map and
        // set on the Post below, where they have rules of their own.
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
        // Entries that are blank after trimming, or not strings, are dropped: ["a.jpg", " ", null]
        // becomes ["a.jpg"].
        QStringList urls;
        for (const QJsonValue& v : row.array(u"media_urls")) {
            const QString url = v.toString().trimmed();
            if (!url.isEmpty())
                urls.append(url);
        }
        if (!urls.isEmpty())
            p.mediaUrls = urls;
        // media_url wins when it is filled; otherwise the first usable entry of the list becomes
        // the main one, so a post with just a list still has a mediaUrl.
        const QString media = row.text(u"media_url").trimmed();
        if (!media.isEmpty())
            p.mediaUrl = media;
        else if (!urls.isEmpty())
            p.mediaUrl = urls.first();
        // The kind follows the media, except for the kinds media cannot tell.
        const PostType stored = postTypeFromBackend(row.text(u"type"));
        const QString mediaType = row.text(u"media_type");
        // Link, shared and ended live posts keep their stored type whatever media_type says. For
        // the rest, a row stored as text with media_type "image" becomes an image post, and one
        // with an empty media_type becomes text.
        if (stored == PostType::Link || stored == PostType::Shared || stored == PostType::LiveEnded)
            p.type = stored;
        else if (mediaType == u"image" || mediaType == u"video" || mediaType == u"audio" ||
                 mediaType == u"voice")
            p.type = postTypeFromBackend(mediaType);
        else
            p.type = PostType::Text;
        const JsonRow space(row.object(u"spaces"));
        // The embedded object has an id only when the post is linked to a space that came back
        // with it; otherwise the space fields stay untouched.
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

// The avatar and cover calls differ only in the profile column they pass on, and share all their
// steps.
QCoro::Task<std::optional<Post>> PostReadsApi::fetchAvatarPost(QString userId) {
    co_return co_await fetchProfilePicturePost(userId, u"avatar_url"_s);
}

QCoro::Task<std::optional<Post>> PostReadsApi::fetchCoverPost(QString userId) {
    co_return co_await fetchProfilePicturePost(userId, u"cover_url"_s);
}

// Takes two steps: read the picture's current url from `column` of the profile, then find this
// user's post with that very media_url. Neither read is caught here, so their failures reach the
// caller, unlike the reactions read at the end.
QCoro::Task<std::optional<Post>> PostReadsApi::fetchProfilePicturePost(QString userId,
                                                                       QString column) {
    // Followers-only and locked profiles are decided by the posts policy: a post this reader
    // may not see never comes back.
    const auto profile =
        co_await m_requests->from(u"profiles"_s).select(column).eq(u"id"_s, userId).maybeSingle();
    // `column` is both the selected column and the key in the answer. An empty value means that no
    // picture is set, and the posts are not queried.
    const QString picture = JsonRow(profile.data.toObject()).text(column);
    if (picture.isEmpty())
        co_return std::nullopt;
    const supabase::OrderOptions descending{.ascending = false};
    // The same picture may have been posted more than once; descending order with a limit of one
    // picks the newest.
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
    for (const QString& key : {u"profiles"_s, u"is_anonymous"_s, u"anonymous_name"_s})
        map.remove(key);
    map.insert(u"user_id"_s, userId);
    // The row was matched by its picture's url, so it is built as an image post whatever type it
    // was stored with.
    map.insert(u"type"_s, u"image"_s);
    map.insert(u"user_name_override"_s, author.text(u"name", u"مستخدم"_s));
    map.insert(u"user_avatar_override"_s, author.text(u"avatar_url"));
    Post p = Post::fromMap(map);
    const auto me = currentUserId();
    // Reactions are optional here: when the read fails, the post is still returned, without counts
    // from these rows.
    try {
        const auto reactions = co_await m_requests->from(kReactionsTable)
                                   .select(u"type,user_id"_s)
                                   .eq(u"post_id"_s, p.id);
        for (const QJsonValue& v : reactions.data.toArray()) {
            const JsonRow r(v.toObject());
            const ReactionType kind = reactionTypeFromString(r.text(u"type"));
            if (kind == ReactionType::None)
                continue;
            p.reactionCounts[kind] += 1;
            if (me && r.text(u"user_id") == *me)
                p.currentUserReaction = kind;
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "picture post reactions unreadable:" << apiErrorText(e);
    }
    co_return p;
}

// Posts are changed only after both reads have come back, so if either one fails the list is
// returned with its old counts and saved marks.
QCoro::Task<QList<Post>> PostReadsApi::addReactionsAndStats(QList<Post> posts) {
    if (posts.isEmpty())
        co_return posts;
    try {
        QJsonArray ids;
        for (const Post& p : posts)
            ids.append(p.id);
        const auto me = currentUserId();
        // Both reads go out together: each is a round trip of its own.
        QCoro::Task<supabase::PostgrestResponse> reactionsRead =
            m_requests->from(kReactionsTable)
                .select(u"post_id,type,user_id"_s)
                .in(u"post_id"_s, ids)
                .execute();
        // Stays empty when signed out: there is no user to ask for, and each post then gets
        // isSaved false.
        std::optional<QCoro::Task<supabase::PostgrestResponse>> savedRead;
        if (me)
            savedRead = m_requests->from(kSavedTable)
                            .select(u"post_id"_s)
                            .eq(u"user_id"_s, *me)
                            .in(u"post_id"_s, ids)
                            .execute();
        const supabase::PostgrestResponse rows = co_await std::move(reactionsRead);
        QSet<QString> saved;
        if (savedRead) {
            const supabase::PostgrestResponse savedRows = co_await std::move(*savedRead);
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
            const QMap<ReactionType, int> c = counts.value(p.id);
            // Likes and dislikes are repeated from the same map, so they agree with
            // reactionCounts: three likes and one dislike give likesCount 3 and dislikesCount 1.
            // Designated initializers must follow the order in which Post::Changes declares its
            // fields.
            Post::Changes changes{.dislikesCount = c.value(ReactionType::Dislike, 0),
                                  .isSaved = saved.contains(p.id),
                                  .likesCount = c.value(ReactionType::Like, 0),
                                  .reactionCounts = c};
            // The own reaction is put into the changes only when the reader has a row for this
            // post; otherwise the field is left unset.
            if (mine.contains(p.id))
                changes.currentUserReaction = mine.value(p.id);
            p = p.copyWith(changes);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "reactions and stats unreadable:" << apiErrorText(e);
    }
    co_return posts;
}

} // namespace halvio
