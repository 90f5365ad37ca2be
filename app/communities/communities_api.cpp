// The community operations against the backend.
#include "app/communities/communities_api.h"

#include "app/communities/communities_logging.h"
#include "app/communities/communities_tables.h"
#include "app/communities/community_image_rules.h"
#include "app/communities/community_rows.h"
#include "app/communities/model/community_roles.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/core/visible_name.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace halvio::communities_tables;
using namespace halvio::community_rows;

namespace halvio {

// Carries out what a user does with communities: joining, leaving, roles, lists, blocking,
// reporting, creation and the owner's edits. Changes check the signed-in user or the ids first,
// send their request through m_requests and throw a UserFacingError for what they refuse; several
// reads answer with an empty result instead. Owner-only changes pass through ownedCommunity, yet
// the backend has the last word, so an update that returns no row counts as refused. The client
// must be set, and m_options has to be initialised before m_requests, because `options` is moved
// from by then.
CommunitiesApi::CommunitiesApi(Options options)
    : m_options(std::move(options))
    , m_requests(*m_options.client) {}

CommunitiesApi::~CommunitiesApi() = default;

const QString& CommunitiesApi::communityColumns() {
    return kCommunityColumns;
}

QString CommunitiesApi::_normalizeCommunityRole(const std::optional<QString>& role) {
    return CommunityRoles::normalize(role);
}

std::optional<QString> CommunitiesApi::currentUserId() const {
    return api::canonicalUserId(*m_options.client);
}

// Counts up by one, so 4 becomes 5. A null counter is allowed and skipped.
void CommunitiesApi::bump(Notifier<int>* counter) {
    if (counter)
        counter->set(counter->value() + 1);
}

// ---- The record ----

QCoro::Task<std::optional<Community>> CommunitiesApi::getCommunity(QString communityId) {
    return readCommunity(m_requests.scope(), std::move(communityId));
}

// ---- Membership and roles ----

QCoro::Task<CommunitiesApi::JoinResult> CommunitiesApi::joinCommunity(QString communityId) {
    // Joins through a backend function that answers with a word, which is turned into a JoinResult
    // further down. Being signed out and having an unusable id are refused before any request.
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"User not logged in"_s);
    const auto id = uuidOf(communityId);
    if (!id)
        throw UserFacingError(u"Community not found"_s);
    QString result;
    try {
        const supabase::RpcArguments args{{u"p_community_id"_s, *id}, {u"p_user_id"_s, *me}};
        const supabase::PostgrestFilterBuilder query2 = m_requests->rpc(u"join_community"_s, args);
        const auto answer = co_await query2.execute();
        result = textOf(answer.data);
    } catch (const supabase::BackendError& e) {
        // P0001 is what PostgreSQL reports for an exception raised inside a function. With the
        // hint "pending" it becomes its own exception type, so callers can tell a waiting request
        // from a real failure.
        if (e.code == u"P0001" && e.hint == u"pending")
            throw CommunityJoinPendingError(e.message);
        rethrowWorded(e);
    }
    if (result == u"pending")
        co_return JoinResult::Pending;
    // Any answer other than "pending" and "joined" counts as Member, and no join notice goes out
    // for it.
    if (result != u"joined")
        co_return JoinResult::Member;
    // The membership is already stored here, so a notice that fails is only logged. Letting the
    // exception out would report a successful join as failed.
    try {
        co_await notifyJoin(m_requests.scope(), m_options.notifyCommunityJoin, *id);
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "join notice not sent:" << ErrorUtils::errorText(e);
    }
    co_return JoinResult::Joined;
}

QCoro::Task<> CommunitiesApi::leaveCommunity(QString communityId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"User not logged in"_s);
    const auto id = uuidOf(communityId);
    if (!id)
        throw UserFacingError(kNotFound);
    try {
        // The owner has to be known before the delete: the statement below removes a member row
        // without looking at who owns the community.
        const supabase::PostgrestFilterBuilder query4 =
            m_requests->from(kCommunities).select(u"owner_id"_s).eq(u"id"_s, *id).maybeSingle();
        const auto owner = co_await query4.execute();
        if (textOf(owner.data.toObject().value(u"owner_id"_s)) == *me)
            throw UserFacingError(u"لا يمكن لمالك المجتمع مغادرته"_s);
    } catch (const supabase::BackendError&) {
    }
    // Both filters are needed. With community_id alone the delete would address the rows of the
    // other members too, and with user_id alone the user's other memberships.
    const supabase::PostgrestFilterBuilder query5 =
        m_requests->from(kMembers).remove().eq(u"community_id"_s, *id).eq(u"user_id"_s, *me);
    co_await query5.execute();
    // Reached only when the delete did not throw, so the lists are told to reload only after a
    // completed request.
    bump(m_options.communitiesRefresh);
    bump(m_options.postsRefresh);
}

// Answers from the user's own member row, and from the ownership when there is no such row. Being
// signed out or an unusable id gives false; a failed request is thrown to the caller.
QCoro::Task<bool> CommunitiesApi::isMemberOfCommunity(QString communityId) {
    const auto me = currentUserId();
    const auto id = uuidOf(communityId);
    if (!me || !id)
        co_return false;
    const supabase::PostgrestFilterBuilder query6 = m_requests->from(kMembers)
                                                        .select(u"id,status"_s)
                                                        .eq(u"community_id"_s, *id)
                                                        .eq(u"user_id"_s, *me)
                                                        .maybeSingle();
    const auto answer = co_await query6.execute();
    const QJsonObject row = answer.data.toObject();
    // A row settles the matter by its status, so a request that still waits gives false without
    // the owner check below.
    if (!row.isEmpty())
        co_return CommunityRoles::isComplete(optionalTextOf(row.value(u"status"_s)));
    // An owner may have no member row, so the record itself is asked before the answer is no.
    const auto community = co_await getCommunity(*id);
    co_return community && community->ownerId == *me;
}

// Gives the signed-in user's role, or nothing. A failed read also ends as nothing, so callers
// cannot tell it from having no role.
QCoro::Task<std::optional<QString>> CommunitiesApi::getCommunityMemberRole(QString communityId) {
    const auto me = currentUserId();
    const auto id = uuidOf(communityId);
    if (!me || !id)
        co_return std::nullopt;
    try {
        const auto community = co_await getCommunity(*id);
        // Ownership comes first: an owner is "admin" whatever role or status a member row may
        // hold.
        if (community && community->ownerId == *me)
            co_return u"admin"_s;
        const supabase::PostgrestFilterBuilder query7 = m_requests->from(kMembers)
                                                            .select(u"role,status"_s)
                                                            .eq(u"community_id"_s, *id)
                                                            .eq(u"user_id"_s, *me)
                                                            .maybeSingle();
        const auto answer = co_await query7.execute();
        const QJsonObject row = answer.data.toObject();
        // Only a complete membership carries a role: a request waiting for review has none.
        if (row.isEmpty() || !CommunityRoles::isComplete(optionalTextOf(row.value(u"status"_s))))
            co_return std::nullopt;
        co_return CommunityRoles::normalize(optionalTextOf(row.value(u"role"_s)));
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "role unreadable:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<QJsonObject>> CommunitiesApi::fetchCommunityMembers(QString communityId) {
    // Read outside the try: a failure here reaches the caller, while a failure in the steps below
    // becomes an empty list. The record supplies both the id for the query and the owner to mark.
    const auto community = co_await getCommunity(communityId);
    if (!community)
        co_return QList<QJsonObject>{};
    QList<QJsonObject> out;
    try {
        // There is no filter on the status, so requests that still wait are in the list too. Each
        // result carries its `status` for the caller to sort them out.
        const supabase::PostgrestFilterBuilder query8 =
            m_requests->from(kMembers)
                .select(u"user_id,role,status,joined_at"_s)
                .eq(u"community_id"_s, community->id);
        const auto rows = co_await query8.execute();
        QJsonArray ids;
        for (const QJsonValue& v : rows.data.toArray()) {
            const QString uid = textOf(v.toObject().value(u"user_id"_s));
            if (!uid.isEmpty())
                ids.append(uid);
        }
        QHash<QString, QJsonObject> profiles;
        // The profiles of all the members come in one request rather than one per member. Without
        // ids there is nothing to ask for and the request is skipped.
        if (!ids.isEmpty()) {
            const supabase::PostgrestFilterBuilder query9 =
                m_requests->from(kProfiles)
                    .select(u"id,name,full_name,username,avatar_url,facebook_url"_s)
                    .in(u"id"_s, ids);
            auto read = api::rowsOf(query9);
            // The empty array is the fallback of this read: without profiles the members are still
            // listed, with whatever the cache adds below.
            const QJsonArray found = co_await api::softly(std::move(read), QJsonArray(),
                                                          lcCommunities, "member profiles");
            for (const QJsonValue& v : found)
                profiles.insert(textOf(v.toObject().value(u"id"_s)), v.toObject());
        }
        // Fills gaps only. An id that the request has answered keeps that profile, so a cached
        // copy does not replace a newer one.
        if (m_options.cachedProfile) {
            for (const QJsonValue& id : std::as_const(ids)) {
                if (profiles.contains(id.toString()))
                    continue;
                if (const std::optional<QJsonObject> cached =
                        m_options.cachedProfile(id.toString()))
                    profiles.insert(id.toString(), *cached);
            }
        }
        // Goes over the member rows again, not over the profiles, so a member without a profile
        // stays in the list with an empty object as `p`, and the order of the rows is kept.
        for (const QJsonValue& v : rows.data.toArray()) {
            const QJsonObject row = v.toObject();
            const QString uid = textOf(row.value(u"user_id"_s));
            const QJsonObject p = profiles.value(uid);
            // The owner is shown as admin whatever the row says: a row with the role "member"
            // whose user is the owner gives role "admin" and is_owner true.
            const bool owner = uid == community->ownerId;
            const QString role =
                owner ? u"admin"_s
                      : CommunityRoles::normalize(optionalTextOf(row.value(u"role"_s)));
            const QString username = textOf(p.value(u"username"_s)).trimmed();
            const QString fullName = textOf(p.value(u"full_name"_s)).trimmed();
            // Username and full name are trimmed first, and a blank one becomes JSON null, so a
            // username of two spaces looks the same to readers as a missing one. The raw `name` is
            // passed on unchanged beside the display name.
            out.append(QJsonObject{
                {u"id"_s, uid},
                {u"name"_s, displayName(p)},
                {u"raw_name"_s, p.value(u"name"_s)},
                {u"username"_s, username.isEmpty() ? QJsonValue() : QJsonValue(username)},
                {u"full_name"_s, fullName.isEmpty() ? QJsonValue() : QJsonValue(fullName)},
                {u"avatar_url"_s, p.value(u"avatar_url"_s)},
                {u"facebook_url"_s, p.value(u"facebook_url"_s)},
                {u"role"_s, role},
                {u"role_label"_s, CommunityRoles::label(role)},
                {u"is_owner"_s, owner},
                {u"joined_at"_s, row.value(u"joined_at"_s)},
                {u"status"_s, row.value(u"status"_s)},
            });
        }
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "members unreadable:" << ErrorUtils::errorText(e);
        // Rows already gathered in `out` are dropped: the caller gets the whole list or none of
        // it.
        co_return QList<QJsonObject>{};
    }
    co_return out;
}

// Sets the role of one member. The role is normalised first, so the column receives a value in the
// form the reading methods use.
QCoro::Task<> CommunitiesApi::updateCommunityMemberRole(QString communityId, QString userId,
                                                        QString role) {
    const auto cid = uuidOf(communityId);
    const auto uid = uuidOf(userId);
    if (!cid || !uid)
        throw UserFacingError(kNotFound);
    const QJsonObject change{{u"role"_s, CommunityRoles::normalize(role)}};
    const supabase::PostgrestFilterBuilder query10 = m_requests->from(kMembers)
                                                         .update(change)
                                                         .eq(u"community_id"_s, *cid)
                                                         .eq(u"user_id"_s, *uid)
                                                         .select(u"id"_s);
    // The select on the id makes the update return the rows it changed. An empty answer can also
    // mean that no such member exists; both cases give the same message.
    const auto answer = co_await query10.execute();
    // The backend's rules leave the row alone for a caller without the right.
    if (answer.data.toArray().isEmpty())
        throw UserFacingError(u"لا تملك صلاحية تغيير دور هذا العضو"_s);
}

// Removes another user's member row. As with a role change, the returned ids are the only sign
// that something happened, since a delete that matches no row is no error.
QCoro::Task<> CommunitiesApi::removeCommunityMember(QString communityId, QString userId) {
    const auto cid = uuidOf(communityId);
    const auto uid = uuidOf(userId);
    if (!cid || !uid)
        throw UserFacingError(kNotFound);
    const supabase::PostgrestFilterBuilder query11 = m_requests->from(kMembers)
                                                         .remove()
                                                         .eq(u"community_id"_s, *cid)
                                                         .eq(u"user_id"_s, *uid)
                                                         .select(u"id"_s);
    const auto answer = co_await query11.execute();
    if (answer.data.toArray().isEmpty())
        throw UserFacingError(u"لا تملك صلاحية إزالة هذا العضو"_s);
}

// Lists the communities the user belongs to, followed by owned ones not yet listed. Signed out
// gives an empty list, and so does a failure of either request, even when the other one succeeded.
QCoro::Task<QList<Community>> CommunitiesApi::getUserCommunities() {
    const auto me = currentUserId();
    if (!me)
        co_return QList<Community>{};
    // Both requests ask for the same columns, so one `add` can read a row from either.
    const QString columns =
        u"id,name,description,avatar_url,members_count,created_at,owner_id,is_private"_s;
    try {
        // The bracketed select makes the backend nest the community inside each member row, which
        // is why the loop below unpacks the "communities" object. The status filter leaves out
        // requests that still wait.
        const supabase::PostgrestFilterBuilder query12 =
            m_requests->from(kMembers)
                .select(u"communities("_s + columns + u')')
                .eq(u"user_id"_s, *me)
                .in(u"status"_s, QJsonArray{u"approved"_s, u"active"_s});
        const auto memberships = co_await query12.execute();
        const supabase::PostgrestFilterBuilder query13 =
            m_requests->from(kCommunities).select(columns).eq(u"owner_id"_s, *me);
        const auto owned = co_await query13.execute();
        QList<Community> out;
        QSet<QString> seen;
        auto add = [&](const QJsonObject& row) {
            // A member row whose community did not come along yields an empty object, which is
            // skipped.
            if (row.isEmpty())
                return;
            // Only an explicit JSON null is replaced. A missing key reads as undefined, for which
            // isNull is false, and stays missing.
            QJsonObject shaped = row;
            // The short list carries texts where the record keeps optional ones.
            for (const QString& key : {u"name"_s, u"description"_s, u"avatar_url"_s})
                if (shaped.value(key).isNull())
                    shaped.insert(key, QString());
            const Community c = Community::fromMap(shaped);
            // An owner who also has a member row comes up in both answers. The first one counts,
            // so the community appears once, among the memberships.
            if (seen.contains(c.id))
                return;
            seen.insert(c.id);
            out.append(c);
        };
        for (const QJsonValue& v : memberships.data.toArray())
            add(v.toObject().value(u"communities"_s).toObject());
        for (const QJsonValue& v : owned.data.toArray())
            add(v.toObject());
        qCDebug(lcCommunities) << "communities of" << *me << ":" << out.size();
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "own communities unreadable:" << ErrorUtils::errorText(e);
    }
    co_return QList<Community>{};
}

// ---- Blocking, reporting, settings, deletion ----

QCoro::Task<QStringList> CommunitiesApi::blockedCommunityIds() {
    // Reads the blocked ids from the function in the options when one is set, otherwise from the
    // table. Signed out gives an empty list in both cases.
    const auto me = currentUserId();
    if (!me)
        co_return QStringList{};
    if (m_options.readBlockedCommunityIds)
        co_return co_await m_options.readBlockedCommunityIds();
    const supabase::PostgrestFilterBuilder query26 =
        m_requests->from(kBlocked).select(u"community_id"_s).eq(u"user_id"_s, *me);
    auto read = api::rowsOf(query26);
    const QJsonArray rows =
        co_await api::softly(std::move(read), QJsonArray(), lcCommunities, "blocked communities");
    QStringList ids;
    for (const QJsonValue& v : rows) {
        const QString id = textOf(v.toObject().value(u"community_id"_s));
        if (!id.isEmpty() && id != u"null")
            ids.append(id);
    }
    co_return ids;
}

QCoro::Task<> CommunitiesApi::loadBlockedCommunities() {
    // Remembers who asked. If user A's list arrives after B has signed in, the comparison below
    // fails and B's set is left alone. When nobody is signed in before or after, the two still
    // match and the set is emptied.
    const auto me = currentUserId();
    // The object can be destroyed during the wait. The weak pointer expires with it, and it has to
    // be tested before m_options is touched again.
    const std::weak_ptr<const bool> alive = m_alive;
    const QStringList ids = co_await blockedCommunityIds();
    if (alive.expired())
        co_return;
    if (m_options.blockedCommunities && currentUserId() == me)
        m_options.blockedCommunities->set(QSet<QString>(ids.begin(), ids.end()));
}

// Hides the community at once through the shared set, then stores the block, ends the membership
// and asks the lists to reload. A block that cannot be stored is undone and thrown to the caller.
QCoro::Task<> CommunitiesApi::blockCommunity(QString communityId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(kSignedOut);
    const auto id = uuidOf(communityId);
    if (!id)
        throw UserFacingError(kNotFound);
    Notifier<QSet<QString>>* set = m_options.blockedCommunities;
    // Tells a block made here from one that was there before. Without it, a failed second attempt
    // would show a community that is still blocked.
    const bool wasBlocked = set && set->value().contains(*id);
    if (set && !wasBlocked) {
        QSet<QString> grown = set->value();
        grown.insert(*id);
        set->set(grown);
    }
    try {
        const QJsonObject row{{u"community_id"_s, *id}, {u"user_id"_s, *me}};
        // Blocking twice is no error: a row with the same user and community is left as it is.
        const supabase::UpsertOptions once{.onConflict = u"user_id,community_id"_s,
                                           .ignoreDuplicates = true};
        const supabase::PostgrestFilterBuilder query27 =
            m_requests->from(kBlocked).upsert(row, once);
        co_await query27.execute();
    } catch (const std::exception&) {
        // The community shows again: the block was not stored.
        if (set && !wasBlocked && currentUserId() == me) {
            // The set is read again instead of restoring the earlier copy, so communities that
            // were blocked during the wait stay in it. The user check above keeps the undo away
            // from another account's set.
            QSet<QString> back = set->value();
            back.remove(*id);
            set->set(back);
        }
        throw;
    }
    // The block is stored by now, so a membership that cannot be removed is only logged and does
    // not undo it.
    try {
        const supabase::PostgrestFilterBuilder query28 =
            m_requests->from(kMembers).remove().eq(u"community_id"_s, *id).eq(u"user_id"_s, *me);
        co_await query28.execute();
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "membership kept after a block:" << ErrorUtils::errorText(e);
    }
    bump(m_options.communitiesRefresh);
    bump(m_options.postsRefresh);
}

QCoro::Task<> CommunitiesApi::reportCommunity(QString communityId, QString reason) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(kSignedOut);
    const auto id = uuidOf(communityId);
    if (!id)
        throw UserFacingError(kNotFound);
    // Trimmed before it is cut, so outer spaces do not use up the 500 characters: 20 spaces
    // followed by 500 letters keep every letter. A reason made of spaces alone ends up empty and
    // is refused.
    const QString text = reason.trimmed().left(500);
    if (text.isEmpty())
        throw UserFacingError(u"يرجى كتابة سبب الإبلاغ"_s);
    // One report per reporter and community: a second one changes nothing.
    const QJsonObject row{{u"community_id"_s, *id}, {u"reporter_id"_s, *me}, {u"reason"_s, text}};
    const supabase::UpsertOptions once{.onConflict = u"community_id,reporter_id"_s,
                                       .ignoreDuplicates = true};
    const supabase::PostgrestFilterBuilder query29 = m_requests->from(kReports).upsert(row, once);
    co_await query29.execute();
}

// The gate for owner-only changes: it throws when nobody is signed in, when the community is not
// found and, with the caller's own wording, when somebody else owns it. It returns the record,
// whose id the callers use in their requests.
QCoro::Task<Community> CommunitiesApi::ownedCommunity(QString communityId, QString refusal) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(kSignedOut);
    const auto community = co_await getCommunity(communityId);
    if (!community)
        throw UserFacingError(kNotFound);
    if (community->ownerId != *me)
        throw UserFacingError(refusal);
    co_return *community;
}

// Writes all seven settings in one update, changed or not. Callers must fill in the whole Settings
// value, since a field left at its default overwrites what is stored.
QCoro::Task<> CommunitiesApi::updateCommunitySettings(QString communityId, Settings s) {
    const QString refusal = u"فقط مالك المجتمع يمكنه تعديل الإعدادات"_s;
    const std::optional<Community> community = co_await ownedCommunity(communityId, refusal);
    const QJsonObject change{{u"allow_member_posts"_s, s.allowMemberPosts},
                             {u"require_approval"_s, s.requireApproval},
                             {u"allow_comments"_s, s.allowComments},
                             {u"allow_invites"_s, s.allowInvites},
                             {u"post_permission"_s, s.postPermission},
                             {u"join_type"_s, s.joinType},
                             {u"is_private"_s, s.isPrivate}};
    const supabase::PostgrestFilterBuilder query30 =
        m_requests->from(kCommunities).update(change).eq(u"id"_s, community->id).select(u"id"_s);
    // The ownership was checked a moment ago, but the backend decides again at the write. An empty
    // answer is reported with the same words.
    const auto answer = co_await query30.execute();
    if (answer.data.toArray().isEmpty())
        throw UserFacingError(u"فقط مالك المجتمع يمكنه تعديل الإعدادات"_s);
}

// Deletes the record through a backend function first and the community's pictures afterwards.
QCoro::Task<> CommunitiesApi::deleteCommunity(QString communityId) {
    const QString refusal = u"فقط مالك المجتمع يمكنه حذف المجتمع"_s;
    const std::optional<Community> community = co_await ownedCommunity(communityId, refusal);
    const QString prefix = u"خطأ في حذف المجتمع: "_s;
    // Collects both kinds of failure, a false answer and an exception, so that one throw below
    // gives them the same prefix.
    QString failure;
    try {
        const supabase::RpcArguments args{{u"p_community_id"_s, community->id}};
        const supabase::PostgrestFilterBuilder query31 =
            m_requests->rpc(u"delete_community"_s, args);
        const auto answer = co_await query31.execute();
        // Anything other than a JSON true, an empty answer included, counts as not deleted.
        if (!answer.data.toBool(false))
            failure = u"فشل في حذف المجتمع من قاعدة البيانات"_s;
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!failure.isEmpty())
        throw UserFacingError(prefix + failure);
    // The pictures go once the community is gone: a refused deletion keeps them.
    try {
        const supabase::StorageFileApi bucket = m_requests->bucket(kImagesBucket);
        const supabase::SearchOptions search{};
        // The pictures lie in a folder named after the community's id, where uploadCommunityImage
        // puts them.
        const QJsonArray entries = co_await bucket.list(community->id, search);
        QStringList paths;
        for (const QJsonValue& v : entries) {
            const QString name = textOf(v.toObject().value(u"name"_s));
            // Accepts plain file names only, so each path built here stays directly inside this
            // community's folder. A name with a slash or a dot entry could point somewhere else.
            if (!name.isEmpty() && !name.contains(u'/') && name != u".." && name != u".")
                paths.append(community->id + u'/' + name);
        }
        if (!paths.isEmpty())
            co_await bucket.remove(paths);
    } catch (const std::exception& e) {
        // The community is already gone, so pictures that could not be removed are logged and the
        // deletion still counts as done.
        qCDebug(lcCommunities) << "community images kept:" << ErrorUtils::errorText(e);
    }
}

// ---- Creation ----

QCoro::Task<QString> CommunitiesApi::createCommunity(NewCommunity c) {
    // Checks the name here, then lets a backend function create the community and returns the text
    // it answers with. The user's id is not among the arguments; this line only makes sure
    // somebody is signed in.
    if (!currentUserId())
        throw UserFacingError(u"User not logged in"_s);
    const QString name = c.name.trimmed();
    if (name.isEmpty())
        throw UserFacingError(u"اسم المجتمع مطلوب"_s);
    // The length is taken after trimming: 200 passes and 201 is refused. QString counts UTF-16
    // units, so an emoji can take two of them.
    if (name.size() > 200)
        throw UserFacingError(u"اسم المجتمع أطول من 200 حرف"_s);
    if (auto refusal = VisibleName::refusal(name))
        throw UserFacingError(*refusal);
    supabase::RpcArguments args{{u"p_name"_s, name},
                                {u"p_description"_s, c.description.trimmed()},
                                {u"p_category"_s, c.category.trimmed()},
                                {u"p_is_private"_s, c.isPrivate},
                                {u"p_allow_member_posts"_s, c.allowMemberPosts},
                                {u"p_require_approval"_s, c.requireApproval},
                                {u"p_allow_comments"_s, c.allowComments},
                                {u"p_post_permission"_s, c.postPermission},
                                {u"p_join_type"_s, c.joinType}};
    // The key is sent only when it reads as a UUID. Otherwise the argument is left out and the
    // creation goes ahead without it.
    if (const auto key = uuidOf(c.creationKey))
        args.add(u"p_creation_key"_s, *key);
    const supabase::PostgrestFilterBuilder query32 = m_requests->rpc(u"create_community"_s, args);
    const auto answer = co_await query32.execute();
    co_return textOf(answer.data);
}

// ---- The owner's edits ----

QCoro::Task<QJsonObject> CommunitiesApi::updateOwned(QString communityId, QJsonObject change,
                                                     QString refusal, QString none) {
    // The shared path of the owner's edits, returning the row as stored. Of the two messages,
    // `refusal` is for a caller who is not allowed, and `none` for a write that failed in another
    // way or changed no row.
    const std::optional<Community> community = co_await ownedCommunity(communityId, refusal);
    QJsonArray answer;
    try {
        const supabase::PostgrestFilterBuilder query33 = m_requests->from(kCommunities)
                                                             .update(change)
                                                             .eq(u"id"_s, community->id)
                                                             .select(kCommunityColumns);
        const auto rows = co_await query33.execute();
        answer = rows.data.toArray();
    } catch (const supabase::BackendError& e) {
        qCDebug(lcCommunities) << "community edit refused:" << e.code << e.message;
        // A refused write says so in words, never with the backend's code.
        if (e.code == u"42501" || e.code == u"23514" || e.code == u"22001")
            throw UserFacingError(e.code == u"42501" ? refusal : u"القيمة المدخلة غير صالحة"_s);
        throw UserFacingError(none);
    }
    // The backend's rules leave a row they refuse alone: no row back is a refusal.
    if (answer.isEmpty())
        throw UserFacingError(none);
    co_return answer.first().toObject();
}

// Changes only the fields that are set in `change`; the others keep their stored values. All
// lengths are checked before the request, so one bad field stops the whole edit.
QCoro::Task<> CommunitiesApi::updateCommunityInfo(QString communityId, InfoChange change) {
    QJsonObject columns;
    if (change.name) {
        // Only the name is trimmed. Description and category are stored as given, so one that is
        // set but empty clears the stored text.
        const QString name = change.name->trimmed();
        if (name.isEmpty())
            throw UserFacingError(u"اسم المجتمع مطلوب"_s);
        if (name.size() > 200)
            throw UserFacingError(u"اسم المجتمع أطول من 200 حرف"_s);
        columns.insert(u"name"_s, name);
    }
    if (change.description) {
        if (change.description->size() > kMaxDescription)
            throw UserFacingError(u"الوصف أطول من 5000 حرف"_s);
        columns.insert(u"description"_s, *change.description);
    }
    if (change.category) {
        if (change.category->size() > 200)
            throw UserFacingError(u"الفئة أطول من 200 حرف"_s);
        columns.insert(u"category"_s, *change.category);
    }
    if (change.coverUrl)
        columns.insert(u"cover_url"_s, *change.coverUrl);
    if (change.avatarUrl)
        columns.insert(u"avatar_url"_s, *change.avatarUrl);
    // Nothing to change is no error. It returns before the ownership check, without a request.
    if (columns.isEmpty())
        co_return;
    // The backend stamps updated_at itself.
    const QString refusal = u"فقط مالك المجتمع يمكنه تعديل المعلومات"_s;
    const QString none = u"فشل في تحديث معلومات المجتمع - لم يتم العثور على السجل"_s;
    const QJsonObject row = co_await updateOwned(communityId, columns, refusal, none);
    // Compares the stored name with the one sent, so an update that went through but kept or
    // altered the name is reported instead of passing as saved.
    if (columns.contains(u"name"_s) && row.value(u"name"_s).toString() != columns[u"name"_s])
        throw UserFacingError(u"فشل في حفظ الاسم الجديد"_s);
}

// Works both ways: true disables the community, false enables it again.
QCoro::Task<> CommunitiesApi::disableCommunity(QString communityId, bool disabled) {
    const QJsonObject change{{u"is_disabled"_s, disabled}};
    const QString refusal = u"فقط مالك المجتمع يمكنه تعطيل المجتمع"_s;
    const QString none = u"فشل في تحديث حالة التعطيل"_s;
    co_await updateOwned(communityId, change, refusal, none);
}

// Like disableCommunity, one flag for both directions, written through updateOwned with its own
// pair of messages.
QCoro::Task<> CommunitiesApi::archiveCommunity(QString communityId, bool archived) {
    const QJsonObject change{{u"is_archived"_s, archived}};
    const QString refusal = u"فقط مالك المجتمع يمكنه أرشفة المجتمع"_s;
    const QString none = u"فشل في تحديث حالة الأرشفة"_s;
    co_await updateOwned(communityId, change, refusal, none);
}

// Checks the kind, the ownership, the type, the size and the storage permission, then uploads the
// picture and writes its address into the record. The address is returned only after the record
// was saved.
QCoro::Task<QString> CommunitiesApi::uploadCommunityImage(QString communityId, QByteArray bytes,
                                                          QString kind) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(kSignedOut);
    // `kind` becomes part of the file name and selects the column at the end, so no other word may
    // pass.
    if (kind != u"avatar" && kind != u"cover")
        throw UserFacingError(u"نوع الصورة غير صحيح: "_s + kind);
    const QString refusal = u"فقط مالك المجتمع يمكنه تغيير الصور"_s;
    const Community community = co_await ownedCommunity(communityId, refusal);
    // The extension comes from what the bytes are, never from a file name.
    const std::optional<CommunityImageRules::Type> type = CommunityImageRules::typeOf(bytes);
    if (!type)
        throw UserFacingError(u"نوع الملف غير صحيح"_s);
    if (bytes.size() > CommunityImageRules::kMaxFileBytes)
        throw UserFacingError(CommunityImageRules::tooLargeText());
    // Starts as false, so a permission check that fails or answers anything but true stops the
    // upload.
    bool allowed = false;
    try {
        const supabase::RpcArguments args{{u"p_user_id"_s, *me}, {u"p_operation"_s, u"upload"_s}};
        const supabase::PostgrestFilterBuilder query34 =
            m_requests->rpc(u"check_storage_permission"_s, args);
        const auto answer = co_await query34.execute();
        allowed = answer.data.toBool(false);
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "storage permission unreadable:" << ErrorUtils::errorText(e);
    }
    if (!allowed)
        throw UserFacingError(u"لا توجد صلاحيات للرفع"_s);
    // An avatar at 5000 milliseconds with the extension png gives "<id>/avatar_5000.png". The
    // leading id puts the file into the folder that deleteCommunity empties.
    const QString path = community.id + u'/' + kind + u'_' +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + u'.' +
                         type->extension;
    QString address;
    try {
        const supabase::StorageFileApi bucket = m_requests->bucket(kImagesBucket);
        supabase::FileOptions options;
        options.contentType = type->mime;
        // One hour of caching, in seconds. A replaced picture has a new address, so it does not
        // wait for the old entry to run out.
        options.cacheControl = u"3600"_s;
        // A new name every time; the bucket refuses to replace a file.
        options.upsert = false;
        co_await bucket.upload(path, bytes, options);
        address = bucket.getPublicUrl(path);
    } catch (const supabase::BackendError& e) {
        qCDebug(lcCommunities) << "community picture not stored:" << e.code << e.message;
        const QString code = e.code;
        // 413 and 415 are the HTTP statuses for a body that is too large and a media type that is
        // not supported. The checks above use local limits, so the storage service may still
        // refuse what they let through.
        if (code == u"413")
            throw UserFacingError(CommunityImageRules::tooLargeText());
        if (code == u"415")
            throw UserFacingError(u"نوع الملف غير مدعوم - استخدم JPG أو PNG أو WebP"_s);
        if (code == u"401" || code == u"403" || code == u"42501")
            throw UserFacingError(u"ليس لديك صلاحية لتغيير صور هذا المجتمع"_s);
        throw UserFacingError(u"تعذّر رفع الصورة - تحقق من الاتصال وحاول مرة أخرى"_s);
    }
    // Only the field of this kind is set, so a new avatar leaves the cover as it is and the other
    // way round.
    InfoChange change;
    if (kind == u"avatar")
        change.avatarUrl = address;
    else
        change.coverUrl = address;
    co_await updateCommunityInfo(community.id, change);
    co_return address;
}

} // namespace halvio
