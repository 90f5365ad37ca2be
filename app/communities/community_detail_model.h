#pragma once

#include "app/communities/community_reads_api.h"
#include "app/communities/model/community.h"
#include "app/posts/post.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <optional>

namespace halvio {

struct CommunityServices;

// What one community's page shows and how it is read: the community, the user's membership and
// role, its posts by kind with their counts, and a preview of its members. Each read tells what
// it changed; the page decides what to build again.
class CommunityDetailModel : public QObject {
    Q_OBJECT
public:
    // The page's tabs; the first four are kinds of posts.
    enum Tab { All, Photos, Videos, Audio, About };
    enum class PostsState { Loading, Failed, Loaded };
    static constexpr int kPostsPage = 50;

    CommunityDetailModel(const Community& community, CommunityServices& services);

    const Community& community() const { return m_community; }
    CommunityServices& services() const { return m_services; }
    bool isMember() const { return m_isMember; }
    const std::optional<QString>& myRole() const { return m_myRole; }
    const QList<Post>& allPosts() const { return m_allPosts; }
    const QList<Post>& imagePosts() const { return m_imagePosts; }
    const QList<Post>& videoPosts() const { return m_videoPosts; }
    const QList<Post>& audioPosts() const { return m_audioPosts; }
    // The posts a tab lists (all of them for the about tab).
    const QList<Post>& postsOf(int tab) const;
    const QList<QJsonObject>& membersPreview() const { return m_membersPreview; }
    int memberRowCount() const { return m_memberRowCount; }
    PostsState postsState() const { return m_postsState; }
    const QString& postsError() const { return m_postsError; }
    // Whether the community was read once: until then its actions wait.
    bool communityRead() const { return m_communityRead; }
    // The community's posts of a tab: the backend's count once read, else those loaded.
    qint64 postCount(int tab) const;
    bool isOwner() const;
    bool canInvite() const;

    // The counts line's number: in full below 1000, else in the short form.
    static QString formatCount(qint64 count);
    // The members with a picture, the first `limit` of them.
    static QList<QJsonObject> withPictures(const QList<QJsonObject>& rows, int limit);
    // A member row's first non-empty text among `keys`.
    static QString memberText(const QJsonObject& row, std::initializer_list<const char*> keys);

    // Starts the first reads: membership, role, the community, its posts and their counts.
    void start();
    QCoro::Task<> refreshHeader();
    QCoro::Task<> loadMyRole();
    QCoro::Task<> loadMembersPreview();
    QCoro::Task<> checkMember();
    QCoro::Task<> loadPostCounts();
    // The next page of posts; one at a time.
    QCoro::Task<> loadMorePosts();
    // The community, the counts and as many posts as were reached.
    QCoro::Task<> refreshAll();
    // Leaves out a post, or every post of a user, until the next read.
    void hidePost(const QString& postId);
    void hidePostsBy(const QString& userId);

Q_SIGNALS:
    // The community, the membership, the role or the counts changed.
    void changed();
    // The posts were read again (or hidden); their state is Loaded.
    void postsChanged();
    // The first read of the posts failed; postsError() says why.
    void postsFailed();
    void membersChanged();

private:
    QCoro::Task<> loadPosts();
    QCoro::Task<> loadMoreOnce();
    void applyPosts(const QList<Post>& posts);

    CommunityServices& m_services;
    Community m_community;
    bool m_isMember = false;
    SingleFlight<> m_more;
    bool m_allPostsRead = false;
    bool m_communityRead = false;
    std::optional<CommunityReadsApi::PostCounts> m_counts;
    std::optional<QString> m_myRole;
    QList<Post> m_allPosts;
    QList<Post> m_imagePosts;
    QList<Post> m_videoPosts;
    QList<Post> m_audioPosts;
    QList<QJsonObject> m_membersPreview;
    int m_memberRowCount = 0;
    PostsState m_postsState = PostsState::Loading;
    QString m_postsError;
};

} // namespace halvio
