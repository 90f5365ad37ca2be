/*
 * Carries out the group work on Supabase through table requests, database functions and file
 * storage, and turns the answers into the app's types. Input is checked first, and a failed check
 * in a write throws a UserFacingError before the request goes out. Writes send backend failures
 * through rethrowWorded, which swaps known codes for texts to show, while reads such as fetchGroup
 * let a BackendError out as it is. Lists with people in them are put together from separate
 * requests, joined here by id. Nothing read is kept between calls.
 */
#include "app/groups/group_service.h"
#include "app/core/visible_name.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/user_facing_error.h"
#include "app/groups/group_messages_stream.h"
#include "app/groups/group_rules.h"
#include "app/groups/groups_logging.h"
#include "app/groups/groups_stream.h"
#include "app/media/media_api.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_options.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kGroups = u"groups_chat"_s;
const QString kMembers = u"group_members"_s;
const QString kMessages = u"group_messages"_s;
const QString kRequests = u"group_join_requests"_s;
const QString kMutes = u"group_member_mutes"_s;
const QString kProfiles = u"profiles"_s;
const QString kFilesBucket = u"group_media"_s;
// Has to name the columns GroupProfile::fromMap reads: one left out here would look like a missing
// value in each profile loaded with this list.
const QString kProfileColumns = u"id,name,username,avatar_url,is_verified"_s;
constexpr int kDiscoverLimit = 60;
constexpr int kCandidateLimit = 20;
constexpr int kSignedSeconds = 3600;

QJsonArray jsonIds(const QStringList& ids) {
    QJsonArray out;
    for (const QString& id : ids)
        out.append(id);
    return out;
}

QString requireMe(supabase::SupabaseClient& client) {
    const auto id = api::canonicalUserId(client);
    if (!id)
        throw UserFacingError(u"Not signed in"_s);
    return *id;
}

// Throws before a request is built, so a malformed id is answered with a shown text and not with a
// type error from the database.
void requireId(const QString& id) {
    if (!GroupService::isValidId(id))
        throw UserFacingError(u"المجموعة غير موجودة"_s);
}

// Accepts both shapes the backend answers with, an array of rows or a single object. An empty
// array gives an undefined first element and so an empty object, which fails with the caller's
// message just as null does. An update that matched no row therefore ends as an error.
ChatGroup groupOrFail(const QJsonValue& row, const QString& message) {
    const QJsonObject object = row.isArray() ? row.toArray().first().toObject() : row.toObject();
    if (object.isEmpty())
        throw UserFacingError(message);
    auto group = ChatGroup::fromMap(object);
    if (!group)
        throw UserFacingError(message);
    return *group;
}

// The backend's answer when a column the request names does not exist.
bool isMissingColumn(const supabase::BackendError& e) {
    // PGRST204 comes from PostgREST, when its schema cache lacks the column; 42703 is PostgreSQL's
    // own code for an undefined column.
    return e.code == u"PGRST204"_s || e.code == u"42703"_s;
}

} // namespace

GroupService::GroupService(supabase::SupabaseClient& client, MediaApi* media)
    : m_client(client)
    , m_media(media) {}

std::optional<QString> GroupService::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// QUuid also reads the form in braces, which has 38 characters; the length test leaves only the
// bare one with hyphens. Text that does not parse gives a null QUuid and is refused.
bool GroupService::isValidId(const QString& id) {
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

const QString& GroupService::deletedMessageText() {
    static const QString text = u"تم حذف هذه الرسالة"_s;
    return text;
}

// sendFile stores a file's path as the message content, and this prefix is how mediaAddress
// recognises such a path.
bool GroupService::isGroupFile(const QString& content) {
    return content.startsWith(u"groups/"_s);
}

// The code alone selects the text, whichever request failed. An unknown code gives none, and
// rethrowWorded then passes the original error on, so a new backend code needs an entry here
// before users see words for it.
std::optional<QString> GroupService::refusalText(const supabase::BackendError& e) {
    static const QHash<QString, QString> texts{
        {u"HG001"_s, u"رابط الدعوة غير صالح أو انتهت صلاحيته"_s},
        {u"HG002"_s, u"أنت مكتوم في هذه المجموعة حاليًا"_s},
        {u"HG003"_s, u"المجموعة متوقفة أو مؤرشفة"_s},
        {u"HG004"_s, u"الإرسال في هذه المجموعة للمشرفين فقط"_s},
        {u"HG005"_s, u"هذه المجموعة خاصة: أرسل طلب انضمام"_s},
        {u"HG006"_s, u"لا يمكن إتمام العملية بسبب الحظر"_s},
        {u"42501"_s, u"ليست لديك صلاحية لهذا الإجراء"_s},
        {u"22001"_s, u"النص أطول من المسموح"_s},
        {u"23514"_s, u"البيانات غير مقبولة: تحقق من الطول والعدد"_s},
        {u"23505"_s, u"أنت عضو في هذه المجموعة بالفعل"_s},
        {u"55000"_s, u"الطلب لم يعد قيد المراجعة"_s},
        {u"23503"_s, u"الرسالة المردود عليها غير موجودة"_s},
    };
    const auto it = texts.constFind(e.code);
    if (it == texts.constEnd())
        return std::nullopt;
    return *it;
}

// Call it only inside a catch block: the bare throw raises the exception being handled again, and
// without one the program terminates. It does not return. Exceptions other than BackendError match
// no handler here and leave unchanged.
void GroupService::rethrowWorded() {
    try {
        throw;
    } catch (const supabase::BackendError& e) {
        // A row refused by a policy comes back as 42501 too.
        if (auto text = refusalText(e))
            throw UserFacingError(*text);
        throw;
    }
}

// The request is taken by value, so it lives in the coroutine's own frame for as long as the
// answer is awaited. The catch block needs no co_return, since rethrowWorded leaves by throwing.
QCoro::Task<QJsonValue> GroupService::worded(supabase::PostgrestFilterBuilder request) {
    try {
        const auto answer = co_await request;
        co_return answer.data;
    } catch (...) {
        rethrowWorded();
    }
}

// Runs a database function by name and gives back its bare result. The keys of args have to match
// the function's parameter names, as PostgREST finds the function by them.
QCoro::Task<QJsonValue> GroupService::call(QString name, QJsonObject args) {
    const supabase::RpcArguments arguments(args);
    const supabase::PostgrestFilterBuilder request = m_requests->rpc(name, arguments);
    co_return co_await worded(request);
}

// ---- Groups ----

QCoro::Task<ChatGroup> GroupService::createGroup(QString name, QString description,
                                                 QString avatarUrl, QString ownerId) {
    Q_UNUSED(ownerId) // the backend takes the owner from the session
    requireMe(m_client);
    if (name.trimmed().isEmpty())
        throw UserFacingError(u"الرجاء إدخال اسم"_s);
    // No questions are passed, so only the name and description limits apply here.
    if (auto refusal = group_rules::groupTextRefusal(name, description, {}))
        throw UserFacingError(*refusal);
    if (auto refusal = VisibleName::refusal(name))
        throw UserFacingError(*refusal);
    // A new group starts private and enabled. An empty picture address is sent as null, so the
    // column holds no value instead of an empty text.
    QJsonObject row{{u"name"_s, name},
                    {u"description"_s, description},
                    {u"avatar_url"_s, avatarUrl.isEmpty() ? QJsonValue() : QJsonValue(avatarUrl)},
                    {u"privacy"_s, u"private"_s},
                    {u"is_disabled"_s, false}};
    QJsonValue data;
    // C++ does not allow co_await inside a catch block, so the handler only notes that a second
    // insert is due and the insert itself runs after it.
    bool retry = false;
    try {
        auto insert = m_requests->from(kGroups).insert(row).select(u"*"_s).maybeSingle();
        const auto answer = co_await insert;
        data = answer.data;
    } catch (const supabase::BackendError& e) {
        // Only a backend without the column gets the second insert: any other refusal would
        // make a second group.
        if (!isMissingColumn(e))
            rethrowWorded();
        retry = true;
    }
    if (retry) {
        // The second insert differs from the first only in this column.
        row.remove(u"is_disabled"_s);
        try {
            auto insert = m_requests->from(kGroups).insert(row).select(u"*"_s).maybeSingle();
            const auto answer = co_await insert;
            data = answer.data;
        } catch (...) {
            rethrowWorded();
        }
    }
    co_return groupOrFail(data, u"Failed to create group"_s);
}

// Writes the whole settings form in one update. Description, switches and questions are sent on
// every call, while the name goes along only when it is set. Privacy and the two permissions are
// sent only with a value known here; any other leaves the column as it was.
QCoro::Task<ChatGroup> GroupService::updateGroup(QString groupId, GroupUpdate update) {
    requireId(groupId);
    QStringList questions;
    // Blank questions are dropped before the limit is checked: six entries of which one is blank
    // count as five and pass. The others keep their text as typed, spaces included.
    for (const QString& q : std::as_const(update.joinQuestions))
        if (!q.trimmed().isEmpty())
            questions.append(q);
    if (auto refusal = group_rules::groupTextRefusal(update.name.value_or(QString()),
                                                     update.description, questions))
        throw UserFacingError(*refusal);
    QJsonObject changes;
    if (update.name)
        changes.insert(u"name"_s, *update.name);
    changes.insert(u"description"_s, update.description);
    if (update.privacy == u"public"_s || update.privacy == u"private"_s)
        changes.insert(u"privacy"_s, update.privacy);
    if (update.messagePermission == u"all"_s || update.messagePermission == u"admins"_s)
        changes.insert(u"message_permission"_s, update.messagePermission);
    if (update.invitePermission == u"admins"_s || update.invitePermission == u"members"_s)
        changes.insert(u"invite_permission"_s, update.invitePermission);
    changes.insert(u"show_in_search"_s, update.showInSearch);
    changes.insert(u"allow_external_invite_links"_s, update.allowExternalInviteLinks);
    changes.insert(u"join_questions"_s, QJsonArray::fromStringList(questions));
    // The upload has to come before the row update because its address is one of the changes. If
    // it throws, the row is left untouched and none of the other settings are saved.
    if (update.newAvatar) {
        if (!m_media)
            throw UserFacingError(u"تعذر رفع الصورة"_s);
        const QString path = u"avatars/groups/"_s + groupId + u".jpg"_s;
        const QByteArray bytes = *update.newAvatar;
        const QString noType;
        const QString address = co_await m_media->uploadMediaWithContentType(bytes, path, noType);
        changes.insert(u"avatar_url"_s, address);
    }
    const supabase::PostgrestFilterBuilder request =
        m_requests->from(kGroups).update(changes).eq(u"id"_s, groupId).select(u"*"_s);
    const QJsonValue data = co_await worded(request);
    co_return groupOrFail(data, u"Failed to update group"_s);
}

// Writes the state, reads the group again and compares, because a write that matched no row raises
// no error. The first update sets both columns: disabling sends is_disabled true and is_active
// false. If that fails or returns no row, a second one sets is_active alone, and only its failure
// reaches the caller.
QCoro::Task<ChatGroup> GroupService::setGroupDisabled(QString groupId, bool disabled) {
    requireId(groupId);
    QJsonValue updated;
    try {
        const QJsonObject both{{u"is_disabled"_s, disabled}, {u"is_active"_s, !disabled}};
        auto request = m_requests->from(kGroups).update(both).eq(u"id"_s, groupId).select(u"*"_s);
        const auto answer = co_await request;
        updated = answer.data;
    } catch (const supabase::BackendError& e) {
        qCDebug(lcGroups) << "group state not written in both columns:" << e.code;
    }
    // An answer that is not an array reads as an empty one, so a caught error and an update
    // without rows both lead to the second attempt.
    if (updated.toArray().isEmpty()) {
        try {
            const QJsonObject active{{u"is_active"_s, !disabled}};
            auto request =
                m_requests->from(kGroups).update(active).eq(u"id"_s, groupId).select(u"*"_s);
            const auto answer = co_await request;
            updated = answer.data;
        } catch (...) {
            rethrowWorded();
        }
    }
    std::optional<ChatGroup> group = co_await fetchGroup(groupId);
    // When the row cannot be read back, the one returned by the update stands in for it, provided
    // there was one.
    if (!group && !updated.toArray().isEmpty())
        group = ChatGroup::fromMap(updated.toArray().first().toObject());
    if (!group)
        throw UserFacingError(u"تعذر تحديث حالة المجموعة"_s);
    // The state as stored decides, not the fact that a write went through: a group that still
    // reads as enabled after disabling is an error.
    if (group->isDisabled != disabled)
        throw UserFacingError(u"تعذر تأكيد حالة المجموعة بعد التحديث"_s);
    co_return *group;
}

// Sets the disabled and inactive marks together with the archive mark, so discovery, which filters
// on each of the three columns, leaves the group out. groupsShownToUser drops archived groups even
// for their owner. The time is this device's clock in UTC.
QCoro::Task<ChatGroup> GroupService::archiveGroup(QString groupId) {
    requireId(groupId);
    const QJsonObject changes{
        {u"is_archived"_s, true},
        {u"is_disabled"_s, true},
        {u"is_active"_s, false},
        {u"archived_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    const supabase::PostgrestFilterBuilder request =
        m_requests->from(kGroups).update(changes).eq(u"id"_s, groupId).select(u"*"_s);
    const QJsonValue data = co_await worded(request);
    co_return groupOrFail(data, u"تعذرت أرشفة المجموعة"_s);
}

QCoro::Task<> GroupService::deleteGroup(QString groupId) {
    requireId(groupId);
    const supabase::PostgrestFilterBuilder request =
        m_requests->from(kGroups).remove().eq(u"id"_s, groupId);
    co_await worded(request);
}

// None stands for a malformed id as well as for a group that does not come back. A failed request
// is different: its BackendError goes to the caller unworded.
QCoro::Task<std::optional<ChatGroup>> GroupService::fetchGroup(QString groupId) {
    if (!isValidId(groupId))
        co_return std::nullopt;
    auto request = m_requests->from(kGroups).select(u"*"_s).eq(u"id"_s, groupId).maybeSingle();
    const auto answer = co_await request;
    if (!answer.data.isObject())
        co_return std::nullopt;
    co_return ChatGroup::fromMap(answer.data.toObject());
}

// Works in two steps: first the ids from the user's memberships, then the groups themselves,
// filtered by what this user may see and kept in the order of the ids.
QCoro::Task<QList<ChatGroup>> GroupService::fetchGroupsForUser(QString userId) {
    const QStringList ids = co_await groupIdsForUser(userId);
    co_return co_await groupsShownToUser(ids, userId);
}

QCoro::Task<QStringList> GroupService::groupIdsForUser(QString userId) {
    QStringList ids;
    if (!isValidId(userId))
        co_return ids;
    // A backend error is logged and answered with no ids, so the caller gets an empty list and not
    // an exception.
    try {
        auto memberships = m_requests->from(kMembers)
                               .select(u"group_id"_s)
                               .eq(u"user_id"_s, userId)
                               .order(u"joined_at"_s);
        const auto answer = co_await memberships;
        for (const auto& row : membersOf(answer.data))
            if (row && !row->text(u"group_id").isEmpty())
                ids.append(row->text(u"group_id"));
    } catch (const supabase::BackendError& e) {
        qCDebug(lcGroups) << "memberships not read:" << e.code;
        co_return QStringList{};
    }
    co_return ids;
}

QCoro::Task<QList<ChatGroup>> GroupService::groupsShownToUser(QStringList ids, QString userId) {
    if (ids.isEmpty())
        co_return QList<ChatGroup>{};
    auto groupsQuery = m_requests->from(kGroups).select(u"*"_s).in(u"id"_s, jsonIds(ids));
    const auto answer = co_await groupsQuery;
    // The backend returns the groups in no promised order. Looking them up by id and walking the
    // ids restores the membership order, and an id without a returned row is skipped.
    QHash<QString, ChatGroup> byId;
    for (const ChatGroup& g : listFromRows<ChatGroup>(answer.data))
        byId.insert(g.id, g);
    QList<ChatGroup> out;
    for (const QString& id : std::as_const(ids)) {
        const auto it = byId.constFind(id);
        // Archived groups are shown to nobody, disabled ones only to their owner. With ids A, B
        // and C, where B is archived and C is disabled and owned by someone else, the result is A.
        if (it == byId.constEnd() || it->isArchived)
            continue;
        if (it->isDisabled && it->ownerId != userId)
            continue;
        out.append(*it);
    }
    co_return out;
}

GroupsStream* GroupService::groupsStreamForUser(QString userId, QObject* context) {
    return new GroupsStream(*this, std::move(userId), context);
}

// ---- Discovery and joining ----

QCoro::Task<QList<GroupDiscoverEntry>> GroupService::discoverGroupsForUser(QString search,
                                                                           QString userId) {
    // Groups without any activity yet have a null time, and this puts them after the active ones
    // and not at the top.
    const supabase::OrderOptions newest{.ascending = false, .nullsFirst = false};
    auto query = m_requests->from(kGroups)
                     .select(u"*"_s)
                     .eq(u"show_in_search"_s, true)
                     .eq(u"is_archived"_s, false)
                     .eq(u"is_disabled"_s, false)
                     .eq(u"is_active"_s, true);
    const QString text = search.trimmed();
    // The text filter is added only for a real search, so blank input lists the latest groups. It
    // comes on top of the conditions above: either the name or the description has to match, and
    // the group must still be listed and active.
    if (!text.isEmpty())
        query.or_(group_rules::containsAnyFilter({u"name"_s, u"description"_s}, text));
    query.order(u"last_activity_at"_s, newest).limit(kDiscoverLimit);
    const auto answer = co_await query;
    const QList<ChatGroup> groups = listFromRows<ChatGroup>(answer.data);
    QList<GroupDiscoverEntry> out;
    if (groups.isEmpty())
        co_return out;
    QStringList ids;
    for (const ChatGroup& g : groups)
        ids.append(g.id);
    QSet<QString> joined;
    QSet<QString> pending;
    // Two more requests mark which of the found groups the user has joined or asked to join,
    // limited to the ids on this page. Without a valid user id both sets stay empty and each group
    // counts as neither.
    if (isValidId(userId)) {
        auto mine = m_requests->from(kMembers)
                        .select(u"group_id"_s)
                        .eq(u"user_id"_s, userId)
                        .in(u"group_id"_s, jsonIds(ids));
        const auto mineAnswer = co_await mine;
        for (const auto& row : membersOf(mineAnswer.data))
            if (row)
                joined.insert(row->text(u"group_id"));
        auto asked = m_requests->from(kRequests)
                         .select(u"group_id"_s)
                         .eq(u"requester_id"_s, userId)
                         .eq(u"status"_s, u"pending"_s)
                         .in(u"group_id"_s, jsonIds(ids));
        const auto askedAnswer = co_await asked;
        for (const auto& row : membersOf(askedAnswer.data))
            if (row)
                pending.insert(row->text(u"group_id"));
    }
    for (const ChatGroup& g : groups)
        out.append(GroupDiscoverEntry{g, joined.contains(g.id), pending.contains(g.id)});
    co_return out;
}

// Joining is written as an invitation by oneself: the same id becomes both user_id and invited_by.
QCoro::Task<> GroupService::joinPublicGroup(QString groupId, QString userId) {
    const std::optional<QString> inviter = userId;
    co_await inviteMember(groupId, userId, inviter);
}

QCoro::Task<> GroupService::inviteMember(QString groupId, QString userId,
                                         std::optional<QString> inviterId) {
    requireId(groupId);
    if (!isValidId(userId))
        throw UserFacingError(u"لم يتم العثور على المستخدم"_s);
    const QJsonObject row{{u"group_id"_s, groupId},
                          {u"user_id"_s, userId},
                          {u"role"_s, u"member"_s},
                          {u"invited_by"_s, inviterId ? QJsonValue(*inviterId) : QJsonValue()}};
    // A pair of group and user that already exists is left as it is and raises no error. Without
    // ignoreDuplicates, inviting an admin again would overwrite the row and turn the role back
    // into "member".
    const supabase::UpsertOptions keep{.onConflict = u"group_id,user_id"_s,
                                       .ignoreDuplicates = true};
    const supabase::PostgrestFilterBuilder request = m_requests->from(kMembers).upsert(row, keep);
    co_await worded(request);
}

// Takes what was typed into the invitation field, has the backend find the user, and then goes the
// same way as an invitation by id.
QCoro::Task<> GroupService::inviteMemberByIdentifier(QString groupId, QString identifier,
                                                     std::optional<QString> inviterId) {
    const std::optional<QString> userId = co_await resolveUserIdByIdentifier(identifier);
    if (!userId)
        throw UserFacingError(u"لم يتم العثور على المستخدم"_s);
    co_await inviteMember(groupId, *userId, inviterId);
}

QCoro::Task<std::optional<QString>> GroupService::resolveUserIdByIdentifier(QString identifier) {
    const QString typed = identifier.trimmed();
    // Blank or overlong input is answered with none and costs no request.
    if (typed.isEmpty() || typed.size() > 320)
        co_return std::nullopt;
    try {
        const supabase::RpcArguments args{{u"_identifier"_s, typed}};
        auto request = m_requests->rpc(u"resolve_user_identifier"_s, args);
        const auto answer = co_await request;
        const QString id = answer.data.toString();
        // The function's answer counts only if it is a well-formed id; null reads as empty text
        // and fails this test. A backend error is logged and also ends as none, so callers see one
        // outcome for all of these.
        if (isValidId(id))
            co_return id;
    } catch (const supabase::BackendError& e) {
        qCDebug(lcGroups) << "identifier not resolved:" << e.code;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<GroupProfile>> GroupService::searchInviteCandidates(QString text,
                                                                      QStringList excluded) {
    QString cleaned = text;
    // Commas become blanks, so "ali,omar" is searched as "ali omar", and input made only of commas
    // and blanks ends as empty and sends nothing.
    cleaned.replace(u',', u' ');
    cleaned = cleaned.trimmed();
    QList<GroupProfile> out;
    if (cleaned.isEmpty())
        co_return out;
    auto query = m_requests->from(kProfiles)
                     .select(kProfileColumns)
                     .or_(group_rules::containsAnyFilter({u"name"_s, u"username"_s}, cleaned))
                     .limit(kCandidateLimit);
    const auto answer = co_await query;
    // The excluded ids are taken out after the limit has been applied, so 20 rows with 3 excluded
    // people among them give 17 candidates.
    for (const GroupProfile& p : listFromRows<GroupProfile>(answer.data))
        if (!excluded.contains(p.id))
            out.append(p);
    co_return out;
}

QCoro::Task<QString> GroupService::submitJoinRequest(QString groupId,
                                                     QList<QPair<QString, QString>> answers) {
    requireId(groupId);
    if (answers.size() > group_rules::kMaxQuestions)
        throw UserFacingError(u"عدد الإجابات أكبر من المسموح"_s);
    QJsonObject map;
    // Answers are keyed by the question's text, so if the same question occurs twice the later
    // answer replaces the earlier. The length is measured on the trimmed answer, which is also
    // what gets stored.
    for (const auto& [question, answer] : std::as_const(answers)) {
        if (answer.trimmed().size() > group_rules::kMaxAnswerLength)
            throw UserFacingError(u"الإجابة أطول من %1 حرف"_s.arg(group_rules::kMaxAnswerLength));
        map.insert(question, answer.trimmed());
    }
    const QString name = u"submit_group_join_request"_s;
    const QJsonObject args{{u"_group_id"_s, groupId}, {u"_answers"_s, map}};
    const QJsonValue id = co_await call(name, args);
    co_return id.toString();
}

// Reads only pending requests, newest first, and adds the requesters' profiles with a second
// request. A request whose profile does not come back stays in the list without one.
QCoro::Task<QList<GroupJoinRequest>> GroupService::fetchJoinRequests(QString groupId) {
    requireId(groupId);
    const supabase::OrderOptions newest{.ascending = false};
    auto query =
        m_requests->from(kRequests)
            .select(u"id,group_id,requester_id,answers,status,created_at,reviewed_at,review_note"_s)
            .eq(u"group_id"_s, groupId)
            .eq(u"status"_s, u"pending"_s)
            .order(u"created_at"_s, newest);
    const auto answer = co_await query;
    QList<GroupJoinRequest> out;
    QStringList requesters;
    for (const auto& row : membersOf(answer.data)) {
        if (!row)
            continue;
        GroupJoinRequest r;
        r.id = row->text(u"id");
        r.groupId = row->text(u"group_id");
        r.requesterId = row->text(u"requester_id");
        r.status = row->text(u"status");
        r.createdAt = row->text(u"created_at");
        const QJsonValue answers = row->map().value(u"answers"_s);
        if (answers.isObject()) {
            const QJsonObject object = answers.toObject();
            // QJsonObject goes through its keys in sorted order, so the answers follow the text of
            // the questions and not the order in which they were asked. An answer that is not text
            // becomes empty.
            for (auto it = object.begin(); it != object.end(); ++it)
                r.answers.append({it.key(), it.value().toString()});
        }
        // Each requester is asked for once, however many requests carry the same id.
        if (!r.requesterId.isEmpty() && !requesters.contains(r.requesterId))
            requesters.append(r.requesterId);
        out.append(r);
    }
    if (requesters.isEmpty())
        co_return out;
    auto people =
        m_requests->from(kProfiles).select(kProfileColumns).in(u"id"_s, jsonIds(requesters));
    const auto peopleAnswer = co_await people;
    QHash<QString, GroupProfile> byId;
    for (const GroupProfile& p : listFromRows<GroupProfile>(peopleAnswer.data))
        byId.insert(p.id, p);
    for (GroupJoinRequest& r : out)
        if (byId.contains(r.requesterId))
            r.profile = byId.value(r.requesterId);
    co_return out;
}

QCoro::Task<> GroupService::reviewJoinRequest(QString requestId, bool approve) {
    requireId(requestId);
    const QString name = u"review_group_join_request"_s;
    const QJsonObject args{
        {u"_request_id"_s, requestId}, {u"_approve"_s, approve}, {u"_note"_s, QJsonValue()}};
    co_await call(name, args);
}

// Returns the bare token; group_rules::inviteLink makes the address from it. Expiry and number of
// uses are sent as nulls, so this call sets no limit of its own.
QCoro::Task<QString> GroupService::createInviteLink(QString groupId, bool external) {
    requireId(groupId);
    const QString name = u"create_group_invite_link"_s;
    const QJsonObject args{{u"_group_id"_s, groupId},
                           {u"_is_external"_s, external},
                           {u"_expires_at"_s, QJsonValue()},
                           {u"_max_uses"_s, QJsonValue()}};
    const QJsonValue token = co_await call(name, args);
    co_return token.toString();
}

QCoro::Task<> GroupService::revokeInviteLink(QString token) {
    // A malformed token gets the same text as the backend's HG001, so the user sees one message
    // for a bad link wherever it is noticed.
    if (!group_rules::isWellFormedToken(token))
        throw UserFacingError(u"رابط الدعوة غير صالح أو انتهت صلاحيته"_s);
    const QString name = u"revoke_group_invite_link"_s;
    const QJsonObject args{{u"_token"_s, token}};
    co_await call(name, args);
}

QCoro::Task<QString> GroupService::acceptInviteLink(QString token) {
    // A token of any other shape is refused before it is sent.
    if (!group_rules::isWellFormedToken(token))
        throw UserFacingError(u"رابط الدعوة غير صالح أو انتهت صلاحيته"_s);
    const QString name = u"accept_group_invite_link"_s;
    const QJsonObject args{{u"_token"_s, token}};
    const QJsonValue id = co_await call(name, args);
    co_return id.toString();
}

// ---- Members ----

QCoro::Task<QList<GroupMember>> GroupService::fetchMembers(QString groupId) {
    // The list is put together from three requests: memberships, then profiles, then mutes. They
    // run one after another, and if one fails the whole call fails and no partial list is
    // returned.
    requireId(groupId);
    auto rows = m_requests->from(kMembers)
                    .select(u"id,group_id,user_id,role,joined_at"_s)
                    .eq(u"group_id"_s, groupId);
    const auto answer = co_await rows;
    QList<GroupMember> out;
    QStringList ids;
    for (const auto& row : membersOf(answer.data)) {
        if (!row)
            continue;
        GroupMember m;
        m.id = row->text(u"id");
        m.groupId = row->text(u"group_id");
        m.userId = row->text(u"user_id");
        // A row without a role counts as a plain member, the standing with the fewest rights.
        m.role = row->text(u"role", u"member"_s);
        m.joinedAt = row->time(u"joined_at");
        if (!m.userId.isEmpty() && !ids.contains(m.userId))
            ids.append(m.userId);
        out.append(m);
    }
    // Without any user ids there are no profiles to ask for. A member whose profile is not
    // returned stays in the list, only without name and picture.
    if (!ids.isEmpty()) {
        auto people = m_requests->from(kProfiles).select(kProfileColumns).in(u"id"_s, jsonIds(ids));
        const auto peopleAnswer = co_await people;
        QHash<QString, GroupProfile> byId;
        for (const GroupProfile& p : listFromRows<GroupProfile>(peopleAnswer.data))
            byId.insert(p.id, p);
        for (GroupMember& m : out)
            if (byId.contains(m.userId))
                m.profile = byId.value(m.userId);
    }
    auto mutes =
        m_requests->from(kMutes)
            .select(u"user_id,muted_until"_s)
            .eq(u"group_id"_s, groupId)
            .gt(u"muted_until"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const auto mutesAnswer = co_await mutes;
    QHash<QString, QDateTime> until;
    for (const auto& row : membersOf(mutesAnswer.data)) {
        if (!row)
            continue;
        const QDateTime t = row->time(u"muted_until");
        // A mute without a readable end or user is ignored, which leaves mutedUntil unset for that
        // member.
        if (t.isValid() && !row->text(u"user_id").isEmpty())
            until.insert(row->text(u"user_id"), t);
    }
    for (GroupMember& m : out)
        if (until.contains(m.userId))
            m.mutedUntil = until.value(m.userId);
    co_return out;
}

QCoro::Task<> GroupService::promoteToAdmin(QString groupId, QString userId) {
    const QString role = u"admin"_s;
    co_await setRole(groupId, userId, role);
}

QCoro::Task<> GroupService::demoteToMember(QString groupId, QString userId) {
    const QString role = u"member"_s;
    co_await setRole(groupId, userId, role);
}

// Shared by promoting and demoting. The changed ids are asked for with select because an update
// that a policy blocks is no error for the backend: it simply touches no rows, and the empty
// answer is the only sign of it.
QCoro::Task<> GroupService::setRole(QString groupId, QString userId, QString role) {
    requireId(groupId);
    try {
        auto request = m_requests->from(kMembers)
                           .update(QJsonObject{{u"role"_s, role}})
                           .eq(u"group_id"_s, groupId)
                           .eq(u"user_id"_s, userId)
                           .select(u"id"_s);
        const auto answer = co_await request;
        // A refused row is no row: the policy hides it.
        if (answer.data.toArray().isEmpty())
            throw UserFacingError(u"ليست لديك صلاحية لهذا الإجراء"_s);
    } catch (const UserFacingError&) {
        throw;
    } catch (...) {
        rethrowWorded();
    }
}

// Removal asks for the deleted ids for the same reason as setRole: an empty answer means that
// nothing was removed, and it is reported as a missing permission.
QCoro::Task<> GroupService::removeMember(QString groupId, QString userId) {
    requireId(groupId);
    try {
        auto request = m_requests->from(kMembers)
                           .remove()
                           .eq(u"group_id"_s, groupId)
                           .eq(u"user_id"_s, userId)
                           .select(u"id"_s);
        const auto answer = co_await request;
        if (answer.data.toArray().isEmpty())
            throw UserFacingError(u"ليست لديك صلاحية لهذا الإجراء"_s);
    } catch (const UserFacingError&) {
        throw;
    } catch (...) {
        rethrowWorded();
    }
}

QCoro::Task<QDateTime> GroupService::muteMember(QString groupId, QString userId, QString duration) {
    requireId(groupId);
    const QString name = u"set_group_member_mute"_s;
    const QJsonObject args{{u"_group_id"_s, groupId},
                           {u"_user_id"_s, userId},
                           {u"_duration"_s, duration},
                           {u"_reason"_s, u"تم الكتم بواسطة الإدارة"_s}};
    // The backend works out the end of the mute from the duration and returns it as text. A reply
    // that is no ISO time is treated as a failure, so callers always get a valid time or an
    // exception.
    const QJsonValue ends = co_await call(name, args);
    const QDateTime at = QDateTime::fromString(ends.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        throw UserFacingError(u"تعذر كتم العضو"_s);
    co_return at;
}

QCoro::Task<> GroupService::unmuteMember(QString groupId, QString userId) {
    requireId(groupId);
    const QString name = u"unmute_group_member"_s;
    const QJsonObject args{{u"_group_id"_s, groupId}, {u"_user_id"_s, userId}};
    co_await call(name, args);
}

// ---- Messages ----

QCoro::Task<QList<ChatGroupMessage>> GroupService::fetchMessages(QString groupId) {
    requireId(groupId);
    // Sorting newest first makes the limit keep the latest messages, and the reversal below puts
    // them in reading order. Of messages 1 to 120 with a limit of 50, the rows arrive as 120 down
    // to 71 and are returned as 71 up to 120.
    const supabase::OrderOptions newest{.ascending = false};
    auto query = m_requests->from(kMessages)
                     .select(u"*"_s)
                     .eq(u"group_id"_s, groupId)
                     .order(u"created_at"_s, newest)
                     .limit(kLiveMessages);
    const auto answer = co_await query;
    QList<ChatGroupMessage> list = listFromRows<ChatGroupMessage>(answer.data);
    std::reverse(list.begin(), list.end());
    co_return list;
}

// The stream belongs to context and ends with it. It keeps a reference to this service, which
// therefore has to outlive it, and it delivers nothing until its listen() is called.
GroupMessagesStream* GroupService::messagesStream(QString groupId, QObject* context) {
    return new GroupMessagesStream(*this, std::move(groupId), context);
}

// Used for texts and, by sendFile, for stored files, whose content is then the path in the bucket.
// Missing attachments are written as an empty array, so readers of the column do not meet a null.
QCoro::Task<> GroupService::sendMessage(QString content, QString groupId, QString senderId,
                                        QString messageType, QJsonValue attachments) {
    requireId(groupId);
    if (content.size() > group_rules::kMaxMessageLength)
        throw UserFacingError(
            u"الرسالة طويلة جدًا: الحد %1 حرف."_s.arg(group_rules::kMaxMessageLength));
    const QJsonObject row{{u"group_id"_s, groupId},
                          {u"sender_id"_s, senderId},
                          {u"content"_s, content},
                          {u"message_type"_s, messageType},
                          {u"attachments"_s, attachments.isUndefined() || attachments.isNull()
                                                 ? QJsonValue(QJsonArray())
                                                 : attachments}};
    const supabase::PostgrestFilterBuilder insert = m_requests->from(kMessages).insert(row);
    co_await worded(insert);
}

// Uploads first and writes the message afterwards, so a message never points to a file that is not
// there yet. The caller gets an exception if either step fails.
QCoro::Task<> GroupService::sendFile(QString groupId, QString senderId, QString messageType,
                                     QByteArray bytes, QString fileName, QString contentType) {
    requireId(groupId);
    if (bytes.size() > group_rules::kMaxFileBytes)
        throw UserFacingError(u"حجم الملف أكبر من الحد المسموح (1000MB)"_s);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    // The name goes into the object's path: only the shape the bucket's rule takes.
    static const QRegularExpression plain(u"^[a-z0-9]{1,10}$"_s);
    // "Photo.JPG" gives jpg and "a.tar.gz" gives gz, while a name without a dot, or with an
    // extension in other letters or over ten characters, is stored as bin.
    if (!plain.match(extension).hasMatch())
        extension = u"bin"_s;
    // The time in milliseconds names the object, so the path carries nothing of the original name
    // but its extension, as in "groups/<id>/1700000000000.pdf".
    const QString path = u"groups/"_s + groupId + u"/"_s +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + u"."_s + extension;
    supabase::FileOptions options;
    if (!contentType.isEmpty())
        options.contentType = contentType;
    try {
        auto upload = m_requests->bucket(kFilesBucket).upload(path, bytes, options);
        co_await upload;
    } catch (...) {
        rethrowWorded();
    }
    QJsonValue attachments = QJsonArray();
    // Since the path does not keep the original name, a "file" message carries it here, cut to 255
    // characters; other types send an empty array.
    if (messageType == u"file"_s)
        attachments = QJsonObject{{u"name"_s, fileName.left(255)}};
    try {
        co_await sendMessage(path, groupId, senderId, messageType, attachments);
    } catch (...) {
        // The refused message leaves no file behind.
        auto remove = m_requests->bucket(kFilesBucket).remove(QStringList{path});
        // co_await is not allowed in a catch block, so the removal is started on its own and not
        // waited for. The caller gets the error of the message itself, whatever becomes of the
        // cleanup.
        spawn(std::move(remove), u"group file cleanup"_s);
        throw;
    }
}

// The row is kept and overwritten: its content becomes the fixed notice and its type "text", so a
// former picture or file is no longer shown as one. An empty answer means no row was changed and
// is reported as a failure.
QCoro::Task<> GroupService::deleteMessageForAll(QString messageId) {
    requireId(messageId);
    const QJsonObject change{{u"content"_s, deletedMessageText()}, {u"message_type"_s, u"text"_s}};
    try {
        auto request =
            m_requests->from(kMessages).update(change).eq(u"id"_s, messageId).select(u"id"_s);
        const auto answer = co_await request;
        if (answer.data.toArray().isEmpty())
            throw UserFacingError(u"فشل حذف الرسالة"_s);
    } catch (const UserFacingError&) {
        throw;
    } catch (...) {
        rethrowWorded();
    }
}

// Content that is not a path in the group bucket is returned unchanged, so callers can pass any
// message's content. For stored files the address is signed for 3600 seconds, one hour; keep the
// path and ask again rather than storing the address.
QCoro::Task<QString> GroupService::mediaAddress(QString content) {
    if (!isGroupFile(content))
        co_return content;
    auto sign = m_requests->bucket(kFilesBucket).createSignedUrl(content, kSignedSeconds);
    const QString url = co_await sign;
    co_return url;
}

// ---- Pictures ----

QCoro::Task<QString> GroupService::uploadNewGroupPicture(QByteArray jpeg, qint64 nowMs) {
    if (!m_media)
        throw UserFacingError(u"تعذر رفع الصورة"_s);
    // The caller's time takes the place of the group id that updateGroup uses in its path:
    // 1700000000000 gives "avatars/groups/new_1700000000000.jpg". The returned address is in the
    // form createGroup takes as avatarUrl.
    const QString path = u"avatars/groups/new_"_s + QString::number(nowMs) + u".jpg"_s;
    const QString noType;
    const QString address = co_await m_media->uploadMediaWithContentType(jpeg, path, noType);
    co_return address;
}

} // namespace halvio
