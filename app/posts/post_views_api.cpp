// Views, hides and feed events.
#include "app/posts/post_views_api.h"
#include "app/posts/posts_api_rows.h"

#include "app/core/api_calls.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

using namespace posts_rows;

// m_requests is left to its default initializer, which takes m_client; that works because m_client
// is declared first and is already bound. A null store is allowed: the local list then reads as
// empty, and a hide the backend does not take throws.
PostViewsApi::PostViewsApi(supabase::SupabaseClient& client, PreferenceStore* preferences)
    : m_client(client)
    , m_preferences(preferences) {}

// Shares the client and the store with `shared` but gets its own request owner. Both are borrowed,
// not owned, so they have to outlive the view.
PostViewsApi::PostViewsApi(const PostViewsApi& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_preferences(shared.m_preferences)
    , m_requests(shared.m_client, owner) {}

std::unique_ptr<PostViewsApi> PostViewsApi::ownedBy(QObject* owner) const {
    return std::make_unique<PostViewsApi>(*this, owner);
}

std::optional<QString> PostViewsApi::currentUserId() const {
    return signedInUserId(m_client);
}

// Tells whether this call added a view. Being signed out gives false, and so does a failure of
// both the procedure and the table path, so callers get no exception from a failed request.
QCoro::Task<bool> PostViewsApi::recordPostView(QString postId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    QJsonValue answer;
    // co_await is not allowed inside a catch handler, so the failure is carried out in this flag
    // and the fallback runs after the handler has ended.
    bool procedureFailed = false;
    try {
        answer =
            (co_await m_requests->rpc(
                 u"add_post_view"_s,
                 supabase::RpcArguments().add(u"p_post_id"_s, postId).add(u"p_user_id"_s, *me)))
                .data;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "view procedure failed:" << apiErrorText(e);
        procedureFailed = true;
    }
    if (procedureFailed) {
        // The procedure alone decides uniquely; the older path is only a fallback.
        try {
            // Looks for the reader's row before inserting: one that is already there means the
            // view is not new, and the answer is false.
            const auto existing = co_await m_requests->from(u"post_views"_s)
                                      .select(u"id"_s)
                                      .eq(u"post_id"_s, postId)
                                      .eq(u"user_id"_s, *me)
                                      .maybeSingle();
            if (existing.data.isObject())
                co_return false;
            const QJsonObject body7 = QJsonObject{
                {u"post_id"_s, postId},
                {u"user_id"_s, *me},
                {u"viewed_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
            co_await m_requests->from(u"post_views"_s).insert(body7);
        } catch (const std::exception& e2) {
            qCDebug(lcPostsApi) << "view not recorded:" << apiErrorText(e2);
            co_return false;
        }
        // The backend counts the inserted row itself; nothing writes views_count from here.
        co_return true;
    }
    // A procedure may answer with a list of rows; the first one stands for the answer. An empty
    // list becomes null, which the object check below turns into false.
    if (answer.isArray())
        answer = answer.toArray().isEmpty() ? QJsonValue() : answer.toArray().first();
    if (!answer.isObject())
        co_return false;
    // The column's name does not matter: the first bool or number decides, and a string decides
    // only when it reads as true. {"added": "t"} gives true and {"added": 0} gives false; any
    // other string or a null passes on to the next value, and running out of values gives false.
    for (const QJsonValue& v : answer.toObject()) {
        if (v.isBool())
            co_return v.toBool();
        if (v.isDouble())
            co_return v.toDouble() != 0;
        if (v.isString()) {
            const QString t = v.toString().toLower();
            if (t == u"t" || t == u"true" || t == u"1")
                co_return true;
        }
    }
    co_return false;
}

QString PostViewsApi::localHiddenKey() const {
    // Kept per user: another account on this machine has its own list.
    const auto me = currentUserId();
    return me ? kHiddenLocalKey + u":"_s + *me : kHiddenLocalKey;
}

QStringList PostViewsApi::localHiddenPostIds() const {
    if (!m_preferences)
        return {};
    return m_preferences->getStringList(localHiddenKey()).value_or(QStringList());
}

// Returns normally only when the hide is kept somewhere: on the backend, or else in the device's
// list. When signed out the insert is skipped and the id goes straight to the list under the key
// without a user. With no store, or a store that refuses the write, it throws.
QCoro::Task<> PostViewsApi::hidePostPermanently(QString postId) {
    const auto me = currentUserId();
    if (!me) {
        qCDebug(lcPostsApi) << "hide kept on this device:" << u"not signed in"_s;
    } else {
        try {
            const QJsonObject body8 = QJsonObject{
                {u"user_id"_s, *me}, {u"post_id"_s, postId}, {u"reason"_s, u"user_choice"_s}};
            co_await m_requests->from(kHiddenTable).insert(body8);
            co_return;
        } catch (const std::exception& e) {
            qCDebug(lcPostsApi) << "hide kept on this device:" << apiErrorText(e);
        }
    }
    if (!m_preferences)
        throw std::runtime_error("no preference store");
    QStringList ids = localHiddenPostIds();
    // Hiding the same post again leaves the list as it is and needs no write.
    if (!ids.contains(postId)) {
        ids.append(postId);
        if (!m_preferences->setStringList(localHiddenKey(), ids))
            throw std::runtime_error("the preference store could not be written");
    }
}

// Clears the hide on the backend first and on the device second. If both backend paths fail it
// throws before the local list is touched, so the post stays hidden in both places.
QCoro::Task<> PostViewsApi::unhidePostPermanently(QString postId) {
    const auto me = currentUserId();
    if (!me)
        throw std::runtime_error("فشل في إلغاء إخفاء المنشور: المستخدم غير مسجل الدخول");
    bool procedureFailed = false;
    try {
        co_await m_requests->rpc(u"unhide_post_permanently"_s,
                                 supabase::RpcArguments().add(u"post_uuid"_s, postId));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "unhide procedure failed:" << apiErrorText(e);
        procedureFailed = true;
    }
    if (procedureFailed) {
        try {
            // Without the procedure, the row is deleted directly, matched by reader and post.
            co_await m_requests->from(kHiddenTable)
                .remove()
                .eq(u"user_id"_s, *me)
                .eq(u"post_id"_s, postId);
        } catch (const std::exception& e2) {
            throw std::runtime_error(
                QString(u"فشل في إلغاء إخفاء المنشور: "_s + apiErrorText(e2)).toStdString());
        }
    }
    // An earlier hide may have been kept here because the backend did not take it. Left in the
    // list, the id would still come back from getUserHiddenPostIds. The store is written only when
    // something was removed.
    if (m_preferences) {
        QStringList ids = localHiddenPostIds();
        if (ids.removeAll(postId) > 0)
            m_preferences->setStringList(localHiddenKey(), ids);
    }
}

QCoro::Task<> PostViewsApi::trackFeedEvent(QString eventKey, QJsonObject meta) {
    // Fire-and-forget: the API and its client may be gone when the counter call answers, so
    // everything the fallback needs is taken before the first wait.
    QPointer<supabase::SupabaseClient> client(&m_client);
    // Built before the counter call, so created_at is the time of the event and not of the
    // fallback. A signed-out reader's row simply has no user_id.
    QJsonObject row{{u"event_key"_s, eventKey},
                    {u"meta"_s, meta},
                    {u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    if (const auto me = currentUserId())
        row.insert(u"user_id"_s, *me);
    const supabase::RpcArguments args =
        supabase::RpcArguments().add(u"counter_key"_s, eventKey).add(u"by"_s, 1);
    const QString counter = u"increment_analytics_counter"_s;
    try {
        co_await client->rpc(counter, args);
        co_return;
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "counter call failed:" << apiErrorText(e);
    }
    // The client may have been destroyed during the wait; without this check the insert would go
    // through a null pointer.
    if (!client)
        co_return;
    try {
        const QString table = u"feed_events"_s;
        co_await client->from(table).insert(row);
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "trackFeedEvent failed: " << apiErrorText(e);
    }
}

// Joins the backend's hides with the device's list; the set removes ids present in both. A failed
// backend read is only logged, so the local ids are still returned.
QCoro::Task<QSet<QString>> PostViewsApi::getUserHiddenPostIds() {
    QSet<QString> out;
    const auto me = currentUserId();
    if (!me)
        co_return out;
    try {
        const auto rows =
            co_await m_requests->from(kHiddenTable).select(u"post_id"_s).eq(u"user_id"_s, *me);
        for (const QJsonValue& v : rows.data.toArray())
            out.insert(apiText(v.toObject().value(u"post_id"_s)));
    } catch (const std::exception& e) {
        qCDebug(lcPostsApi) << "hidden posts unreadable:" << apiErrorText(e);
    }
    for (const QString& id : localHiddenPostIds())
        out.insert(id);
    // Drops the entry that a row without a usable post_id would leave; a null QString equals an
    // empty one, so this removes either.
    out.remove(QString());
    co_return out;
}

} // namespace halvio
