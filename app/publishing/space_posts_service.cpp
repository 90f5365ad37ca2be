/*
 * Creates posts in a space for the signed-in user, lists the posts of the spaces that user follows
 * and turns a space post into a feed post. createSpacePost() wraps publish(), which checks the
 * user's role, inserts the row, runs the follow-up steps and reads the post back; errors leave the
 * wrapper reworded for the user, except network errors. Once the row exists, failed follow-up
 * calls are mostly logged, so that they do not undo the publish. publish() also stores the gap
 * between server and device clocks in the PostCreateApi, and getFollowedSpacesPosts() uses that
 * same gap to correct its times.
 */
#include "app/publishing/space_posts_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/posts/post_create_api.h"
#include "app/publishing/publishing_logging.h"
#include "app/publishing/publishing_rules.h"
#include "platform/supabase/rpc_arguments.h"

#include <QJsonArray>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kPosts = u"posts"_s;
const QString kSpaces = u"spaces"_s;
// The foreign key is named in the profiles embed to tell PostgREST which link between posts and
// profiles to follow.
const QString kReadBack = u"*,spaces(name,avatar_url),profiles!posts_user_id_fkey(name,username)"_s;

// Reads an id or text that may arrive as a JSON string or number: "42" and 42 both give "42". The
// 17 digits are enough to tell any two doubles apart. Null, a missing key and other kinds give an
// empty string, which the callers treat as no value.
QString spaceText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

// Gives null for an error of another type, so callers must check the pointer before reading its
// code.
const supabase::BackendError* spaceBackendError(const std::exception& e) {
    return dynamic_cast<const supabase::BackendError*>(&e);
}

// 42703 is PostgreSQL's code for an undefined column; PGRST204 is PostgREST's for a column it does
// not find in its schema cache. Either can come back when a row names a column the database lacks.
bool spaceUnknownColumn(const std::exception& e) {
    const auto* b = spaceBackendError(e);
    return b && (b->code == u"42703"_s || b->code == u"PGRST204"_s);
}

// Moves a server time onto the device's clock. The offset is server minus device, so it is
// subtracted: with the server 5000 ms ahead, 12:00:05 becomes 12:00:00.
QDateTime adjusted(const QDateTime& t, qint64 offsetMs) {
    return t.toUTC().addMSecs(-offsetMs);
}

// A refusal worded for the user before the call's own text.
class SpacePostRefusal : public std::runtime_error {
public:
    explicit SpacePostRefusal(const QString& text)
        : std::runtime_error(text.toStdString()) {}
};

} // namespace

// m_requests is built from the client inside m_options, so m_options has to be initialized first
// and its client must not be null.
SpacePostsService::SpacePostsService(Options options)
    : m_options(std::move(options))
    , m_requests(*m_options.client) {}

// Only the first medium decides, with case ignored: "A.JPG" followed by "b.mp4" gives "image". The
// link counts only when there are no media, so a first medium with an ending outside the three
// lists gives "text" even beside a link.
QString SpacePostsService::storedType(const QStringList& mediaUrls,
                                      const std::optional<QString>& linkUrl) {
    if (!mediaUrls.isEmpty()) {
        const QString first = mediaUrls.first().toLower();
        const auto endsIn = [&first](std::initializer_list<const char16_t*> ends) {
            for (const char16_t* e : ends)
                if (first.endsWith(QStringView(e)))
                    return true;
            return false;
        };
        if (endsIn({u".jpg", u".jpeg", u".png", u".gif"}))
            return u"image"_s;
        if (endsIn({u".mp4", u".mov", u".avi"}))
            return u"video"_s;
        if (endsIn({u".m4a", u".mp3", u".aac", u".wav"}))
            return u"voice"_s;
        return u"text"_s;
    }
    return linkUrl && !linkUrl->isEmpty() ? u"link"_s : u"text"_s;
}

// The checks run from the broadest cause to the fallback: connection, unknown column, missing
// permission, then a general sentence. createSpacePost() appends the error's own text after it.
QString SpacePostsService::refusalText(const std::exception& error) {
    if (ErrorUtils::isNetworkError(&error))
        return u"مشكلة في الاتصال بالإنترنت. يرجى التحقق من اتصالك والمحاولة مرة أخرى."_s;
    if (spaceUnknownColumn(error))
        return u"خطأ في قاعدة البيانات: عمود غير موجود. يرجى التواصل مع الدعم الفني."_s;
    // Row-level security refuses with 42501.
    if (const auto* b = spaceBackendError(error); b && b->code == u"42501"_s)
        return u"ليس لديك صلاحية لنشر في هذه المساحة"_s;
    return u"فشل في إنشاء المنشور"_s;
}

// Any std::exception other than a network error leaves as a SpacePostRefusal, so callers can show
// its text directly.
QCoro::Task<SpacePost> SpacePostsService::createSpacePost(NewSpacePost post) {
    try {
        // Awaited inside the try on purpose: handing the task on without awaiting it would let its
        // exceptions pass this handler by.
        co_return co_await publish(std::move(post));
    } catch (const std::exception& e) {
        // A lost connection stays a network error: the composer words it and keeps the files.
        if (ErrorUtils::isNetworkError(&e))
            throw;
        qCDebug(lcPublishing) << "space post failed:" << ErrorUtils::errorText(e);
        throw SpacePostRefusal(refusalText(e) + u": "_s + ErrorUtils::errorText(e));
    }
}

// Works in a fixed order: sign-in, permission and profile first, then the insert, then the steps
// that need the new post's id, and the read back last. An error before the insert leaves no row
// behind.
QCoro::Task<SpacePost> SpacePostsService::publish(NewSpacePost post) {
    const auto me = api::canonicalUserId(*m_options.client);
    if (!me)
        throw SpacePostRefusal(u"يجب تسجيل الدخول أولاً"_s);
    // single() asks for exactly one row, so an unknown space id ends the publish here. Name and
    // avatar are kept for the value returned at the end.
    const QJsonObject space = (co_await m_requests->from(kSpaces)
                                   .select(u"owner_id,name,avatar_url"_s)
                                   .eq(u"id"_s, post.spaceId)
                                   .single())
                                  .data.toObject();
    // The owner may publish without a role row, so the role is looked up only for others. A user
    // with no role row gives an empty role, which is not in the set and is refused.
    if (spaceText(space.value(u"owner_id"_s)) != *me) {
        const QJsonValue role = (co_await m_requests->from(u"space_roles"_s)
                                     .select(u"role"_s)
                                     .eq(u"space_id"_s, post.spaceId)
                                     .eq(u"user_id"_s, *me)
                                     .maybeSingle())
                                    .data.toObject()
                                    .value(u"role"_s);
        // The same roles the posts policy lets publish.
        static const QSet<QString> posting{u"manager"_s, u"editor"_s, u"author"_s};
        if (!posting.contains(role.toString()))
            throw SpacePostRefusal(u"ليس لديك صلاحية للنشر في هذه المساحة"_s);
    }
    // Read before the insert and used only for the author's name when the read back fails.
    // maybeSingle() allows for a user without a profile row.
    const QJsonObject profile = (co_await m_requests->from(u"profiles"_s)
                                     .select(u"name,username"_s)
                                     .eq(u"id"_s, *me)
                                     .maybeSingle())
                                    .data.toObject();

    const QString type = storedType(post.mediaUrls, post.linkUrl);
    // Turns an absent optional into an explicit JSON null, which the fallback insert below
    // recognizes and leaves out.
    const auto orNull = [](const auto& v) -> QJsonValue {
        if (!v)
            return QJsonValue();
        return QJsonValue(*v);
    };
    // One medium goes into media_url and two or more into media_urls, so at most one of the two is
    // filled: a single photo leaves media_urls null, and three photos leave media_url null. A
    // before/after post overrides the type derived from its media.
    QJsonObject row{
        {u"user_id"_s, *me},
        {u"content"_s, post.content},
        {u"type"_s, post.isBeforeAfter ? u"before_after"_s : type},
        {u"posts_privacy"_s, toString(post.privacy)},
        {u"before_image"_s, orNull(post.beforeImage)},
        {u"after_image"_s, orNull(post.afterImage)},
        {u"is_before_after"_s, post.isBeforeAfter},
        {u"slider_images"_s, post.sliderImages
                                 ? QJsonValue(QJsonArray::fromStringList(*post.sliderImages))
                                 : QJsonValue()},
        {u"is_slider"_s, post.isSlider},
        {u"is_anonymous"_s, post.isAnonymous},
        {u"media_url"_s,
         post.mediaUrls.size() == 1 ? QJsonValue(post.mediaUrls.first()) : QJsonValue()},
        {u"media_urls"_s, post.mediaUrls.size() >= 2
                              ? QJsonValue(QJsonArray::fromStringList(post.mediaUrls))
                              : QJsonValue()},
        {u"link_url"_s, orNull(post.linkUrl)},
        {u"link_meta"_s, post.linkMeta ? QJsonValue(*post.linkMeta) : QJsonValue()},
        {u"bg_color"_s, orNull(post.bgColor)},
        {u"space_id"_s, post.spaceId},
    };
    // These optional columns are named only when they are set, so a post that does not use them
    // does not depend on them.
    if (post.commentPermission)
        row.insert(u"comment_permission"_s, *post.commentPermission);
    if (post.isAiContent)
        row.insert(u"is_ai_content"_s, true);
    // The creation time is the server's: none is sent.
    if (post.publishKey)
        row.insert(u"publish_key"_s, *post.publishKey);

    // C++ allows no co_await inside a catch handler, so the handler only notes which way to go on
    // and the second request is made after it.
    QJsonObject created;
    bool again = false;
    bool existing = false;
    try {
        created =
            (co_await m_requests->from(kPosts).insert(row).select(u"*"_s).single()).data.toObject();
    } catch (const std::exception& e) {
        // 23505 is PostgreSQL's unique violation. It is read as a repeated publish only when a key
        // was sent; without one it is thrown on like other errors.
        const auto* b = spaceBackendError(e);
        if (post.publishKey && b && b->code == u"23505"_s)
            existing = true; // an earlier try of this publish made it
        else if (spaceUnknownColumn(e))
            again = true; // an older schema: the plain columns alone
        else
            throw;
    }
    if (existing) {
        // The search uses the author and the key, so a retry gets the id of the post its earlier
        // try made instead of a second post.
        created = (co_await m_requests->from(kPosts)
                       .select(u"*"_s)
                       .eq(u"user_id"_s, *me)
                       .eq(u"publish_key"_s, *post.publishKey)
                       .single())
                      .data.toObject();
    } else if (again) {
        // The second insert starts from the basic columns and uses the type derived from the media
        // or link, not "before_after".
        QJsonObject plain{{u"user_id"_s, *me},
                          {u"content"_s, post.content},
                          {u"type"_s, type},
                          {u"posts_privacy"_s, toString(post.privacy)},
                          {u"space_id"_s, post.spaceId}};
        // A column joins only when it holds a value, so a missing column that this post does not
        // use cannot make the second insert fail as well.
        for (const QString& key :
             {u"before_image"_s, u"after_image"_s, u"slider_images"_s, u"media_url"_s,
              u"media_urls"_s, u"link_url"_s, u"link_meta"_s, u"bg_color"_s, u"publish_key"_s})
            if (!row.value(key).isNull() && !row.value(key).isUndefined())
                plain.insert(key, row.value(key));
        // A false flag is left out for the same reason: only a post that uses the feature names
        // its column.
        for (const QString& flag : {u"is_before_after"_s, u"is_slider"_s, u"is_anonymous"_s})
            if (row.value(flag).toBool())
                plain.insert(flag, true);
        created = (co_await m_requests->from(kPosts).insert(plain).select(u"*"_s).single())
                      .data.toObject();
    }

    const QString postId = spaceText(created.value(u"id"_s));
    PostCreateApi* posts = m_options.posts;
    // An absent or unreadable created_at gives an invalid time; the clock offset and the refresh
    // notice are then left alone.
    const QDateTime serverTime =
        QDateTime::fromString(spaceText(created.value(u"created_at"_s)), Qt::ISODateWithMs);
    if (serverTime.isValid() && posts) {
        // Positive when the server's stamp is ahead: 12:00:05 against a device clock of 12:00:00
        // gives 5000. Every time shown by this service is corrected by this value through
        // adjusted().
        posts->postsServerTimeOffsetMs =
            QDateTime::currentDateTimeUtc().msecsTo(serverTime.toUTC());
        // Raising the number by one gives the notifier a new value for each publish that gets
        // here.
        posts->postsRefreshNotifier.set(posts->postsRefreshNotifier.value() + 1);
    }
    // Both calls need the post's id, so they follow the insert. The post is already out, so a
    // failure here is logged and the publish goes on.
    if (!post.content.isEmpty() && posts) {
        try {
            if (posts->followUps.saveHashtags)
                co_await posts->followUps.saveHashtags(post.content, postId);
            co_await posts->saveMentionsFromText(post.content, postId);
        } catch (const std::exception& e) {
            qCDebug(lcPublishing) << "hashtags or mentions not saved:" << ErrorUtils::errorText(e);
        }
    }
    // Has its own try so that a failed count neither fails the publish nor stops the place and the
    // read back.
    try {
        co_await m_requests->rpc(u"increment_space_posts"_s,
                                 supabase::RpcArguments().add(u"space_id"_s, post.spaceId));
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "space post count call failed:" << ErrorUtils::errorText(e);
    }
    // attachPlace() catches its own errors, so this wait needs no try around it.
    if (post.location)
        co_await attachPlace(*post.location, postId);

    // Taken after the insert, so it already holds the offset set above. Without a PostCreateApi it
    // is 0 and server times stay as they are.
    const qint64 offset = posts ? posts->postsServerTimeOffsetMs : 0;
    // Kept outside the try so that two different failures, a read that throws and a row that
    // cannot be parsed, both end in the value built by hand below.
    std::optional<QJsonObject> readBack;
    try {
        const QJsonValue data =
            (co_await m_requests->from(kPosts).select(kReadBack).eq(u"id"_s, postId).maybeSingle())
                .data;
        // When no row comes back the data is not an object, and readBack stays empty.
        if (data.isObject())
            readBack = data.toObject();
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "space post not read back:" << ErrorUtils::errorText(e);
    }
    if (readBack) {
        try {
            const QJsonObject embedded = readBack->value(u"spaces"_s).toObject();
            SpacePost value = SpacePost::fromJson(*readBack);
            SpacePost::Changes c;
            // The name from the embedded space is preferred, with the one read before the insert
            // as its default.
            c.spaceName = embedded.value(u"name"_s).toString(spaceText(space.value(u"name"_s)));
            c.spaceAvatar = embedded.value(u"avatar_url"_s).toString();
            const QDateTime at = QDateTime::fromString(spaceText(readBack->value(u"created_at"_s)),
                                                       Qt::ISODateWithMs);
            // With an unreadable created_at neither time is changed, so the value keeps what
            // fromJson() gave it.
            if (at.isValid()) {
                c.createdAt = adjusted(at, offset);
                const QDateTime up = QDateTime::fromString(
                    spaceText(readBack->value(u"updated_at"_s)), Qt::ISODateWithMs);
                // A missing updated_at takes the creation time, so a new post does not appear
                // edited.
                c.updatedAt = adjusted(up.isValid() ? up : at, offset);
            }
            co_return value.copyWith(c);
        } catch (const std::exception& e) {
            qCDebug(lcPublishing) << "space post row unreadable:" << e.what();
        }
    }
    // The fallback when the post was made but could not be read back: built from the request, the
    // space and profile read earlier and the row the insert returned.
    SpacePost value;
    value.id = postId;
    value.spaceId = post.spaceId;
    value.spaceName = spaceText(space.value(u"name"_s));
    value.spaceAvatar = spaceText(space.value(u"avatar_url"_s));
    value.authorId = *me;
    value.authorName = spaceText(profile.value(u"name"_s));
    // The author's name falls back in steps: the profile's name, then the username, then a general
    // word for "user". An empty name counts as missing.
    if (value.authorName.isEmpty())
        value.authorName = spaceText(profile.value(u"username"_s));
    if (value.authorName.isEmpty())
        value.authorName = u"مستخدم"_s;
    value.content = post.content;
    value.mediaUrls = post.mediaUrls;
    value.linkUrl = post.linkUrl;
    value.bgColor = post.bgColor;
    // These fields come from the returned row, so the value shows what was stored, not what was
    // asked for.
    const SpacePost fromRow = SpacePost::fromJson(created);
    value.beforeImage = fromRow.beforeImage;
    value.afterImage = fromRow.afterImage;
    value.isBeforeAfter = fromRow.isBeforeAfter;
    value.sliderImages = fromRow.sliderImages;
    value.isSlider = fromRow.isSlider;
    value.isAnonymous = fromRow.isAnonymous;
    value.anonymousName = fromRow.anonymousName;
    value.customText = fromRow.customText;
    value.customBackgroundColor = fromRow.customBackgroundColor;
    value.customTextColor = fromRow.customTextColor;
    // With the offset set above, a server time of 12:00:05 and an offset of 5000 give 12:00:00 on
    // the device's clock. Without a readable server time the device's present time stands in.
    const QDateTime at =
        serverTime.isValid() ? adjusted(serverTime, offset) : QDateTime::currentDateTimeUtc();
    value.createdAt = at;
    value.updatedAt = at;
    co_return value;
}

// Uses the place's id, or creates a place when there is a name and both coordinates, then ties it
// to the post. Failures are only logged because the post already exists. The parameters are
// copies, as the coroutine uses them across its waits.
QCoro::Task<> SpacePostsService::attachPlace(QJsonObject location, QString postId) {
    try {
        const PublishingRules::Place place = PublishingRules::placeFrom(location);
        std::optional<QString> id = place.id;
        if (!id && !place.name.isEmpty() && place.latitude && place.longitude &&
            m_options.createLocation)
            id = co_await m_options.createLocation(place.name, *place.latitude, *place.longitude);
        // The id is still empty when the data was incomplete, when no createLocation was given or
        // when that call returned nothing.
        if (id && m_options.attachPostLocation)
            co_await m_options.attachPostLocation(*id, postId);
        else
            qCDebug(lcPublishing) << "the space post stays without a place";
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "place not attached:" << ErrorUtils::errorText(e);
    }
}

// Gives an empty set both for a signed-out user and after a failed read, so the caller cannot tell
// these from a user who mutes nobody.
QCoro::Task<QSet<QString>> SpacePostsService::_fetchMutedUserIds() {
    QSet<QString> out;
    const auto me = api::canonicalUserId(*m_options.client);
    if (!me)
        co_return out;
    try {
        const QJsonArray rows = (co_await m_requests->from(u"mute_users"_s)
                                     .select(u"muted_user_id"_s)
                                     .eq(u"user_id"_s, *me))
                                    .data.toArray();
        // Ids are turned into text so that they compare equal to the writer ids taken from the
        // feed rows; empty ones are dropped.
        for (const QJsonValue& r : rows)
            if (const QString id = spaceText(r.toObject().value(u"muted_user_id"_s)); !id.isEmpty())
                out.insert(id);
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "muted users unreadable:" << ErrorUtils::errorText(e);
    }
    co_return out;
}

// Joins the results of two reads of the blocks table that use different columns: blocker_id with
// blocked_id, and user_id with blocked_user_id. Each has its own try, so when one fails the ids
// from the other still count. The set removes duplicates.
QCoro::Task<QSet<QString>> SpacePostsService::_fetchBlockedUserIds() {
    QSet<QString> out;
    const auto me = api::canonicalUserId(*m_options.client);
    if (!me)
        co_return out;
    try {
        const QJsonArray rows = (co_await m_requests->from(u"blocks"_s)
                                     .select(u"blocked_id"_s)
                                     .eq(u"blocker_id"_s, *me)
                                     .eq(u"blocked_type"_s, u"user"_s))
                                    .data.toArray();
        for (const QJsonValue& r : rows)
            if (const QString id = spaceText(r.toObject().value(u"blocked_id"_s)); !id.isEmpty())
                out.insert(id);
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "blocks unreadable:" << ErrorUtils::errorText(e);
    }
    try {
        // Both directions: who blocked the user counts too.
        const QJsonArray rows = (co_await m_requests->from(u"blocks"_s)
                                     .select(u"user_id,blocked_user_id"_s)
                                     .or_(u"user_id.eq.%1,blocked_user_id.eq.%1"_s.arg(*me)))
                                    .data.toArray();
        // The other person is the one to hide: a row from me to u7 adds u7, and a row from u9 to
        // me adds u9. A row whose other side is empty adds nothing.
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            const QString a = spaceText(r.value(u"user_id"_s));
            const QString b = spaceText(r.value(u"blocked_user_id"_s));
            if (a == *me && !b.isEmpty())
                out.insert(b);
            else if (b == *me && !a.isEmpty())
                out.insert(a);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "blocks unreadable:" << ErrorUtils::errorText(e);
    }
    co_return out;
}

// Returns one page, newest first. Muted and blocked writers are taken out after the page is read,
// so it can be shorter than limit: 10 rows with 3 by muted writers give 7. A short page is
// therefore no sign of the end. Any std::exception outside the handling of a single row gives an
// empty list.
QCoro::Task<QList<SpacePost>> SpacePostsService::getFollowedSpacesPosts(int limit, int offset) {
    QList<SpacePost> out;
    const auto me = api::canonicalUserId(*m_options.client);
    if (!me || limit <= 0)
        co_return out;
    try {
        // Read before the feed so that the loop over its rows can filter without further requests.
        const QSet<QString> muted = co_await _fetchMutedUserIds();
        const QSet<QString> blocked = co_await _fetchBlockedUserIds();
        const QJsonArray follows = (co_await m_requests->from(u"space_followers"_s)
                                        .select(u"space_id"_s)
                                        .eq(u"follower_id"_s, *me))
                                       .data.toArray();
        QJsonArray spaceIds;
        for (const QJsonValue& f : follows)
            spaceIds.append(f.toObject().value(u"space_id"_s));
        // A user who follows no space is done here, before a feed query with an empty id list.
        if (spaceIds.isEmpty())
            co_return out;
        // The feed view decides what the reader sees of each post: anonymity, visibility.
        const supabase::OrderOptions newestFirst{.ascending = false};
        // range() includes both ends, hence the minus one: offset 20 and limit 10 ask for rows 20
        // to 29.
        const QJsonArray rows = (co_await m_requests->from(u"posts_feed"_s)
                                     .select(u"*"_s)
                                     .in(u"space_id"_s, spaceIds)
                                     .order(u"created_at"_s, newestFirst)
                                     .range(offset, offset + limit - 1))
                                    .data.toArray();
        QList<QJsonObject> kept;
        QJsonArray postIds;
        QSet<QString> spacesShown;
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            // A row without a writer is kept, as there is nobody to compare with the two sets.
            const QString writer = spaceText(r.value(u"user_id"_s));
            if (!writer.isEmpty() && (muted.contains(writer) || blocked.contains(writer)))
                continue;
            kept.append(r);
            postIds.append(r.value(u"id"_s));
            spacesShown.insert(spaceText(r.value(u"space_id"_s)));
        }
        if (kept.isEmpty())
            co_return out;
        // One request fetches the reactions of the whole page, grouped here by post id, instead of
        // one request per post.
        QHash<QString, QList<QJsonObject>> reactions;
        const QJsonArray reactionRows = (co_await m_requests->from(u"post_reactions"_s)
                                             .select(u"post_id,reaction_type,user_id"_s)
                                             .in(u"post_id"_s, postIds))
                                            .data.toArray();
        for (const QJsonValue& v : reactionRows)
            reactions[spaceText(v.toObject().value(u"post_id"_s))].append(v.toObject());
        // spacesShown is a set, so each space is asked for once even when several posts on the
        // page belong to it.
        QJsonArray shownIds;
        for (const QString& id : spacesShown)
            shownIds.append(id);
        QHash<QString, QJsonObject> spaces;
        const QJsonArray spaceRows =
            (co_await m_requests->from(kSpaces)
                 .select(u"id,name,avatar_url,profile_image,is_gold_verified"_s)
                 .in(u"id"_s, shownIds))
                .data.toArray();
        for (const QJsonValue& v : spaceRows)
            spaces.insert(spaceText(v.toObject().value(u"id"_s)), v.toObject());

        const qint64 offsetMs = m_options.posts ? m_options.posts->postsServerTimeOffsetMs : 0;
        for (const QJsonObject& r : kept) {
            // A try for each row: a row that fromJson() refuses is logged and skipped, and the
            // rest of the page still comes through.
            try {
                QMap<ReactionType, int> counts;
                std::optional<ReactionType> mine;
                for (const QJsonObject& reaction : reactions.value(spaceText(r.value(u"id"_s)))) {
                    ReactionType type =
                        reactionTypeFromString(reaction.value(u"reaction_type"_s).toString());
                    // A reaction that reads as None is counted as Like, so one Like and one None
                    // give 2 under Like. The same rule holds for the reader's own reaction.
                    if (type == ReactionType::None)
                        type = ReactionType::Like;
                    counts[type] += 1;
                    if (spaceText(reaction.value(u"user_id"_s)) == *me)
                        mine = type;
                }
                // An empty object when the space was not returned: the post then keeps the space
                // name from its own row, while the avatar becomes empty and the gold mark false.
                const QJsonObject space = spaces.value(spaceText(r.value(u"space_id"_s)));
                SpacePost::Changes c;
                if (space.contains(u"name"_s))
                    c.spaceName = space.value(u"name"_s).toString();
                // The avatar falls back to profile_image when avatar_url is missing or empty.
                QString avatar = space.value(u"avatar_url"_s).toString();
                if (avatar.isEmpty())
                    avatar = space.value(u"profile_image"_s).toString();
                c.spaceAvatar = avatar;
                // The change is an optional inside an optional: even an empty `mine` counts as
                // given, and it sets the post to no reaction instead of keeping what the row said.
                c.currentUserReaction = mine;
                c.reactionCounts = counts;
                // Only the Like reactions are counted here, not the total; with none, value()
                // gives 0.
                c.likesCount = counts.value(ReactionType::Like);
                c.isSpaceGoldVerified = space.value(u"is_gold_verified"_s).toBool();
                // The feed view names the writer "name" (none for another's anonymous post).
                c.authorName = r.value(u"author_name"_s).toString(r.value(u"name"_s).toString());
                const QDateTime at =
                    QDateTime::fromString(spaceText(r.value(u"created_at"_s)), Qt::ISODateWithMs);
                if (at.isValid()) {
                    c.createdAt = adjusted(at, offsetMs);
                    const QDateTime up = QDateTime::fromString(spaceText(r.value(u"updated_at"_s)),
                                                               Qt::ISODateWithMs);
                    c.updatedAt = adjusted(up.isValid() ? up : at, offsetMs);
                }
                // The row is parsed first and the changes are laid over it, so the values gathered
                // above win over the row's own.
                out.append(SpacePost::fromJson(r).copyWith(c));
            } catch (const std::exception& e) {
                qCDebug(lcPublishing) << "space post row skipped:" << e.what();
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "followed spaces' posts unreadable:" << ErrorUtils::errorText(e);
        // Makes sure a failed read returns an empty list and never part of a page.
        out.clear();
    }
    co_return out;
}

// The feed post appears under the space's name and avatar, while userId and authorName still point
// to the person who wrote it. Nothing is requested here; the result depends on the given value
// alone.
Post SpacePostsService::convertToFeedPost(const SpacePost& s) {
    Post p;
    p.id = s.id;
    p.userId = s.authorId;
    p.userName = s.spaceName;
    p.userAvatar = s.spaceAvatar.value_or(QString());
    p.content = s.content;
    p.createdAt = s.createdAt.toUTC();
    // A slider with images is an Image post whatever its media or link say; a slider without
    // images is judged like any other post.
    if (s.isSlider && s.sliderImages && !s.sliderImages->isEmpty()) {
        p.type = PostType::Image;
    } else {
        p.type = PostType::Text;
        // `typed` tells whether the first medium's ending decided the type. "clip.MP4" gives
        // Video; "notes.pdf" is not recognized, so the post becomes Link when it has a link and
        // stays Text otherwise.
        bool typed = false;
        if (!s.mediaUrls.isEmpty()) {
            const QString first = s.mediaUrls.first().toLower();
            const auto endsIn = [&first](std::initializer_list<const char16_t*> ends) {
                for (const char16_t* e : ends)
                    if (first.endsWith(QStringView(e)))
                        return true;
                return false;
            };
            typed = true;
            if (endsIn({u".mp4", u".mov", u".avi"}))
                p.type = PostType::Video;
            else if (endsIn({u".m4a", u".mp3", u".aac", u".wav"}))
                p.type = PostType::Audio;
            else if (endsIn({u".jpg", u".jpeg", u".png", u".gif", u".webp"}))
                p.type = PostType::Image;
            else
                typed = false;
        }
        if (!typed && s.linkUrl && !s.linkUrl->isEmpty())
            p.type = PostType::Link;
    }
    // The first medium goes into mediaUrl even when there are several; the list is filled only
    // from two up.
    if (!s.mediaUrls.isEmpty())
        p.mediaUrl = s.mediaUrls.first();
    if (s.mediaUrls.size() >= 2)
        p.mediaUrls = s.mediaUrls;
    p.linkUrl = s.linkUrl;
    // linkMeta is set only for a post with a link and at least one filled field, so a reader of
    // the feed post does not meet an empty object.
    if (s.linkUrl && !s.linkUrl->isEmpty()) {
        QJsonObject meta;
        const auto put = [&meta](const QString& key, const std::optional<QString>& v) {
            if (v && !v->isEmpty())
                meta.insert(key, *v);
        };
        put(u"title"_s, s.linkTitle);
        put(u"description"_s, s.linkDescription);
        put(u"image"_s, s.linkImage);
        if (!meta.isEmpty())
            p.linkMeta = meta;
    }
    p.commentsCount = s.commentsCount;
    p.likesCount = s.likesCount;
    p.sharesCount = s.sharesCount;
    p.viewsCount = s.viewsCount;
    p.reactionCounts = s.reactionCounts;
    p.bgColor = s.bgColor;
    // The feed post has no optional here: a missing reaction becomes None.
    p.currentUserReaction = s.currentUserReaction.value_or(ReactionType::None);
    // SpacePost carries neither a privacy nor a comment setting, so both get fixed values here.
    p.privacy = PostPrivacy::Everyone;
    p.commentPermission = u"everyone"_s;
    p.isSpacePost = true;
    p.spaceId = s.spaceId;
    p.spaceName = s.spaceName;
    p.spaceAvatar = s.spaceAvatar;
    p.postSourceType = u"space_post"_s;
    p.authorName = s.authorName;
    p.authorIsVerified = s.isAuthorVerified;
    p.isGoldVerified = s.isSpaceGoldVerified;
    p.locationId = s.locationId;
    p.locationName = s.locationName;
    p.locationLatitude = s.locationLatitude;
    p.locationLongitude = s.locationLongitude;
    p.beforeImage = s.beforeImage;
    p.afterImage = s.afterImage;
    p.isBeforeAfter = s.isBeforeAfter;
    p.sliderImages = s.sliderImages;
    p.isSlider = s.isSlider;
    p.isAnonymous = s.isAnonymous;
    p.anonymousName = s.anonymousName;
    p.customText = s.customText;
    p.customBackgroundColor = s.customBackgroundColor;
    p.customTextColor = s.customTextColor;
    return p;
}

} // namespace halvio
