/*
 * Serves a post's comments from Supabase tables and procedures and carries out what a signed-in
 * user does to them. Reading takes the rows of one emission through buildTree, which gathers
 * blocked users, hidden ids, profiles and reactions and hands them to CommentTree. Writing starts
 * from the current user, checks permission or ownership where needed, changes the row and then
 * runs optional follow-up callbacks, whose failures are logged and do not undo the write. Several
 * coroutines keep a weak reference to m_alive and test it after an await before they touch members
 * again.
 */
#include "app/comments/comments_api.h"

#include "app/core/text_snippet.h"

#include "app/core/api_calls.h"

#include "app/comments/comment_stream.h"
#include "app/comments/comment_tree.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_options.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/session.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCommentsApi, "halvio.comments.api")

namespace {

const QString kCommentsTable = u"comments"_s;
const QString kReactionsTable = u"comment_reactions"_s;
const QString kHiddenTable = u"hidden_comments"_s;
const QString kReportsTable = u"comment_reports"_s;
const QString kListensTable = u"audio_listens"_s;
const QString kPostsTable = u"posts"_s;
const QString kProfilesTable = u"profiles"_s;
// The profile fields CommentTree::Input lists, plus the id, by which buildTree matches a profile
// to its author.
const QString kProfileColumns = u"id,name,username,avatar_url,is_verified,is_gold_verified"_s;
const QString kHiddenReason = u"user_hidden"_s;
// Upper bound on the parents fetchCommentById reads in search of a post id, since each step up
// costs one request.
const int kMaxParentClimb = 10;
const supabase::OrderOptions kNewestFirst{.ascending = false};
// Where a deleted comment stood: deleteComment copies these columns into its activity entry when
// they hold text.
const QStringList kPlaceColumns{u"post_id"_s, u"parent_id"_s};

// Rewrites an id in QUuid's one spelling, lower-case hex with hyphens and no braces, so that plain
// string comparison with stored user ids works: "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}" becomes
// "3f2504e0-4f89-41d3-9a0c-0305e82c3301". Text that is no UUID, and the null UUID, give an empty
// string, which currentUserId takes as signed out.
QString commentsCanonicalId(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces);
}

QJsonArray commentsJsonIds(const QStringList& ids) {
    QJsonArray out;
    for (const QString& id : ids)
        out.append(id);
    return out;
}

// Ids per "in" filter: a hundred ids keep a request line near 4 kB, far below what servers
// and proxies take.
constexpr qsizetype kIdsPerRead = 100;

// Cuts the ids into runs of at most kIdsPerRead, in their order: 250 ids give batches of 100, 100
// and 50, as mid() stops at the end of the list. No ids give no batches, so readByIds then sends
// no request.
QList<QStringList> commentsIdChunks(const QStringList& ids) {
    QList<QStringList> out;
    for (qsizetype i = 0; i < ids.size(); i += kIdsPerRead)
        out.append(ids.mid(i, kIdsPerRead));
    return out;
}

// An attachment address counts when it is both present and not empty. createComment uses this one
// test to refuse an empty comment and to choose the columns it writes, so the two cannot disagree.
bool commentsHasText(const std::optional<QString>& v) {
    return v && !v->isEmpty();
}

// Builds a row from key, value, key, value...; coroutines take no braced lists (GCC 12).
inline void commentsFill(QJsonObject&) {}
// Takes one key and value off the front and recurses on the rest until the empty overload above
// ends it, so an odd number of arguments does not compile. An undefined QJsonValue leaves its key
// out, because QJsonObject::insert removes the key in that case.
template <typename V, typename... Rest>
void commentsFill(QJsonObject& o, const QString& key, const V& value, const Rest&... rest) {
    o.insert(key, QJsonValue(value));
    commentsFill(o, rest...);
}
// With the arguments u"type"_s and u"text"_s the result is {"type": "text"}. A key given twice
// keeps the later value.
template <typename... Args> QJsonObject commentsRow(const Args&... args) {
    QJsonObject o;
    commentsFill(o, args...);
    return o;
}

} // namespace

// Shares the client, the callbacks and the set of running profile fetches with the source, but
// makes its own request object for the given owner. m_alive is not taken over, so the lifetime of
// the source says nothing about this copy.
CommentsApi::CommentsApi(const CommentsApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_followUps(shared.m_followUps)
    , m_profileFetches(shared.m_profileFetches)
    , m_requests(shared.m_client, owner) {}

// Goes through the sharing constructor above; the caller owns the returned object.
std::unique_ptr<CommentsApi> CommentsApi::ownedBy(QObject* owner) const {
    return std::make_unique<CommentsApi>(*this, owner);
}

CommentsApi::CommentsApi(supabase::SupabaseClient& client, NotificationsApi& notifications,
                         FollowUps followUps)
    : m_client(client)
    , m_followUps(std::move(followUps)) {
    // Callbacks the caller has set are kept, and only the empty notification ones get a default.
    // The lambdas hold a bare pointer, so the NotificationsApi must outlive this object and the
    // copies that share its callbacks. The other callbacks get no default and are tested before
    // they are called.
    NotificationsApi* n = &notifications;
    if (!m_followUps.notifyPostComment)
        m_followUps.notifyPostComment = [n](QString sender, QString post, QString receiver) {
            return n->notifyPostComment(sender, post, receiver);
        };
    // The argument order differs between these callbacks: the receiver comes third here, last for
    // a community and first for a reply. They are all QStrings, so the compiler does not notice a
    // swap.
    if (!m_followUps.notifySpaceComment)
        m_followUps.notifySpaceComment = [n](QString sender, QString post, QString receiver,
                                             QString space) {
            return n->notifySpaceComment(sender, post, receiver, space);
        };
    if (!m_followUps.notifyCommunityComment)
        m_followUps.notifyCommunityComment = [n](QString sender, QString community, QString post,
                                                 QString receiver) {
            return n->notifyCommunityComment(sender, community, post, receiver);
        };
    if (!m_followUps.notifyCommentReply)
        m_followUps.notifyCommentReply = [n](QString receiver, QString post, QString sender) {
            return n->notifyCommentReply(receiver, post, sender);
        };
    if (!m_followUps.notifyCommentReaction)
        m_followUps.notifyCommentReaction = [n](QString comment, QString receiver, QString post,
                                                QString sender) {
            // An empty post id is passed on as no post. toggleCommentReaction sends one when the
            // comment's row carries no post_id.
            return n->notifyCommentReaction(
                comment, receiver, post.isEmpty() ? std::nullopt : std::optional<QString>(post),
                sender);
        };
}

CommentsApi::~CommentsApi() = default;

// Gives the signed-in user's id in canonical form, or nothing when there is no session or its id
// is not a UUID. Methods that need a user throw or return early on nothing, before any request
// goes out.
std::optional<QString> CommentsApi::currentUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    const QString id = commentsCanonicalId(session->user.id);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

QString CommentsApi::snippetOf(const QString& content) {
    return TextSnippet::of(content);
}

// ---- Reading ----

CommentStream* CommentsApi::fetchComments(const QString& postId, QObject* context, qint64 window) {
    // The reader is determined here, at the call, and handed to the stream together with m_alive.
    return new CommentStream(*this, m_alive, postId, currentUserId(), context, window);
}

// Being signed out gives an empty set, and a failed read is logged and gives one too instead of
// throwing, so buildTree can still show the thread when this filter cannot be read.
QCoro::Task<QSet<QString>> CommentsApi::getHiddenCommentIds() {
    QSet<QString> out;
    const auto me = currentUserId();
    if (!me)
        co_return out;
    try {
        // The builder is a named local and therefore lives in the coroutine frame across the
        // co_await.
        const supabase::PostgrestFilterBuilder request1 =
            m_requests->from(kHiddenTable).select(u"comment_id"_s).eq(u"user_id"_s, *me);
        const auto response = co_await request1.execute();
        for (const QJsonValue& r : response.data.toArray())
            out.insert(r.toObject().value(u"comment_id"_s).toString());
        qCDebug(lcCommentsApi) << u"hidden comments:"_s << out.size();
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"❌ خطأ في جلب IDs التعليقات المخفية: "_s
                               << ErrorUtils::errorText(e);
    }
    co_return out;
}

// Resolves a comment id to its post and parent. An unknown id and a failed read both give nothing,
// the latter with a debug line.
QCoro::Task<std::optional<CommentRef>> CommentsApi::fetchCommentById(QString commentId) {
    // Reads one row; maybeSingle makes a missing row an answer that is not an object instead of an
    // error. The lambda is a local of this coroutine, so its captured pointer stays valid while
    // its own coroutine is suspended.
    const auto readRef = [this](const QString& id) -> QCoro::Task<std::optional<CommentRef>> {
        const supabase::PostgrestFilterBuilder request2 = m_requests->from(kCommentsTable)
                                                              .select(u"id,post_id,parent_id"_s)
                                                              .eq(u"id"_s, id)
                                                              .maybeSingle();
        const auto response = co_await request2.execute();
        if (!response.data.isObject())
            co_return std::nullopt;
        const QJsonObject row = response.data.toObject();
        CommentRef ref{row.value(u"id"_s).toString(), row.value(u"post_id"_s).toString(), {}};
        const QString parent = row.value(u"parent_id"_s).toString();
        if (!parent.isEmpty())
            ref.parentId = parent;
        co_return ref;
    };
    try {
        auto first = co_await readRef(commentId);
        if (!first)
            co_return std::nullopt;
        std::optional<QString> parent = first->parentId;
        // Guards against a loop in the parent chain: a parent met before ends the climb instead of
        // being read again.
        QSet<QString> seen{first->id};
        // A comment without a post id takes that of its nearest ancestor that has one. For a reply
        // C under B under A, with the post id stored on A alone, the first round reads B and moves
        // on to A, and the second reads A and copies its post id. The loop does not run when the
        // comment has its own post id or no parent.
        for (int i = 0; first->postId.isEmpty() && parent && i < kMaxParentClimb; ++i) {
            if (seen.contains(*parent))
                break;
            seen.insert(*parent);
            const auto up = co_await readRef(*parent);
            if (!up)
                break;
            if (!up->postId.isEmpty()) {
                first->postId = up->postId;
                break;
            }
            parent = up->parentId;
        }
        // The ref keeps the comment's own id and direct parent even when the post id came from
        // higher up. The post id stays empty when the climb found none.
        co_return first;
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"خطأ في جلب التعليق بواسطة المعرف: "_s
                               << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// Collects what CommentTree needs for one set of rows, then builds the tree. Blocked users, hidden
// ids and profiles may fail and the set is still built with what is known; a failed reactions read
// throws to the caller. An empty list also comes back when this object went away during an await,
// so a caller has to check for that itself.
QCoro::Task<QList<Comment>> CommentsApi::buildTree(QString postId, std::optional<QString> readerId,
                                                   QJsonArray rows) {
    // Each await below may resume after this object is destroyed. The weak reference lives in the
    // coroutine frame, so it can be tested without touching a member.
    std::weak_ptr<const bool> alive = m_alive;
    CommentTree::Input input;
    input.postId = postId;
    input.readerId = readerId;
    if (m_followUps.blockedUserIds) {
        try {
            input.blockedUserIds = co_await m_followUps.blockedUserIds();
        } catch (const std::exception& e) {
            // The backend leaves out blocked authors itself; this only spares a row.
            qCDebug(lcCommentsApi) << u"blocked users unreadable:"_s << ErrorUtils::errorText(e);
        }
        if (alive.expired())
            co_return {};
    }
    input.hiddenCommentIds = co_await getHiddenCommentIds();
    if (alive.expired())
        co_return {};

    // Filtering comes before the id lists are taken, so no profile or reaction is requested for a
    // row that will not be shown.
    const QList<QJsonObject> kept =
        CommentTree::visibleRows(rows, input.blockedUserIds, input.hiddenCommentIds);
    const QStringList authors = CommentTree::authorIds(kept);
    const QStringList ids = CommentTree::commentIds(kept);

    // The authors and the reactions of the whole set, read in short batches, both at once.
    std::optional<QCoro::Task<QJsonArray>> reactionsRead;
    // A QCoro::Task starts running when it is created, so this read is already under way while the
    // authors are awaited below. The optional stays empty when there are no comments, and the
    // await further down is then skipped.
    if (!ids.isEmpty())
        reactionsRead =
            readByIds(kReactionsTable, u"comment_id,type,user_id"_s, u"comment_id"_s, ids);
    if (!authors.isEmpty()) {
        try {
            auto read = readByIds(kProfilesTable, kProfileColumns, u"id"_s, authors);
            const QJsonArray found = co_await std::move(read);
            if (alive.expired())
                co_return {};
            // Keyed by the id of the profile row; an author for whom no row came back has no entry
            // yet and is looked up in the cache further down.
            for (const QJsonValue& p : found)
                input.profiles.insert(p.toObject().value(u"id"_s).toString(), p.toObject());
        } catch (const std::exception& e) {
            // Cancelled with its owner: the follow-ups may be gone with it.
            if (alive.expired())
                co_return {};
            qCDebug(lcCommentsApi) << u"comment authors unreadable:"_s << ErrorUtils::errorText(e);
            // Authors the cache knows still show; the others' rows wait for the next set.
            for (const QString& a : authors) {
                const auto cached =
                    m_followUps.cachedProfile ? m_followUps.cachedProfile(a) : std::nullopt;
                if (cached)
                    input.profiles.insert(a, *cached);
                else
                    input.unreadableAuthors.insert(a);
            }
        }
        if (alive.expired())
            co_return {};
    }
    // Covers authors the read answered without a row: a cached profile fills the gap. Whoever
    // still lacks a name, an author with no profile at all included, is fetched into the cache in
    // the background, which does not delay this tree. Authors marked unreadable are passed over,
    // since their rows are left out of this set.
    for (const QString& a : authors) {
        if (!input.profiles.contains(a) && !input.unreadableAuthors.contains(a) &&
            m_followUps.cachedProfile) {
            if (const auto cached = m_followUps.cachedProfile(a))
                input.profiles.insert(a, *cached);
        }
        if (!input.unreadableAuthors.contains(a) && CommentTree::lacksName(input.profiles.value(a)))
            ensureProfileCachedOnce(a);
    }
    if (reactionsRead) {
        // A failure here fails the set: counts shown as zero would be wrong, not missing.
        const QJsonArray found = co_await std::move(*reactionsRead);
        if (alive.expired())
            co_return {};
        // Groups the reaction rows by comment; operator[] creates the empty array at a comment's
        // first reaction. A comment without reactions gets no entry.
        for (const QJsonValue& r : found)
            input.reactions[r.toObject().value(u"comment_id"_s).toString()].append(r);
    }
    int skipped = 0;
    QList<Comment> tree = CommentTree::build(kept, input, &skipped);
    if (skipped > 0)
        qCDebug(lcCommentsApi) << skipped << u"comment rows skipped"_s;
    co_return tree;
}

// Reads the rows whose column holds one of the ids, in batches of kIdsPerRead, and joins the
// answers in batch order. If a batch fails the whole read fails, so a caller does not get a
// partial list that looks complete. Parameters are taken by value, because a reference could
// dangle once the coroutine is suspended.
QCoro::Task<QJsonArray> CommentsApi::readByIds(QString table, QString columns, QString column,
                                               QStringList ids) {
    std::weak_ptr<const bool> alive = m_alive;
    // The batches go out together, not each after the answer to the one before.
    std::vector<QCoro::Task<supabase::PostgrestResponse>> answers;
    for (const QStringList& batch : commentsIdChunks(ids)) {
        const supabase::PostgrestFilterBuilder request =
            m_requests->from(table).select(columns).in(column, commentsJsonIds(batch));
        answers.push_back(request.execute());
    }
    QJsonArray out;
    std::exception_ptr failed;
    // Goes on through the remaining batches after a failure, so that none is still running when
    // the error is passed on. The first error is the one kept.
    for (QCoro::Task<supabase::PostgrestResponse>& answer : answers) {
        try {
            const supabase::PostgrestResponse response = co_await std::move(answer);
            for (const QJsonValue& row : response.data.toArray())
                out.append(row);
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    // Tested before the rethrow: once the object is gone, a failure ends in an empty list and not
    // in an exception. Callers tell that from "no rows" by testing their own weak reference, as
    // buildTree does.
    if (alive.expired())
        co_return {};
    if (failed)
        std::rethrow_exception(failed);
    co_return out;
}

// Starts a background fetch of one profile unless one for that user is already running. The set is
// shared by the copies made with ownedBy, so several open screens do not ask for the same author
// at once.
void CommentsApi::ensureProfileCachedOnce(const QString& userId) {
    if (!m_followUps.ensureProfileCached || m_profileFetches->contains(userId))
        return;
    // Entered before the task is started, because the task may finish without suspending;
    // inserting afterwards would then leave the id in the set and block later fetches.
    m_profileFetches->insert(userId);
    std::weak_ptr<QSet<QString>> fetches = m_profileFetches;
    auto fetch = m_followUps.ensureProfileCached;
    // The lambda captures nothing and gets its data as parameters. Parameters are copied into the
    // coroutine frame, while captures would die with this temporary lambda at the end of the
    // statement. The weak pointer lets the fetch end quietly after the set is gone.
    spawn(
        [](std::function<QCoro::Task<>(QString)> fetch, QString id,
           std::weak_ptr<QSet<QString>> fetches) -> QCoro::Task<> {
            try {
                co_await fetch(id);
            } catch (...) {
                // The id leaves the set on failure as well, so a later tree may try again; the
                // error then goes on to spawn.
                if (auto set = fetches.lock())
                    set->remove(id);
                throw;
            }
            if (auto set = fetches.lock())
                set->remove(id);
        }(fetch, userId, fetches),
        u"comment author profile"_s);
}

// ---- Writing ----

// The same follow relation the backend asks: an accepted follows row.
QCoro::Task<bool> CommentsApi::acceptedFollow(QString follower, QString author) {
    // One row settles the question, hence limit(1). A follow with another status than "accepted"
    // does not count, and a failed read throws instead of passing for "does not follow".
    const supabase::PostgrestFilterBuilder query = m_requests->from(u"follows"_s)
                                                       .select(u"id"_s)
                                                       .eq(u"follower_id"_s, follower)
                                                       .eq(u"following_id"_s, author)
                                                       .eq(u"status"_s, u"accepted"_s)
                                                       .limit(1);
    const auto answer = co_await query.execute();
    co_return answer.data.isArray() && !answer.data.toArray().isEmpty();
}

QCoro::Task<bool> CommentsApi::followsAuthor(QString authorId) {
    // Signed out means false without a request. Errors of the read reach the caller.
    const std::optional<QString> me = api::currentUserId(m_client);
    if (!me)
        co_return false;
    co_return co_await acceptedFollow(*me, authorId);
}

// Refuses by throwing; a plain return lets createComment go on to the insert. The cases are tried
// in order and the first that fits decides: community, space, the post's own author, then the
// post's comment_permission. A post in a community is therefore judged by the community's setting
// alone, whatever its own permission says.
QCoro::Task<> CommentsApi::checkCommentPermission(QString postId, QString me) {
    QJsonValue post;
    try {
        const supabase::PostgrestFilterBuilder request5 =
            m_requests->from(kPostsTable)
                .select(u"id,community_id,space_id,user_id,comment_permission"_s)
                .eq(u"id"_s, postId)
                .maybeSingle();
        post = (co_await request5.execute()).data;
        // With no post row there is no rule to apply here, and the insert's own outcome decides.
        if (!post.isObject())
            co_return;
        const QJsonObject row = post.toObject();
        const QString community = row.value(u"community_id"_s).toString();
        if (!community.isEmpty()) {
            const supabase::PostgrestFilterBuilder request6 = m_requests->from(u"communities"_s)
                                                                  .select(u"id,allow_comments"_s)
                                                                  .eq(u"id"_s, community)
                                                                  .maybeSingle();
            const auto c = (co_await request6.execute()).data;
            // Refuses on an explicit false alone. A missing community row and a null or absent
            // allow_comments do not match and let the comment through.
            if (c.isObject() && c.toObject().value(u"allow_comments"_s) == QJsonValue(false))
                throw UserFacingError(u"التعليقات معطلة لهذا المجتمع"_s);
            co_return;
        }
        if (!row.value(u"space_id"_s).toString().isEmpty())
            co_return;
        const QString author = row.value(u"user_id"_s).toString();
        // Authors may comment on their own post under any comment_permission.
        if (author == me)
            co_return;
        // Trimmed and lower-cased so that " Followers " matches "followers". An absent or empty
        // value counts as "everyone", and a value not named below has no branch and so permits the
        // comment too.
        QString rule = row.value(u"comment_permission"_s).toString().trimmed().toLower();
        if (rule.isEmpty())
            rule = u"everyone"_s;
        if (rule == u"none" || rule == u"nobody")
            throw UserFacingError(u"Comments are disabled for this post."_s);
        if (rule == u"followers") {
            const bool follows = co_await acceptedFollow(me, author);
            if (!follows)
                throw UserFacingError(u"Only followers can comment on this post."_s);
        }
    } catch (const UserFacingError&) {
        // These two handlers stand before the general one so that refusals and backend errors
        // reach the caller unchanged, with their own text or code. Anything else is wrapped in a
        // message that can be shown to the user.
        throw;
    } catch (const supabase::BackendError&) {
        throw;
    } catch (const std::exception& e) {
        throw UserFacingError(u"فشل في إنشاء التعليق: "_s + ErrorUtils::errorText(e));
    }
}

// Checks the input, asks for permission, inserts the row and then runs the follow-ups; returns the
// new comment's id. Throws when signed out, when there is nothing to send, when permission is
// refused or when the insert fails. A caller that passes its own rowId can repeat a failed call
// without writing the comment twice.
QCoro::Task<QString> CommentsApi::createComment(QString content, QString postId, CommentType type,
                                                CommentAttachments attachments,
                                                std::optional<QString> parentId,
                                                std::optional<QString> rowId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    // Blank text is fine next to a media or voice attachment. Trimming serves this test alone; the
    // text is stored as it was given.
    if (content.trimmed().isEmpty() && !commentsHasText(attachments.mediaUrl) &&
        !commentsHasText(attachments.voiceUrl))
        throw UserFacingError(u"لا يمكن إرسال تعليق فارغ"_s);
    // An empty parent id means a top-level comment. Without the reset it would be written as
    // parent_id and sent down the reply path of the follow-ups.
    if (parentId && parentId->isEmpty())
        parentId.reset();
    std::weak_ptr<const bool> alive = m_alive;

    co_await checkCommentPermission(postId, *me);
    // Nothing has been written yet, so an owner that left during the permission check ends up with
    // no comment and an empty id.
    if (alive.expired())
        co_return {};

    // The backend sets the time; the device clock never decides the order of a thread.
    QJsonObject row{{u"post_id"_s, postId},
                    {u"user_id"_s, *me},
                    {u"content"_s, content},
                    {u"type"_s, toString(type)}};
    if (parentId)
        row.insert(u"parent_id"_s, *parentId);
    // A rowId that is not a UUID is left out, and the backend then picks the id. The retry
    // handling below looks for this key in the row.
    if (rowId && !QUuid::fromString(*rowId).isNull())
        row.insert(u"id"_s, *rowId);
    if (commentsHasText(attachments.mediaUrl))
        row.insert(u"media_url"_s, *attachments.mediaUrl);
    // The duration goes in only together with a voice address, as an explicit null when it is
    // unknown.
    if (commentsHasText(attachments.voiceUrl)) {
        row.insert(u"voice_url"_s, *attachments.voiceUrl);
        row.insert(u"voice_duration"_s, attachments.voiceDuration
                                            ? QJsonValue(*attachments.voiceDuration)
                                            : QJsonValue(QJsonValue::Null));
    }
    // The select asks for the id of the inserted row, which the follow-ups and the caller need.
    const supabase::PostgrestFilterBuilder request8 =
        m_requests->from(kCommentsTable).insert(row).select(u"id"_s).single();
    QString id;
    bool repeated = false;
    try {
        const auto inserted = co_await request8.execute();
        id = inserted.data.toObject().value(u"id"_s).toString();
    } catch (const supabase::BackendError& e) {
        // A try whose answer was lost on the way already wrote this row.
        repeated = rowId && row.contains(u"id"_s) && e.code == u"23505"_s;
        if (!repeated)
            throw;
    }
    if (repeated) {
        if (alive.expired())
            co_return {};
        // Confirms that the existing row is this user's comment on this post, since the same code
        // would also come from an id already used by another row. No match means the comment was
        // not created, and the call throws.
        const supabase::PostgrestFilterBuilder own = m_requests->from(kCommentsTable)
                                                         .select(u"id"_s)
                                                         .eq(u"id"_s, *rowId)
                                                         .eq(u"user_id"_s, *me)
                                                         .eq(u"post_id"_s, postId)
                                                         .maybeSingle();
        const auto found = co_await own.execute();
        id = found.data.toObject().value(u"id"_s).toString();
        if (id.isEmpty())
            throw UserFacingError(u"فشل في إنشاء التعليق"_s);
    }
    // The comment exists by now, so its id is returned even though the follow-ups are skipped.
    if (alive.expired())
        co_return id;
    // Also runs after a recognised repeat, because the try whose answer was lost threw before it
    // got here.
    co_await runCreateFollowUps(*me, postId, id, content, parentId);
    co_return id;
}

QCoro::Task<QString> CommentsApi::createReply(QString content, QString parentId, QString postId,
                                              CommentType type, CommentAttachments attachments) {
    // Parent and post stand in the opposite order to createComment's parameters. Both are
    // QStrings, so a mix-up would compile.
    co_return co_await createComment(std::move(content), std::move(postId), type,
                                     std::move(attachments), std::move(parentId));
}

// Runs the steps after a successful insert one after another: activity log, hashtags and mentions,
// the post's comment count, then the notification. Failures are logged at the step where they
// happen and not passed on, as the comment is already stored and an exception would make
// createComment look failed.
QCoro::Task<> CommentsApi::runCreateFollowUps(QString me, QString postId, QString commentId,
                                              QString content, std::optional<QString> parentId) {
    std::weak_ptr<const bool> alive = m_alive;
    // A copy in the coroutine frame, so the callbacks can still be called if this object goes away
    // between two awaits.
    const auto followUps = m_followUps;
    if (followUps.logActivity) {
        QJsonObject extra{{u"post_id"_s, postId}};
        if (parentId)
            extra.insert(u"parent_id"_s, *parentId);
        const QString snippet = snippetOf(content);
        if (!snippet.isEmpty())
            extra.insert(u"snippet"_s, snippet);
        try {
            // The presence of a parent decides the action name, as it does for the kind of
            // notification in notifyForComment.
            const QString action = parentId ? u"reply_comment"_s : u"create_comment"_s;
            co_await followUps.logActivity(commentId, u"comment"_s, action, extra);
        } catch (const std::exception& e) {
            qCDebug(lcCommentsApi) << u"comment activity log failed:"_s << ErrorUtils::errorText(e);
        }
    }
    // A comment made of an attachment alone has no text to search for hashtags or mentions.
    if (!content.isEmpty()) {
        try {
            if (followUps.saveHashtags)
                co_await followUps.saveHashtags(content, postId);
            if (followUps.saveMentions)
                co_await followUps.saveMentions(content, postId, commentId);
        } catch (const std::exception& e) {
            qCDebug(lcCommentsApi)
                << u"⚠️ خطأ في حفظ الهاشتاجات/المنشنات في التعليق: "_s
                << ErrorUtils::errorText(e);
        }
    }
    // The steps so far used the local copy of the callbacks; the next ones send requests through
    // members, so the object must still exist.
    if (alive.expired())
        co_return;
    co_await incrementPostCommentsCount(postId);
    if (alive.expired())
        co_return;
    try {
        co_await notifyForComment(me, postId, parentId);
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"خطأ في إرسال إشعار التعليق: "_s << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommentsApi::incrementPostCommentsCount(QString postId) {
    // The server recounts the post's comments from its rows; a client never writes the count.
    try {
        // Has its own handler, so a failed recount does not keep the notification from being sent.
        const supabase::PostgrestFilterBuilder request9 = m_requests->rpc(
            u"increment_post_comments"_s, supabase::RpcArguments().add(u"post_id_param"_s, postId));
        co_await request9.execute();
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"خطأ في تحديث عدد التعليقات: "_s << ErrorUtils::errorText(e);
    }
}

// Sends at most one notification: for a reply to the parent comment's author, otherwise to the
// post's author through the community, space or post callback. Errors not handled inside go to
// runCreateFollowUps, which logs them.
QCoro::Task<> CommentsApi::notifyForComment(QString me, QString postId,
                                            std::optional<QString> parentId) {
    const auto f = m_followUps;
    // A reply returns from this branch in every case, so the post's author gets no notice of it
    // from here.
    if (parentId) {
        if (!f.notifyCommentReply)
            co_return;
        const supabase::PostgrestFilterBuilder request10 =
            m_requests->from(kCommentsTable).select(u"user_id"_s).eq(u"id"_s, *parentId).single();
        const auto parent = (co_await request10.execute()).data.toObject();
        const QString author = parent.value(u"user_id"_s).toString();
        if (!author.isEmpty())
            co_await f.notifyCommentReply(author, postId, me);
        co_return;
    }
    // Spares the post read when there is no callback to use its result.
    if (!f.notifyPostComment && !f.notifySpaceComment && !f.notifyCommunityComment)
        co_return;
    const supabase::PostgrestFilterBuilder request11 =
        m_requests->from(kPostsTable)
            .select(u"user_id,community_id,space_id"_s)
            .eq(u"id"_s, postId)
            .single();
    const auto post = (co_await request11.execute()).data.toObject();
    const QString author = post.value(u"user_id"_s).toString();
    if (author.isEmpty())
        co_return;
    const QString community = post.value(u"community_id"_s).toString();
    const QString space = post.value(u"space_id"_s).toString();
    // A community takes precedence over a space when a post carries both ids.
    if (!community.isEmpty()) {
        try {
            const supabase::PostgrestFilterBuilder request12 = m_requests->from(u"communities"_s)
                                                                   .select(u"name"_s)
                                                                   .eq(u"id"_s, community)
                                                                   .maybeSingle();
            const auto c = (co_await request12.execute()).data.toObject();
            QString name = c.value(u"name"_s).toString();
            // The notification names the community; a missing row or name falls back to the
            // general word for one, so the notice still goes out.
            if (name.isEmpty())
                name = u"المجتمع"_s;
            if (f.notifyCommunityComment)
                co_await f.notifyCommunityComment(me, name, postId, author);
        } catch (const std::exception& e) {
            qCDebug(lcCommentsApi)
                << u"خطأ في إرسال إشعار التعليق في المجتمع: "_s << ErrorUtils::errorText(e);
        }
    } else if (!space.isEmpty()) {
        // Same pattern as for communities, with the general word for a space as the fallback name.
        try {
            const supabase::PostgrestFilterBuilder request13 =
                m_requests->from(u"spaces"_s).select(u"name"_s).eq(u"id"_s, space).maybeSingle();
            const auto s = (co_await request13.execute()).data.toObject();
            QString name = s.value(u"name"_s).toString();
            if (name.isEmpty())
                name = u"المساحة"_s;
            if (f.notifySpaceComment)
                co_await f.notifySpaceComment(me, postId, author, name);
        } catch (const std::exception& e) {
            qCDebug(lcCommentsApi)
                << u"خطأ في إرسال إشعار التعليق في المساحة: "_s << ErrorUtils::errorText(e);
        }
    } else if (f.notifyPostComment) {
        co_await f.notifyPostComment(me, postId, author);
    }
}

// Replaces the text of the user's own comment. Gives false when signed out, when the new text is
// blank, when the comment is missing or someone else's, and when a request fails; it does not
// throw for these.
QCoro::Task<bool> CommentsApi::editComment(QString commentId, QString newText) {
    const auto me = currentUserId();
    if (!me || newText.trimmed().isEmpty())
        co_return false;
    try {
        const supabase::PostgrestFilterBuilder request14 = m_requests->from(kCommentsTable)
                                                               .select(u"user_id"_s)
                                                               .eq(u"id"_s, commentId)
                                                               .maybeSingle();
        const auto row = (co_await request14.execute()).data;
        if (!row.isObject() || row.toObject().value(u"user_id"_s).toString() != *me)
            co_return false;
        // The server stamps updated_at; only the rows it changed come back.
        const QJsonObject changes = commentsRow(u"content"_s, newText);
        // Filters by user again, so the update itself is bound to the owner and does not rest on
        // the earlier read. The returned ids show whether a row changed: an update that matches
        // nothing is no error but an empty list, hence false.
        const supabase::PostgrestFilterBuilder request15 = m_requests->from(kCommentsTable)
                                                               .update(changes)
                                                               .eq(u"id"_s, commentId)
                                                               .eq(u"user_id"_s, *me)
                                                               .select(u"id"_s);
        const auto changed = co_await request15.execute();
        co_return !changed.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"comment edit failed:"_s << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Deletes the user's own comment and then logs the activity. The result tells whether the row was
// removed; a failed log entry does not turn it into false.
QCoro::Task<bool> CommentsApi::deleteComment(QString commentId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    QJsonObject row;
    try {
        const supabase::PostgrestFilterBuilder request16 =
            m_requests->from(kCommentsTable)
                .select(u"user_id,content,post_id,parent_id"_s)
                .eq(u"id"_s, commentId)
                .maybeSingle();
        const auto read = (co_await request16.execute()).data;
        if (!read.isObject() || read.toObject().value(u"user_id"_s).toString() != *me)
            co_return false;
        // Kept from before the delete, as the content, post and parent for the activity entry can
        // no longer be read afterwards.
        row = read.toObject();
        // As in editComment, the user filter binds the delete to the owner, and an empty list of
        // returned ids means that nothing was removed.
        const supabase::PostgrestFilterBuilder request17 = m_requests->from(kCommentsTable)
                                                               .remove()
                                                               .eq(u"id"_s, commentId)
                                                               .eq(u"user_id"_s, *me)
                                                               .select(u"id"_s);
        const auto removed = co_await request17.execute();
        if (removed.data.toArray().isEmpty())
            co_return false;
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"comment delete failed:"_s << ErrorUtils::errorText(e);
        co_return false;
    }
    if (m_followUps.logActivity) {
        QJsonObject extra;
        // An empty or null column is left out, so the entry of a top-level comment has no
        // parent_id.
        for (const QString& key : kPlaceColumns)
            if (!row.value(key).toString().isEmpty())
                extra.insert(key, row.value(key));
        const QString snippet = snippetOf(row.value(u"content"_s).toString());
        if (!snippet.isEmpty())
            extra.insert(u"snippet"_s, snippet);
        try {
            co_await m_followUps.logActivity(commentId, u"comment"_s, u"delete_comment"_s, extra);
        } catch (const std::exception& e) {
            qCDebug(lcCommentsApi) << u"comment activity log failed:"_s << ErrorUtils::errorText(e);
        }
    }
    co_return true;
}

// Hides a comment for this user through the hide_comment procedure. If the procedure or the lookup
// after it throws, the row is inserted directly instead. Gives true when the comment is hidden at
// the end, including when it already was.
QCoro::Task<bool> CommentsApi::hideComment(QString commentId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    try {
        const supabase::PostgrestFilterBuilder request18 =
            m_requests->rpc(u"hide_comment"_s, supabase::RpcArguments()
                                                   .add(u"p_comment_id"_s, commentId)
                                                   .add(u"p_user_id"_s, *me)
                                                   .add(u"p_reason"_s, kHiddenReason));
        const auto answer = (co_await request18.execute()).data;
        // Only a JSON true is taken as success. Any other answer leads to a look for an existing
        // row, so hiding a comment a second time still reports true.
        if (answer == QJsonValue(true))
            co_return true;
        const supabase::PostgrestFilterBuilder request19 = m_requests->from(kHiddenTable)
                                                               .select(u"id"_s)
                                                               .eq(u"comment_id"_s, commentId)
                                                               .eq(u"user_id"_s, *me)
                                                               .limit(1);
        const auto existing = (co_await request19.execute()).data.toArray();
        co_return !existing.isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"hide_comment failed:"_s << ErrorUtils::errorText(e);
    }
    // Reached only after an exception above, since both outcomes of the first block return.
    try {
        const QJsonObject hidden =
            commentsRow(u"comment_id"_s, commentId, u"user_id"_s, *me, u"reason"_s, kHiddenReason);
        const supabase::PostgrestFilterBuilder request20 =
            m_requests->from(kHiddenTable).insert(hidden);
        co_await request20.execute();
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"comment hide failed:"_s << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Removes this user's hidden row for the comment.
QCoro::Task<bool> CommentsApi::unhideComment(QString commentId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    try {
        const supabase::PostgrestFilterBuilder request21 = m_requests->from(kHiddenTable)
                                                               .remove()
                                                               .eq(u"comment_id"_s, commentId)
                                                               .eq(u"user_id"_s, *me);
        co_await request21.execute();
        // True means that the request went through. The removed rows are not asked for, so
        // unhiding a comment that was not hidden gives true as well.
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"comment unhide failed:"_s << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Stores a report with the trimmed reason. A blank reason or no signed-in user gives false before
// any request.
QCoro::Task<bool> CommentsApi::reportComment(QString commentId, QString reason) {
    const auto me = currentUserId();
    if (!me || reason.trimmed().isEmpty())
        co_return false;
    try {
        const QJsonObject report = commentsRow(u"comment_id"_s, commentId, u"reporter_id"_s, *me,
                                               u"reason"_s, reason.trimmed());
        const supabase::PostgrestFilterBuilder request22 =
            m_requests->from(kReportsTable).insert(report).select(u"id"_s);
        const auto stored = co_await request22.execute();
        // Success is the id that comes back for the stored row; an empty answer counts as failure
        // even without an error.
        co_return !stored.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"comment report failed:"_s << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Keeps at most one reaction per user and comment, as seen from the row it reads first. With a
// stored kind A, sending A or None removes the row and sending B changes it to B; with nothing
// stored, B adds a row and None does nothing. Failures up to this point throw to the caller, so a
// screen can take its change back, while a failed notification is only logged.
QCoro::Task<> CommentsApi::toggleCommentReaction(QString commentId, ReactionType type) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    const supabase::PostgrestFilterBuilder request23 = m_requests->from(kReactionsTable)
                                                           .select(u"id,type"_s)
                                                           .eq(u"comment_id"_s, commentId)
                                                           .eq(u"user_id"_s, *me)
                                                           .maybeSingle();
    const auto mine = (co_await request23.execute()).data;
    bool added = false;
    if (mine.isObject()) {
        const QJsonObject row = mine.toObject();
        const ReactionType previous =
            CommentReactionList::kindFromStored(row.value(u"type"_s).toString());
        if (type == previous || type == ReactionType::None) {
            // The row is addressed by the id just read, and the JSON value is passed on as it
            // came.
            const supabase::PostgrestFilterBuilder request24 =
                m_requests->from(kReactionsTable).remove().eq(u"id"_s, row.value(u"id"_s));
            co_await request24.execute();
        } else {
            const QJsonObject newKind = commentsRow(u"type"_s, toString(type));
            const supabase::PostgrestFilterBuilder request25 =
                m_requests->from(kReactionsTable).update(newKind).eq(u"id"_s, row.value(u"id"_s));
            co_await request25.execute();
            added = true;
        }
    } else if (type != ReactionType::None) {
        // Here there is no row yet, so the kind is stored with the comment and user it belongs to.
        const QJsonObject reaction =
            commentsRow(u"comment_id"_s, commentId, u"user_id"_s, *me, u"type"_s, toString(type));
        const supabase::PostgrestFilterBuilder request26 =
            m_requests->from(kReactionsTable).insert(reaction);
        co_await request26.execute();
        added = true;
    }
    // Removing a reaction sends no notification; adding one and switching to another kind both do.
    if (!added || !m_followUps.notifyCommentReaction)
        co_return;
    try {
        const supabase::PostgrestFilterBuilder request27 = m_requests->from(kCommentsTable)
                                                               .select(u"user_id,post_id"_s)
                                                               .eq(u"id"_s, commentId)
                                                               .maybeSingle();
        const auto c = (co_await request27.execute()).data.toObject();
        const QString author = c.value(u"user_id"_s).toString();
        // Nobody is notified of a reaction to their own comment. A row that could not be found
        // gives an empty author and ends here as well.
        if (!author.isEmpty() && author != *me)
            co_await m_followUps.notifyCommentReaction(commentId, author,
                                                       c.value(u"post_id"_s).toString(), *me);
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"Failed to send comment reaction notification: "_s
                               << ErrorUtils::errorText(e);
    }
}

// Returns the reactions the procedure lists for one comment. A failure is logged and gives an
// empty list, which a caller cannot tell from a comment without reactions.
QCoro::Task<CommentReactionList> CommentsApi::getCommentReactions(QString commentId) {
    try {
        const supabase::PostgrestFilterBuilder request28 = m_requests->rpc(
            u"get_comment_reactions"_s, supabase::RpcArguments().add(u"p_comment_id"_s, commentId));
        const auto rows = (co_await request28.execute()).data.toArray();
        co_return CommentReactionList::fromRows(rows);
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"Error getting comment reactions: "_s
                               << ErrorUtils::errorText(e);
    }
    co_return CommentReactionList{};
}

// Counts a listen through the record_audio_listen procedure and falls back to inserting a row when
// the procedure cannot be reached or does not exist. Gives true when the listen was recorded.
QCoro::Task<bool> CommentsApi::recordAudioListen(QString commentId) {
    const auto me = currentUserId();
    try {
        // A signed-out listener is sent as a null user, so the procedure decides whether that
        // counts.
        const supabase::PostgrestFilterBuilder request29 =
            m_requests->rpc(u"record_audio_listen"_s,
                            supabase::RpcArguments()
                                .add(u"p_comment_id"_s, commentId)
                                .add(u"p_user_id"_s, me ? QJsonValue(*me) : QJsonValue::Null));
        const auto answer = (co_await request29.execute()).data;
        co_return answer == QJsonValue(true);
    } catch (const supabase::BackendError& e) {
        // Refused by the backend (signed out, not the caller): nothing to fall back on.
        if (e.kind == supabase::BackendError::Kind::Rest && e.status != 404 &&
            e.code != u"PGRST202")
            co_return false;
        qCDebug(lcCommentsApi) << u"record_audio_listen failed:"_s << e.what();
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"record_audio_listen failed:"_s << ErrorUtils::errorText(e);
    }
    // The direct insert needs a user id, so a signed-out listener has no fallback.
    if (!me)
        co_return false;
    // Without the procedure the listen row alone counts: the server keeps listen_count.
    try {
        const QJsonObject listen = commentsRow(u"comment_id"_s, commentId, u"user_id"_s, *me);
        const supabase::PostgrestFilterBuilder request30 =
            m_requests->from(kListensTable).insert(listen);
        co_await request30.execute();
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"❌ فشل في تحديث listen_count بعد الإدراج اليدوي: "_s
                               << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Lists the comments this user has hidden, from the procedure if it answers and from the tables if
// it throws. An empty answer from the procedure is final and does not start the fallback. When
// both ways fail the list is empty.
QCoro::Task<QList<HiddenComment>> CommentsApi::getUserHiddenComments() {
    QList<HiddenComment> out;
    const auto me = currentUserId();
    if (!me)
        co_return out;
    try {
        const supabase::PostgrestFilterBuilder request31 = m_requests->rpc(
            u"get_user_hidden_comments"_s, supabase::RpcArguments().add(u"p_user_id"_s, *me));
        const auto rows = (co_await request31.execute()).data.toArray();
        for (const QJsonValue& r : rows) {
            HiddenComment h = HiddenComment::fromMap(r.toObject());
            // An entry without a comment id is dropped, as unhideComment would have nothing to
            // work on.
            if (!h.commentId.isEmpty())
                out.append(h);
        }
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"get_user_hidden_comments failed:"_s << ErrorUtils::errorText(e);
    }
    try {
        // Awaited inside the try on purpose: returning the task unawaited would let its exception
        // escape this handler.
        co_return co_await hiddenCommentsByTables(*me);
    } catch (const std::exception& e) {
        qCDebug(lcCommentsApi) << u"❌ خطأ في جلب التعليقات المخفية: "_s << ErrorUtils::errorText(e);
    }
    co_return QList<HiddenComment>{};
}

// Rebuilds the procedure's result by joining three reads: hidden rows, their comments, then the
// comments' authors. Errors are thrown to getUserHiddenComments. The reads have to follow one
// another, as each takes its ids from the one before.
QCoro::Task<QList<HiddenComment>> CommentsApi::hiddenCommentsByTables(QString me) {
    std::weak_ptr<const bool> alive = m_alive;
    const supabase::PostgrestFilterBuilder request32 = m_requests->from(kHiddenTable)
                                                           .select(u"comment_id,hidden_at,reason"_s)
                                                           .eq(u"user_id"_s, me)
                                                           .order(u"hidden_at"_s, kNewestFirst);
    const QJsonArray hidden = (co_await request32.execute()).data.toArray();
    if (alive.expired())
        co_return {};
    // Distinct, non-empty ids in the order met. With none, readByIds sends no request and the
    // result is an empty list.
    QStringList ids;
    for (const QJsonValue& h : hidden) {
        const QString id = h.toObject().value(u"comment_id"_s).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    QHash<QString, QJsonObject> comments;
    auto readComments =
        readByIds(kCommentsTable, u"id,content,created_at,user_id,post_id"_s, u"id"_s, ids);
    const QJsonArray commentRows = co_await std::move(readComments);
    if (alive.expired())
        co_return {};
    for (const QJsonValue& r : commentRows)
        comments.insert(r.toObject().value(u"id"_s).toString(), r.toObject());
    QStringList authors;
    for (const QJsonObject& c : std::as_const(comments)) {
        // Several hidden comments by one author need that profile only once.
        const QString a = c.value(u"user_id"_s).toString();
        if (!a.isEmpty() && !authors.contains(a))
            authors.append(a);
    }
    QHash<QString, QJsonObject> profiles;
    auto readProfiles = readByIds(kProfilesTable, u"id,name,avatar_url"_s, u"id"_s, authors);
    const QJsonArray profileRows = co_await std::move(readProfiles);
    // No test of the weak reference is needed after this read, because only locals are used from
    // here on.
    for (const QJsonValue& r : profileRows)
        profiles.insert(r.toObject().value(u"id"_s).toString(), r.toObject());
    QList<HiddenComment> out;
    // Walks the hidden rows and not the hash, because QHash has no fixed order and the result must
    // stay newest hidden first.
    for (const QJsonValue& h : hidden) {
        const QJsonObject row = h.toObject();
        const QString id = row.value(u"comment_id"_s).toString();
        // A hidden row whose comment did not come back, for instance because it no longer exists,
        // is left out.
        if (id.isEmpty() || !comments.contains(id))
            continue;
        const QJsonObject c = comments.value(id);
        const QJsonObject p = profiles.value(c.value(u"user_id"_s).toString());
        // Uses the keys HiddenComment::fromMap reads. When the author's profile is missing, its
        // values are undefined and commentsRow leaves out commenter_name and commenter_avatar,
        // while the comment itself stays in the list.
        out.append(HiddenComment::fromMap(
            commentsRow(u"comment_id"_s, id, u"hidden_at"_s, row.value(u"hidden_at"_s), u"reason"_s,
                        row.value(u"reason"_s), u"comment_content"_s, c.value(u"content"_s),
                        u"comment_created_at"_s, c.value(u"created_at"_s), u"commenter_name"_s,
                        p.value(u"name"_s), u"commenter_avatar"_s, p.value(u"avatar_url"_s),
                        u"post_id"_s, c.value(u"post_id"_s))));
    }
    co_return out;
}

} // namespace halvio
