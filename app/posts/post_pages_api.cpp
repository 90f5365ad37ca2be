// Pages of posts: the network's, an author's, the saved ones and the places'.
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_api_rows.h"

#include "app/core/api_calls.h"
#include "app/posts/post_reaction_tally.h"
#include "app/posts/posts_shared.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using namespace posts_rows;

// The two lent APIs are taken as views without an owner object; the other constructor gives them
// one.
PostPagesApi::PostPagesApi(supabase::SupabaseClient& client, PostsShared& shared,
                           const PostReadsApi& reads, const PostViewsApi& views)
    : m_client(client)
    , m_shared(shared)
    , m_reads(reads, nullptr)
    , m_views(views, nullptr)
    , m_requests(client) {}

// The owner is handed on to the nested reads and views too, so requests they start for this object
// belong to the same owner as its own.
PostPagesApi::PostPagesApi(const PostPagesApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_shared(shared.m_shared)
    , m_reads(shared.m_reads, owner)
    , m_views(shared.m_views, owner)
    , m_requests(shared.m_client, owner) {}

std::unique_ptr<PostPagesApi> PostPagesApi::ownedBy(QObject* owner) const {
    // The caller holds the result; `owner` is for its requests, not for the object's memory.
    return std::make_unique<PostPagesApi>(*this, owner);
}

std::optional<QString> PostPagesApi::currentUserId() const {
    return signedInUserId(m_client);
}

// One query serves the whole list. A post whose row is missing, whose value is not text, or whose
// read failed ends up open to everyone for comments.
QCoro::Task<QList<Post>> PostPagesApi::applyCommentPermissions(QList<Post> posts) {
    // An empty list would only cost a request with an empty id filter.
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
            permission.insert(apiText(r.value(u"id"_s)),
                              r.value(u"comment_permission"_s).isString()
                                  ? r.value(u"comment_permission"_s).toString()
                                  : u"everyone"_s);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "comment permissions unreadable:" << apiErrorText(e);
    }
    // After a failed read the map is empty, so this loop sets the default on each post. It
    // replaces whatever permission a post carried before.
    for (Post& p : posts)
        p = p.copyWith({.commentPermission = permission.value(p.id, u"everyone"_s)});
    co_return posts;
}

QCoro::Task<QList<Post>> PostPagesApi::applyReactions(QList<Post> posts) {
    const std::optional<QString> me = currentUserId();
    QCoro::Task<QList<Post>> reading =
        PostReactionTally::apply(m_requests.scope(), std::move(posts), me);
    co_return co_await std::move(reading);
}

// Builds the page in steps that depend on their order: the block and hide lists first, then the
// feed view, then shared originals, then the place posts, and the reactions once the list is
// final. A failed read of the view is not caught here and reaches the caller.
QCoro::Task<QList<Post>> PostPagesApi::fetchPostsPaginated() {
    const auto me = currentUserId();
    QSet<QString> blocked;
    // The follow-up is a hook that may be unset, so it is tested before the call. When reading the
    // blocked users fails, the page is built with an empty set.
    if (me && m_shared.followUps.blockedUserIds) {
        try {
            const QStringList ids = co_await m_shared.followUps.blockedUserIds();
            for (const QString& id : ids)
                blocked.insert(id);
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "blocked users unreadable:" << apiErrorText(e);
        }
    }
    const QSet<QString> hidden = co_await m_views.getUserHiddenPostIds();
    const supabase::OrderOptions descending{.ascending = false};
    // PostgreSQL puts nulls first in a descending order by default; this keeps rows without a time
    // from leading the page.
    const supabase::OrderOptions descendingNullsLast{.ascending = false, .nullsFirst = false};
    // The id settles equal times. The range includes both ends, so 0 to 199 asks for 200 rows, and
    // blocked or hidden posts are dropped afterwards, which can make the page shorter.
    const auto answer = co_await m_requests->from(kFeedView)
                            .select(u"*"_s)
                            .order(u"created_at"_s, descendingNullsLast)
                            .order(u"id"_s, descending)
                            .range(0, 199);
    // Grows in step with `posts`: a row is added only after its conversion succeeded and the
    // filters passed, so both lists describe the same posts in the same order when
    // linkSharedOriginals receives them.
    QList<QJsonObject> rows;
    QList<Post> posts;
    for (const QJsonValue& v : answer.data.toArray()) {
        if (!v.isObject())
            continue;
        try {
            Post p = PostReadsApi::postFromFeedRow(v.toObject());
            if (blocked.contains(p.userId) || hidden.contains(p.id))
                continue;
            rows.append(v.toObject());
            posts.append(std::move(p));
        } catch (const PostFormatError& e) {
            qCDebug(lcPostsApi) << "feed row skipped:" << e.what();
        }
    }
    if (posts.isEmpty())
        co_return posts;
    if (me)
        posts = co_await applyCommentPermissions(std::move(posts));
    posts = co_await m_reads.linkSharedOriginals(rows, std::move(posts));
    // The newest posts of the reader's places join the page; the view's form of a post wins,
    // and a post the reader hid stays hidden here too.
    QSet<QString> listed;
    for (const Post& p : posts)
        listed.insert(p.id);
    // Blocked authors are filtered inside this call, hidden posts in the loop below. Without a
    // signed-in reader it returns an empty list.
    const QList<Post> placePosts = co_await fetchCommunityAndSpacePostsForFeed(
        me, QStringList(blocked.cbegin(), blocked.cend()));
    for (const Post& p : placePosts) {
        if (listed.contains(p.id) || hidden.contains(p.id))
            continue;
        // Recorded as posts are added, so an id that comes twice among the place posts is shown
        // once.
        listed.insert(p.id);
        posts.append(p);
    }
    // The place posts were appended at the end, so the list is sorted again by time. A stable sort
    // leaves posts of equal time as they stood, the view's before the places'.
    std::stable_sort(posts.begin(), posts.end(),
                     [](const Post& a, const Post& b) { return a.createdAt > b.createdAt; });
    // Runs after the merge because posts from the view can belong to a place too, and both kinds
    // may lack its name or its writer.
    posts = co_await fillPlaceIdentities(std::move(posts));
    posts = co_await fillPlaceWriters(std::move(posts));
    co_return co_await applyReactions(std::move(posts));
}

QCoro::Task<QList<Post>> PostPagesApi::fetchPostsPaginatedWithFilter() {
    QList<Post> posts;
    QList<QJsonObject> rows;
    // C++ does not allow co_await inside a catch handler, so the failure is only noted there and
    // the fallback is awaited after it.
    bool procedureFailed = false;
    try {
        const auto answer = co_await m_requests->rpc(u"get_posts_with_filter"_s,
                                                     supabase::RpcArguments()
                                                         .add(u"filter_type"_s, u"newest"_s)
                                                         .add(u"limit_count"_s, 200)
                                                         .add(u"offset_count"_s, 0));
        // A malformed row is dropped on its own and does not cause the fallback; a failing call
        // does.
        for (const QJsonValue& v : answer.data.toArray()) {
            if (!v.isObject())
                continue;
            try {
                posts.append(PostReadsApi::postFromFeedRow(v.toObject()));
                rows.append(v.toObject());
            } catch (const PostFormatError& e) {
                qCDebug(lcPostsApi) << "procedure row skipped:" << e.what();
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "feed procedure failed, reading the view:" << apiErrorText(e);
        procedureFailed = true;
    }
    // Only a failure leads to the view. An empty answer from the procedure is accepted as an empty
    // page.
    if (procedureFailed)
        co_return co_await fetchPostsPaginated();
    // The procedure's order is kept from here on; posts are only dropped or given their styled
    // text.
    const QSet<QString> hidden = co_await m_views.getUserHiddenPostIds();
    QList<Post> out;
    for (Post& p : posts) {
        if (hidden.contains(p.id))
            continue;
        // A post without text may carry its styled text only in the full row.
        if (p.content.trimmed().isEmpty() && (!p.customText || p.customText->trimmed().isEmpty())) {
            // Costs one request for each post without any text, awaited in turn, so a page with
            // many such posts takes longer. If the full post is not found, the post goes out as it
            // was.
            const std::optional<Post> full = co_await m_reads.getPostByIdWithReactions(p.id);
            if (full)
                p = p.copyWith({.customBackgroundColor = full->customBackgroundColor,
                                .customText = full->customText,
                                .customTextColor = full->customTextColor});
        }
        out.append(std::move(p));
    }
    co_return out;
}

QCoro::Task<QList<Post>> PostPagesApi::fetchPostsByUser(QString authorId) {
    const supabase::OrderOptions descending{.ascending = false};
    // The two null tests leave out what the author wrote in communities and spaces. No limit is
    // set, and the id settles equal times.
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
            // Replaces whatever privacy was read from the row, as fetchSavedPosts does too.
            p.privacy = PostPrivacy::Everyone;
            // Added only after the conversion, which may throw, so rows and posts stay in step for
            // linkSharedOriginals.
            rows.append(v.toObject());
            posts.append(std::move(p));
        } catch (const PostFormatError& e) {
            qCDebug(lcPostsApi) << "author's post skipped:" << e.what();
        }
    }
    posts = co_await m_reads.linkSharedOriginals(rows, std::move(posts));
    // Reactions come last, once the shared originals are in place.
    co_return co_await applyReactions(std::move(posts));
}

QCoro::Task<QList<Post>> PostPagesApi::fetchSavedPosts() {
    // Works in two steps, the saved ids and then their posts. A signed-out reader, an empty
    // collection and a failed read all give an empty list.
    const auto me = currentUserId();
    if (!me)
        co_return {};
    try {
        const auto saved =
            co_await m_requests->from(kSavedTable).select(u"post_id"_s).eq(u"user_id"_s, *me);
        // Collects each post id once, even if it was saved in more than one row.
        QJsonArray ids;
        for (const QJsonValue& v : saved.data.toArray())
            if (!ids.contains(v.toObject().value(u"post_id"_s)))
                ids.append(v.toObject().value(u"post_id"_s));
        if (ids.isEmpty())
            co_return {};
        const supabase::OrderOptions descending{.ascending = false};
        // Sorted by when the posts were written, not by when they were saved. A saved id whose
        // post no longer comes back is left out without notice.
        const auto answer = co_await m_requests->from(kPostsTable)
                                .select(kLightPostColumns)
                                .in(u"id"_s, ids)
                                .order(u"created_at"_s, descending);
        QList<Post> out;
        for (const QJsonValue& v : answer.data.toArray()) {
            try {
                Post p = apiLightPost(v.toObject());
                // The ids came from the reader's own saved rows, so the mark is set without asking
                // again.
                p.isSaved = true;
                p.privacy = PostPrivacy::Everyone;
                out.append(std::move(p));
            } catch (const PostFormatError& e) {
                qCDebug(lcPostsApi) << "saved post skipped:" << e.what();
            }
        }
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "saved posts unreadable:" << apiErrorText(e);
        co_return {};
    }
}

// ---- community and space posts of the feed -------------------------------------------------

QCoro::Task<QList<Post>>
PostPagesApi::fetchCommunityAndSpacePostsForFeed(std::optional<QString> userId,
                                                 QStringList blockedUserIds) {
    // Without a reader there are no memberships to follow. Otherwise each community and each space
    // of the reader gives up to five of its newest posts, and these are then put on the device
    // clock and linked to their shared originals.
    if (!userId || userId->isEmpty())
        co_return {};
    const QSet<QString> blocked(blockedUserIds.cbegin(), blockedUserIds.cend());
    // Columns common to both kinds of place; each query below appends its own, starting with a
    // comma.
    const QString base =
        u"id,user_id,content,created_at,type,media_url,media_urls,link_url,link_meta,bg_color,"
        "posts_privacy,likes_count,shares_count,comments_count,views_count,copies_count,"
        "shared_post_id,profiles!posts_user_id_fkey(name,avatar_url,is_verified)"_s;
    // One record of a place's post row; the place's identity is given.
    const auto record = [](const QJsonObject& row, const QJsonObject& place) {
        const JsonRow author(apiProfileOf(row));
        QJsonObject map = row;
        // The nested objects and place ids are taken out before the place's own keys go in. Done
        // the other way round, this loop would delete the community_id or space_id that `place`
        // has just set.
        for (const QString& key : {u"profiles"_s, u"spaces"_s, u"posts_privacy"_s,
                                   u"shared_post_id"_s, u"community_id"_s, u"space_id"_s})
            map.remove(key);
        // The author's details move from the nested profile to flat keys, with a general word when
        // the name is missing.
        map.insert(u"user_name_override"_s, author.text(u"name", u"مستخدم"_s));
        map.insert(u"user_avatar_override"_s, author.text(u"avatar_url"));
        map.insert(u"is_verified"_s, author.value(u"is_verified") == QJsonValue(true));
        // Written last, so the place's values win over row values with the same key.
        for (auto it = place.constBegin(); it != place.constEnd(); ++it)
            map.insert(it.key(), it.value());
        Post p = Post::fromMap(map);
        // A post without a background colour gets white.
        if (!p.bgColor)
            p.bgColor = u"#FFFFFF"_s;
        return p;
    };
    try {
        QList<Post> out;
        // Three communities take up to seven requests: one for the memberships, three for posts
        // and up to three for identities. They run one after another.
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
            // Unset means not read yet, while an empty object means read and nothing found. So a
            // community without a readable row is asked for once and not again for each of its
            // posts, and one whose posts are all by blocked authors is not asked for at all.
            std::optional<QJsonObject> identity;
            for (const QJsonValue& v : rows.data.toArray()) {
                const QJsonObject row = v.toObject();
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
                // A missing name or picture is left out of the record instead of being written as
                // null; fetchPostsPaginated later tries to fill such gaps through
                // fillPlaceIdentities.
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
            // The space's name and picture come embedded in each post row, so no separate identity
            // request is needed as for communities.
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
        for (Post& p : out) {
            // The offset is subtracted: with 5000 ms, a post stamped 12:00:05 becomes 12:00:00. A
            // result 30 seconds ahead of the device is kept, one 90 seconds ahead becomes `now`.
            p.createdAt = p.createdAt.addMSecs(-m_shared.postsServerTimeOffsetMs);
            if (p.createdAt > now.addSecs(60))
                p.createdAt = now;
        }
        if (out.isEmpty())
            co_return out;
        QJsonArray ids;
        for (const Post& p : out)
            ids.append(p.id);
        // The record builder removed shared_post_id from the rows, so it is read back here, for
        // posts of the shared type only.
        const auto shared = co_await m_requests->from(kPostsTable)
                                .select(u"id,shared_post_id"_s)
                                .in(u"id"_s, ids)
                                .eq(u"type"_s, u"shared"_s);
        QHash<QString, QJsonValue> originalOf;
        for (const QJsonValue& v : shared.data.toArray())
            originalOf.insert(apiText(v.toObject().value(u"id"_s)),
                              v.toObject().value(u"shared_post_id"_s));
        // One small row for each post, in the same order as `out`, made to give
        // linkSharedOriginals the id, the type and, where known, the original's id.
        QList<QJsonObject> descriptions;
        for (const Post& p : out) {
            QJsonObject d{{u"id"_s, p.id}, {u"type"_s, toBackendValue(p.type)}};
            // A post that is not in the map gives a null value, which fails the text test and
            // leaves the key out.
            const QJsonValue original = originalOf.value(p.id);
            if (original.isString())
                d.insert(u"shared_post_id"_s, original);
            descriptions.append(d);
        }
        // Awaited inside the try, so a failure while linking is caught as well. The gathered posts
        // are then dropped and the result is empty.
        co_return co_await m_reads.linkSharedOriginals(descriptions, std::move(out));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "community and space posts unreadable:" << apiErrorText(e);
    }
    co_return {};
}

QCoro::Task<QList<Post>> PostPagesApi::fillPlaceIdentities(QList<Post> posts) {
    // Fills gaps only, with at most one query for the communities and one for the spaces. The step
    // is optional for the page: on failure the posts are returned with whatever was filled so far,
    // so communities stay filled if the spaces cannot be read.
    try {
        QJsonArray communityIds, spaceIds;
        for (const Post& p : posts) {
            // A place is asked for when at least one of its posts lacks the name or the picture,
            // and once however many posts it has.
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
                // The membership test also protects the lookup below, because operator[] on a
                // non-const QHash would insert an empty row for an unknown id.
                if (!p.communityId || !byId.contains(*p.communityId))
                    continue;
                const JsonRow& r = byId[*p.communityId];
                // What the post already has is kept. The picture is set to the row's text in any
                // case, while the name stays unset when neither the post nor the row has one.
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
                // The picture is chosen in order: the post's own, then the space's avatar_url,
                // then its profile_image.
                p = p.copyWith({.spaceAvatar = p.spaceAvatar.value_or(
                                    r.text(u"avatar_url", r.text(u"profile_image"))),
                                .spaceName = p.spaceName ? p.spaceName : r.maybeText(u"name")});
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "place identities not filled:" << apiErrorText(e);
    }
    co_return posts;
}

QCoro::Task<QList<Post>> PostPagesApi::fillPlaceWriters(QList<Post> posts) {
    // Unlike fillPlaceIdentities, this overwrites: the profile just read replaces the author
    // details that a place post already carries.
    try {
        QJsonArray authors;
        // Only posts of a community or space with a known author count, and each author is asked
        // for once.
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
            // A place post whose author has no profile in the answer is left wholly unchanged,
            // including its source type.
            if (!(p.communityId || p.spaceId) || !byId.contains(p.userId))
                continue;
            const JsonRow& r = byId[p.userId];
            // The picture is replaced in every case. A post with both ids gets the community
            // source type, although both place flags are set below.
            Post::Changes c{.authorAvatar = r.text(u"avatar_url"),
                            .postSourceType =
                                p.communityId ? u"community_post"_s : u"space_post"_s};
            // The verified mark and the name change only when the profile really holds them, so a
            // missing value does not wipe out what the post had.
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
        // The list is returned all the same: writer details add to the page but are not needed to
        // show it.
        qCDebug(lcPostsApi) << "place writers not filled:" << apiErrorText(e);
    }
    co_return posts;
}

} // namespace halvio
