// The space writes and the posts of a space.
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/user_facing_error.h"
#include "app/core/visible_name.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/posts/new_post.h"
#include "app/posts/post_reads_api.h"
#include "app/spaces/space_refusals.h"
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
const QString kNotAllowed = spaceNotAllowedText();
const QString kUsernameRule = u"المعرف الفريد يجب أن يحتوي على أحرف وأرقام فقط (3-30 حرف)"_s;

// Words every failure of a throwing call: the call's own prefix, then the reason drawn from the
// exception. Being noreturn, it lets a coroutine that must answer a value end in a catch block
// without a co_return.
[[noreturn]] void failWith(const QString& prefix, const std::exception& e) {
    // The screens tell a lost connection apart: the cause travels with the message.
    throw UserFacingError(prefix + spaceRefusalReason(e), ErrorUtils::isNetworkError(&e));
}

// A refusal known before or after the call, worded as the call's own failures are.
[[noreturn]] void refuse(const QString& prefix, const QString& reason) {
    failWith(prefix, UserFacingError(reason));
}

// Answers the user's id or throws with the call's prefix. The callers that pass a prefix run it
// before their try block: thrown inside, the refusal would be caught by their own handler and
// prefixed twice.
QString requireSignedIn(supabase::SupabaseClient& client, const QString& prefix) {
    const auto me = api::canonicalUserId(client);
    if (!me)
        refuse(prefix, kSignIn);
    return *me;
}

// Answers the refusal text, or none when the name may be stored. Blankness is judged on the
// trimmed name but length on the name as given, since that is what gets stored. A name of three
// spaces is refused, 200 units pass and 201 do not; size() counts UTF-16 units, so an emoji
// outside the basic plane counts as two.
std::optional<QString> nameRefusal(const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > SpacesApi::kMaxNameLength)
        return u"اسم المساحة مطلوب (حتى 200 حرف)"_s;
    return std::nullopt;
}

// An empty description passes; only the length is limited, with exactly 5000 units still accepted.
std::optional<QString> descriptionRefusal(const QString& description) {
    if (description.size() > SpacesApi::kMaxDescriptionLength)
        return u"الوصف طويل جدًا: الحد 5000 حرف"_s;
    return std::nullopt;
}

} // namespace

// Throws unless the space's stored owner is exactly `me`. The text carries no prefix, because each
// caller runs this under a handler that adds one.
QCoro::Task<> SpacesApi::requireOwner(QString spaceId, QString me) {
    const auto answer =
        co_await m_requests->from(kSpaces).select(u"owner_id"_s).eq(u"id"_s, spaceId).maybeSingle();
    // With no row to read, the data turns into an empty object and the owner into an empty text,
    // so a space that does not exist or cannot be read is refused like somebody else's.
    if (answer.data.toObject().value(u"owner_id"_s).toString() != me)
        throw UserFacingError(kNotAllowed);
}

// The arguments are taken by value because the coroutine suspends at its request, when references
// to a caller's temporaries could already dangle.
QCoro::Task<Space> SpacesApi::createSpace(QString name, QString description, SpaceCategory category,
                                          SpacePrivacy privacy, SpaceContentSwitches switches) {
    const QString prefix = u"فشل في إنشاء المساحة: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    // The checks run in order and the first refusal stands: a blank name is reported before an
    // overlong description. Nothing is sent until all of them pass.
    std::optional<QString> refusal = nameRefusal(name);
    if (!refusal)
        refusal = VisibleName::refusal(name);
    if (!refusal)
        refusal = descriptionRefusal(description);
    if (refusal)
        refuse(prefix, *refusal);
    // Only the request and the reading of its answer sit in the try block; the refusals above
    // already carry the prefix.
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
        // select() asks for the inserted row back, so the space answered is built from what the
        // backend stored, including columns it filled itself, not from the arguments.
        const auto answer = co_await m_requests->from(kSpaces).insert(row).select().single();
        // The row was inserted with this user as owner, so the flag is set here without another
        // read.
        co_return Space::fromJson(answer.data.toObject()).copyWith({.isOwner = true});
    } catch (const std::exception& e) {
        failWith(prefix, e);
    }
}

// Saves the whole edit form in one update. Name, description, category, privacy and social links
// are written each time; the optional fields only when the edit carries them.
QCoro::Task<Space> SpacesApi::updateSpace(QString spaceId, SpaceEdit edit) {
    const QString prefix = u"فشل في تحديث المساحة: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    std::optional<QString> refusal = nameRefusal(edit.name);
    if (!refusal)
        refusal = descriptionRefusal(edit.description);
    // An empty website passes, which is how a stored link is blanked; only a non-empty one has to
    // be an http or https link.
    if (!refusal && edit.website && !edit.website->isEmpty() && !isOpenableLink(*edit.website))
        refusal = u"رابط الموقع يجب أن يبدأ بـ http أو https"_s;
    if (refusal)
        refuse(prefix, *refusal);
    try {
        QJsonObject changes{{u"name"_s, edit.name},
                            {u"description"_s, edit.description},
                            {u"category"_s, SpaceEnums::toString(edit.category)},
                            {u"privacy"_s, SpaceEnums::toString(edit.privacy)}};
        // For this and the optional fields below, none leaves the stored column as it is, while a
        // present but empty text overwrites it with an empty one.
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
        // The links replace the stored object as a whole. If two links are stored and the edit
        // holds one of them, the other is gone; an empty map removes them all. A caller must pass
        // every link it wants to keep.
        changes.insert(u"social_links"_s, links);
        // The owner filter makes the update match nothing on another user's space. single()
        // demands exactly one row, so that case arrives as an error in the handler below rather
        // than as a silent success.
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
    // None, empty and blank all end as an empty text, which means clearing the name. Otherwise the
    // lowered form is checked and stored: " Ali_9 " becomes "ali_9".
    const QString lowered = username.value_or(QString()).trimmed().toLower();
    if (!lowered.isEmpty() && !isValidUsername(lowered))
        refuse(prefix, kUsernameRule);
    try {
        // Asked first so that a space of another user is refused in the words for a missing
        // permission. The update filters by owner too, but there a mismatch would only show as
        // single() finding no row.
        co_await requireOwner(spaceId, me);
        // A cleared name is stored as null, not as an empty text: by default a Postgres unique
        // index lets many rows hold null, while a second empty text would collide with the first.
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

// Unlike most writes here, a signed-out user gets false rather than a message, and no request is
// sent.
QCoro::Task<bool> SpacesApi::deleteSpace(QString spaceId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    // Asking for the id back makes the delete return the rows it removed. A delete whose filters
    // match nothing is no error to the backend, so the returned rows are what tells the two
    // outcomes apart.
    const supabase::PostgrestFilterBuilder remove = m_requests->from(kSpaces)
                                                        .remove()
                                                        .eq(u"id"_s, spaceId)
                                                        .eq(u"owner_id"_s, *me)
                                                        .select(u"id"_s);
    auto removed = api::touchedAny(remove);
    co_return co_await api::softly(std::move(removed), false, lcSpaces, "space delete");
}

// Reports each refusal and failure it meets as false, with the reason going to the debug log only;
// a caller has no text to show.
QCoro::Task<bool> SpacesApi::updateSpacePrivacy(QString spaceId, QString privacy) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    const auto refused = [](const QString& reason) {
        qCDebug(lcSpaces) << "❌ خطأ في تحديث خصوصية المساحة: " << reason;
    };
    // The privacy arrives as text and is written as given, so a value the enum does not know is
    // stopped here before any request.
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
        // An update that matches no row does not throw. An empty array therefore means that no
        // space with this id and owner was there to change.
        if (!answer.data.toArray().isEmpty())
            co_return true;
        refused(kNotAllowed);
    } catch (const std::exception& e) {
        refused(spaceRefusalReason(e));
    }
    co_return false;
}

// Replaces the whole stored list; an empty list clears it. One bad entry refuses the call before
// anything is sent, so a list is never stored in part.
QCoro::Task<QList<Website>> SpacesApi::updateSpaceWebsites(QString spaceId,
                                                           QList<Website> websites) {
    const QString prefix = u"فشل في تحديث المواقع الإلكترونية: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    QJsonArray list;
    // Each website is copied because a missing id is filled in below; an id already present is
    // kept.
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
        // single() is left out on purpose of the answer's shape: no match then comes back as an
        // empty array, which falls through to the permission refusal at the end instead of raising
        // an error.
        const auto answer = co_await m_requests->from(kSpaces)
                                .update(change)
                                .eq(u"id"_s, spaceId)
                                .eq(u"owner_id"_s, me)
                                .select(u"websites"_s);
        const QJsonArray rows = answer.data.toArray();
        if (!rows.isEmpty()) {
            QList<Website> out;
            // Read from the returned column rather than from the argument, so the screen shows
            // what the backend holds.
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

// Shared by cover and avatar: checks the user, the upload service and the ownership, in that
// order, then uploads and answers the picture's address. It does not touch the space row; the
// callers store the address.
QCoro::Task<QString> SpacesApi::uploadPicture(QString spaceId, QByteArray picture, QString folder,
                                              QString prefix) {
    // Unworded: the caller's handler puts its own words before it.
    const QString me = requireSignedIn(m_client, QString());
    if (!m_options.media)
        throw UserFacingError(u"رفع الصور غير متاح"_s);
    // Must come before the upload, or a refused user would still leave a file in the storage.
    co_await requireOwner(spaceId, me);
    // For space s1 with the cover arguments and a clock of 1700000000000, the path is
    // spaces/covers/space_cover_s1_1700000000000.jpg. The time gives a later upload a path of its
    // own.
    const QString path = u"spaces/"_s + folder + u"/"_s + prefix + spaceId + u"_"_s +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + u".jpg"_s;
    co_return co_await m_options.media->uploadMedia(picture, path);
}

// Uploads first and then points the row at the picture. The update filters by id alone, as
// uploadPicture has already compared the owner. Should the update fail, the uploaded file stays
// but the space keeps its former cover.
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
    // Reached when the update matched no row. It stands outside the try block so that the prefix
    // is added once.
    refuse(u"فشل في تحديث صورة الغلاف: "_s, kNotAllowed);
}

QCoro::Task<QString> SpacesApi::updateSpaceAvatar(QString spaceId, QByteArray picture) {
    try {
        const QString url =
            co_await uploadPicture(spaceId, picture, u"avatars"_s, u"space_avatar_"_s);
        // Both columns get the same address, because readers such as fetchPostsBySpace take
        // avatar_url and fall back to profile_image; writing one would let them disagree.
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

// Reads whether a follow row exists, then removes it or inserts one. The answer is the state after
// the call: true for followed, false for unfollowed.
QCoro::Task<bool> SpacesApi::toggleSpaceFollow(QString spaceId) {
    const QString prefix = u"فشل في تحديث المتابعة: "_s;
    const QString me = requireSignedIn(m_client, prefix);
    try {
        const auto existing = co_await m_requests->from(kFollowers)
                                  .select(u"id"_s)
                                  .eq(u"space_id"_s, spaceId)
                                  .eq(u"follower_id"_s, me)
                                  .maybeSingle();
        // maybeSingle() yields an object only when the row exists. The unfollow path answers from
        // here, so the owner gets no notice of it.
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
        // The follow is already stored at this point, hence the separate try block: an error here
        // must not be reported as a failed follow.
        const auto space = co_await m_requests->from(kSpaces)
                               .select(u"owner_id,name"_s)
                               .eq(u"id"_s, spaceId)
                               .maybeSingle();
        const JsonRow row(space.data.toObject());
        const QString owner = row.text(u"owner_id");
        // No notice goes out without a notifications service, when the owner could not be read, or
        // when owners follow their own space.
        if (m_options.notifications && !owner.isEmpty() && owner != me)
            co_await m_options.notifications->notifySpaceFollow(me, spaceId, row.text(u"name"),
                                                                owner);
    } catch (const std::exception&) {
    }
    co_return true;
}

// Records a view for a signed-in user only. A failure is logged and swallowed, so it cannot spoil
// the screen that is opening the space.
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
    // One handler covers the whole read: a missing space, a failed posts request or a failure
    // while adding originals and reactions gives an empty list, not a partial one.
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
        // The embedded select brings each author along with the post, sparing a request per
        // author. Naming the foreign key tells PostgREST which relation to profiles to follow.
        const auto answer =
            co_await m_requests->from(kPosts)
                .select(u"*,profiles!posts_user_id_fkey(name,avatar_url,is_verified,"
                        "is_gold_verified)"_s)
                .eq(u"space_id"_s, spaceId)
                .order(u"created_at"_s, newest);
        // Taken once, so that all rows are judged against the same instant.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<QJsonObject> rows;
        QList<Post> posts;
        for (const auto& member : membersOf(answer.data)) {
            if (!member)
                continue;
            QJsonObject row = member->map();
            const JsonRow r(row);
            // Only stories expire, after 24 hours unless the row says otherwise. One created at
            // 10:00 with a duration of 2 is shown until just before 12:00 and dropped from 12:00
            // on; one without a readable time is dropped as well.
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
            // The joined author and the space's own fields are flattened into the row before the
            // post is built, and the enriched row is kept for the linking step below.
            row.insert(u"author_name"_s, authorName);
            row.insert(u"author_avatar"_s, author.text(u"avatar_url").trimmed());
            row.insert(u"author_is_verified"_s, author.flag(u"is_verified"));
            row.insert(u"space_name"_s, spaceName);
            row.insert(u"space_avatar"_s, spaceAvatar);
            row.insert(u"post_source_type"_s, u"space_post"_s);
            // A row that cannot be turned into a post is logged and skipped, so it does not cost
            // the reader the rest of the list.
            try {
                Post p = Post::fromMap(row);
                // Tolerates a clock difference of up to a minute. With now at 12:00:00, a post
                // stamped 12:00:45 keeps its time, while one stamped 12:02:00 is set to 12:00:00.
                if (p.createdAt > now.addSecs(60))
                    p.createdAt = now;
                p.isGoldVerified = author.flag(u"is_gold_verified");
                // Appended only once the post was built, and always together, so the same index in
                // both lists means the same post when they are handed on.
                rows.append(row);
                posts.append(std::move(p));
            } catch (const std::exception& e) {
                qCDebug(lcSpaces) << "space post skipped:" << e.what();
            }
        }
        // Without the post reads service the posts are still answered, just without linked
        // originals and reactions. Linking comes first, while the posts still match `rows` one to
        // one.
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

} // namespace halvio
