// Creating posts and stories, and what a new post carries.
#include "app/posts/post_create_api.h"
#include "app/posts/posts_api_rows.h"

#include "app/core/api_calls.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using namespace posts_rows;

// Binds this object to the PostsShared it is given and gives m_reads and m_requests no owner. Use
// ownedBy when the requests should belong to a QObject.
PostCreateApi::PostCreateApi(supabase::SupabaseClient& client, PostsShared& shared,
                             const PostReadsApi& reads)
    : followUps(shared.followUps)
    , lastCreatedPostNotifier(shared.lastCreatedPostNotifier)
    , postsRefreshNotifier(shared.postsRefreshNotifier)
    , postsServerTimeOffsetMs(shared.postsServerTimeOffsetMs)
    , m_client(client)
    , m_shared(shared)
    , m_reads(reads, nullptr)
    , m_requests(client) {}

// Here `shared` is another PostCreateApi, so the common state lies one step further in, at
// shared.m_shared. Only m_reads and m_requests are set up differently, with the new owner. m_alive
// is not taken over: each instance has its own, so a broadcast started on this one stops with this
// one, whatever happens to the source.
PostCreateApi::PostCreateApi(const PostCreateApi& shared, QObject* owner)
    : followUps(shared.m_shared.followUps)
    , lastCreatedPostNotifier(shared.m_shared.lastCreatedPostNotifier)
    , postsRefreshNotifier(shared.m_shared.postsRefreshNotifier)
    , postsServerTimeOffsetMs(shared.m_shared.postsServerTimeOffsetMs)
    , m_client(shared.m_client)
    , m_shared(shared.m_shared)
    , m_reads(shared.m_reads, owner)
    , m_requests(shared.m_client, owner) {}

std::unique_ptr<PostCreateApi> PostCreateApi::ownedBy(QObject* owner) const {
    // Picks the two-argument constructor above. The caller holds the only pointer and should keep
    // it until the tasks it awaits are done, since they go on using the instance's members after
    // each suspension.
    return std::make_unique<PostCreateApi>(*this, owner);
}

std::optional<QString> PostCreateApi::currentUserId() const {
    return signedInUserId(m_client);
}

// ---- creation ------------------------------------------------------------------------------

QCoro::Task<> PostCreateApi::createPost(QString content, PostType type,
                                        std::optional<QString> mediaUrl,
                                        std::optional<QStringList> mediaUrls) {
    // The user id is read before the first suspension and that value goes into the row. A
    // signed-out call throws here, before any request is made.
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("فشل في إنشاء المنشور: المستخدم غير مسجل الدخول");
    const PostPrivacy privacy = co_await postVisibilitySetting();
    // NewPost only feeds the follow-ups; what is stored comes from `row`. A field added to one has
    // to be added to the other as well.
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
    // An empty address or list counts as not given, so its key is left out of the row.
    // createPostAndReturnId differs: it writes whatever is present, even when empty.
    if (mediaUrl && !mediaUrl->isEmpty())
        row.insert(u"media_url"_s, *mediaUrl);
    if (mediaUrls && !mediaUrls->isEmpty())
        row.insert(u"media_urls"_s, QJsonArray::fromStringList(*mediaUrls));
    QJsonObject created;
    // The failure is carried out of the handler in these two variables because C++ does not allow
    // co_await inside a catch block, and the second try needs one.
    std::optional<QString> failure;
    bool unknownColumn = false;
    try {
        created =
            (co_await m_requests->from(kPostsTable).insert(row).select(u"id,created_at"_s).single())
                .data.toObject();
    } catch (const std::exception& e) {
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
            failure = apiErrorText(e);
        }
    }
    // Reached with a failure only when no insert succeeded, so the throw comes before any
    // broadcast, activity entry or mention.
    if (failure)
        throw std::runtime_error(QString(u"فشل في إنشاء المنشور: "_s + *failure).toStdString());
    const QString postId = apiText(created.value(u"id"_s));
    std::optional<QDateTime> createdAt;
    const QDateTime at =
        QDateTime::fromString(created.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    if (at.isValid()) {
        createdAt = at.toUTC();
        // Server time minus device time: positive when the server is ahead. With a device clock at
        // 12:00:00 and a created_at of 12:00:05 it becomes 5000. The answer's travel time is part
        // of it, as the device clock is read after the answer arrives. An unreadable created_at
        // leaves the earlier offset in place.
        m_shared.postsServerTimeOffsetMs = QDateTime::currentDateTimeUtc().msecsTo(*createdAt);
    }
    // The broadcast runs on its own and takes copies of its arguments, so a slow read-back does
    // not hold up the caller. The follow-ups are awaited: createPost finishes only after hashtags
    // and mentions have been tried.
    spawn(broadcastCreatedPost(createdAt, row, postId), u"created-post broadcast"_s);
    co_await runCreateFollowUps(postId, post);
}

// Starts the activity entry without waiting for it. Both creation paths call it once the post has
// its id.
void PostCreateApi::logCreation(const QString& postId, const NewPost& post) {
    // The hooks in followUps are optional; each one is tested before it is called, because calling
    // an empty std::function throws.
    if (!m_shared.followUps.logActivity)
        return;
    const bool video = post.type == PostType::Video;
    QJsonObject extra;
    if (!apiSnippet(post.content).isEmpty())
        extra.insert(u"snippet"_s, apiSnippet(post.content));
    if (post.communityId)
        extra.insert(u"community_id"_s, *post.communityId);
    if (post.spaceId)
        extra.insert(u"space_id"_s, *post.spaceId);
    // A share is logged against the post that was shared, and the new post goes into the extra
    // data. Sharing post 41 as post 90 gives an entry on 41 with action "share_post" and
    // new_post_id 90. The video distinction applies only to posts that are not shares.
    if (post.sharedPostId && !post.sharedPostId->isEmpty()) {
        extra.insert(u"new_post_id"_s, postId);
        spawn(m_shared.followUps.logActivity(*post.sharedPostId, u"post"_s, u"share_post"_s, extra),
              u"activity entry"_s);
    } else {
        spawn(m_shared.followUps.logActivity(postId, video ? u"video"_s : u"post"_s,
                                             video ? u"upload_video"_s : u"create_post"_s, extra),
              u"activity entry"_s);
    }
}

// Runs after the post exists, so a failed hashtag or mention write is only logged and does not
// make the creation fail. Parameters are taken by value because they must outlive the suspensions.
// createPostAndReturnId calls logCreation alone and starts neither hashtags nor mentions.
QCoro::Task<> PostCreateApi::runCreateFollowUps(QString postId, NewPost post) {
    logCreation(postId, post);
    // The activity entry comes before this check, so a post with media and no text is still
    // logged; without text there is nothing to search for hashtags or mentions.
    if (post.content.isEmpty())
        co_return;
    if (m_shared.followUps.saveHashtags) {
        try {
            co_await m_shared.followUps.saveHashtags(post.content, postId);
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

// Inserts the post and returns its id, with two ways to recover from a refused insert: a repeated
// publish key leads to the post already made, and an unknown optional column is dropped for a
// second insert. Privacy is taken from `post` as given; the user's stored setting is not read
// here.
QCoro::Task<QString> PostCreateApi::createPostAndReturnId(NewPost post) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QJsonObject row{{u"user_id"_s, *me},
                    {u"content"_s, post.content},
                    {u"type"_s, toBackendValue(post.type)},
                    {u"posts_privacy"_s, toString(post.privacy)}};
    // Writes a key only when its optional holds a value, so an absent one leaves the column to the
    // backend. Presence is what counts: an empty string is still written. The string lists are
    // handled apart because they must first become JSON arrays.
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
    // Flags are sent only when true. An ordinary post therefore does not mention these columns at
    // all and is accepted by a backend that lacks is_ai_content.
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
    // The handler only decides which recovery applies and records it in these variables; the
    // requests follow after it, since co_await cannot stand in a catch block.
    bool dropped = false;
    std::optional<QString> existing;
    try {
        postId = apiText(
            (co_await m_requests->from(kPostsTable).insert(row).select(u"id,created_at"_s).single())
                .data.toObject()
                .value(u"id"_s));
    } catch (const std::exception& e) {
        // An earlier try of this publish made the post; its answer was lost on the way.
        const auto* refused = dynamic_cast<const supabase::BackendError*>(&e);
        // 23505 is PostgreSQL's code for a broken unique constraint. It is read as a repeat only
        // if a publish key was sent. Should another constraint be the cause, the lookup below
        // finds no row for the key and throws.
        if (post.publishKey && refused && refused->code == u"23505"_s)
            existing = *post.publishKey;
        // The code says a column is unknown; only the text names which.
        const QString message = apiErrorText(e);
        const bool missing = isUnknownColumn(e);
        // A column is dropped only if the error names it and the row carries it. If the text names
        // comment_permission but the post did not set it, nothing changes, and the original error
        // is rethrown instead of sending the same row again.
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
        // A repeat ends here with the id of the earlier post. This call then makes no second
        // insert, broadcast or activity entry.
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
    // The device clock is good enough here: the time is used only when the post cannot be read
    // back. `row` is passed as finally written, without any dropped columns. Unlike createPost,
    // this path does not update postsServerTimeOffsetMs.
    spawn(broadcastCreatedPost(QDateTime::currentDateTimeUtc(), row, postId),
          u"created-post broadcast"_s);
    logCreation(postId, post);
    co_return postId;
}

// Looks only among the signed-in user's own posts, so an equal key used by someone else does not
// match. No matching row gives nullopt, while a failed request throws to the caller.
QCoro::Task<std::optional<QString>> PostCreateApi::postIdForPublishKey(QString publishKey) {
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

// Announces a new post in two steps: the post itself through lastCreatedPostNotifier, then a
// raised refresh counter. It is spawned, so this object may be destroyed while it waits. The weak
// pointer is kept in the coroutine and must be checked after the wait before any member is used.
QCoro::Task<> PostCreateApi::broadcastCreatedPost(std::optional<QDateTime> createdAt,
                                                  QJsonObject row, QString postId) {
    const std::weak_ptr<const bool> alive = m_alive;
    try {
        const QString communityId = apiText(row.value(u"community_id"_s));
        // The text "null" is treated as no community. For a blocked community the coroutine ends
        // here, so neither the post nor the refresh counter is published.
        if (!communityId.isEmpty() && communityId != u"null" &&
            m_shared.followUps.blockedCommunityIds &&
            m_shared.followUps.blockedCommunityIds().contains(communityId))
            co_return;
        // The read-back is preferred over the written row because it also holds what the backend
        // filled in, such as place names and pictures.
        std::optional<Post> post = co_await m_reads.fetchPostById(postId);
        if (alive.expired())
            co_return;
        if (!post) {
            // Built from the written row and the signed-in user when the read-back fails.
            const auto session = m_client.auth().currentSession();
            const QJsonObject meta = session ? session->user.userMetadata : QJsonObject();
            // The first non-empty source wins: name, full_name, the part of the email before the
            // @, and last a generic word, so the author's name is not left blank.
            QString authorName = meta.value(u"name"_s).toString();
            if (authorName.isEmpty())
                authorName = meta.value(u"full_name"_s).toString();
            if (authorName.isEmpty() && session)
                authorName = session->user.email.section(u'@', 0, 0);
            if (authorName.isEmpty())
                authorName = u"مستخدم"_s;
            QJsonObject map = row;
            map.insert(u"id"_s, postId);
            map.insert(u"user_id"_s, session ? session->user.id : apiText(row.value(u"user_id"_s)));
            // Post::fromMap throws when there is no creation time, so one is inserted even if the
            // caller had none. The other keys can stay as written to the table, since fromMap also
            // reads snake_case.
            map.insert(u"created_at"_s, (createdAt ? *createdAt : QDateTime::currentDateTimeUtc())
                                            .toString(Qt::ISODateWithMs));
            map.insert(u"name"_s, authorName);
            map.insert(u"avatar_url"_s, meta.value(u"avatar_url"_s).toString());
            post = Post::fromMap(map);
            post->authorName = authorName;
            post->authorAvatar = meta.value(u"avatar_url"_s).toString();
        }
        // Set before the counter below, so that a listener woken by the refresh already finds the
        // new post here.
        m_shared.lastCreatedPostNotifier.set(*post);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "created post not announced:" << apiErrorText(e);
    }
    // The second check is needed because a listener of the notifier may have destroyed this
    // object, and because an exception from the wait skips the first check.
    if (alive.expired())
        co_return;
    // Also reached when announcing the post failed, so listeners still get a signal to refresh.
    // Adding one gives a value that differs from the previous one.
    m_shared.postsRefreshNotifier.set(m_shared.postsRefreshNotifier.value() + 1);
}

// Turns the mentions in a text into profile ids, in the order the tokens come. The signed-in user
// is left out. Repeats are not removed: a username and a display name of the same person give the
// id twice, and callers have to allow for that.
QCoro::Task<QStringList> PostCreateApi::mentionedIdsInText(QString text) {
    const QStringList tokens = apiMentionTokens(text);
    const auto me = currentUserId();
    QStringList ids;
    if (tokens.isEmpty() || !me)
        co_return ids;
    for (const QString& token : tokens) {
        QString name = token;
        // Takes out the first @ and keeps whatever surrounds it. The token must contain one:
        // indexOf would otherwise return -1, which QString::remove counts from the end, cutting
        // off the last character.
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
            // The display name is tried only when no username matched. A username match, even an
            // ambiguous one, is not overruled by it.
            if (found.isEmpty())
                found = (co_await m_requests->from(u"profiles"_s)
                             .select(u"id"_s)
                             .eq(u"name"_s, name)
                             .limit(2))
                            .data.toArray();
            // Asking for two rows is enough to tell the cases apart: none is unknown, one is a
            // clear match, two is ambiguous. An ambiguous name is skipped, so nobody is mentioned
            // by guesswork.
            if (found.size() != 1) {
                if (found.size() > 1)
                    qCDebug(lcPostsApi) << "mention matches several profiles:" << name;
                continue;
            }
            const QString id = apiText(found.first().toObject().value(u"id"_s));
            if (!id.isEmpty() && id != *me)
                ids.append(id);
        } catch (const std::exception& e) {
            // The handler sits inside the loop, so a failed lookup costs only that one mention.
            qCDebug(lcPostsApi) << "mention not resolved:" << apiErrorText(e);
        }
    }
    co_return ids;
}

// Notifies the mentioned users one by one and then stores all mentions in a single insert. With
// ids 7, 9, 7 it sends two notifications and writes three rows. The two steps are independent: a
// refused insert loses all the rows but does not take back the notifications.
QCoro::Task<> PostCreateApi::saveMentionsFromText(QString text, QString postId, QString commentId) {
    const auto me = currentUserId();
    if (!me)
        co_return;
    const QStringList ids = co_await mentionedIdsInText(text);
    QJsonArray rows;
    QSet<QString> notified;
    for (const QString& id : ids) {
        QJsonObject row{
            {u"mentioned_user_id"_s, id}, {u"post_id"_s, postId}, {u"created_by_user_id"_s, *me}};
        // The key is left out for a mention in the post itself, so only mentions made in a comment
        // carry a comment_id.
        if (!commentId.isEmpty())
            row.insert(u"comment_id"_s, commentId);
        rows.append(row);
        if (notified.contains(id))
            continue;
        // Marked before sending, so a notification that fails is not tried again when the same id
        // comes up later.
        notified.insert(id);
        try {
            if (m_shared.followUps.sendMentionNotification)
                co_await m_shared.followUps.sendMentionNotification(id, postId, commentId);
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "mention not announced:" << apiErrorText(e);
        }
    }
    if (rows.isEmpty())
        co_return;
    try {
        co_await m_requests->from(u"mentions"_s).insert(rows);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "mentions not saved:" << apiErrorText(e);
    }
}

// Works from ids already chosen instead of searching a text, and writes to post_mentions, where
// the author is in mentioner_id. Ids are used as given apart from the user's own: a repeated id
// gives a second row and a second notification.
QCoro::Task<> PostCreateApi::createPostMentions(QStringList mentionedIds, QString postId) {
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
    if (!m_shared.followUps.sendMentionNotification)
        co_return;
    // One handler covers the whole loop, so the first failed notification ends the rest, unlike in
    // saveMentionsFromText. The loop runs even if the rows above were not saved.
    try {
        for (const QString& id : others)
            co_await m_shared.followUps.sendMentionNotification(id, postId, QString());
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "mention notifications stopped:" << apiErrorText(e);
    }
}

// Passes only the post and the mentioned users to a backend function; no argument names the
// author. It also does not call sendMentionNotification. A failure is logged and swallowed, so the
// post stands without its mentions.
QCoro::Task<> PostCreateApi::createAnonymousPostMentions(QStringList mentionedIds, QString postId) {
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

QCoro::Task<QString> PostCreateApi::createStoryAndReturnId(QString mediaAddress) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // A story is a row in the posts table marked by is_story, with its media in story_media
    // instead of media_url. Its privacy is fixed here and does not follow the user's visibility
    // setting. No broadcast or activity entry is started for it.
    const QJsonObject row{
        {u"user_id"_s, *me},   {u"type"_s, u"story"_s},   {u"story_media"_s, mediaAddress},
        {u"is_story"_s, true}, {u"story_duration"_s, 24}, {u"posts_privacy"_s, u"everyone"_s}};
    try {
        const auto created =
            co_await m_requests->from(kPostsTable).insert(row).select(u"id"_s).single();
        co_return apiText(created.data.toObject().value(u"id"_s));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "story not created:" << apiErrorText(e);
        // Rethrown after logging because the caller has no id to work with and must learn of the
        // failure.
        throw;
    }
}

// Gives createPost the privacy for a new post. A failed read is caught here and falls back to
// Everyone, so unreadable settings do not stop the post from being made.
QCoro::Task<PostPrivacy> PostCreateApi::postVisibilitySetting() {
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

// Sets the feeling or activity the author attached to a post, which is separate from the reactions
// of its viewers. Both columns are overwritten together. The user_id filter limits the update to
// the user's own posts, and false covers signed out, no such post, someone else's post and a
// failed request alike.
QCoro::Task<bool> PostCreateApi::setPostReaction(QString postId, int reactionId,
                                                 QString reactionText) {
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
        // An update that matches no row is not an error, so success is read from the returned ids.
        // Without the select on the update there would be no rows to check.
        co_return !answer.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post reaction not set:" << apiErrorText(e);
        co_return false;
    }
}

} // namespace halvio
