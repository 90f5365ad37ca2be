/*
 * Reads what a post card shows from Supabase tables and records post views, turning JSON rows into
 * optionals, lists and maps. The maybeSingle reads catch their own errors and answer nullopt,
 * while the page reads run free coroutines that throw, passed through api::softly with an empty
 * optional as the fallback. For a page, an empty map therefore means nothing was found and nullopt
 * means the read failed. Calls made on the reader's behalf take the id from the current session
 * first and send nothing without one. Posts found to have no place are remembered, which spares a
 * second lookup.
 */
#include "app/post_card/post_card_api.h"

#include "app/core/api_calls.h"
#include "app/core/json_row.h"
#include "app/post_card/post_card_rules.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPostCardApi, "halvio.post_card.api")

namespace halvio {

namespace {
const QString kSpaceFollowersTable = u"space_followers"_s;
const QString kCommunityMembersTable = u"community_members"_s;
const QString kPostsTable = u"posts"_s;
const QString kProfilesTable = u"profiles"_s;
const QString kPostFilesTable = u"post_files"_s;
const QString kPostMentionsTable = u"post_mentions"_s;
const QString kPostViewsTable = u"post_views"_s;

// The post's `reaction_id` (an integer, or a text holding one) and `reaction_text`.
PostCardApi::Feeling cardFeelingOf(const QJsonObject& row) {
    // Each field is set only when the row holds a usable value, so a null, missing or unparsable
    // column leaves it as constructed. The text " 12 " is trimmed and gives 12; "abc" fails the
    // parse and sets nothing.
    PostCardApi::Feeling feeling;
    const QJsonValue id = row.value(u"reaction_id"_s);
    if (id.isDouble()) {
        feeling.reactionId = id.toInt();
    } else if (id.isString()) {
        bool ok = false;
        const int parsed = id.toString().trimmed().toInt(&ok);
        if (ok)
            feeling.reactionId = parsed;
    }
    const QJsonValue text = row.value(u"reaction_text"_s);
    if (text.isString())
        feeling.reactionText = text.toString();
    return feeling;
}

QJsonArray cardIdArray(const QStringList& ids) {
    QJsonArray out;
    for (const QString& id : ids)
        out.append(id);
    return out;
}
} // namespace

namespace {

// The page reads; each throws when its request fails.
QCoro::Task<std::optional<QHash<QString, QList<PostPerson>>>>
cardMentionsOf(supabase::RequestScope client, QStringList postIds) {
    // Takes two requests for the whole page, however many posts it has: the mention rows first,
    // then the profiles of everyone they name. An empty page answers an empty map rather than
    // nullopt, which stays reserved for failure.
    QHash<QString, QList<PostPerson>> out;
    if (postIds.isEmpty())
        co_return out;
    const QJsonArray posts = cardIdArray(postIds);
    const supabase::PostgrestFilterBuilder mentionRows = client.from(kPostMentionsTable)
                                                             .select(u"post_id,mentioned_user_id"_s)
                                                             .in(u"post_id"_s, posts);
    const auto mentioned = co_await mentionRows.execute();
    // The set makes a repeated mention of one person in one post count once, and `people` holds
    // each id once across the page, so someone mentioned in five posts is asked for once.
    QHash<QString, QSet<QString>> idsOfPost;
    QJsonArray people;
    for (const QJsonValue& v : mentioned.data.toArray()) {
        const QJsonObject row = v.toObject();
        const QString person = row.value(u"mentioned_user_id"_s).toString();
        if (person.isEmpty())
            continue;
        idsOfPost[row.value(u"post_id"_s).toString()].insert(person);
        if (!people.contains(person))
            people.append(person);
    }
    // Without a single mentioned person the profile request is skipped.
    if (people.isEmpty())
        co_return out;
    const supabase::OrderOptions byName{.ascending = true};
    const supabase::PostgrestFilterBuilder profileRows =
        client.from(kProfilesTable)
            .select(u"id,name,username,avatar_url"_s)
            .in(u"id"_s, people)
            .order(u"name"_s, byName);
    const auto profiles = co_await profileRows.execute();
    // One list in name order, split by post: each post's people keep that order.
    const QList<PostPerson> named = listFromRows<PostPerson>(profiles.data);
    // Walking `named` rather than the set is what keeps the order, as a set has none. With
    // profiles sorted u1, u2, u3 and a post mentioning {u3, u1}, its list becomes u1, u3. A
    // mentioned id whose profile did not come back is dropped.
    for (auto it = idsOfPost.cbegin(); it != idsOfPost.cend(); ++it) {
        QList<PostPerson> list;
        for (const PostPerson& person : named)
            if (it.value().contains(person.id))
                list.append(person);
        // A post left with no readable profile gets no key, so a caller sees it just like a post
        // without mentions.
        if (!list.isEmpty())
            out.insert(it.key(), list);
    }
    co_return out;
}

QCoro::Task<std::optional<QHash<QString, QList<PostFile>>>>
cardFilesOf(supabase::RequestScope client, QStringList postIds) {
    QHash<QString, QList<PostFile>> out;
    if (postIds.isEmpty())
        co_return out;
    const QJsonArray posts = cardIdArray(postIds);
    const supabase::OrderOptions oldestFirst{.ascending = true};
    const supabase::PostgrestFilterBuilder fileRows =
        client.from(kPostFilesTable)
            .select(u"id,post_id,user_id,file_name,file_type,file_size,file_url,created_at"_s)
            .in(u"post_id"_s, posts)
            .order(u"created_at"_s, oldestFirst);
    const auto answer = co_await fileRows.execute();
    // Rows arrive oldest first and are appended in that order, so each post's list is oldest first
    // too. A post without files has no key in the map.
    for (const PostFile& file : listFromRows<PostFile>(answer.data))
        out[file.postId].append(file);
    co_return out;
}

QCoro::Task<std::optional<QHash<QString, PostCardApi::Feeling>>>
cardFeelingsOf(supabase::RequestScope client, QStringList postIds) {
    QHash<QString, PostCardApi::Feeling> out;
    if (postIds.isEmpty())
        co_return out;
    const QJsonArray posts = cardIdArray(postIds);
    const supabase::PostgrestFilterBuilder feelingRows =
        client.from(kPostsTable).select(u"id,reaction_id,reaction_text"_s).in(u"id"_s, posts);
    const auto answer = co_await feelingRows.execute();
    for (const QJsonValue& v : answer.data.toArray()) {
        const QJsonObject row = v.toObject();
        const QString id = row.value(u"id"_s).toString();
        // A row with neither reaction column filled still gets an entry, so a missing key means
        // that no row came back for the post, not that it has no feeling.
        if (!id.isEmpty())
            out.insert(id, cardFeelingOf(row));
    }
    co_return out;
}

} // namespace

PostCardApi::PostCardApi(supabase::SupabaseClient& client)
    : m_client(client) {}

// Nothing is caught here: an exception from the catalogue read reaches whoever awaits this call.
QCoro::Task<QList<ReactionModel>> PostCardApi::fetchFeelingCatalog() {
    auto task = m_reactions.fetchCatalog();
    QList<ReactionModel> catalogue = co_await std::move(task);
    co_return catalogue;
}

// Asks the session anew on each call, so a sign-in or sign-out takes effect at the next request. A
// session with an empty user id counts as signed out.
std::optional<QString> PostCardApi::currentUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

// Three answers: true or false once the table has been read, nullopt when the state is unknown
// because nobody is signed in, the id is blank or the read failed. Callers must not take nullopt
// for "not following".
QCoro::Task<std::optional<bool>> PostCardApi::isFollowingSpace(QString spaceId) {
    const auto me = currentUserId();
    if (!me || spaceId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const auto answer = co_await m_requests->from(kSpaceFollowersTable)
                                .select(u"space_id"_s)
                                .eq(u"space_id"_s, spaceId.trimmed())
                                .eq(u"follower_id"_s, *me)
                                .maybeSingle();
        co_return answer.data.isObject() && !answer.data.toObject().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "space follow read failed:" << e.what();
        co_return std::nullopt;
    }
}

// Answers "none" only after a successful read that found no row; nullopt means the status could
// not be learned.
QCoro::Task<std::optional<QString>> PostCardApi::communityMembershipStatus(QString communityId) {
    const auto me = currentUserId();
    if (!me || communityId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const auto answer = co_await m_requests->from(kCommunityMembersTable)
                                .select(u"status"_s)
                                .eq(u"community_id"_s, communityId.trimmed())
                                .eq(u"user_id"_s, *me)
                                .maybeSingle();
        // toObject() gives an empty object for anything that is not one, so an absent row ends in
        // the "none" branch below.
        const QJsonObject row = answer.data.toObject();
        if (row.isEmpty())
            co_return u"none"_s;
        // A row whose status is not text is still a membership row, so it is not reported as
        // "none" here; the rule receives nullopt and decides.
        const QJsonValue status = row.value(u"status"_s);
        co_return PostCardRules::membershipFromStatus(
            status.isString() ? std::optional<QString>(status.toString()) : std::nullopt);
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "membership read failed:" << e.what();
        co_return std::nullopt;
    }
}

// Here nullopt covers both a failed read and a post without a row. A post that exists but has no
// reaction gives a Feeling with its fields unset.
QCoro::Task<std::optional<PostCardApi::Feeling>> PostCardApi::fetchPostFeeling(QString postId) {
    try {
        const auto answer = co_await m_requests->from(kPostsTable)
                                .select(u"reaction_id,reaction_text"_s)
                                .eq(u"id"_s, postId)
                                .maybeSingle();
        const QJsonObject row = answer.data.toObject();
        if (row.isEmpty())
            co_return std::nullopt;
        co_return cardFeelingOf(row);
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "feeling read failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<BodyAuthor>> PostCardApi::fetchBodyAuthor(QString userId) {
    if (userId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const auto answer = co_await m_requests->from(kProfilesTable)
                                .select(u"name,is_verified"_s)
                                .eq(u"id"_s, userId.trimmed())
                                .maybeSingle();
        const QJsonObject row = answer.data.toObject();
        if (row.isEmpty())
            co_return std::nullopt;
        // A missing name becomes an empty string, and anything but a JSON true in `is_verified`
        // reads as not verified.
        co_return BodyAuthor{row.value(u"name"_s).toString(), row.value(u"is_verified"_s).toBool()};
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "author read failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QHash<QString, QList<PostPerson>>>>
PostCardApi::fetchMentionsOf(QStringList postIds) {
    // The free coroutine receives the scope and the ids by value, so it holds its own copies while
    // suspended and needs nothing from this object.
    auto call = cardMentionsOf(m_requests.scope(), postIds);
    auto soft = api::softly(std::move(call), std::optional<QHash<QString, QList<PostPerson>>>(),
                            lcPostCardApi, "mentions of a page");
    co_return co_await std::move(soft);
}

QCoro::Task<std::optional<QHash<QString, QList<PostFile>>>>
PostCardApi::fetchFilesOf(QStringList postIds) {
    auto call = cardFilesOf(m_requests.scope(), postIds);
    auto soft = api::softly(std::move(call), std::optional<QHash<QString, QList<PostFile>>>(),
                            lcPostCardApi, "files of a page");
    co_return co_await std::move(soft);
}

QCoro::Task<std::optional<QHash<QString, PostCardApi::Feeling>>>
PostCardApi::fetchFeelingsOf(QStringList postIds) {
    auto call = cardFeelingsOf(m_requests.scope(), postIds);
    auto soft = api::softly(std::move(call), std::optional<QHash<QString, Feeling>>(),
                            lcPostCardApi, "feelings of a page");
    co_return co_await std::move(soft);
}

// Answers the ids that gained a view: for p1, p2, p3 with p2 seen before, {p1, p3}. An empty set
// means nothing new was counted; nullopt means the batch was refused as a whole and the posts may
// be tried singly.
QCoro::Task<std::optional<QSet<QString>>> PostCardApi::recordViewsOf(QStringList postIds) {
    QSet<QString> counted;
    const auto me = currentUserId();
    if (!me || postIds.isEmpty())
        co_return counted;
    QJsonArray rows;
    for (const QString& id : postIds)
        rows.append(QJsonObject{{u"post_id"_s, id}, {u"user_id"_s, *me}});
    try {
        // The unique pair decides what is new: a post viewed before gives back no row.
        const supabase::UpsertOptions onePerReader{.onConflict = u"post_id,user_id"_s,
                                                   .ignoreDuplicates = true};
        const supabase::PostgrestFilterBuilder viewRows =
            m_requests->from(kPostViewsTable).upsert(rows, onePerReader).select(u"post_id"_s);
        const auto answer = co_await viewRows.execute();
        for (const QJsonValue& v : answer.data.toArray())
            counted.insert(v.toObject().value(u"post_id"_s).toString());
        co_return counted;
    } catch (const supabase::BackendError& e) {
        // Handlers are tried in order, so this one has to stay ahead of the general one for the
        // error's kind to be looked at.
        qCDebug(lcPostCardApi) << "views of a page not recorded together:" << e.what();
        // No answer at all: one by one would fail the same way, and nothing was counted.
        if (e.kind != supabase::BackendError::Kind::Rest)
            co_return counted;
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "views of a page not recorded together:" << e.what();
    }
    co_return std::nullopt;
}

// A post read without a place is remembered and answered without a request afterwards. A read that
// returns no post is not remembered, so it can be tried again. `m_placeless` is written after the
// await, so this object must outlive the call.
QCoro::Task<std::optional<PostCardApi::Place>> PostCardApi::getPostWithLocation(QString postId) {
    const QString id = postId.trimmed();
    if (id.isEmpty() || m_placeless.contains(id))
        co_return std::nullopt;
    PlacesApi* places = &m_places;
    const std::optional<Post> post = co_await places->getPostWithLocation(id);
    if (!post)
        co_return std::nullopt;
    Place place{post->locationId, post->locationName, post->locationLatitude,
                post->locationLongitude};
    // Empty texts become nullopt so that the test below treats them like missing ones. An empty id
    // with the name "Harbour" still yields a place, with the name alone.
    if (place.id && place.id->isEmpty())
        place.id.reset();
    if (place.name && place.name->isEmpty())
        place.name.reset();
    // Coordinates alone do not make a place; an id or a name is required.
    if (!place.id && !place.name) {
        m_placeless.insert(id);
        co_return std::nullopt;
    }
    co_return place;
}

// Errors are not caught, so the caller handles a failed read. The comparison is strict: a story
// expiring exactly at `now` is no longer active. An author with several active stories appears
// once.
QCoro::Task<QSet<QString>> PostCardApi::activeStoryAuthors(QStringList userIds) {
    QJsonArray ids;
    for (const QString& id : userIds)
        ids.append(id);
    // The backend compares with its own clock in UTC; the device's zone never enters.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const auto answer = co_await m_requests->from(u"stories"_s)
                            .select(u"user_id"_s)
                            .in(u"user_id"_s, ids)
                            .gt(u"expires_at"_s, now);
    QSet<QString> active;
    for (const QJsonValue& row : answer.data.toArray())
        active.insert(row.toObject().value(u"user_id"_s).toString());
    co_return active;
}

namespace {

// A count of the backend's answer: an integer, 0 for null; none for any other shape.
std::optional<int> cardStoryCount(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return 0;
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The round trip through qint64 rejects fractions: 7.0 gives 7, while 2.5 becomes 2, differs
    // and gives none. Negative numbers give none as well.
    if (number != double(qint64(number)) || number < 0)
        return std::nullopt;
    return int(number);
}

} // namespace

// Tries the backend function first and counts rows itself only when that call fails or answers in
// an unexpected shape. Standard exceptions are caught in both stages, so a caller gets default
// numbers instead of an error.
QCoro::Task<PostCardApi::StoryStats> PostCardApi::getStoryStats(QString storyId) {
    StoryStats stats;
    try {
        const supabase::RpcArguments arguments =
            supabase::RpcArguments().add(u"p_story_id"_s, storyId);
        const auto answer = co_await m_requests->rpc(u"get_story_stats"_s, arguments);
        const QJsonArray rows = answer.data.toArray();
        // Null or an empty array is a valid answer for a story without numbers, so it returns at
        // once and skips the row counts.
        if (answer.data.isNull() || (answer.data.isArray() && rows.isEmpty()))
            co_return stats;
        const QJsonObject first = rows.isEmpty() ? QJsonObject() : rows.first().toObject();
        const auto views = cardStoryCount(first.value(u"views_count"_s));
        const auto likes = cardStoryCount(first.value(u"likes_count"_s));
        // The check for an empty object matters because cardStoryCount reads a missing key as 0,
        // so {} would otherwise pass as 0 views and 0 likes. A row with 12 views and null likes
        // gives 12 and 0; views sent as the text "12" lead to counting rows.
        if (!first.isEmpty() && views && likes)
            co_return StoryStats{*views, *likes};
        qCDebug(lcPostCardApi) << "story numbers came in another shape";
    } catch (const supabase::BackendError& e) {
        qCDebug(lcPostCardApi) << "story numbers unreadable, counting rows:" << e.what();
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "story numbers unreadable, counting rows:" << e.what();
    }
    try {
        auto viewRows = m_requests->from(u"story_views"_s)
                            .select(u"id"_s, api::exactCount())
                            .eq(u"story_id"_s, storyId);
        auto likeRows = m_requests->from(u"story_reactions"_s)
                            .select(u"id"_s, api::exactCount())
                            .eq(u"story_id"_s, storyId)
                            .eq(u"type"_s, u"like"_s);
        // The counts run one after the other and are returned only as a pair: if the likes fail
        // after 12 views were counted, the 12 is dropped too.
        auto countingViews = api::countRows(std::move(viewRows));
        const int views = co_await std::move(countingViews);
        auto countingLikes = api::countRows(std::move(likeRows));
        const int likes = co_await std::move(countingLikes);
        co_return StoryStats{views, likes};
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "story rows uncountable:" << e.what();
    }
    co_return StoryStats{};
}

} // namespace halvio
