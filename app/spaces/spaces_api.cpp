/*
 * Reads spaces, their followers, post counts and free user names from Supabase, and adds what
 * depends on the signed-in user. One space goes through readOne(), lists go through decorate();
 * both fill in following and ownership, but only readOne() looks up a role and the owner's gold
 * mark. The inner helpers let a failed read throw, and the public reads turn it into a fallback,
 * either in their own catch or through the value given to api::softly. A caller therefore mostly
 * cannot tell a failure from an empty result. Each instance has its own request holder, and
 * ownedBy() makes another one tied to a QObject.
 */
#include "app/spaces/spaces_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/user_facing_error.h"
#include "app/posts/post_reads_api.h"
#include "app/spaces/space_members_api.h"
#include "app/spaces/spaces_logging.h"
#include "app/spaces/spaces_tables.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace halvio::spaces_tables;

namespace halvio {

namespace {

// The columns a space screen reads; the follower ids are never embedded (a list would carry
// every follower of the space), the stored counters are kept by the backend.
const QString kSpaceColumns = u"*"_s;

// QUuid also reads the form in braces, which is 38 characters long, so the length check lets
// through only the bare 36 character form.
bool isSpaceUuid(const QString& id) {
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

} // namespace

SpacesApi::SpacesApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options)
    , m_requests(client) {}

// Shares the client and copies the options, but creates a new request holder with the given owner
// instead of copying the old one. The client is held by reference and must outlive both instances.
SpacesApi::SpacesApi(const SpacesApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_options(shared.m_options)
    , m_requests(shared.m_client, owner) {}

// The owner is passed to the request holder only; the returned object itself belongs to the caller
// through the unique_ptr.
std::unique_ptr<SpacesApi> SpacesApi::ownedBy(QObject* owner) const {
    return std::make_unique<SpacesApi>(*this, owner);
}

std::optional<QString> SpacesApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// Expects text already trimmed and lowered, as the callers here do: "Abc" fails while "abc"
// passes. The length runs from 3 to 30.
bool SpacesApi::isValidUsername(const QString& lowered) {
    static const QRegularExpression pattern(u"^[a-z0-9_]{3,30}$"_s);
    return pattern.match(lowered).hasMatch();
}

// Strict parsing rejects malformed text instead of repairing it. A bare domain fails for want of a
// scheme, and a scheme with nothing after it fails for want of a host.
bool SpacesApi::isOpenableLink(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

// ---- Reads ----

QCoro::Task<bool> SpacesApi::goldOf(Space space) {
    // The space's own mark is enough; otherwise the owner's profile decides. A failed profile read
    // counts as no mark, so that a badge cannot stop the whole space from loading.
    if (space.isGoldVerified)
        co_return true;
    if (space.ownerId.isEmpty())
        co_return false;
    try {
        const auto answer = co_await m_requests->from(kProfiles)
                                .select(u"is_gold_verified"_s)
                                .eq(u"id"_s, space.ownerId)
                                .maybeSingle();
        co_return answer.data.toObject().value(u"is_gold_verified"_s).toBool();
    } catch (const std::exception&) {
    }
    co_return false;
}

// Reads the row first, then the viewer's role and follow, and merges them into a copy. Errors from
// the reads of the row, role and follow pass to the caller, so the two public wrappers supply the
// fallback.
QCoro::Task<std::optional<Space>> SpacesApi::readOne(QString spaceId, bool activeOnly) {
    // An id of the wrong shape is answered without a request.
    if (!isSpaceUuid(spaceId))
        co_return std::nullopt;
    auto query = m_requests->from(kSpaces).select(kSpaceColumns).eq(u"id"_s, spaceId);
    // The builder is changed in place, so the returned value can be dropped.
    if (activeOnly)
        query.eq(u"status"_s, u"active"_s);
    const auto answer = co_await query.maybeSingle();
    if (!answer.data.isObject())
        co_return std::nullopt;
    Space space = Space::fromJson(answer.data.toObject());
    const auto me = currentUserId();
    std::optional<QString> role;
    bool following = false;
    if (me) {
        // The owner is admin by definition and needs no row in the roles table. Anyone else
        // without a row, or with a role that is not text, keeps an empty role.
        if (space.ownerId == *me) {
            role = u"admin"_s;
        } else {
            const auto held = co_await m_requests->from(kRoles)
                                  .select(u"role"_s)
                                  .eq(u"space_id"_s, spaceId)
                                  .eq(u"user_id"_s, *me)
                                  .maybeSingle();
            const QJsonValue r = held.data.toObject().value(u"role"_s);
            if (r.isString())
                role = r.toString();
        }
        const auto follow = co_await m_requests->from(kFollowers)
                                .select(u"follower_id"_s)
                                .eq(u"space_id"_s, spaceId)
                                .eq(u"follower_id"_s, *me)
                                .maybeSingle();
        // The row's presence is the answer; its content does not matter.
        following = follow.data.isObject();
    }
    // Reached only once the space was found and the viewer's reads succeeded, so a missing space
    // counts no view. `space` was parsed earlier and does not reflect this call.
    co_await incrementSpaceViews(spaceId);
    const bool gold = co_await goldOf(space);
    Space::Changes c;
    c.isFollowing = following;
    // Without a signed-in user this is false, and the role stays empty, from which canPost is then
    // worked out.
    c.isOwner = me && space.ownerId == *me;
    c.currentUserRole = role;
    c.canPost = SpaceMembersApi::roleCanPost(role);
    c.isGoldVerified = gold;
    co_return space.copyWith(c);
}

// Only an active space is found here. No such space, a malformed id and a failed read all end as
// nullopt.
QCoro::Task<std::optional<Space>> SpacesApi::getSpaceById(QString spaceId) {
    auto read = readOne(spaceId, true);
    co_return co_await api::softly(std::move(read), std::optional<Space>(), lcSpaces, "space read");
}

// The same read without the status filter, so a space that is not active can still be shown. It
// counts a view as well.
QCoro::Task<std::optional<Space>> SpacesApi::getSpaceDetails(QString spaceId) {
    auto read = readOne(spaceId, false);
    co_return co_await api::softly(std::move(read), std::optional<Space>(), lcSpaces,
                                   "space details read");
}

// The viewer's follows among the listed spaces in one read; the counters are the backend's.
QCoro::Task<QList<Space>> SpacesApi::decorate(QJsonArray rows) {
    // The order of the incoming rows is kept, which the callers' sorting relies on. The gold mark
    // is not looked up per space, so a list costs one extra request at most.
    QList<Space> spaces;
    QJsonArray ids;
    for (const auto& row : membersOf(rows)) {
        if (!row)
            continue;
        // Each row is parsed on its own, so a bad one is dropped without losing the rest; `ids`
        // gets only the spaces that were kept.
        try {
            spaces.append(Space::fromJson(row->map()));
            ids.append(spaces.last().id);
        } catch (const std::exception& e) {
            qCDebug(lcSpaces) << "space row skipped:" << e.what();
        }
    }
    const auto me = currentUserId();
    QSet<QString> followed;
    // The request is skipped when there is no viewer or nothing to ask about. If it fails the
    // error leaves this function, and the callers replace the whole list with an empty one.
    if (me && !ids.isEmpty()) {
        const auto answer = co_await m_requests->from(kFollowers)
                                .select(u"space_id"_s)
                                .eq(u"follower_id"_s, *me)
                                .in(u"space_id"_s, ids);
        for (const QJsonValue& v : answer.data.toArray())
            followed.insert(v.toObject().value(u"space_id"_s).toString());
    }
    for (Space& s : spaces) {
        Space::Changes c;
        c.isFollowing = followed.contains(s.id);
        c.isOwner = me && s.ownerId == *me;
        // Only ownership is known here without another read. For other spaces the role and canPost
        // are left unset in the changes, so code that needs a member's role must use the single
        // read.
        if (c.isOwner.value_or(false)) {
            c.currentUserRole = u"admin"_s;
            c.canPost = true;
        }
        s = s.copyWith(c);
    }
    co_return spaces;
}

// Throws on a failed read; its callers wrap it in api::softly.
QCoro::Task<QList<Space>> SpacesApi::spacesOf(supabase::PostgrestFilterBuilder query) {
    const QJsonArray rows = co_await api::rowsOf(query);
    co_return co_await decorate(rows);
}

// Takes two reads: the follows, newest first, then the spaces by id. Unlike the own and suggested
// lists, this one puts no filter on the status.
QCoro::Task<QList<Space>> SpacesApi::getFollowedSpaces() {
    const auto me = currentUserId();
    if (!me)
        co_return {};
    try {
        const supabase::OrderOptions newest{.ascending = false};
        const auto follows = co_await m_requests->from(kFollowers)
                                 .select(u"space_id"_s)
                                 .eq(u"follower_id"_s, *me)
                                 .order(u"followed_at"_s, newest);
        QJsonArray ids;
        QStringList order;
        for (const QJsonValue& v : follows.data.toArray()) {
            const QString id = v.toObject().value(u"space_id"_s).toString();
            if (!id.isEmpty()) {
                ids.append(id);
                order.append(id);
            }
        }
        // Following nothing ends here, before a request with an empty id list.
        if (ids.isEmpty())
            co_return {};
        const auto rows = co_await m_requests->from(kSpaces).select(kSpaceColumns).in(u"id"_s, ids);
        QList<Space> spaces = co_await decorate(rows.data.toArray());
        // An `in` filter promises no order, so the follow order is restored: with follows C, A and
        // rows arriving as A, C, the positions 1 and 0 put C first. A followed space missing from
        // the rows is simply absent.
        std::stable_sort(spaces.begin(), spaces.end(), [&order](const Space& a, const Space& b) {
            return order.indexOf(a.id) < order.indexOf(b.id);
        });
        co_return spaces;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في جلب المساحات المتبوعة: " << ErrorUtils::errorText(e);
    }
    co_return {};
}

QCoro::Task<QList<Space>> SpacesApi::getUserSpaces() {
    const auto me = currentUserId();
    if (!me)
        co_return {};
    const supabase::OrderOptions newest{.ascending = false};
    const supabase::PostgrestFilterBuilder query = m_requests->from(kSpaces)
                                                       .select(kSpaceColumns)
                                                       .eq(u"owner_id"_s, *me)
                                                       .eq(u"status"_s, u"active"_s)
                                                       .order(u"created_at"_s, newest);
    auto read = spacesOf(query);
    co_return co_await api::softly(std::move(read), QList<Space>(), lcSpaces, "own spaces");
}

// Works without a signed-in user too; the viewer's own spaces are left out only when there is a
// viewer.
QCoro::Task<QList<Space>> SpacesApi::getSuggestedSpaces() {
    const auto me = currentUserId();
    const supabase::OrderOptions most{.ascending = false};
    auto query = m_requests->from(kSpaces)
                     .select(kSpaceColumns)
                     .eq(u"status"_s, u"active"_s)
                     .eq(u"privacy"_s, u"public"_s);
    if (me)
        query.neq(u"owner_id"_s, *me);
    // The first order is the main one: spaces with equal follower counts are listed newest first.
    query.order(u"followers_count"_s, most).order(u"created_at"_s, most).limit(20);
    auto read = spacesOf(query);
    co_return co_await api::softly(std::move(read), QList<Space>(), lcSpaces, "suggested spaces");
}

QCoro::Task<QList<Space>> SpacesApi::searchSpaces(QString text,
                                                  std::optional<SpaceCategory> category) {
    try {
        // The text is escaped before the outer wildcards are added, so that those two keep their
        // meaning while the user's own characters are matched as typed.
        const QString pattern = u"%"_s + escapeLike(text) + u"%"_s;
        QJsonArray rows;
        // A space whose name and description both match comes back twice; the set keeps the first.
        QSet<QString> seen;
        // Name and description in two reads: the text never enters a filter expression.
        for (const QString& column : {u"name"_s, u"description"_s}) {
            const supabase::OrderOptions most{.ascending = false};
            auto query = m_requests->from(kSpaces)
                             .select(kSpaceColumns)
                             .eq(u"status"_s, u"active"_s)
                             .eq(u"privacy"_s, u"public"_s);
            if (!text.isEmpty())
                query.ilike(column, pattern);
            if (category)
                query.eq(u"category"_s, SpaceEnums::toString(*category));
            const auto answer = co_await query.order(u"followers_count"_s, most).limit(50);
            for (const QJsonValue& v : answer.data.toArray()) {
                const QString id = v.toObject().value(u"id"_s).toString();
                if (!seen.contains(id)) {
                    seen.insert(id);
                    rows.append(v);
                }
            }
            // Without text no column is filtered, so the second pass would repeat the same query.
            if (text.isEmpty())
                break;
        }
        QList<Space> spaces = co_await decorate(rows);
        // Each answer is ranked but the joined list is not: names with 90 and 10 followers and
        // then a description match with 40 become 90, 40, 10. The stable sort keeps name matches
        // first among equals.
        std::stable_sort(spaces.begin(), spaces.end(), [](const Space& a, const Space& b) {
            return a.followersCount > b.followersCount;
        });
        // Two reads of 50 can give up to 100 spaces, so the cut comes after the sort to keep the
        // most followed.
        if (spaces.size() > 50)
            spaces.resize(50);
        co_return spaces;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في البحث في المساحات: " << ErrorUtils::errorText(e);
    }
    co_return {};
}

// A given id wins over the name and is returned trimmed, without checking that it exists or is
// well formed. The word "null" in any letter case counts as no id.
QCoro::Task<std::optional<QString>> SpacesApi::resolveSpaceId(std::optional<QString> spaceId,
                                                              std::optional<QString> spaceName) {
    const QString id = spaceId.value_or(QString()).trimmed();
    if (!id.isEmpty() && id.compare(u"null"_s, Qt::CaseInsensitive) != 0)
        co_return id;
    const QString name = spaceName.value_or(QString()).trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    // Two rows are enough to tell a unique name from a shared one, so no more are asked for. The
    // name must match exactly, and only active spaces are considered.
    const supabase::PostgrestFilterBuilder query = m_requests->from(kSpaces)
                                                       .select(u"id"_s)
                                                       .eq(u"name"_s, name)
                                                       .eq(u"status"_s, u"active"_s)
                                                       .limit(2);
    auto read = api::rowsOf(query);
    const QJsonArray rows =
        co_await api::softly(std::move(read), QJsonArray(), lcSpaces, "space id by name");
    // One space of that name, or none: an ambiguous name names no space.
    const QString found = rows.size() == 1 ? rows.first()[u"id"_s].toString() : QString();
    if (!found.isEmpty())
        co_return found;
    co_return std::nullopt;
}

// Falls back to 0, so a failed count looks like a space without posts.
QCoro::Task<int> SpacesApi::getSpacePostsCount(QString spaceId) {
    const supabase::PostgrestFilterBuilder query =
        m_requests->from(kPosts).select(u"id"_s, api::exactCount()).eq(u"space_id"_s, spaceId);
    auto counted = api::countRows(query);
    co_return co_await api::softly(std::move(counted), 0, lcSpaces, "space posts count");
}

// The likes are added up here from at most 10000 posts. Unlike the post count, a failure gives
// nullopt, which keeps "not read" apart from a real sum of 0.
QCoro::Task<std::optional<qint64>> SpacesApi::getSpaceLikesCount(QString spaceId) {
    try {
        const auto answer = co_await m_requests->from(kPosts)
                                .select(u"likes_count"_s)
                                .eq(u"space_id"_s, spaceId)
                                .limit(10000);
        // A missing or null count adds 0: 5, null and 7 make 12.
        qint64 sum = 0;
        for (const QJsonValue& v : answer.data.toArray())
            sum += v.toObject().value(u"likes_count"_s).toInteger();
        co_return sum;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "likes of the space not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// Reads up to 5000 follower ids, newest first, and then their profiles in one request, matched up
// by id.
QCoro::Task<QList<SpacePerson>> SpacesApi::getSpaceFollowers(QString spaceId) {
    try {
        const supabase::OrderOptions newest{.ascending = false};
        const auto follows = co_await m_requests->from(kFollowers)
                                 .select(u"follower_id"_s)
                                 .eq(u"space_id"_s, spaceId)
                                 .order(u"followed_at"_s, newest)
                                 .limit(5000);
        QJsonArray ids;
        for (const QJsonValue& v : follows.data.toArray()) {
            const QString id = v.toObject().value(u"follower_id"_s).toString();
            if (!id.isEmpty())
                ids.append(id);
        }
        if (ids.isEmpty())
            co_return {};
        const auto people = co_await m_requests->from(kProfiles)
                                .select(u"id,name,username,avatar_url,bio"_s)
                                .in(u"id"_s, ids);
        QHash<QString, JsonRow> byId;
        for (const auto& row : membersOf(people.data))
            if (row)
                byId.insert(row->text(u"id"), *row);
        QList<SpacePerson> out;
        // Walking the ids and not the profiles keeps the newest follower first. An id without a
        // profile row is skipped, so the list can be shorter than the number of follows.
        for (const QJsonValue& id : ids) {
            const auto it = byId.constFind(id.toString());
            if (it == byId.constEnd())
                continue;
            // The values are matched by position, so their order must follow the fields of
            // SpacePerson; the last two are left empty.
            out.append({it->text(u"id"),
                        it->text(u"name"),
                        it->text(u"username"),
                        it->text(u"avatar_url"),
                        it->text(u"bio"),
                        {},
                        {}});
        }
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في جلب متابعي المساحة: " << ErrorUtils::errorText(e);
    }
    co_return {};
}

// True only after a read that found no such name. An invalid name and a failed read both give
// false, so doubt is reported as not available.
QCoro::Task<bool> SpacesApi::checkUsernameAvailability(QString username) {
    const QString lowered = username.trimmed().toLower();
    if (!isValidUsername(lowered))
        co_return false;
    try {
        // The same rule as the save: any letter case, the underscore only itself.
        const auto answer = co_await m_requests->from(kSpaces)
                                .select(u"id"_s)
                                .ilike(u"username"_s, escapeLike(lowered))
                                .limit(1);
        co_return answer.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في التحقق من توفر اسم المستخدم: " << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Lists names in order of preference: "book" gives book1 to book99, then book_1 to book_99, 198 in
// all. The length limit thins this out: a base of 29 characters leaves only the 9 with a single
// digit, and one of 30 leaves none.
QStringList SpacesApi::usernameCandidates(const QString& lowered) {
    QStringList out;
    for (const QString& joint : {QString(), u"_"_s})
        for (int i = 1; i <= 99; ++i) {
            const QString candidate = lowered + joint + QString::number(i);
            if (isValidUsername(candidate))
                out.append(candidate);
        }
    return out;
}

// Keeps the candidates' order and compares exactly, letter case included. With a1, a2, a3, a2
// taken and a count of 2 the result is a1, a3; if too few are free, the list is shorter.
QStringList SpacesApi::firstFree(const QStringList& candidates, const QStringList& taken,
                                 int count) {
    const QSet<QString> held(taken.begin(), taken.end());
    QStringList out;
    for (const QString& c : candidates) {
        if (out.size() == count)
            break;
        if (!held.contains(c))
            out.append(c);
    }
    return out;
}

// Checks all candidates in one request and picks from the answer locally. Nothing is reserved, so
// a suggested name can still be taken before it is saved.
QCoro::Task<QStringList> SpacesApi::suggestUsernames(QString username) {
    const QString lowered = username.trimmed().toLower();
    if (!isValidUsername(lowered))
        co_return {};
    const QStringList candidates = usernameCandidates(lowered);
    // A valid name of full length has no room for a suffix, so there is nothing to ask.
    if (candidates.isEmpty())
        co_return {};
    try {
        // Stored names are lower case (the save's rule), so an exact match is the rule's match.
        const QJsonArray asked = QJsonArray::fromStringList(candidates);
        // The limit equals the number of names asked about, because a taken name cut from the
        // answer would be offered as free.
        const int most = int(candidates.size());
        const auto answer = co_await m_requests->from(kSpaces)
                                .select(u"username"_s)
                                .in(u"username"_s, asked)
                                .limit(most);
        QStringList taken;
        for (const QJsonValue& v : answer.data.toArray())
            taken.append(v.toObject().value(u"username"_s).toString());
        co_return firstFree(candidates, taken);
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "no user name suggestions:" << ErrorUtils::errorText(e);
    }
    co_return {};
}

} // namespace halvio
