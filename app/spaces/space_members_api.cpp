/*
 * Turns the people side of a space into awaitable backend calls: reading role holders, changing or
 * removing a role, and inviting people to hold a role or to follow. Requests go through
 * m_requests, so a copy made for a page ties them to that page while sharing the client and the
 * notifications pointer. Calls follow two error styles. The two invite calls and the follow answer
 * throw, with a message ready to show for the refusals they recognise. Reads and role changes
 * swallow failures and return an empty list, an empty role or false, so their callers cannot tell
 * a failure from a plain no.
 */
#include "app/spaces/space_members_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "app/spaces/space_refusals.h"
#include "app/spaces/spaces_logging.h"
#include "app/spaces/spaces_tables.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace halvio::spaces_tables;

namespace halvio {

namespace {

// The yes or no a function answers.
QCoro::Task<bool> yesOf(supabase::PostgrestFilterBuilder call) {
    // The builder is taken by value, so it lives in this coroutine's frame until the answer
    // arrives. An answer that is not a JSON boolean counts as no.
    const supabase::PostgrestResponse answer = co_await call;
    co_return answer.data.toBool();
}

} // namespace

SpaceMembersApi::SpaceMembersApi(supabase::SupabaseClient& client, NotificationsApi* notifications)
    : m_client(client)
    , m_notifications(notifications)
    , m_requests(client) {}

// The request owner is built anew from the client and `owner` rather than copied from `shared`.
// The notifications pointer is only borrowed, so the object behind it must outlive this copy too.
SpaceMembersApi::SpaceMembersApi(const SpaceMembersApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_notifications(shared.m_notifications)
    , m_requests(shared.m_client, owner) {}

// `owner` governs the requests only; the returned object itself belongs to the caller through the
// unique_ptr.
std::unique_ptr<SpaceMembersApi> SpaceMembersApi::ownedBy(QObject* owner) const {
    return std::make_unique<SpaceMembersApi>(*this, owner);
}

std::optional<QString> SpaceMembersApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// changeMemberRole and inviteUserToSpace refuse a role missing from this list before any request
// is made. "owner" and "admin" are left out, so neither can be handed out through these calls.
const QStringList& SpaceMembersApi::assignableRoles() {
    static const QStringList roles{u"manager"_s, u"editor"_s, u"author"_s, u"moderator"_s,
                                   u"analyst"_s};
    return roles;
}

// A role without a label comes back as its raw name instead of an empty text. "admin" needs a
// label because getCurrentUserRole answers it for the space's owner.
QString SpaceMembersApi::roleLabel(const QString& role) {
    static const QHash<QString, QString> labels{
        {u"owner"_s, u"المالك"_s},      {u"admin"_s, u"مسؤول"_s}, {u"manager"_s, u"المدير"_s},
        {u"editor"_s, u"محرر محتوى"_s}, {u"author"_s, u"كاتب"_s}, {u"moderator"_s, u"مشرف"_s},
        {u"analyst"_s, u"محلل"_s}};
    return labels.value(role, role);
}

// No role means no posting, and so do "moderator" and "analyst". "admin" is accepted so that the
// value getCurrentUserRole gives an owner passes.
bool SpaceMembersApi::roleCanPost(const std::optional<QString>& role) {
    return role && (*role == u"admin" || *role == u"owner" || *role == u"manager" ||
                    *role == u"editor" || *role == u"author");
}

// ---- Follow invitations ----

QCoro::Task<> SpaceMembersApi::inviteUserToFollowSpace(QString spaceId, QString userId) {
    // The checks run from cheap to costly: session and self-invitation need no request, then come
    // the space, the caller's right, an existing follow and an open invitation. Each one throws
    // its own message, and the insert is reached only when none applies.
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول"_s);
    if (userId == *me)
        throw UserFacingError(u"لا يمكنك دعوة نفسك"_s);
    // maybeSingle lets a missing row come back as data that is not an object instead of an error,
    // which is what the test below relies on.
    const auto space = co_await m_requests->from(kSpaces)
                           .select(u"id,owner_id"_s)
                           .eq(u"id"_s, spaceId)
                           .maybeSingle();
    if (!space.data.isObject())
        throw UserFacingError(u"المساحة غير موجودة"_s);
    const QString owner = space.data.toObject().value(u"owner_id"_s).toString();
    // The role is looked up only for a caller who is not the owner. It stays empty when that
    // lookup fails, and an empty optional differs from "manager", so a failed read ends in the
    // refusal below rather than in an invitation.
    std::optional<QString> role;
    if (owner != *me)
        role = co_await getCurrentUserRole(spaceId);
    if (owner != *me && role != u"manager"_s)
        throw UserFacingError(u"ليس لديك صلاحية لإرسال الدعوات لهذه المساحة"_s);
    const auto follows = co_await m_requests->from(kFollowers)
                             .select(u"id"_s)
                             .eq(u"space_id"_s, spaceId)
                             .eq(u"follower_id"_s, userId)
                             .maybeSingle();
    if (follows.data.isObject())
        throw UserFacingError(u"هذا المستخدم يتابع المساحة بالفعل"_s);
    const auto pending = co_await m_requests->from(kFollowInvites)
                             .select(u"id"_s)
                             .eq(u"space_id"_s, spaceId)
                             .eq(u"invited_user_id"_s, userId)
                             .eq(u"status"_s, u"pending"_s)
                             .maybeSingle();
    if (pending.data.isObject())
        throw UserFacingError(u"تم إرسال دعوة مسبقًا لهذا المستخدم"_s);
    // Another client can insert the same invitation between the check above and this insert.
    // PostgreSQL then reports 23505, a unique violation, which gets the same message as the
    // earlier check; other backend errors pass on unchanged.
    try {
        const QJsonObject row{{u"space_id"_s, spaceId},
                              {u"invited_user_id"_s, userId},
                              {u"invited_by_user_id"_s, *me},
                              {u"status"_s, u"pending"_s}};
        co_await m_requests->from(kFollowInvites).insert(row);
    } catch (const supabase::BackendError& e) {
        if (e.code == u"23505")
            throw UserFacingError(u"تم إرسال دعوة مسبقًا لهذا المستخدم"_s);
        throw;
    }
}

QCoro::Task<bool> SpaceMembersApi::respondToSpaceFollowInvite(bool accept, QString inviteId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول"_s);
    // The result differs by direction: accepting returns the procedure's own yes or no, while
    // declining returns true once the call comes back without an error. The handler is empty
    // because C++ does not allow co_await inside a catch block, so the row that explains the
    // refusal is read after it. That later read stands outside the try, and its own failure
    // reaches the caller.
    try {
        const supabase::RpcArguments args{{u"p_invite_id"_s, inviteId}, {u"p_user_id"_s, *me}};
        auto call = m_requests->rpc(
            accept ? u"accept_space_follow_invite"_s : u"decline_space_follow_invite"_s, args);
        const auto answer = co_await call;
        co_return accept ? answer.data.toBool() : true;
    } catch (const supabase::BackendError&) {
    }
    // The procedure refused: say why from the row (the backend has written nothing).
    const auto row = co_await m_requests->from(kFollowInvites)
                         .select(u"id,space_id,invited_user_id,status"_s)
                         .eq(u"id"_s, inviteId)
                         .maybeSingle();
    if (!row.data.isObject())
        throw UserFacingError(u"الدعوة غير موجودة"_s);
    const JsonRow invite(row.data.toObject());
    // Ownership is tested before status, so someone else's invitation is reported as not theirs
    // whether or not it was already answered.
    if (invite.text(u"invited_user_id") != *me)
        throw UserFacingError(u"لا تملك صلاحية الرد على هذه الدعوة"_s);
    if (invite.text(u"status") != u"pending")
        throw UserFacingError(u"تم التعامل مع هذه الدعوة سابقًا"_s);
    // The row looks answerable, so the cause lies elsewhere, a dropped connection for example, and
    // only a general message fits.
    throw UserFacingError(u"تعذّر تسجيل الرد"_s);
}

// ---- Roles ----

QCoro::Task<QList<SpacePerson>> SpaceMembersApi::getSpaceMembersWithRoles(QString spaceId) {
    // Roles and profiles are read separately and joined here by user id. A failure in either read
    // gives an empty list, the same as a space without role holders.
    try {
        const auto roles = co_await m_requests->from(kRoles)
                               .select(u"user_id,role"_s)
                               .eq(u"space_id"_s, spaceId)
                               .order(u"created_at"_s);
        QJsonArray ids;
        for (const QJsonValue& v : roles.data.toArray())
            if (const QString id = v.toObject().value(u"user_id"_s).toString(); !id.isEmpty())
                ids.append(id);
        // Without role holders there is nobody to look up, so the second request is skipped.
        if (ids.isEmpty())
            co_return {};
        const auto people = co_await m_requests->from(kProfiles)
                                .select(u"id,name,username,avatar_url"_s)
                                .in(u"id"_s, ids)
                                .limit(1000);
        QHash<QString, JsonRow> byId;
        for (const auto& row : membersOf(people.data))
            if (row)
                byId.insert(row->text(u"id"), *row);
        QList<SpacePerson> out;
        // The roles are walked again, not the profiles, because only the role query is ordered;
        // this keeps holders in order of created_at. An id without a profile row is paired with a
        // default JsonRow instead of being skipped here.
        for (const QJsonValue& v : roles.data.toArray()) {
            const JsonRow r(v.toObject());
            const QString id = r.text(u"user_id");
            if (id.isEmpty())
                continue;
            const JsonRow p = byId.value(id);
            const QString role = r.text(u"role");
            // The values are positional and must follow the field order of SpacePerson; the empty
            // braces stand for the bio, which this query does not read.
            out.append({id,
                        p.text(u"name"),
                        p.text(u"username"),
                        p.text(u"avatar_url"),
                        {},
                        role,
                        roleLabel(role)});
        }
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "role holders not read:" << ErrorUtils::errorText(e);
    }
    co_return {};
}

QCoro::Task<std::optional<QString>> SpaceMembersApi::getCurrentUserRole(QString spaceId) {
    // The owner answers "admin" without a look at the roles table, so ownership wins over a stored
    // role. Being signed out, holding no role and a failed read give the same empty result, which
    // callers must treat as no rights.
    const auto me = currentUserId();
    if (!me)
        co_return std::nullopt;
    try {
        const auto space = co_await m_requests->from(kSpaces)
                               .select(u"owner_id"_s)
                               .eq(u"id"_s, spaceId)
                               .maybeSingle();
        if (space.data.toObject().value(u"owner_id"_s).toString() == *me)
            co_return u"admin"_s;
        const auto role = co_await m_requests->from(kRoles)
                              .select(u"role"_s)
                              .eq(u"space_id"_s, spaceId)
                              .eq(u"user_id"_s, *me)
                              .maybeSingle();
        const QJsonValue r = role.data.toObject().value(u"role"_s);
        if (r.isString())
            co_return r.toString();
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "own role not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SpaceMembersApi::changeMemberRole(QString spaceId, QString userId, QString role) {
    if (!assignableRoles().contains(role)) {
        qCDebug(lcSpaces) << "هذا الدور غير مسموح به." << role;
        co_return false;
    }
    const QJsonObject change{{u"role"_s, role}};
    // Filtering on both space and user keeps the change to one person's role in one space. An
    // update that matches no row is not an error in PostgREST, so the ids of the changed rows are
    // requested for touchedAny to judge.
    const supabase::PostgrestFilterBuilder update = m_requests->from(kRoles)
                                                        .update(change)
                                                        .eq(u"space_id"_s, spaceId)
                                                        .eq(u"user_id"_s, userId)
                                                        .select(u"id"_s);
    auto changed = api::touchedAny(update);
    co_return co_await api::softly(std::move(changed), false, lcSpaces, "role change");
}

QCoro::Task<bool> SpaceMembersApi::removeMemberFromSpace(QString spaceId, QString userId) {
    // As with a role change, the deleted rows' ids are asked back, because deleting nothing also
    // succeeds.
    const supabase::PostgrestFilterBuilder remove = m_requests->from(kRoles)
                                                        .remove()
                                                        .eq(u"space_id"_s, spaceId)
                                                        .eq(u"user_id"_s, userId)
                                                        .select(u"id"_s);
    auto removed = api::touchedAny(remove);
    co_return co_await api::softly(std::move(removed), false, lcSpaces, "role holder removal");
}

QCoro::Task<QJsonObject> SpaceMembersApi::inviteUserToSpace(QString spaceId,
                                                            QString usernameOrEmail, QString role,
                                                            QString spaceName) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول"_s);
    if (!assignableRoles().contains(role))
        throw UserFacingError(u"الدور المحدد غير مدعوم لهذه الدعوة"_s);
    // Trimming comes before the length test, so surrounding spaces do not count: 320 remaining
    // UTF-16 units pass, 321 are refused.
    const QString typed = usernameOrEmail.trimmed();
    if (typed.isEmpty() || typed.size() > 320)
        throw UserFacingError(u"أدخل اسم المستخدم أو البريد الإلكتروني"_s);
    try {
        // By user name, else by an address its owner shows (the backend's consent rule).
        QString invitee;
        // ilike ignores case but treats "_" and "%" as wildcards, so the name is escaped;
        // otherwise "a_b" would also match "axb". Two rows are enough to notice an ambiguous name,
        // and only a single match is taken.
        const auto byName = co_await m_requests->from(kProfiles)
                                .select(u"id"_s)
                                .ilike(u"username"_s, escapeLike(typed))
                                .limit(2);
        const QJsonArray named = byName.data.toArray();
        if (named.size() == 1)
            invitee = named.first().toObject().value(u"id"_s).toString();
        if (invitee.isEmpty() && typed.contains(u'@')) {
            const supabase::RpcArguments args{{u"p_email"_s, typed}};
            auto call = m_requests->rpc(u"find_profile_by_email"_s, args);
            const auto found = co_await call;
            const QJsonArray rows = found.data.toArray();
            if (rows.size() == 1)
                invitee = rows.first().toObject().value(u"id"_s).toString();
        }
        // The row carries either invitee_id or invitee_email, never both, depending on whether the
        // lookups found one profile.
        QJsonObject row{{u"space_id"_s, spaceId}, {u"inviter_id"_s, *me}, {u"role"_s, role}};
        if (invitee.isEmpty())
            row.insert(u"invitee_email"_s, typed);
        else
            row.insert(u"invitee_id"_s, invitee);
        // The inserted row is read back because the notice below needs the token stored with it.
        const auto answer = co_await m_requests->from(kInvitations).insert(row).select().single();
        const QJsonObject stored = answer.data.toObject();
        const QString token = stored.value(u"token"_s).toString();
        // Only a known profile can be notified, and only when a notifications object was supplied.
        if (!invitee.isEmpty() && m_notifications) {
            const QJsonObject data{{u"space_id"_s, spaceId},
                                   {u"space_name"_s, spaceName},
                                   {u"role"_s, role},
                                   {u"token"_s, token}};
            const QString type = u"space_invite"_s;
            co_await m_notifications->createNotification(invitee, *me, type, token, data);
        }
        co_return stored;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في إرسال دعوة للمساحة: " << ErrorUtils::errorText(e);
        // A message already written for the user is rethrown as it is. Anything else gets the
        // prefix and a reason: a 42501 error, for instance, becomes the prefix followed by
        // spaceNotAllowedText.
        if (dynamic_cast<const UserFacingError*>(&e))
            throw;
        throw UserFacingError(u"فشل إرسال الدعوة: "_s + spaceRefusalReason(e));
    }
}

QCoro::Task<bool> SpaceMembersApi::acceptInvitation(QString token) {
    // Signed-out callers get false without a request. After that, false can mean either that the
    // procedure said no or that the call failed.
    if (!currentUserId())
        co_return false;
    const supabase::RpcArguments args{{u"p_token"_s, token}};
    auto answered = yesOf(m_requests->rpc(u"accept_space_invitation"_s, args));
    co_return co_await api::softly(std::move(answered), false, lcSpaces, "invitation accept");
}

QCoro::Task<bool> SpaceMembersApi::updateInvitationStatusByToken(QString token) {
    // This call only ever declines; true means the procedure confirmed it.
    if (!currentUserId())
        co_return false;
    const supabase::RpcArguments args{{u"p_token"_s, token}};
    auto answered = yesOf(m_requests->rpc(u"decline_space_invitation"_s, args));
    co_return co_await api::softly(std::move(answered), false, lcSpaces, "invitation decline");
}

} // namespace halvio
