#include "app/core/supabase_service.h"

#include "app/core/error_utils.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcCounters, "halvio.counters")

namespace {

constexpr qint64 kDaySeconds = 86400;

supabase::SelectOptions exactCount() {
    return {.count = supabase::Count::Exact, .head = true};
}

int countOf(const supabase::PostgrestResponse& response) {
    return int(response.count.value_or(0));
}

// The signed-in user's id in its canonical form; none when signed out. It goes into filter
// expressions, so only a well-formed id is ever used.
std::optional<QString> canonicalUserId(const SupabaseService& service) {
    const auto uid = service.getCurrentUserId();
    if (!uid)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*uid);
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

QString SupabaseService::_countsSince(const QDateTime& now) {
    return now.toUTC().addSecs(-kDaySeconds).toString(Qt::ISODateWithMs);
}

QCoro::Task<int> SupabaseService::unreadNotificationsCount() {
    const auto uid = canonicalUserId(*this);
    if (!uid)
        throw std::runtime_error("no signed-in user");
    const auto response = co_await client()
                              .from(u"notifications"_s)
                              .select(u"id"_s, exactCount())
                              .eq(u"receiver_id"_s, *uid)
                              .eq(u"read"_s, false)
                              .or_(u"sender_id.is.null,sender_id.neq."_s + *uid);
    co_return countOf(response);
}

QCoro::Task<int> SupabaseService::getUnreadChatsCount() {
    const auto uid = canonicalUserId(*this);
    if (!uid)
        co_return 0;
    try {
        const auto response = co_await client()
                                  .from(u"messages"_s)
                                  .select(u"id"_s, exactCount())
                                  .neq(u"sender_id"_s, *uid)
                                  .is(u"read_at"_s, QJsonValue());
        co_return countOf(response);
    } catch (const std::exception& e) {
        qCDebug(lcCounters) << "unread chats count failed:" << ErrorUtils::errorText(e);
    }
    co_return 0;
}

QCoro::Task<int> SupabaseService::getNewVideosCount() {
    try {
        const auto uid = canonicalUserId(*this);
        if (!uid)
            throw std::runtime_error("no signed-in user");
        const auto response = co_await client()
                                  .from(u"videos"_s)
                                  .select(u"id"_s, exactCount())
                                  .neq(u"user_id"_s, *uid)
                                  .gte(u"created_at"_s, _countsSince(QDateTime::currentDateTime()));
        co_return countOf(response);
    } catch (const std::exception& e) {
        qCDebug(lcCounters).noquote()
            << u"خطأ في حساب الفيديوهات الجديدة: "_s + ErrorUtils::errorText(e);
    }
    co_return 0;
}

QCoro::Task<int> SupabaseService::getCommunityUpdatesCount() {
    try {
        const auto uid = canonicalUserId(*this);
        if (!uid)
            throw std::runtime_error("no signed-in user");
        const QString since = _countsSince(QDateTime::currentDateTime());
        // All three are sent before the first answer is awaited.
        auto posts = client()
                         .from(u"posts"_s)
                         .select(u"id"_s, exactCount())
                         .neq(u"user_id"_s, *uid)
                         .gte(u"created_at"_s, since)
                         .execute();
        auto comments = client()
                            .from(u"comments"_s)
                            .select(u"id"_s, exactCount())
                            .neq(u"user_id"_s, *uid)
                            .gte(u"created_at"_s, since)
                            .execute();
        auto followers = client()
                             .from(u"followers"_s)
                             .select(u"id"_s, exactCount())
                             .eq(u"following_id"_s, *uid)
                             .gte(u"created_at"_s, since)
                             .execute();
        const int total = countOf(co_await std::move(posts)) +
                          countOf(co_await std::move(comments)) +
                          countOf(co_await std::move(followers));
        co_return total;
    } catch (const std::exception& e) {
        qCDebug(lcCounters).noquote()
            << u"خطأ في حساب تحديثات المجتمع: "_s + ErrorUtils::errorText(e);
    }
    co_return 0;
}

QCoro::Task<int> SupabaseService::getMySpaceUpdatesCount() {
    try {
        const auto uid = canonicalUserId(*this);
        if (!uid)
            throw std::runtime_error("no signed-in user");
        const auto followed = co_await client()
                                  .from(u"followers"_s)
                                  .select(u"following_id"_s)
                                  .eq(u"follower_id"_s, *uid);
        QJsonArray ids;
        for (const QJsonValue& row : followed.data.toArray()) {
            const QString id = row.toObject().value(u"following_id"_s).toString();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
        if (ids.isEmpty())
            co_return 0;
        const auto response = co_await client()
                                  .from(u"posts"_s)
                                  .select(u"id"_s, exactCount())
                                  .in(u"user_id"_s, ids)
                                  .gte(u"created_at"_s, _countsSince(QDateTime::currentDateTime()));
        co_return countOf(response);
    } catch (const std::exception& e) {
        qCDebug(lcCounters).noquote()
            << u"خطأ في حساب تحديثات مساحتي: "_s + ErrorUtils::errorText(e);
    }
    co_return 0;
}

} // namespace halvio
