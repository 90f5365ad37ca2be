/*
 * Sends, answers, lists and cancels community invitations as queries and procedure calls against
 * the backend. An invitation begins as a row inserted with the status "pending"; answering it goes
 * through a backend procedure, cancelling deletes the row, and the list joins the rows with the
 * profiles of the people they name. Ids are checked for uuid form before they go into a query on
 * an invitation. Sending, answering and cancelling throw when refused, while the list turns a
 * failure into an empty result and a failed join notice is just logged.
 */
#include "app/communities/community_invites_api.h"

#include "app/communities/communities_logging.h"
#include "app/communities/communities_tables.h"
#include "app/communities/model/community_roles.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace halvio::communities_tables;
using namespace halvio::community_rows;

namespace halvio {

// m_options is declared before m_requests, so the moved options are in place when the client is
// dereferenced here. The client must therefore be set before construction.
CommunityInvitesApi::CommunityInvitesApi(Options options)
    : m_options(std::move(options))
    , m_requests(*m_options.client) {}

CommunityInvitesApi::~CommunityInvitesApi() = default;

// Gives nothing when no user is signed in. The id is compared as plain text with the invited
// user's and the owner's ids, which is why it is read in its canonical form.
std::optional<QString> CommunityInvitesApi::currentUserId() const {
    return api::canonicalUserId(*m_options.client);
}

// The checks run from the general to the specific: signed in, community found, invited user
// resolved, not oneself, and then the inviter's standing. The parameters are taken by value
// because the coroutine goes on using them after it has been suspended.
QCoro::Task<> CommunityInvitesApi::inviteUserToCommunity(QString communityId,
                                                         std::optional<QString> identifier,
                                                         std::optional<QString> userId,
                                                         QString role) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(kSignedOut);
    const auto community = co_await readCommunity(m_requests.scope(), communityId);
    if (!community)
        throw UserFacingError(kNotFound);
    QString invited;
    // A user id that is not blank wins and the identifier is then ignored. If that id is malformed
    // the call fails; it does not fall back to looking up the identifier.
    if (userId && !userId->trimmed().isEmpty()) {
        invited = uuidOf(*userId).value_or(QString());
        if (invited.isEmpty())
            throw UserFacingError(u"فشل في تحديد هوية المستخدم"_s);
    } else {
        // A missing identifier becomes an empty text, so missing and blank input end in the same
        // refusal.
        const QString text = identifier.value_or(QString()).trimmed();
        if (text.isEmpty())
            throw UserFacingError(u"يرجى إدخال اسم المستخدم أو البريد الإلكتروني"_s);
        std::optional<QString> found;
        // Without the lookup hook `found` stays empty, and the call ends in the message that no
        // such user exists.
        if (m_options.findUserId) {
            // The weak pointer lives in the coroutine's own frame, so it can be tested after the
            // wait without touching `this`. Once it has expired, neither m_options nor m_requests
            // may be used, hence the throw.
            const std::weak_ptr<const bool> alive = m_alive;
            found = co_await m_options.findUserId(text);
            if (alive.expired())
                throw CancelledError();
        }
        if (!found)
            throw UserFacingError(u"لم يتم العثور على مستخدم بهذا المعرف"_s);
        invited = uuidOf(*found).value_or(QString());
        if (invited.isEmpty())
            throw UserFacingError(u"فشل في تحديد هوية المستخدم"_s);
    }
    if (invited == *me)
        throw UserFacingError(u"لا يمكنك إرسال دعوة لنفسك"_s);
    const QString normalized = CommunityRoles::normalize(role);
    // Put before the refusals from here on; the ones above are shown without it.
    const QString prefix = u"خطأ في إرسال الدعوة: "_s;
    try {
        // The owner needs no member row: ownership alone passes the membership check and the
        // manager check below.
        const bool owner = community->ownerId == *me;
        const supabase::PostgrestFilterBuilder query14 = m_requests->from(kMembers)
                                                             .select(u"role,status"_s)
                                                             .eq(u"community_id"_s, community->id)
                                                             .eq(u"user_id"_s, *me)
                                                             .maybeSingle();
        // For someone without a member row maybeSingle() answers with no data instead of an error,
        // and toObject() makes that an empty object. The check below reads an empty row as "not a
        // member".
        const auto mine = co_await query14.execute();
        const QJsonObject row = mine.data.toObject();
        const QString myRole = CommunityRoles::normalize(optionalTextOf(row.value(u"role"_s)));
        if (!owner &&
            (row.isEmpty() || !CommunityRoles::isComplete(optionalTextOf(row.value(u"status"_s)))))
            throw UserFacingError(prefix + u"لا يمكنك إرسال الدعوات قبل اكتمال العضوية"_s);
        // Managing roles may invite even when the community has invitations turned off for
        // members. With allowInvites false, a moderator passes and a plain member is refused.
        const bool manages =
            owner || myRole == u"admin" || myRole == u"manager" || myRole == u"moderator";
        if (!manages && !community->allowInvites)
            throw UserFacingError(prefix + u"الدعوات معطلة للأعضاء في هذا المجتمع"_s);
        const QJsonObject invite{{u"community_id"_s, community->id},
                                 {u"invited_user_id"_s, invited},
                                 {u"invited_by_user_id"_s, *me},
                                 {u"role"_s, normalized},
                                 {u"status"_s, u"pending"_s}};
        const supabase::PostgrestFilterBuilder query15 = m_requests->from(kInvites).insert(invite);
        co_await query15.execute();
    } catch (const UserFacingError&) {
        // Refusals thrown inside this block already carry the prefix and leave unchanged.
        throw;
    } catch (const supabase::BackendError& e) {
        // The guard's refusals carry their own words; a policy refusal means the role offered
        // is above the inviter's own.
        QString reason = e.message;
        // PostgreSQL's code for insufficient privilege. Its own message is technical, so it is
        // replaced; other codes keep the backend's message.
        if (e.code == u"42501")
            reason = u"لا يمكنك منح دور أعلى من دورك"_s;
        throw UserFacingError(prefix + reason);
    }
}

// The procedure makes the change on the backend. The join notice comes after it, for an acceptance
// alone, and cannot turn a recorded answer into an error.
QCoro::Task<> CommunityInvitesApi::respondToCommunityInvite(bool accept, QString inviteId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(kSignedOut);
    // A malformed id is reported as an invitation that does not exist, without a request.
    const auto id = uuidOf(inviteId);
    if (!id)
        throw UserFacingError(u"الدعوة غير موجودة"_s);
    QString communityId;
    try {
        // Both procedures take the same two argument names, so one set serves either answer.
        const supabase::RpcArguments args{{u"p_invite_id"_s, *id}, {u"p_user_id"_s, *me}};
        const QString procedure =
            accept ? u"accept_community_invite"_s : u"decline_community_invite"_s;
        const supabase::PostgrestFilterBuilder query16 = m_requests->rpc(procedure, args);
        co_await query16.execute();
    } catch (const supabase::BackendError& e) {
        rethrowWorded(e);
    }
    if (!accept)
        co_return;
    // The caller passes just the invitation's id, so the community is read back from its row. This
    // has a try block of its own because the acceptance already stands: an exception from here
    // would tell the user that the answer had failed.
    try {
        const supabase::PostgrestFilterBuilder query17 =
            m_requests->from(kInvites).select(u"community_id"_s).eq(u"id"_s, *id).maybeSingle();
        const auto invite = co_await query17.execute();
        communityId = textOf(invite.data.toObject().value(u"community_id"_s));
        if (!communityId.isEmpty())
            co_await notifyJoin(m_requests.scope(), m_options.notifyCommunityJoin, communityId);
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "join notice not sent:" << ErrorUtils::errorText(e);
    }
}

// Makes two reads and joins them in memory. A malformed id, an unreadable table and a community
// without invitations all give an empty list, so a caller cannot tell them apart.
QCoro::Task<QList<QJsonObject>> CommunityInvitesApi::fetchCommunityInvites(QString communityId) {
    const auto id = uuidOf(communityId);
    if (!id)
        co_return QList<QJsonObject>{};
    QList<QJsonObject> out;
    try {
        const supabase::PostgrestFilterBuilder query18 =
            m_requests->from(kInvites)
                .select(u"id,invited_user_id,invited_by_user_id,role,status,created_at"_s)
                .eq(u"community_id"_s, *id)
                .order(u"created_at"_s, {.ascending = false});
        const auto rows = co_await query18.execute();
        // Each person is asked for once. Three invitations sent by one manager to three users give
        // 4 ids here, not 6.
        QJsonArray ids;
        for (const QJsonValue& v : rows.data.toArray()) {
            for (const QString& key : {u"invited_user_id"_s, u"invited_by_user_id"_s}) {
                const QString uid = textOf(v.toObject().value(key));
                if (!uid.isEmpty() && !ids.contains(uid))
                    ids.append(uid);
            }
        }
        QHash<QString, QJsonObject> profiles;
        if (!ids.isEmpty()) {
            const supabase::PostgrestFilterBuilder query19 =
                m_requests->from(kProfiles)
                    .select(u"id,name,full_name,username,avatar_url"_s)
                    .in(u"id"_s, ids);
            const auto answer = co_await query19.execute();
            for (const QJsonValue& v : answer.data.toArray())
                profiles.insert(textOf(v.toObject().value(u"id"_s)), v.toObject());
        }
        // Walks the rows in the order they were read, which keeps the newest first. A person
        // without a profile row gets a summary of an empty object, and the invitation is still
        // listed.
        for (const QJsonValue& v : rows.data.toArray()) {
            const QJsonObject row = v.toObject();
            const QString role = CommunityRoles::normalize(optionalTextOf(row.value(u"role"_s)));
            out.append(QJsonObject{
                {u"id"_s, row.value(u"id"_s)},
                {u"role"_s, role},
                {u"role_label"_s, CommunityRoles::label(role)},
                {u"status"_s, row.value(u"status"_s)},
                {u"created_at"_s, row.value(u"created_at"_s)},
                {u"user"_s,
                 profileSummary(profiles.value(textOf(row.value(u"invited_user_id"_s))))},
                {u"invited_by"_s,
                 profileSummary(profiles.value(textOf(row.value(u"invited_by_user_id"_s))))},
            });
        }
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "invitations unreadable:" << ErrorUtils::errorText(e);
        // Rows already gathered are dropped, so the result is complete or empty.
        co_return QList<QJsonObject>{};
    }
    co_return out;
}

QCoro::Task<> CommunityInvitesApi::cancelCommunityInvite(QString inviteId) {
    const auto id = uuidOf(inviteId);
    if (!id)
        throw UserFacingError(u"الدعوة غير موجودة"_s);
    // Asking for the id makes the delete return the rows it removed, which is what the check below
    // counts.
    const supabase::PostgrestFilterBuilder query20 =
        m_requests->from(kInvites).remove().eq(u"id"_s, *id).select(u"id"_s);
    const auto answer = co_await query20.execute();
    // A row policy that hides the row makes the delete match nothing instead of failing, so an
    // empty answer is the sign of a refusal. An invitation already gone ends in the same message.
    if (answer.data.toArray().isEmpty())
        throw UserFacingError(u"لا تملك صلاحية إلغاء هذه الدعوة"_s);
}

} // namespace halvio
