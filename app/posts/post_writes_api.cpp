// The reader's writes on existing posts.
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_api_rows.h"

#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/posts/posts_shared.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using namespace posts_rows;

// Keeps references to the client and the shared state, so both have to outlive this object and the
// views made from it.
PostWritesApi::PostWritesApi(supabase::SupabaseClient& client, PostsShared& shared)
    : m_client(client)
    , m_shared(shared)
    , m_requests(client) {}

// The view uses the same client and shared state, follow-ups included; only the owner of its
// requests differs.
PostWritesApi::PostWritesApi(const PostWritesApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_shared(shared.m_shared)
    , m_requests(shared.m_client, owner) {}

std::unique_ptr<PostWritesApi> PostWritesApi::ownedBy(QObject* owner) const {
    return std::make_unique<PostWritesApi>(*this, owner);
}

std::optional<QString> PostWritesApi::currentUserId() const {
    return signedInUserId(m_client);
}

// Taps work as a toggle: the same reaction again removes it, another one replaces it, and none yet
// adds it. The procedure is tried first, and the table path below applies the same three cases by
// hand.
QCoro::Task<> PostWritesApi::toggleReaction(QString postId, ReactionType reaction) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Read before the toggle because the old type is gone afterwards. It serves only the activity
    // entry at the end, but a failure here throws before anything has changed.
    const auto earlierRow = (co_await m_requests->from(kReactionsTable)
                                 .select(u"id,type"_s)
                                 .eq(u"post_id"_s, postId)
                                 .eq(u"user_id"_s, *me)
                                 .maybeSingle())
                                .data.toObject();
    const QString earlier = earlierRow.value(u"type"_s).toString();
    // Set only after the procedure returned. The table path needs co_await, which a catch handler
    // cannot contain, so it waits for this flag outside.
    bool procedureDone = false;
    try {
        co_await m_requests->rpc(u"simple_toggle_reaction"_s,
                                 supabase::RpcArguments()
                                     .add(u"p_user_id"_s, *me)
                                     .add(u"p_post_id"_s, postId)
                                     .add(u"p_type"_s, toString(reaction)));
        procedureDone = true;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "toggle procedure failed, using the table:" << apiErrorText(e);
    }
    // Only a failed procedure call takes the table path, so a reaction is never toggled twice.
    if (!procedureDone) {
        // Read afresh instead of reusing earlierRow, so the choice below rests on the row as it
        // stands after the failed call.
        const QJsonObject current = (co_await m_requests->from(kReactionsTable)
                                         .select(u"id,type"_s)
                                         .eq(u"post_id"_s, postId)
                                         .eq(u"user_id"_s, *me)
                                         .maybeSingle())
                                        .data.toObject();
        const QJsonValue rowId = current.value(u"id"_s);
        const ReactionType kind = reactionTypeFromString(current.value(u"type"_s).toString());
        const QJsonObject added{
            {u"post_id"_s, postId}, {u"user_id"_s, *me}, {u"type"_s, toString(reaction)}};
        const QJsonObject changed{{u"type"_s, toString(reaction)}};
        // Emptiness is tested along with the type because `kind` of a missing row comes from an
        // empty string and says nothing. With "love" stored, a Like reaches the last branch and
        // changes that row's type; with "like" stored, it deletes the row.
        if (!current.isEmpty() && kind == reaction)
            co_await m_requests->from(kReactionsTable).remove().eq(u"id"_s, rowId);
        else if (current.isEmpty())
            co_await m_requests->from(kReactionsTable).insert(added);
        else
            co_await m_requests->from(kReactionsTable).update(changed).eq(u"id"_s, rowId);
        // The counters follow the rows on the backend.
    }
    // Only Like is logged. An earlier "like" means this tap took it away, so "unlike_post" is
    // written; no reaction or a different one gives "like_post". The entry is spawned and not
    // awaited, so the caller does not wait for it.
    if (reaction == ReactionType::Like && m_shared.followUps.logActivity)
        spawn(m_shared.followUps.logActivity(
                  postId, u"post"_s, earlier == u"like" ? u"unlike_post"_s : u"like_post"_s, {}),
              u"activity entry"_s);
}

// Any existing row counts as saved, so setPostSaved is asked for the opposite state. Its errors
// are caught here as well and rethrown under this method's prefix.
QCoro::Task<> PostWritesApi::toggleSavePost(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("Failed to toggle saved post: المستخدم غير مسجل الدخول");
    try {
        const auto rows = co_await m_requests->from(kSavedTable)
                              .select(u"id"_s)
                              .eq(u"post_id"_s, postId)
                              .eq(u"user_id"_s, *me);
        co_await setPostSaved(postId, rows.data.toArray().isEmpty());
    } catch (const std::exception& e) {
        throw std::runtime_error(
            QString(u"Failed to toggle saved post: "_s + apiErrorText(e)).toStdString());
    }
}

// Sets a given state instead of flipping it, so repeating a call is harmless: a saved post with
// one row, or an unsaved post with none, is not written to. It also tidies up duplicate saves.
QCoro::Task<> PostWritesApi::setPostSaved(QString postId, bool saved) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("Failed to set saved state: المستخدم غير مسجل الدخول");
    try {
        // Oldest first, so index 0 below is the earliest save and the one that is kept.
        const supabase::OrderOptions ascending{.ascending = true};
        const auto rows = co_await m_requests->from(kSavedTable)
                              .select(u"id,created_at"_s)
                              .eq(u"post_id"_s, postId)
                              .eq(u"user_id"_s, *me)
                              .order(u"created_at"_s, ascending);
        const QJsonArray existing = rows.data.toArray();
        if (saved) {
            const QJsonObject body4 = QJsonObject{{u"post_id"_s, postId}, {u"user_id"_s, *me}};
            if (existing.isEmpty())
                co_await m_requests->from(kSavedTable).insert(body4);
            else if (existing.size() > 1) {
                QJsonArray extra;
                // Starts at 1 to spare the oldest row: of three saves, the ids at 1 and 2 are
                // collected and deleted in one request.
                for (qsizetype i = 1; i < existing.size(); ++i)
                    extra.append(existing.at(i).toObject().value(u"id"_s));
                // The post is saved whether or not the duplicates go, so a failed cleanup is
                // logged and does not fail the call.
                try {
                    co_await m_requests->from(kSavedTable).remove().in(u"id"_s, extra);
                } catch (const std::exception& e) {
                    qCDebug(lcPostsApi) << "duplicate saves kept:" << apiErrorText(e);
                }
            }
        } else if (!existing.isEmpty()) {
            // Deletes by post and reader, not by row id, so duplicate saves go together and none
            // is left to keep the post saved.
            co_await m_requests->from(kSavedTable)
                .remove()
                .eq(u"post_id"_s, postId)
                .eq(u"user_id"_s, *me);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(
            QString(u"Failed to set saved state: "_s + apiErrorText(e)).toStdString());
    }
}

// Reports through its result and not by throwing: true once the insert has been answered, false
// when signed out or when the request fails.
QCoro::Task<bool> PostWritesApi::reportPost(QString postId, QString reason,
                                            std::optional<QString> description) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    QJsonObject row{{u"post_id"_s, postId}, {u"reporter_id"_s, *me}, {u"reason"_s, reason}};
    // Without a description the column is left out of the row altogether; an empty but present
    // text is still sent.
    if (description)
        row.insert(u"description"_s, *description);
    try {
        co_await m_requests->from(u"post_reports"_s).insert(row).select(u"id"_s);
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "report not saved:" << apiErrorText(e);
        co_return false;
    }
}

QCoro::Task<> PostWritesApi::updatePostCommentPermission(QString postId, QString permission) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Checked before any request, so an unknown value is refused without reaching the table.
    if (permission != u"everyone" && permission != u"followers" && permission != u"none")
        throw std::runtime_error("قيمة إعداد التعليقات غير صالحة");
    const QJsonObject body5 = QJsonObject{{u"comment_permission"_s, permission}};
    // The user_id filter keeps the change to the reader's own post, and select makes the update
    // return the changed rows. Without it the emptiness check below would have nothing to go by.
    const supabase::PostgrestFilterBuilder update = m_requests->from(kPostsTable)
                                                        .update(body5)
                                                        .eq(u"id"_s, postId)
                                                        .eq(u"user_id"_s, *me)
                                                        .select(u"id"_s);
    const supabase::PostgrestResponse changed = co_await update.execute();
    // Another author's post (or none) changes no row: that is a refusal, not a success.
    if (changed.data.toArray().isEmpty())
        throw UserFacingError(u"لا يمكنك تغيير إعدادات التعليقات لهذا المنشور"_s);
    // Reached only after a row has really changed, so a refused change leaves no activity entry.
    if (m_shared.followUps.logActivity) {
        const QJsonObject extra{{u"field"_s, u"comment_permission"_s}, {u"value"_s, permission}};
        spawn(m_shared.followUps.logActivity(postId, u"post"_s, u"update_post"_s, extra),
              u"activity entry"_s);
    }
}

QCoro::Task<> PostWritesApi::updatePostContent(QString postId, QString text) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    const QJsonObject body6 = QJsonObject{{u"content"_s, text}};
    co_await m_requests->from(kPostsTable).update(body6).eq(u"id"_s, postId).eq(u"user_id"_s, *me);
    // The follow-up is optional and has to be tested before it is called. A failed update has
    // already thrown by now. The entry carries what apiSnippet makes of the text, not the text
    // itself.
    if (m_shared.followUps.logActivity) {
        const QJsonObject extra{{u"snippet"_s, apiSnippet(text)}};
        spawn(m_shared.followUps.logActivity(postId, u"post"_s, u"update_post"_s, extra),
              u"activity entry"_s);
    }
}

// Returns the pinned state as the backend has it after the write, and throws when no row was
// changed.
QCoro::Task<bool> PostWritesApi::setPostPinned(QString postId, bool pinned) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    QJsonArray rows;
    // The flag may be stored as `is_pinned` or as `pinned`. This variable remembers which name was
    // used last, because the result is read back under the same name.
    QString column = u"is_pinned"_s;
    bool retry = false;
    try {
        const QJsonObject change{{column, pinned}};
        rows = (co_await m_requests->from(kPostsTable)
                    .update(change)
                    .eq(u"id"_s, postId)
                    .eq(u"user_id"_s, *me)
                    .select(column))
                   .data.toArray();
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "pin through is_pinned failed:" << apiErrorText(e);
        retry = true;
    }
    // Only an exception leads here. An update that ran but matched no row does not try the second
    // column; it goes on to the error at the end. A failure of this second attempt reaches the
    // caller.
    if (retry) {
        column = u"pinned"_s;
        const QJsonObject change{{column, pinned}};
        rows = (co_await m_requests->from(kPostsTable)
                    .update(change)
                    .eq(u"id"_s, postId)
                    .eq(u"user_id"_s, *me)
                    .select(column))
                   .data.toArray();
    }
    // The row's own value wins; the requested one is used only when the column is absent or not a
    // bool.
    if (!rows.isEmpty())
        co_return rows.first().toObject().value(column).toBool(pinned);
    // No row changed: the post is not the reader's, or it is gone.
    throw std::runtime_error("لم يتم العثور على المنشور");
}

// Signed out simply means not listed, while a failed read throws, so false does not hide an error.
QCoro::Task<bool> PostWritesApi::isInWatchLater(QString postId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    const auto rows = co_await m_requests->from(kWatchLaterTable)
                          .select(u"id"_s)
                          .eq(u"post_id"_s, postId)
                          .eq(u"user_id"_s, *me);
    co_return !rows.data.toArray().isEmpty();
}

// Returns the new state: false when the video was just taken off the list, true when it was put on
// it.
QCoro::Task<bool> PostWritesApi::toggleWatchLater(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // One delete on the unique key; nothing removed means the video was not listed, and one
    // insert that ignores a duplicate adds it (two devices toggling at once never fail).
    const auto removed = co_await m_requests->from(kWatchLaterTable)
                             .remove()
                             .eq(u"post_id"_s, postId)
                             .eq(u"user_id"_s, *me)
                             .select(u"id"_s);
    // The delete returns the rows it removed, so one request both tests and changes the state. A
    // returned row means the video was listed and the toggle is complete.
    if (!removed.data.toArray().isEmpty())
        co_return false;
    const QJsonObject row{{u"post_id"_s, postId}, {u"user_id"_s, *me}};
    // The conflict columns name the reader and the post. If another device adds the same pair
    // between the delete and this call, the existing row is kept and the result is still true.
    const supabase::UpsertOptions once{.onConflict = u"user_id,post_id"_s,
                                       .ignoreDuplicates = true};
    co_await m_requests->from(kWatchLaterTable).upsert(row, once);
    co_return true;
}

// Sends no reader id and does not check for a sign-in here; a failure of the procedure goes to the
// caller. Without `days` the p_days argument is left out.
QCoro::Task<> PostWritesApi::hideAuthorPosts(QString authorId, std::optional<int> days) {
    supabase::RpcArguments arguments;
    arguments.add(u"p_author"_s, authorId);
    if (days)
        arguments.add(u"p_days"_s, *days);
    co_await m_requests->rpc(u"hide_author_posts"_s, arguments);
}

QCoro::Task<> PostWritesApi::deletePost(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("المستخدم غير مسجل الدخول");
    // Read before the delete, since the row cannot be asked afterwards. It only picks the wording
    // of the activity entry, so a failed read is logged, leaves the text empty and does not stop
    // the delete.
    QString type;
    try {
        type = (co_await m_requests->from(kPostsTable)
                    .select(u"type"_s)
                    .eq(u"id"_s, postId)
                    .maybeSingle())
                   .data.toObject()
                   .value(u"type"_s)
                   .toString();
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post type unreadable:" << apiErrorText(e);
    }
    // The user_id filter limits the delete to the reader's own post. A failed request throws, and
    // no activity entry is then started.
    co_await m_requests->from(kPostsTable).remove().eq(u"id"_s, postId).eq(u"user_id"_s, *me);
    if (m_shared.followUps.logActivity) {
        // Only the exact type "video" is logged as a video; any other type, or one that could not
        // be read, is logged as a post.
        const bool video = type == u"video";
        spawn(m_shared.followUps.logActivity(postId, video ? u"video"_s : u"post"_s,
                                             video ? u"delete_video"_s : u"delete_post"_s, {}),
              u"activity entry"_s);
    }
}

} // namespace halvio
