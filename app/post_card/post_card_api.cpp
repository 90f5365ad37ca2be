#include "app/post_card/post_card_api.h"

#include "app/post_card/post_card_rules.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPostCardApi, "halvio.post_card.api")

namespace halvio {

namespace {
const QString kSpaceFollowersTable = u"space_followers"_s;
const QString kCommunityMembersTable = u"community_members"_s;
const QString kPostsTable = u"posts"_s;
const QString kProfilesTable = u"profiles"_s;
} // namespace

PostCardApi::PostCardApi(supabase::SupabaseClient& client)
    : m_client(client) {}

std::optional<QString> PostCardApi::currentUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

QCoro::Task<std::optional<bool>> PostCardApi::isFollowingSpace(QString spaceId) {
    const auto me = currentUserId();
    if (!me || spaceId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const auto answer = co_await m_client.from(kSpaceFollowersTable)
                                .select(u"space_id"_s)
                                .eq(u"space_id"_s, spaceId.trimmed())
                                .eq(u"follower_id"_s, *me)
                                .maybeSingle();
        co_return answer.data.isObject() && !answer.data.toObject().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "space follow read failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> PostCardApi::communityMembershipStatus(QString communityId) {
    const auto me = currentUserId();
    if (!me || communityId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const auto answer = co_await m_client.from(kCommunityMembersTable)
                                .select(u"status"_s)
                                .eq(u"community_id"_s, communityId.trimmed())
                                .eq(u"user_id"_s, *me)
                                .maybeSingle();
        const QJsonObject row = answer.data.toObject();
        if (row.isEmpty())
            co_return u"none"_s;
        const QJsonValue status = row.value(u"status"_s);
        co_return PostCardRules::membershipFromStatus(
            status.isString() ? std::optional<QString>(status.toString()) : std::nullopt);
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "membership read failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<PostCardApi::Feeling>> PostCardApi::fetchPostFeeling(QString postId) {
    try {
        const auto answer = co_await m_client.from(kPostsTable)
                                .select(u"reaction_id,reaction_text"_s)
                                .eq(u"id"_s, postId)
                                .maybeSingle();
        const QJsonObject row = answer.data.toObject();
        if (row.isEmpty())
            co_return std::nullopt;
        Feeling feeling;
        const QJsonValue id = row.value(u"reaction_id"_s);
        if (id.isDouble()) {
            feeling.reactionId = id.toInt();
        } else if (id.isString()) {
            bool ok = false;
            const int parsed = id.toString().trimmed().toInt(&ok);
            if (ok)
                feeling.reactionId = parsed;
        }
        const QJsonValue text = row.value(u"reaction_text"_s);
        if (text.isString())
            feeling.reactionText = text.toString();
        co_return feeling;
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "feeling read failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<BodyAuthor>> PostCardApi::fetchBodyAuthor(QString userId) {
    if (userId.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const auto answer = co_await m_client.from(kProfilesTable)
                                .select(u"name,is_verified"_s)
                                .eq(u"id"_s, userId.trimmed())
                                .maybeSingle();
        const QJsonObject row = answer.data.toObject();
        if (row.isEmpty())
            co_return std::nullopt;
        co_return BodyAuthor{row.value(u"name"_s).toString(), row.value(u"is_verified"_s).toBool()};
    } catch (const std::exception& e) {
        qCDebug(lcPostCardApi) << "author read failed:" << e.what();
        co_return std::nullopt;
    }
}

} // namespace halvio
