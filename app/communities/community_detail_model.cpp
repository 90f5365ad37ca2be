/*
 * Reads one community from the backend and holds the results for a page to draw. start() launches
 * the first reads side by side; each is a coroutine that suspends on the backend, checks through a
 * QPointer that the model still exists, stores what came and emits a signal. Post lists pass
 * through applyPosts, which splits them by kind, whether they come from the first read, a further
 * page, a refresh or a hide. A failed community read passes from refreshHeader, and so from
 * refreshAll, to the caller, while the other reads catch their own errors.
 */
#include "app/communities/community_detail_model.h"

#include "app/communities/communities_api.h"
#include "app/communities/communities_logging.h"
#include "app/communities/community_services.h"
#include "app/core/error_utils.h"
#include "app/core/number_format_util.h"
#include "platform/ui/notifier.h"
#include "platform/ui/spawn.h"

#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

CommunityDetailModel::CommunityDetailModel(const Community& community, CommunityServices& services)
    : m_services(services)
    , m_community(community) {}

// The reads run independently, so their signals can arrive in any order and a listener has to cope
// with the rest still being absent. The role is asked for here and again when refreshHeader ends.
void CommunityDetailModel::start() {
    spawn(checkMember(), u"community membership"_s);
    spawn(loadMyRole(), u"community role"_s);
    spawn(refreshHeader(), u"community header"_s);
    spawn(loadPosts(), u"community posts"_s);
    spawn(loadPostCounts(), u"community post counts"_s);
    if (m_services.postsRefresh)
        m_services.postsRefresh->listen(
            this, [this](int) { spawn(refreshAll(), u"community refresh"_s); });
}

// ---- Derived values ----

bool CommunityDetailModel::isOwner() const {
    const QString me = m_services.api->currentUserId().value_or(QString());
    // Signed out gives an empty id; without the isEmpty test it would match an empty ownerId.
    return !me.isEmpty() && me == m_community.ownerId;
}

bool CommunityDetailModel::canInvite() const {
    if (!m_services.api->currentUserId())
        return false;
    // The owner and these two roles may invite whatever allowInvites says; a plain member needs
    // both that flag and a membership confirmed by checkMember.
    if (isOwner() || m_myRole == u"admin" || m_myRole == u"moderator")
        return true;
    return m_isMember && m_community.allowInvites;
}

// The reference points into the model and its contents change with the next applyPosts, so a
// caller that keeps posts for later has to copy them.
const QList<Post>& CommunityDetailModel::postsOf(int tab) const {
    switch (tab) {
    case Photos:
        return m_imagePosts;
    case Videos:
        return m_videoPosts;
    case Audio:
        return m_audioPosts;
    default:
        return m_allPosts;
    }
}

// With 120 posts in the community and 50 loaded, 7 of them images, All gives 50 and Photos 7 until
// m_counts arrives; then the backend's totals take over.
qint64 CommunityDetailModel::postCount(int tab) const {
    switch (tab) {
    case Photos:
        return m_counts ? m_counts->images : m_imagePosts.size();
    case Videos:
        return m_counts ? m_counts->videos : m_videoPosts.size();
    case Audio:
        return m_counts ? m_counts->audio : m_audioPosts.size();
    default:
        return m_counts ? m_counts->all : m_allPosts.size();
    }
}

QString CommunityDetailModel::formatCount(qint64 count) {
    // 999 and -999 are still written in full; 1000 is the first positive number to go to
    // prettyCount.
    if (std::abs(count) < 1000)
        return QLocale(QLocale::Arabic).toString(count);
    return NumberFormatUtil::prettyCount(count);
}

QString CommunityDetailModel::memberText(const QJsonObject& row,
                                         std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        // A missing key, a null or a number is not a string, so the search moves on to the next
        // key.
        const QJsonValue v = row.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return {};
}

QList<QJsonObject> CommunityDetailModel::withPictures(const QList<QJsonObject>& rows, int limit) {
    QList<QJsonObject> out;
    for (const QJsonObject& row : rows) {
        // The limit counts the rows kept, not those looked at: rows without a picture are passed
        // over until enough are found or the rows end.
        if (out.size() >= limit)
            break;
        const QString url = memberText(row, {"avatar_url", "avatarUrl"});
        if (!url.isEmpty() && url != u"null")
            out.append(row);
    }
    return out;
}

// ---- Reads ----

QCoro::Task<> CommunityDetailModel::refreshHeader() {
    // The model can be destroyed while the read is suspended; the QPointer then turns null and no
    // member may be touched.
    QPointer self{this};
    const QString id = m_community.id;
    // A failed read ends the refresh here, for the caller to see.
    const std::optional<Community> fresh = co_await m_services.api->getCommunity(id);
    if (!self)
        co_return;
    // An empty answer keeps the community already held and leaves m_communityRead as it was, yet
    // the role is still read below.
    if (fresh) {
        m_community = *fresh;
        m_communityRead = true;
        Q_EMIT changed();
        spawn(loadMembersPreview(), u"community members preview"_s);
    }
    spawn(loadMyRole(), u"community role"_s);
}

QCoro::Task<> CommunityDetailModel::loadMyRole() {
    QPointer self{this};
    try {
        const QString id = m_community.id;
        const std::optional<QString> role = co_await m_services.api->getCommunityMemberRole(id);
        if (!self)
            co_return;
        // Emitting on a difference alone spares the page a new header when a refresh brings the
        // same role.
        if (role != m_myRole) {
            m_myRole = role;
            Q_EMIT changed();
        }
    } catch (const std::exception&) {
    }
}

QCoro::Task<> CommunityDetailModel::loadMembersPreview() {
    QPointer self{this};
    try {
        const QString id = m_community.id;
        const QList<QJsonObject> rows = co_await m_services.api->fetchCommunityMembers(id);
        if (!self)
            co_return;
        // The count covers all rows fetched, the preview at most nine with a picture: 30 rows with
        // 4 pictures give 30 and 4.
        m_memberRowCount = int(rows.size());
        m_membersPreview = withPictures(rows, 9);
        Q_EMIT membersChanged();
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "خطأ في تحميل معاينة الأعضاء: " << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailModel::checkMember() {
    QPointer self{this};
    if (!m_services.api->currentUserId())
        co_return;
    try {
        const QString id = m_community.id;
        const bool member = co_await m_services.api->isMemberOfCommunity(id);
        if (!self)
            co_return;
        if (member != m_isMember) {
            m_isMember = member;
            Q_EMIT changed();
        }
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "خطأ في فحص العضوية: " << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailModel::loadPosts() {
    QPointer self{this};
    try {
        const QString id = m_community.id;
        const QList<Post> posts = co_await m_services.reads->fetchCommunityPosts(id, kPostsPage, 0);
        if (!self)
            co_return;
        // A short page marks the end: 49 rows stop the paging, while exactly 50 may have more
        // behind them.
        m_allPostsRead = posts.size() < kPostsPage;
        applyPosts(posts);
    } catch (const std::exception& e) {
        // The exception can also surface after the model is gone, so the check is needed before
        // the state is written.
        if (!self)
            co_return;
        m_postsState = PostsState::Failed;
        m_postsError = ErrorUtils::errorText(e);
        Q_EMIT postsFailed();
    }
}

QCoro::Task<> CommunityDetailModel::loadPostCounts() {
    QPointer self{this};
    try {
        const QString id = m_community.id;
        const CommunityReadsApi::PostCounts counts =
            co_await m_services.reads->countCommunityPosts(id);
        if (!self)
            co_return;
        m_counts = counts;
        Q_EMIT changed();
    } catch (const std::exception& e) {
        // The loaded posts stand in for the counts.
        qCDebug(lcCommunities) << "community post counts unreadable:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailModel::loadMorePosts() {
    // Two overlapping runs would start from the same offset and append the same page twice.
    return m_more.run([this] { return loadMoreOnce(); });
}

QCoro::Task<> CommunityDetailModel::loadMoreOnce() {
    QPointer self{this};
    if (m_postsState != PostsState::Loaded || m_allPostsRead || m_allPosts.isEmpty())
        co_return;
    try {
        const QString id = m_community.id;
        const int offset = int(m_allPosts.size());
        const QList<Post> next =
            co_await m_services.reads->fetchCommunityPosts(id, kPostsPage, offset);
        if (!self)
            co_return;
        m_allPostsRead = next.size() < kPostsPage;
        if (next.isEmpty())
            co_return;
        // The list is copied after the wait, so posts hidden meanwhile are not brought back from
        // an older copy.
        QList<Post> all = m_allPosts;
        all.append(next);
        applyPosts(all);
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "more community posts unreadable:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailModel::refreshAll() {
    QPointer self{this};
    co_await refreshHeader();
    if (!self)
        co_return;
    spawn(loadPostCounts(), u"community post counts"_s);
    try {
        const QString id = m_community.id;
        // As many as the user had reached, so the refresh keeps their place.
        const int reached = qBound(kPostsPage, int(m_allPosts.size()), 200);
        // With no posts held this asks for 50, with 120 for 120 and with 350 for 200.
        const QList<Post> posts = co_await m_services.reads->fetchCommunityPosts(id, reached, 0);
        if (!self)
            co_return;
        m_allPostsRead = posts.size() < reached;
        applyPosts(posts);
    } catch (const std::exception& e) {
        // The posts and m_postsState stay as they were, so a failed refresh does not replace the
        // list with an error.
        qCDebug(lcCommunities) << "خطأ في تحديث المنشورات: " << ErrorUtils::errorText(e);
    }
}

void CommunityDetailModel::applyPosts(const QList<Post>& posts) {
    // hidePost and hidePostsBy pass m_allPosts itself, so it must not be cleared before this
    // assignment.
    m_allPosts = posts;
    m_postsState = PostsState::Loaded;
    m_imagePosts.clear();
    m_videoPosts.clear();
    m_audioPosts.clear();
    for (const Post& p : m_allPosts) {
        if (p.type == PostType::Image)
            m_imagePosts.append(p);
        else if (p.type == PostType::Video)
            m_videoPosts.append(p);
        else if (p.type == PostType::Audio)
            m_audioPosts.append(p);
    }
    Q_EMIT postsChanged();
}

void CommunityDetailModel::hidePost(const QString& postId) {
    m_allPosts.removeIf([&postId](const Post& p) { return p.id == postId; });
    // Splitting again takes the post out of its kind's list too.
    applyPosts(m_allPosts);
}

void CommunityDetailModel::hidePostsBy(const QString& userId) {
    m_allPosts.removeIf([&userId](const Post& p) { return p.userId == userId; });
    applyPosts(m_allPosts);
}

} // namespace halvio
