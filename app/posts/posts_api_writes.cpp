// PostsApi: creating posts and the writes on them.
#include "app/posts/posts_api.h"
#include "app/posts/posts_api_rows.h"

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

using namespace posts_rows;

// ---- creation ------------------------------------------------------------------------------

QCoro::Task<> PostsApi::createPost(QString content, PostType type, std::optional<QString> mediaUrl,
                                   std::optional<QStringList> mediaUrls) {
    // Checks the session before anything is sent, then reads the visibility setting, since this
    // path takes no privacy from its caller. After the insert the announcement is started without
    // waiting, while the follow-ups are awaited, so the caller resumes only once hashtags and
    // mentions were tried.
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("فشل في إنشاء المنشور: المستخدم غير مسجل الدخول");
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
    if (mediaUrl && !mediaUrl->isEmpty())
        row.insert(u"media_url"_s, *mediaUrl);
    if (mediaUrls && !mediaUrls->isEmpty())
        row.insert(u"media_urls"_s, QJsonArray::fromStringList(*mediaUrls));
    QJsonObject created;
    // A co_await is not allowed inside a catch handler, so the handler only records the text and
    // kind of the failure and later requests run after it.
    std::optional<QString> failure;
    bool unknownColumn = false;
    try {
        created =
            (co_await m_requests->from(kPostsTable).insert(row).select(u"id,created_at"_s).single())
                .data.toObject();
    } catch (const std::exception& e) {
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
    // The offset is server minus device time: a created_at of 12:00:02 read at 12:00:00 on the
    // device gives 2000 ms, and a device running ahead gives a negative value. The time the answer
    // took to arrive is part of the measure. An absent or unreadable created_at leaves the last
    // offset in place.
    const QDateTime at =
        QDateTime::fromString(created.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    if (at.isValid()) {
        createdAt = at.toUTC();
        postsServerTimeOffsetMs = QDateTime::currentDateTimeUtc().msecsTo(*createdAt);
    }
    spawn(broadcastCreatedPost(createdAt, row, postId), u"created-post broadcast"_s);
    co_await runCreateFollowUps(postId, post);
}

// Reports the new post to the activity log without waiting for it. A re-share is filed under the
// original's id as share_post and carries its own id as new_post_id; that case is tested first, so
// a shared video is a share_post too. Otherwise the entry is filed under the new post's id.
void PostsApi::logCreation(const QString& postId, const NewPost& post) {
    if (!followUps.logActivity)
        return;
    const bool video = post.type == PostType::Video;
    QJsonObject extra;
    if (!apiSnippet(post.content).isEmpty())
        extra.insert(u"snippet"_s, apiSnippet(post.content));
    if (post.communityId)
        extra.insert(u"community_id"_s, *post.communityId);
    if (post.spaceId)
        extra.insert(u"space_id"_s, *post.spaceId);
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

// Runs once the post exists, so a failed hashtag step is logged here and does not look like a
// failed creation. The activity entry comes before the empty-text check because a picture without
// words is an activity as well, while hashtags and mentions can only come from text.
QCoro::Task<> PostsApi::runCreateFollowUps(QString postId, NewPost post) {
    logCreation(postId, post);
    if (post.content.isEmpty())
        co_return;
    if (followUps.saveHashtags) {
        try {
            co_await followUps.saveHashtags(post.content, postId);
        } catch (const std::exception& e) {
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

// Inserts one row built from the fields that were given. A stored post returns its id, a repeated
// publish key returns the earlier post's id, a rejected optional column leads to one more insert,
// and other errors go to the caller. Unlike createPost it saves no hashtags or mentions; it only
// logs the creation and starts the announcement.
QCoro::Task<QString> PostsApi::createPostAndReturnId(NewPost post) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QJsonObject row{{u"user_id"_s, *me},
                    {u"content"_s, post.content},
                    {u"type"_s, toBackendValue(post.type)},
                    {u"posts_privacy"_s, toString(post.privacy)}};
    // Leaves the key out when the optional is empty, so the column falls to the backend's default.
    // The test is for presence, not content: a given empty text is written. The lists have their
    // own lines because they must become a QJsonArray first.
    const auto put = [&row](const QString& key, const auto& value) {
        if (value)
            row.insert(key, *value);
    };
    put(u"comment_permission"_s, post.commentPermission);
    put(u"media_url"_s, post.mediaUrl);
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
    // Set by the handler to choose the request that follows it; both stay unset after a normal
    // insert.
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
        // 23505 is PostgreSQL's unique_violation. With a publish key sent, it is taken to mean
        // that the key is already stored. The variable then holds the key, not a post id, which is
        // still to be looked up.
        if (post.publishKey && refused && refused->code == u"23505"_s)
            existing = *post.publishKey;
        // The code says a column is unknown; only the text names which.
        const QString message = apiErrorText(e);
        const bool missing = isUnknownColumn(e);
        // A column is dropped only if the error names it and the row has it, so the second insert
        // always differs from the first. Another unknown column, such as slider_images, is not
        // dropped: the error reaches the caller instead of a post saved without its pictures.
        for (const QString& column : {u"is_ai_content"_s, u"comment_permission"_s}) {
            if (missing && message.contains(column) && row.contains(column)) {
                row.remove(column);
                dropped = true;
            }
        }
        if (!dropped && !existing)
            throw;
    }
    if (existing) {
        // Finding nothing means the conflict cannot be answered with an id, so it becomes an
        // error. A found post returns at once, so this try starts no second announcement or
        // activity entry.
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
    // The device's time is used only if the post cannot be read back. The row goes along as
    // finally written, without dropped columns.
    spawn(broadcastCreatedPost(QDateTime::currentDateTimeUtc(), row, postId),
          u"created-post broadcast"_s);
    logCreation(postId, post);
    co_return postId;
}

// Lets a repeated publish find its first post. A signed-out caller and a key without a readable
// post both give none, whereas a failed read throws.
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
    // A local weak pointer stays readable after the API object is gone; reading m_alive itself
    // after a wait could touch a destroyed member.
    const std::weak_ptr<const bool> alive = m_alive;
    try {
        const QString communityId = apiText(row.value(u"community_id"_s));
        // A text of "null" counts as no community. For a blocked community the return comes before
        // both notifiers, so the refresh counter does not rise either.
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
            // Name sources in order: name, then full_name from the session's metadata, then the
            // part of the e-mail before the at sign, then a general word for a user.
            QString authorName = meta.value(u"name"_s).toString();
            if (authorName.isEmpty())
                authorName = meta.value(u"full_name"_s).toString();
            if (authorName.isEmpty() && session)
                authorName = session->user.email.section(u'@', 0, 0);
            if (authorName.isEmpty())
                authorName = u"مستخدم"_s;
            // The written row lacks the id, the creation time and the author's name and picture,
            // so they are added before parsing.
            QJsonObject map = row;
            map.insert(u"id"_s, postId);
            map.insert(u"user_id"_s, session ? session->user.id : apiText(row.value(u"user_id"_s)));
            map.insert(u"created_at"_s, (createdAt ? *createdAt : QDateTime::currentDateTimeUtc())
                                            .toString(Qt::ISODateWithMs));
            map.insert(u"name"_s, authorName);
            map.insert(u"avatar_url"_s, meta.value(u"avatar_url"_s).toString());
            post = Post::fromMap(map);
            post->authorName = authorName;
            post->authorAvatar = meta.value(u"avatar_url"_s).toString();
        }
        lastCreatedPostNotifier.set(*post);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "created post not announced:" << apiErrorText(e);
    }
    // A failure above is only logged and the counter still rises, so screens reload. This check is
    // needed again because the exception may have come out of a wait during which the API went
    // away.
    if (alive.expired())
        co_return;
    postsRefreshNotifier.set(postsRefreshNotifier.value() + 1);
}

// Turns each token into at most one profile id. The display name is tried only when no user name
// fits. Names that fit nobody or several people are skipped, and so is the caller's own id. A
// failed lookup drops just that token and the loop goes on.
QCoro::Task<QStringList> PostsApi::mentionedIdsInText(QString text) {
    const QStringList tokens = apiMentionTokens(text);
    const auto me = currentUserId();
    QStringList ids;
    if (tokens.isEmpty() || !me)
        co_return ids;
    for (const QString& token : tokens) {
        QString name = token;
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
            if (found.isEmpty())
                found = (co_await m_requests->from(u"profiles"_s)
                             .select(u"id"_s)
                             .eq(u"name"_s, name)
                             .limit(2))
                            .data.toArray();
            // The limit of 2 is enough to tell one match from several: size 1 is accepted, 0 and 2
            // are skipped, and a display name shared by fifty profiles still costs only two rows.
            if (found.size() != 1) {
                if (found.size() > 1)
                    qCDebug(lcPostsApi) << "mention matches several profiles:" << name;
                continue;
            }
            const QString id = apiText(found.first().toObject().value(u"id"_s));
            if (!id.isEmpty() && id != *me)
                ids.append(id);
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "mention not resolved:" << apiErrorText(e);
        }
    }
    co_return ids;
}

// Serves posts and comments: a non-empty commentId is added to the rows and handed to the
// notifications. Notifications go out one by one before the rows are inserted in a single request,
// so a failed insert takes none of them back.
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
        notified.insert(id);
        // Caught per person, so one failed notification does not hold back the next person or the
        // rows.
        try {
            if (followUps.sendMentionNotification)
                co_await followUps.sendMentionNotification(id, postId, commentId);
        } catch (const std::exception& e) {
            api::rethrowIfCancelled();
            qCDebug(lcPostsApi) << "mention not announced:" << apiErrorText(e);
        }
    }
    if (rows.isEmpty())
        co_return;
    try {
        co_await m_requests->from(u"mentions"_s).insert(rows);
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "mentions not saved:" << apiErrorText(e);
    }
}

// Takes ready ids instead of a text and writes to post_mentions, where the writer's column is
// mentioner_id, not to the mentions table of saveMentionsFromText. The caller's own id is left
// out, and if nothing else remains no request is made.
QCoro::Task<> PostsApi::createPostMentions(QStringList mentionedIds, QString postId) {
    const auto me = currentUserId();
    if (mentionedIds.isEmpty() || !me)
        co_return;
    QJsonArray rows;
    QStringList others;
    for (const QString& id : mentionedIds) {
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
        qCDebug(lcPostsApi) << "post mentions not saved:" << apiErrorText(e);
    }
    if (!followUps.sendMentionNotification)
        co_return;
    // Reached even when the insert failed. One try surrounds the whole loop, so the first failing
    // notification ends it: with three people and a failure at the second, the third is not
    // notified.
    try {
        for (const QString& id : others)
            co_await followUps.sendMentionNotification(id, postId, QString());
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "mention notifications stopped:" << apiErrorText(e);
    }
}

// Hands the post id and the list to one backend procedure, with no sender's id among the
// arguments; the named path would write created_by_user_id into each row. Failures are logged and
// not thrown, because the post itself already exists.
QCoro::Task<> PostsApi::createAnonymousPostMentions(QStringList mentionedIds, QString postId) {
    if (mentionedIds.isEmpty() || !currentUserId())
        co_return;
    try {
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
    // A story is a posts row of its own kind: the media goes to story_media, not media_url, and
    // the visibility is fixed to everyone without asking postVisibilitySetting. The duration is
    // counted in hours.
    const QJsonObject row{
        {u"user_id"_s, *me},   {u"type"_s, u"story"_s},   {u"story_media"_s, mediaAddress},
        {u"is_story"_s, true}, {u"story_duration"_s, 24}, {u"posts_privacy"_s, u"everyone"_s}};
    try {
        const auto created =
            co_await m_requests->from(kPostsTable).insert(row).select(u"id"_s).single();
        co_return apiText(created.data.toObject().value(u"id"_s));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "story not created:" << apiErrorText(e);
        throw;
    }
}

QCoro::Task<PostPrivacy> PostsApi::postVisibilitySetting() {
    const auto me = currentUserId();
    if (!me)
        co_return PostPrivacy::Everyone;
    try {
        // The maybeSingle read allows for a user without a settings row; the lookup then yields an
        // empty text, and postPrivacyFromString decides what that means.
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

// Writes into the caller's own posts row, apart from the reactions table that toggleReaction uses.
// The trailing select makes the update answer with the rows it changed, so an unknown post or
// another author's gives an empty list and thus false, the same result as a failed request.
QCoro::Task<bool> PostsApi::setPostReaction(QString postId, int reactionId, QString reactionText) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    try {
        const QJsonObject body1 =
            QJsonObject{{u"reaction_id"_s, reactionId}, {u"reaction_text"_s, reactionText}};
        const auto answer = co_await m_requests->from(kPostsTable)
                                .update(body1)
                                .eq(u"id"_s, postId)
                                .eq(u"user_id"_s, *me)
                                .select(u"id"_s);
        co_return !answer.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post reaction not set:" << apiErrorText(e);
        co_return false;
    }
}

// Switches the caller's reaction on a post. The backend procedure is tried first, and direct table
// writes are the fallback. Errors of the first read and of the fallback reach the caller, while a
// failed procedure is only logged.
QCoro::Task<> PostsApi::toggleReaction(QString postId, ReactionType reaction) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Read before the toggle because afterwards the old kind is gone, and the activity entry at
    // the end needs it to choose between like_post and unlike_post.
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
        api::rethrowIfCancelled();
        qCDebug(lcPostsApi) << "toggle procedure failed, using the table:" << apiErrorText(e);
    }
    // Only a failed procedure call takes the table path, so a reaction is never toggled twice.
    if (!procedureDone) {
        // Read again instead of reusing earlierRow, so the fallback decides on the state found
        // after the failed call.
        const QJsonObject current = (co_await m_requests->from(kReactionsTable)
                                         .select(u"id,type"_s)
                                         .eq(u"post_id"_s, postId)
                                         .eq(u"user_id"_s, *me)
                                         .maybeSingle())
                                        .data.toObject();
        const QJsonValue rowId = current.value(u"id"_s);
        // With no row this parses an empty text, so the kind means something only if current has
        // fields; the test below checks that first.
        const ReactionType kind = reactionTypeFromString(current.value(u"type"_s).toString());
        const QJsonObject added{
            {u"post_id"_s, postId}, {u"user_id"_s, *me}, {u"type"_s, toString(reaction)}};
        const QJsonObject changed{{u"type"_s, toString(reaction)}};
        // With Like asked for, a stored like is deleted, a missing row is inserted, and a row of
        // another kind is changed in place, so no second row is added for it.
        if (!current.isEmpty() && kind == reaction)
            co_await m_requests->from(kReactionsTable).remove().eq(u"id"_s, rowId);
        else if (current.isEmpty())
            co_await m_requests->from(kReactionsTable).insert(added);
        else
            co_await m_requests->from(kReactionsTable).update(changed).eq(u"id"_s, rowId);
        // The counters follow the rows on the backend.
    }
    // Only a request for Like is logged. Changing another kind to Like counts as like_post, and
    // changing a like to another kind writes no entry.
    if (reaction == ReactionType::Like && followUps.logActivity)
        spawn(followUps.logActivity(postId, u"post"_s,
                                    earlier == u"like" ? u"unlike_post"_s : u"like_post"_s, {}),
              u"activity entry"_s);
}

QCoro::Task<> PostsApi::toggleSavePost(QString postId) {
    // Decides from the rows present now and leaves the write to setPostSaved: no row means save,
    // one or more mean unsave. The try surrounds that call too, so its error gets a second prefix:
    // "Failed to toggle saved post: Failed to set saved state: …".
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

// Brings the saved state to the wanted value and can be repeated: saving a post that has one row,
// or unsaving one that has none, sends no write. Saving also removes duplicate rows, and unsaving
// deletes by post and user, so duplicates go in the same request.
QCoro::Task<> PostsApi::setPostSaved(QString postId, bool saved) {
    try {
        const auto me = currentUserId();
        if (!me)
            throw std::runtime_error("المستخدم غير مسجل الدخول");
        // Oldest first, because the loop below starts at index 1 and so keeps the earliest save.
        // Of three rows, those at 1 and 2 are removed.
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
                QJsonArray extra;
                for (qsizetype i = 1; i < existing.size(); ++i)
                    extra.append(existing.at(i).toObject().value(u"id"_s));
                // The post is already saved at this point, so an ordinary failure of the cleanup
                // is logged and does not fail the call.
                try {
                    co_await m_requests->from(kSavedTable).remove().in(u"id"_s, extra);
                } catch (const std::exception& e) {
                    api::rethrowIfCancelled();
                    qCDebug(lcPostsApi) << "duplicate saves kept:" << apiErrorText(e);
                }
            }
        } else if (!existing.isEmpty()) {
            co_await m_requests->from(kSavedTable)
                .remove()
                .eq(u"post_id"_s, postId)
                .eq(u"user_id"_s, *me);
        }
    } catch (const std::exception& e) {
        api::rethrowIfCancelled();
        throw std::runtime_error(
            QString(u"Failed to set saved state: "_s + apiErrorText(e)).toStdString());
    }
}

// True comes only after the insert went through; a signed-out caller and a failed insert both give
// false, without telling which. A missing description leaves its key out, while a given empty one
// is sent.
QCoro::Task<bool> PostsApi::reportPost(QString postId, QString reason,
                                       std::optional<QString> description) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    QJsonObject row{{u"post_id"_s, postId}, {u"reporter_id"_s, *me}, {u"reason"_s, reason}};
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
    // A value outside these three is refused before any request is sent.
    if (permission != u"everyone" && permission != u"followers" && permission != u"none")
        throw std::runtime_error("قيمة إعداد التعليقات غير صالحة");
    const QJsonObject body5 = QJsonObject{{u"comment_permission"_s, permission}};
    // The trailing select returns the changed ids, which is how this method learns whether the id
    // and user_id filters matched a row.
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
    const QJsonObject body6 = QJsonObject{{u"content"_s, text}};
    // The user_id filter confines the change to the caller's own post. A failed request throws
    // here, so it leaves no activity entry.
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
    // One name drives the update, the select and the read of the answer, so switching it for the
    // retry keeps all three in step.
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
        retry = true;
    }
    // Only an error leads to the older column. An is_pinned write that succeeds but matches no row
    // is not retried and ends in the exception at the bottom; an error of this second write goes
    // to the caller.
    if (retry) {
        column = u"pinned"_s;
        const QJsonObject change{{column, pinned}};
        rows = (co_await m_requests->from(kPostsTable)
                    .update(change)
                    .eq(u"id"_s, postId)
                    .eq(u"user_id"_s, *me)
                    .select(column))
                   .data.toArray();
    }
    // Answers the value the backend returned, which may differ from the request; the requested one
    // is used only if the column does not come back as a boolean.
    if (!rows.isEmpty())
        co_return rows.first().toObject().value(column).toBool(pinned);
    // No row changed: the post is not the reader's, or it is gone.
    throw std::runtime_error("لم يتم العثور على المنشور");
}

QCoro::Task<bool> PostsApi::isInWatchLater(QString postId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    // A failed read throws, so false after this request means that no row was found.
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
    // A removed row means the video was listed and now is not. Starting from a list without it,
    // two calls in a row answer true, then false.
    if (!removed.data.toArray().isEmpty())
        co_return false;
    const QJsonObject row{{u"post_id"_s, postId}, {u"user_id"_s, *me}};
    // PostgreSQL refuses the statement unless these columns have a matching unique constraint.
    // With duplicates ignored, a row that another device added in between counts as success and
    // the answer is still true.
    const supabase::UpsertOptions once{.onConflict = u"user_id,post_id"_s,
                                       .ignoreDuplicates = true};
    co_await m_requests->from(kWatchLaterTable).upsert(row, once);
    co_return true;
}

QCoro::Task<> PostsApi::hideAuthorPosts(QString authorId, std::optional<int> days) {
    supabase::RpcArguments arguments;
    arguments.add(u"p_author"_s, authorId);
    // An absent day count is left out of the call, not sent as 0 or null, which leaves that case
    // to the procedure. Nothing is caught, so errors reach the caller.
    if (days)
        arguments.add(u"p_days"_s, *days);
    co_await m_requests->rpc(u"hide_author_posts"_s, arguments);
}

QCoro::Task<> PostsApi::deletePost(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QString type;
    // Read before the delete, since the row is gone afterwards and the log needs to know whether
    // it was a video. An ordinary failure leaves the type empty: the delete still goes ahead, and
    // the entry is written as delete_post.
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
    // The user_id filter keeps the delete to the caller's own post, and a failed request throws
    // before anything is logged.
    co_await m_requests->from(kPostsTable).remove().eq(u"id"_s, postId).eq(u"user_id"_s, *me);
    if (followUps.logActivity) {
        const bool video = type == u"video";
        spawn(followUps.logActivity(postId, video ? u"video"_s : u"post"_s,
                                    video ? u"delete_video"_s : u"delete_post"_s, {}),
              u"activity entry"_s);
    }
}

} // namespace halvio
