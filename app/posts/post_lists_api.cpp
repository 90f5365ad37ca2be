// The lists attached to posts.
#include "app/posts/post_lists_api.h"
#include "app/posts/posts_api_rows.h"

#include "app/core/api_calls.h"
#include "app/posts/post_views_api.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using namespace posts_rows;

// Both arguments are kept by reference, so the client and the views API must outlive this object.
PostListsApi::PostListsApi(supabase::SupabaseClient& client, const PostViewsApi& views)
    : m_client(client)
    , m_views(views)
    , m_requests(client) {}

// Binds to the client and views that the source refers to, not to the source itself, so the source
// may go first.
PostListsApi::PostListsApi(const PostListsApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_views(shared.m_views)
    , m_requests(shared.m_client, owner) {}

std::unique_ptr<PostListsApi> PostListsApi::ownedBy(QObject* owner) const {
    // The caller holds the object; `owner` only governs the requests it starts.
    return std::make_unique<PostListsApi>(*this, owner);
}

std::optional<QString> PostListsApi::currentUserId() const {
    return signedInUserId(m_client);
}

// ---- lists attached to posts --------------------------------------------------------------

QCoro::Task<QList<PostFile>> PostListsApi::fetchPostFiles(QString postId) {
    const supabase::OrderOptions ascending{.ascending = true};
    // A failed read is logged and becomes the empty list given here, so a caller cannot tell it
    // from a post without files.
    co_return co_await api::softly(
        api::listOf<PostFile>(
            m_requests->from(u"post_files"_s)
                .select(u"id,post_id,user_id,file_name,file_type,file_size,file_url,created_at"_s)
                .eq(u"post_id"_s, postId)
                .order(u"created_at"_s, ascending)),
        QList<PostFile>(), lcPostsApi, "post files");
}

// Reads the mentioned ids first and their profiles second; a failure in either step ends as an
// empty list. The id is taken by value because the coroutine still needs it after a wait, when a
// caller's temporary would be gone.
QCoro::Task<QList<PostPerson>> PostListsApi::fetchPostMentions(QString postId) {
    try {
        const auto mentioned = co_await m_requests->from(u"post_mentions"_s)
                                   .select(u"mentioned_user_id"_s)
                                   .eq(u"post_id"_s, postId);
        QJsonArray ids;
        // A user mentioned in two rows is asked for once.
        for (const QJsonValue& v : mentioned.data.toArray())
            if (!ids.contains(v.toObject().value(u"mentioned_user_id"_s)))
                ids.append(v.toObject().value(u"mentioned_user_id"_s));
        // Without ids there is nothing to look up, so the second request is saved.
        if (ids.isEmpty())
            co_return {};
        const supabase::OrderOptions ascending{.ascending = true};
        // People come back sorted by name, not in the order they were mentioned, and an id without
        // a readable profile is simply absent.
        co_return co_await api::listOf<PostPerson>(m_requests->from(u"profiles"_s)
                                                       .select(u"id,name,username,avatar_url"_s)
                                                       .in(u"id"_s, ids)
                                                       .order(u"name"_s, ascending));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "post mentions unreadable:" << apiErrorText(e);
    }
    co_return {};
}

QCoro::Task<QList<QPair<ReactionType, QList<PostPerson>>>>
PostListsApi::getPostReactionDetails(QString postId) {
    // Declared outside the try so that the handler can empty it and the single return at the end
    // serves both outcomes.
    QList<QPair<ReactionType, QList<PostPerson>>> out;
    try {
        // reactions names auth users, so the people are read in one query beside the rows.
        const supabase::OrderOptions descending{.ascending = false};
        // The newest-first order matters beyond display: the grouping below only appends, so it
        // fixes both the order of the kinds and the order inside each. Rows of kinds A, B, A give
        // A with the first and third person, then B with the second.
        const auto rows = co_await m_requests->from(kReactionsTable)
                              .select(u"type,user_id"_s)
                              .eq(u"post_id"_s, postId)
                              .order(u"created_at"_s, descending);
        QJsonArray ids;
        for (const QJsonValue& v : rows.data.toArray())
            if (!ids.contains(v.toObject().value(u"user_id"_s)))
                ids.append(v.toObject().value(u"user_id"_s));
        QHash<QString, PostPerson> people;
        if (!ids.isEmpty()) {
            // Profiles are read softly: if this fails, `people` stays empty and the reactors are
            // still listed, under the fallback name.
            const QList<PostPerson> found = co_await api::softly(
                api::listOf<PostPerson>(
                    m_requests->from(u"profiles"_s)
                        .select(u"id,name,username,avatar_url,is_verified,is_gold_verified"_s)
                        .in(u"id"_s, ids)),
                QList<PostPerson>(), lcPostsApi, "reacting profiles");
            for (const PostPerson& p : found)
                people.insert(p.id, p);
        }
        for (const QJsonValue& v : rows.data.toArray()) {
            const JsonRow row(v.toObject());
            const ReactionType kind = reactionTypeFromString(row.text(u"type"));
            if (kind == ReactionType::None)
                continue;
            // An unknown user gives a default person here, so the id is set from the reaction row
            // in either case.
            PostPerson person = people.value(row.text(u"user_id"));
            person.id = row.text(u"user_id");
            // A name equal to the general word for a user counts as no name, so the username takes
            // its place when there is one.
            if (person.name.isEmpty() || person.name == u"مستخدم")
                person.name = person.username.isEmpty() ? u"مستخدم"_s : person.username;
            auto group = std::find_if(out.begin(), out.end(),
                                      [kind](const auto& g) { return g.first == kind; });
            if (group == out.end()) {
                out.append({kind, {}});
                // Looked up again because append may move the list's storage, which makes the
                // earlier iterator invalid.
                group = out.end() - 1;
            }
            group->second.append(person);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "reaction details unreadable:" << apiErrorText(e);
        // A failure gives an empty list rather than part of the groups.
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<QPair<ReactionType, QList<PostReactor>>>>
PostListsApi::fetchPostReactors(QString postId) {
    // Serves as both the size asked for and the test for the last page, so the two must stay
    // equal. The test also relies on the server returning full pages while rows remain.
    constexpr int kRowPage = 500;
    constexpr int kProfileBatch = 100;
    QList<QJsonObject> rows;
    for (qint64 from = 0;; from += kRowPage) {
        // The id settles equal times, so rows keep one order across requests and none is repeated
        // or lost at a page border for that reason. Both ends of the range count: 0 to 499, then
        // 500 to 999.
        const supabase::PostgrestFilterBuilder page =
            m_requests->from(kReactionsTable)
                .select(u"type,user_id,created_at"_s)
                .eq(u"post_id"_s, postId)
                .order(u"created_at"_s, {.ascending = false})
                .order(u"id"_s, {.ascending = false})
                .range(from, from + kRowPage - 1);
        const supabase::PostgrestResponse answer = co_await page.execute();
        const QJsonArray got = answer.data.toArray();
        for (const QJsonValue& v : got)
            rows.append(v.toObject());
        // A short page is the last one. With 1200 rows the pages hold 500, 500 and 200; with
        // exactly 500 a second, empty page ends the loop.
        if (got.size() < kRowPage)
            break;
    }
    QStringList ids;
    for (const QJsonObject& r : rows) {
        const QString id = r.value(u"user_id"_s).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    QHash<QString, PostPerson> people;
    // Keeps each id filter to a bounded length: 250 ids go out as 100, 100 and 50, since mid()
    // stops at the end of the list.
    for (qsizetype at = 0; at < ids.size(); at += kProfileBatch) {
        const QJsonArray batch = QJsonArray::fromStringList(ids.mid(at, kProfileBatch));
        const supabase::PostgrestFilterBuilder query =
            m_requests->from(u"profiles"_s)
                .select(u"id,name,username,avatar_url,is_verified,is_gold_verified"_s)
                .in(u"id"_s, batch);
        // Not softened, unlike in getPostReactionDetails: a failed batch throws out of the whole
        // call.
        const QList<PostPerson> found = co_await api::listOf<PostPerson>(query);
        for (const PostPerson& p : found)
            people.insert(p.id, p);
    }
    QList<QPair<ReactionType, QList<PostReactor>>> out;
    for (const QJsonObject& r : rows) {
        const JsonRow row(r);
        const ReactionType kind = reactionTypeFromString(row.text(u"type"));
        if (kind == ReactionType::None)
            continue;
        PostReactor reactor;
        const QString userId = row.text(u"user_id");
        if (people.contains(userId))
            reactor.person = people.value(userId);
        else
            reactor.person.name.clear(); // no readable profile: the sheet words it
        // Set after both branches, so a reactor without a profile can still be identified.
        reactor.person.id = userId;
        // Text that does not parse leaves an invalid time; the row itself is kept.
        reactor.reactedAt = QDateTime::fromString(row.text(u"created_at"), Qt::ISODateWithMs);
        auto group =
            std::find_if(out.begin(), out.end(), [kind](const auto& g) { return g.first == kind; });
        if (group == out.end()) {
            out.append({kind, {}});
            group = out.end() - 1;
        }
        group->second.append(reactor);
    }
    co_return out;
}

QCoro::Task<QList<HiddenPostEntry>> PostListsApi::getUserHiddenPosts() {
    // Only the missing sign-in throws. Later failures are logged, so the ids kept on the device
    // are returned even when the server cannot be read.
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error(
            QString(u"فشل في جلب المنشورات المخفية: المستخدم غير مسجل الدخول"_s).toStdString());
    QList<HiddenPostEntry> out;
    // Ids already in the result, so a post hidden both on the server and on the device appears
    // once, in its server form.
    QSet<QString> listed;
    const auto unknownAuthor = [] {
        PostPerson p;
        p.name = u"مستخدم غير معروف"_s;
        return p;
    };
    try {
        const supabase::OrderOptions descending{.ascending = false};
        const auto rows = co_await m_requests->from(kHiddenTable)
                              .select(u"post_id,hidden_at,reason"_s)
                              .eq(u"user_id"_s, *me)
                              .order(u"hidden_at"_s, descending);
        for (const auto& member : membersOf(rows.data)) {
            if (!member)
                continue;
            HiddenPostEntry e;
            e.postId = apiText(member->value(u"post_id"));
            e.hiddenAt = member->text(u"hidden_at");
            e.reason = member->text(u"reason");
            // Starts with the wording for an unknown author, which stays when the post or its
            // author's name cannot be read.
            e.author = unknownAuthor();
            // Each hidden post is read by its own request, one after another. The inner try
            // confines a failure to its entry, and the remaining rows are still handled.
            try {
                const auto post = co_await m_requests->from(kPostsTable)
                                      .select(u"id,content,created_at,user_id,"
                                              "profiles!posts_user_id_fkey(name,avatar_url,"
                                              "is_verified,is_gold_verified)"_s)
                                      .eq(u"id"_s, e.postId)
                                      .maybeSingle();
                if (post.data.isObject()) {
                    const JsonRow row(post.data.toObject());
                    const JsonRow author(apiProfileOf(row.map()));
                    e.content = row.text(u"content");
                    if (e.content.isEmpty())
                        e.content = u"محتوى غير متوفر"_s;
                    e.createdAt = row.text(u"created_at");
                    e.author.id = row.text(u"user_id");
                    e.author.name = author.text(u"name", e.author.name);
                    e.author.avatarUrl = author.text(u"avatar_url");
                    e.author.isVerified = author.value(u"is_verified") == QJsonValue(true);
                } else {
                    // No row came back for this id. The entry stays in the list, and the time of
                    // hiding serves as its date so that the field is not left empty.
                    e.content = u"هذا المنشور لم يعد متاحاً"_s;
                    e.createdAt = e.hiddenAt;
                }
            } catch (const std::exception& err) {
                qCDebug(lcPostsApi) << "hidden post unreadable:" << apiErrorText(err);
                e.content = u"خطأ في تحميل المحتوى"_s;
                e.createdAt = e.hiddenAt;
            }
            listed.insert(e.postId);
            out.append(std::move(e));
        }
    } catch (const std::exception& e) {
        // Entries gathered before the failure are kept, and the local ids still follow.
        qCDebug(lcPostsApi) << "hidden posts unreadable:" << apiErrorText(e);
    }
    for (const QString& id : m_views.localHiddenPostIds()) {
        if (id.isEmpty() || listed.contains(id))
            continue;
        listed.insert(id);
        HiddenPostEntry e;
        e.postId = id;
        e.localOnly = true;
        // The local list supplies ids alone, so the time of this call is used and differs from one
        // read to the next.
        e.hiddenAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        e.createdAt = e.hiddenAt;
        e.reason = u"user_choice"_s;
        e.content = u"منشور مخفي محلياً"_s;
        e.author.name = u"مستخدم محلي"_s;
        out.append(std::move(e));
    }
    co_return out;
}

} // namespace halvio
