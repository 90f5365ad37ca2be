// The space writes, the posts of a space, invitations and roles.
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/user_facing_error.h"
#include "app/core/visible_name.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/posts/new_post.h"
#include "app/posts/post_reads_api.h"
#include "app/spaces/spaces_api.h"
#include "app/spaces/spaces_logging.h"
#include "app/spaces/spaces_tables.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QDateTime>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace halvio::spaces_tables;

namespace halvio {

namespace {

const QString kSignIn = u"يجب تسجيل الدخول أولاً"_s;
const QString kNotAllowed = u"ليس لديك صلاحية لتعديل هذه المساحة"_s;
const QString kUsernameRule = u"المعرف الفريد يجب أن يحتوي على أحرف وأرقام فقط (3-30 حرف)"_s;
const QString kUsernameTaken = u"هذا المعرف الفريد مستخدم بالفعل"_s;

// The text a screen shows after its prefix: our own messages as they are, the backend's
// refusals in Arabic.
QString reasonOf(const std::exception& e) {
    if (const auto* user = dynamic_cast<const UserFacingError*>(&e))
        return user->message();
    if (const auto* backend = dynamic_cast<const supabase::BackendError*>(&e)) {
        if (backend->code == u"23505")
            return kUsernameTaken;
        if (backend->code == u"23514" || backend->code == u"22P02" || backend->code == u"22001")
            return u"قيمة غير صالحة"_s;
        if (backend->code == u"42501" || backend->status == 403)
            return kNotAllowed;
        if (backend->kind == supabase::BackendError::Kind::Network ||
            backend->kind == supabase::BackendError::Kind::Timeout)
            return u"تعذّر الاتصال بالخادم"_s;
    }
    return ErrorUtils::errorText(e);
}

[[noreturn]] void failWith(const QString& prefix, const std::exception& e) {
    // The screens tell a lost connection apart: the cause travels with the message.
    throw UserFacingError(prefix + reasonOf(e), ErrorUtils::isNetworkError(&e));
}

// The yes or no a function answers.
QCoro::Task<bool> yesOf(supabase::PostgrestFilterBuilder call) {
    const supabase::PostgrestResponse answer = co_await call;
    co_return answer.data.toBool();
}

// A refusal known before or after the call, worded as the call's own failures are.
[[noreturn]] void refuse(const QString& prefix, const QString& reason) {
    failWith(prefix, UserFacingError(reason));
}

QString requireSignedIn(supabase::SupabaseClient& client, const QString& prefix) {
    const auto me = api::canonicalUserId(client);
    if (!me)
        refuse(prefix, kSignIn);
    return *me;
}

std::optional<QString> nameRefusal(const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > SpacesApi::kMaxNameLength)
        return u"اسم المساحة مطلوب (حتى 200 حرف)"_s;
    return std::nullopt;
}

std::optional<QString> descriptionRefusal(const QString& description) {
    if (description.size() > SpacesApi::kMaxDescriptionLength)
        return u"الوصف طويل جدًا: الحد 5000 حرف"_s;
    return std::nullopt;
}

} // namespace

QCoro::Task<> SpacesApi::requireOwner(QString spaceId, QString me) {
    const auto answer =
        co_await m_requests->from(kSpaces).select(u"owner_id"_s).eq(u"id"_s, spaceId).maybeSingle();
    if (answer.data.toObject().value(u"owner_id"_s).toString() != me)
        throw UserFacingError(kNotAllowed);
}

QCoro::Task<Space> SpacesApi::createSpace(QString name, QString description, SpaceCategory category,
                                          SpacePrivacy privacy, SpaceContentSwitches switches) {
    const QString prefix = u"فشل في إنشاء المساحة: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    std::optional<QString> refusal = nameRefusal(name);
    if (!refusal)
        refusal = VisibleName::refusal(name);
    if (!refusal)
        refusal = descriptionRefusal(description);
    if (refusal)
        refuse(prefix, *refusal);
    try {
        const QJsonObject row{{u"owner_id"_s, me},
                              {u"name"_s, name},
                              {u"description"_s, description},
                              {u"category"_s, SpaceEnums::toString(category)},
                              {u"privacy"_s, SpaceEnums::toString(privacy)},
                              {u"social_links"_s, QJsonObject()},
                              {u"status"_s, u"active"_s},
                              {u"allow_text"_s, switches.allowText},
                              {u"allow_images"_s, switches.allowImages},
                              {u"allow_video"_s, switches.allowVideo},
                              {u"notify_new_posts"_s, switches.notifyNewPosts}};
        const auto answer = co_await m_requests->from(kSpaces).insert(row).select().single();
        co_return Space::fromJson(answer.data.toObject()).copyWith({.isOwner = true});
    } catch (const std::exception& e) {
        failWith(prefix, e);
    }
}

QCoro::Task<Space> SpacesApi::updateSpace(QString spaceId, SpaceEdit edit) {
    const QString prefix = u"فشل في تحديث المساحة: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    std::optional<QString> refusal = nameRefusal(edit.name);
    if (!refusal)
        refusal = descriptionRefusal(edit.description);
    if (!refusal && edit.website && !edit.website->isEmpty() && !isOpenableLink(*edit.website))
        refusal = u"رابط الموقع يجب أن يبدأ بـ http أو https"_s;
    if (refusal)
        refuse(prefix, *refusal);
    try {
        QJsonObject changes{{u"name"_s, edit.name},
                            {u"description"_s, edit.description},
                            {u"category"_s, SpaceEnums::toString(edit.category)},
                            {u"privacy"_s, SpaceEnums::toString(edit.privacy)}};
        if (edit.goal)
            changes.insert(u"goal"_s, *edit.goal);
        if (edit.profession)
            changes.insert(u"profession"_s, *edit.profession);
        if (edit.phoneNumber)
            changes.insert(u"phone_number"_s, *edit.phoneNumber);
        if (edit.email)
            changes.insert(u"email"_s, *edit.email);
        if (edit.website)
            changes.insert(u"website"_s, *edit.website);
        QJsonObject links;
        for (auto it = edit.socialLinks.begin(); it != edit.socialLinks.end(); ++it)
            links.insert(it.key(), it.value());
        changes.insert(u"social_links"_s, links);
        const auto answer = co_await m_requests->from(kSpaces)
                                .update(changes)
                                .eq(u"id"_s, spaceId)
                                .eq(u"owner_id"_s, me)
                                .select()
                                .single();
        co_return Space::fromJson(answer.data.toObject()).copyWith({.isOwner = true});
    } catch (const std::exception& e) {
        failWith(prefix, e);
    }
}

QCoro::Task<std::optional<QString>>
SpacesApi::updateSpaceUsername(QString spaceId, std::optional<QString> username) {
    const QString prefix = u"فشل في تحديث المعرف الفريد: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    const QString lowered = username.value_or(QString()).trimmed().toLower();
    if (!lowered.isEmpty() && !isValidUsername(lowered))
        refuse(prefix, kUsernameRule);
    try {
        co_await requireOwner(spaceId, me);
        const QJsonValue stored = lowered.isEmpty() ? QJsonValue(QJsonValue::Null) : lowered;
        // The unique index decides a name held by another space in any letter case, also one
        // this user cannot read.
        const QJsonObject change{{u"username"_s, stored}};
        const auto answer = co_await m_requests->from(kSpaces)
                                .update(change)
                                .eq(u"id"_s, spaceId)
                                .eq(u"owner_id"_s, me)
                                .select(u"username"_s)
                                .single();
        const QJsonValue now = answer.data.toObject().value(u"username"_s);
        co_return now.isString() ? std::optional<QString>(now.toString()) : std::nullopt;
    } catch (const std::exception& e) {
        failWith(prefix, e);
    }
}

QCoro::Task<bool> SpacesApi::deleteSpace(QString spaceId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    const supabase::PostgrestFilterBuilder remove = m_requests->from(kSpaces)
                                                        .remove()
                                                        .eq(u"id"_s, spaceId)
                                                        .eq(u"owner_id"_s, *me)
                                                        .select(u"id"_s);
    auto removed = api::touchedAny(remove);
    co_return co_await api::softly(std::move(removed), false, lcSpaces, "space delete");
}

QCoro::Task<bool> SpacesApi::updateSpacePrivacy(QString spaceId, QString privacy) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    const auto refused = [](const QString& reason) {
        qCDebug(lcSpaces) << "❌ خطأ في تحديث خصوصية المساحة: " << reason;
    };
    if (!SpaceEnums::privacyFrom(privacy)) {
        refused(u"قيمة غير صالحة"_s);
        co_return false;
    }
    try {
        const QJsonObject change{{u"privacy"_s, privacy}};
        const auto answer = co_await m_requests->from(kSpaces)
                                .update(change)
                                .eq(u"id"_s, spaceId)
                                .eq(u"owner_id"_s, *me)
                                .select(u"id"_s);
        if (!answer.data.toArray().isEmpty())
            co_return true;
        refused(kNotAllowed);
    } catch (const std::exception& e) {
        refused(reasonOf(e));
    }
    co_return false;
}

QCoro::Task<QList<Website>> SpacesApi::updateSpaceWebsites(QString spaceId,
                                                           QList<Website> websites) {
    const QString prefix = u"فشل في تحديث المواقع الإلكترونية: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    QJsonArray list;
    for (Website w : websites) {
        if (!isOpenableLink(w.url))
            refuse(prefix, u"رابط غير صالح: يجب أن يبدأ بـ http أو https"_s);
        if (w.name.trimmed().isEmpty())
            refuse(prefix, u"اسم الموقع مطلوب"_s);
        if (w.id.isEmpty())
            w.id = QString::number(QDateTime::currentMSecsSinceEpoch());
        list.append(w.toJson());
    }
    try {
        const QJsonObject change{{u"websites"_s, list}};
        const auto answer = co_await m_requests->from(kSpaces)
                                .update(change)
                                .eq(u"id"_s, spaceId)
                                .eq(u"owner_id"_s, me)
                                .select(u"websites"_s);
        const QJsonArray rows = answer.data.toArray();
        if (!rows.isEmpty()) {
            QList<Website> out;
            for (const QJsonValue& w : rows.first().toObject().value(u"websites"_s).toArray())
                out.append(Website::fromJson(w.toObject()));
            co_return out;
        }
    } catch (const std::exception& e) {
        failWith(prefix, e);
    }
    // No row came back: the space is not this user's.
    refuse(prefix, kNotAllowed);
}

QCoro::Task<QString> SpacesApi::uploadPicture(QString spaceId, QByteArray picture, QString folder,
                                              QString prefix) {
    // Unworded: the caller's handler puts its own words before it.
    const QString me = requireSignedIn(m_client, QString());
    if (!m_options.media)
        throw UserFacingError(u"رفع الصور غير متاح"_s);
    co_await requireOwner(spaceId, me);
    const QString path = u"spaces/"_s + folder + u"/"_s + prefix + spaceId + u"_"_s +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + u".jpg"_s;
    co_return co_await m_options.media->uploadMedia(picture, path);
}

QCoro::Task<QString> SpacesApi::updateSpaceCover(QString spaceId, QByteArray picture) {
    try {
        const QString url =
            co_await uploadPicture(spaceId, picture, u"covers"_s, u"space_cover_"_s);
        const QJsonObject change{{u"cover_image"_s, url}};
        const auto answer =
            co_await m_requests->from(kSpaces).update(change).eq(u"id"_s, spaceId).select(u"id"_s);
        if (!answer.data.toArray().isEmpty())
            co_return url;
    } catch (const std::exception& e) {
        failWith(u"فشل في تحديث صورة الغلاف: "_s, e);
    }
    refuse(u"فشل في تحديث صورة الغلاف: "_s, kNotAllowed);
}

QCoro::Task<QString> SpacesApi::updateSpaceAvatar(QString spaceId, QByteArray picture) {
    try {
        const QString url =
            co_await uploadPicture(spaceId, picture, u"avatars"_s, u"space_avatar_"_s);
        const QJsonObject change{{u"avatar_url"_s, url}, {u"profile_image"_s, url}};
        const auto answer =
            co_await m_requests->from(kSpaces).update(change).eq(u"id"_s, spaceId).select(u"id"_s);
        if (!answer.data.toArray().isEmpty())
            co_return url;
    } catch (const std::exception& e) {
        failWith(u"فشل في تحديث صورة الملف الشخصي: "_s, e);
    }
    refuse(u"فشل في تحديث صورة الملف الشخصي: "_s, kNotAllowed);
}

QCoro::Task<bool> SpacesApi::toggleSpaceFollow(QString spaceId) {
    const QString prefix = u"فشل في تحديث المتابعة: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    try {
        const auto existing = co_await m_requests->from(kFollowers)
                                  .select(u"id"_s)
                                  .eq(u"space_id"_s, spaceId)
                                  .eq(u"follower_id"_s, me)
                                  .maybeSingle();
        if (existing.data.isObject()) {
            co_await m_requests->from(kFollowers)
                .remove()
                .eq(u"space_id"_s, spaceId)
                .eq(u"follower_id"_s, me);
            co_return false;
        }
        const QJsonObject row{{u"space_id"_s, spaceId}, {u"follower_id"_s, me}};
        co_await m_requests->from(kFollowers).insert(row);
    } catch (const std::exception& e) {
        failWith(prefix, e);
    }
    // The owner hears of the follow; a failed notice costs nothing.
    try {
        const auto space = co_await m_requests->from(kSpaces)
                               .select(u"owner_id,name"_s)
                               .eq(u"id"_s, spaceId)
                               .maybeSingle();
        const JsonRow row(space.data.toObject());
        const QString owner = row.text(u"owner_id");
        if (m_options.notifications && !owner.isEmpty() && owner != me)
            co_await m_options.notifications->notifySpaceFollow(me, spaceId, row.text(u"name"),
                                                                owner);
    } catch (const std::exception&) {
    }
    co_return true;
}

QCoro::Task<> SpacesApi::incrementSpaceViews(QString spaceId) {
    const auto me = currentUserId();
    if (!me)
        co_return;
    try {
        // The row is the viewer's own; the counter follows it by trigger.
        const QJsonObject row{{u"space_id"_s, spaceId}, {u"viewer_id"_s, *me}};
        co_await m_requests->from(kViews).insert(row);
        qCDebug(lcSpaces) << "👁️ تم زيادة مشاهدات المساحة: " << spaceId;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في زيادة مشاهدات المساحة: " << ErrorUtils::errorText(e);
    }
}

// ---- Posts of a space ----

QCoro::Task<QList<Post>> SpacesApi::fetchPostsBySpace(QString spaceId) {
    try {
        const auto space = co_await m_requests->from(kSpaces)
                               .select(u"name,owner_id,avatar_url,profile_image"_s)
                               .eq(u"id"_s, spaceId)
                               .single();
        const JsonRow place(space.data.toObject());
        const QString spaceName = place.text(u"name");
        QString spaceAvatar = place.text(u"avatar_url");
        if (spaceAvatar.isEmpty())
            spaceAvatar = place.text(u"profile_image");
        const supabase::OrderOptions newest{.ascending = false};
        const auto answer =
            co_await m_requests->from(kPosts)
                .select(u"*,profiles!posts_user_id_fkey(name,avatar_url,is_verified,"
                        "is_gold_verified)"_s)
                .eq(u"space_id"_s, spaceId)
                .order(u"created_at"_s, newest);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<QJsonObject> rows;
        QList<Post> posts;
        for (const auto& member : membersOf(answer.data)) {
            if (!member)
                continue;
            QJsonObject row = member->map();
            const JsonRow r(row);
            if (r.flag(u"is_story")) {
                const QDateTime at = r.time(u"created_at");
                const qint64 hours = r.integer(u"story_duration", 24);
                if (!at.isValid() || at.addSecs(hours * 3600) <= now)
                    continue;
            }
            const JsonRow author(r.object(u"profiles"));
            QString authorName = author.text(u"name").trimmed();
            if (authorName.isEmpty())
                authorName = u"مستخدم"_s;
            row.insert(u"author_name"_s, authorName);
            row.insert(u"author_avatar"_s, author.text(u"avatar_url").trimmed());
            row.insert(u"author_is_verified"_s, author.flag(u"is_verified"));
            row.insert(u"space_name"_s, spaceName);
            row.insert(u"space_avatar"_s, spaceAvatar);
            row.insert(u"post_source_type"_s, u"space_post"_s);
            try {
                Post p = Post::fromMap(row);
                if (p.createdAt > now.addSecs(60))
                    p.createdAt = now;
                p.isGoldVerified = author.flag(u"is_gold_verified");
                rows.append(row);
                posts.append(std::move(p));
            } catch (const std::exception& e) {
                qCDebug(lcSpaces) << "space post skipped:" << e.what();
            }
        }
        if (m_options.posts) {
            posts = co_await m_options.posts->linkSharedOriginals(rows, std::move(posts));
            posts = co_await m_options.posts->addReactionsAndStats(std::move(posts));
        }
        co_return posts;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في جلب منشورات المساحة: " << ErrorUtils::errorText(e);
    }
    co_return {};
}

// ---- Follow invitations ----

QCoro::Task<> SpacesApi::inviteUserToFollowSpace(QString spaceId, QString userId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول"_s);
    if (userId == *me)
        throw UserFacingError(u"لا يمكنك دعوة نفسك"_s);
    const auto space = co_await m_requests->from(kSpaces)
                           .select(u"id,owner_id"_s)
                           .eq(u"id"_s, spaceId)
                           .maybeSingle();
    if (!space.data.isObject())
        throw UserFacingError(u"المساحة غير موجودة"_s);
    const QString owner = space.data.toObject().value(u"owner_id"_s).toString();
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

QCoro::Task<bool> SpacesApi::respondToSpaceFollowInvite(bool accept, QString inviteId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول"_s);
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
    if (invite.text(u"invited_user_id") != *me)
        throw UserFacingError(u"لا تملك صلاحية الرد على هذه الدعوة"_s);
    if (invite.text(u"status") != u"pending")
        throw UserFacingError(u"تم التعامل مع هذه الدعوة سابقًا"_s);
    throw UserFacingError(u"تعذّر تسجيل الرد"_s);
}

// ---- Roles ----

QCoro::Task<QList<SpacePerson>> SpacesApi::getSpaceMembersWithRoles(QString spaceId) {
    try {
        const auto roles = co_await m_requests->from(kRoles)
                               .select(u"user_id,role"_s)
                               .eq(u"space_id"_s, spaceId)
                               .order(u"created_at"_s);
        QJsonArray ids;
        for (const QJsonValue& v : roles.data.toArray())
            if (const QString id = v.toObject().value(u"user_id"_s).toString(); !id.isEmpty())
                ids.append(id);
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
        for (const QJsonValue& v : roles.data.toArray()) {
            const JsonRow r(v.toObject());
            const QString id = r.text(u"user_id");
            if (id.isEmpty())
                continue;
            const JsonRow p = byId.value(id);
            const QString role = r.text(u"role");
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

QCoro::Task<std::optional<QString>> SpacesApi::getCurrentUserRole(QString spaceId) {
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

QCoro::Task<bool> SpacesApi::changeMemberRole(QString spaceId, QString userId, QString role) {
    if (!assignableRoles().contains(role)) {
        qCDebug(lcSpaces) << "هذا الدور غير مسموح به." << role;
        co_return false;
    }
    const QJsonObject change{{u"role"_s, role}};
    const supabase::PostgrestFilterBuilder update = m_requests->from(kRoles)
                                                        .update(change)
                                                        .eq(u"space_id"_s, spaceId)
                                                        .eq(u"user_id"_s, userId)
                                                        .select(u"id"_s);
    auto changed = api::touchedAny(update);
    co_return co_await api::softly(std::move(changed), false, lcSpaces, "role change");
}

QCoro::Task<bool> SpacesApi::removeMemberFromSpace(QString spaceId, QString userId) {
    const supabase::PostgrestFilterBuilder remove = m_requests->from(kRoles)
                                                        .remove()
                                                        .eq(u"space_id"_s, spaceId)
                                                        .eq(u"user_id"_s, userId)
                                                        .select(u"id"_s);
    auto removed = api::touchedAny(remove);
    co_return co_await api::softly(std::move(removed), false, lcSpaces, "role holder removal");
}

QCoro::Task<QJsonObject> SpacesApi::inviteUserToSpace(QString spaceId, QString usernameOrEmail,
                                                      QString role, QString spaceName) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول"_s);
    if (!assignableRoles().contains(role))
        throw UserFacingError(u"الدور المحدد غير مدعوم لهذه الدعوة"_s);
    const QString typed = usernameOrEmail.trimmed();
    if (typed.isEmpty() || typed.size() > 320)
        throw UserFacingError(u"أدخل اسم المستخدم أو البريد الإلكتروني"_s);
    try {
        // By user name, else by an address its owner shows (the backend's consent rule).
        QString invitee;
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
        QJsonObject row{{u"space_id"_s, spaceId}, {u"inviter_id"_s, *me}, {u"role"_s, role}};
        if (invitee.isEmpty())
            row.insert(u"invitee_email"_s, typed);
        else
            row.insert(u"invitee_id"_s, invitee);
        const auto answer = co_await m_requests->from(kInvitations).insert(row).select().single();
        const QJsonObject stored = answer.data.toObject();
        const QString token = stored.value(u"token"_s).toString();
        if (!invitee.isEmpty() && m_options.notifications) {
            const QJsonObject data{{u"space_id"_s, spaceId},
                                   {u"space_name"_s, spaceName},
                                   {u"role"_s, role},
                                   {u"token"_s, token}};
            const QString type = u"space_invite"_s;
            co_await m_options.notifications->createNotification(invitee, *me, type, token, data);
        }
        co_return stored;
    } catch (const std::exception& e) {
        qCDebug(lcSpaces) << "❌ خطأ في إرسال دعوة للمساحة: " << ErrorUtils::errorText(e);
        if (dynamic_cast<const UserFacingError*>(&e))
            throw;
        throw UserFacingError(u"فشل إرسال الدعوة: "_s + reasonOf(e));
    }
}

QCoro::Task<bool> SpacesApi::acceptInvitation(QString token) {
    if (!currentUserId())
        co_return false;
    const supabase::RpcArguments args{{u"p_token"_s, token}};
    auto answered = yesOf(m_requests->rpc(u"accept_space_invitation"_s, args));
    co_return co_await api::softly(std::move(answered), false, lcSpaces, "invitation accept");
}

QCoro::Task<bool> SpacesApi::updateInvitationStatusByToken(QString token) {
    if (!currentUserId())
        co_return false;
    const supabase::RpcArguments args{{u"p_token"_s, token}};
    auto answered = yesOf(m_requests->rpc(u"decline_space_invitation"_s, args));
    co_return co_await api::softly(std::move(answered), false, lcSpaces, "invitation decline");
}

} // namespace halvio
