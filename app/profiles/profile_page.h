#pragma once

#include <functional>

#include "app/accounts/user_profile.h"
#include "app/posts/post.h"
#include "app/posts/post_file.h"
#include "app/social_graph/follow_stats.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace halvio {

class ProfileParts;
struct ProfileServices;
class ProfilesApi;
class ProfileTabs;
namespace supabase {
class RealtimeChannel;
}
struct PostCardContext;

// The screen of one user's profile, own or another's. It loads the profile, the user's posts and
// files after the block checks, shows the loading, blocked or full layout, and records the visit
// once per opening. The other parts of the profile area read its state through the accessors
// and change it through the update methods; `_loadProfile` reloads everything.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    struct Stats {
        qint64 followers = 0;
        qint64 posts = 0;
        qint64 views = 0;
    };
    struct Options {
        ProfilesApi* api = nullptr;       // required
        PostCardContext* cards = nullptr; // required
        ProfileParts* parts = nullptr;    // required: the pieces and screens of the areas above
        bool recordVisit = true;          // false: tests that count visits themselves
        // The medals an administrator granted the user; none: only this device's grants.
        std::function<QCoro::Task<QList<int>>(QString)> grantedMedals = {};
    };

    ProfilePage(const QString& userId, const QString& userName, Options options,
                QWidget* parent = nullptr);
    ~ProfilePage() override;
    // The profile of `userId` on `services`, which the page keeps alive.
    static QWidget* open(std::shared_ptr<ProfileServices> services, const QString& userId,
                         const QString& userName = {});

    const QString& userId() const { return m_userId; }
    const QString& userName() const { return m_userName; }
    // The name shown: the profile's, else the one the opener knew.
    QString displayName() const;

    const std::optional<UserProfile>& profile() const { return _profile; }
    const QList<Post>& posts() const { return _posts; }
    const QList<PostFile>& files() const { return _files; }
    bool isOwnProfile() const { return _isOwnProfile; }
    bool followsYou() const { return _followsYou; }
    const std::optional<Stats>& stats() const { return _stats; }
    bool isLoading() const { return _isLoading; }
    bool isBlocked() const { return _isBlocked; }
    bool isBlockedByMe() const { return _isBlockedByMe; }
    const QString& followStatus() const { return _followStatus; }
    bool isMuted() const { return _isMuted; }
    bool isPostsMuted() const { return _isPostsMuted; }
    bool isStoriesMuted() const { return _isStoriesMuted; }
    bool isVideosMuted() const { return _isVideosMuted; }
    bool reportSent() const { return _reportSent; }
    bool profileLocked() const { return _profileLocked; }
    // Every tab shows the locked view.
    bool showsLockedView() const { return _profileLocked && !_isOwnProfile; }
    bool showEmail() const { return _showEmail; }
    bool showPhoneNumber() const { return _showPhoneNumber; }
    bool showBirthDate() const { return _showBirthDate; }
    const QSet<QString>& awardedMedalKeys() const { return _awardedMedalKeys; }
    // How many loads ran to their end (tests).
    int completedLoads() const { return m_completedLoads; }
    // Whether the backend has taken the page's listening for the user's new posts.
    bool listensForNewPosts() const;
    ProfilesApi& api() const;
    // The page's reads: a view of api() whose requests end with the page.
    ProfilesApi& reads() const { return *m_reads; }
    PostCardContext& cards() const;
    ProfileParts& parts() const;

    // The full load; a newer run makes an older one stop without applying anything.
    QCoro::Task<> _loadProfile();
    QCoro::Task<> _loadRelationshipState();
    QCoro::Task<> _loadAwardedMedals();
    // A post reported as changed by a card: replaced (or put first), then ordered again; the
    // tabs take it up without building the screen again.
    void _applyPostUpdate(const Post& post);
    // A post the user published or re-shared while the page is open.
    QCoro::Task<> _onLivePost(QString postId);
    // A new post of the profile's user, from the live stream or the session's announcement.
    void _showNewPost(const Post& post);
    // The reader blocked this author from a card.
    void _removePostsOfUser(const QString& userId);

    // Updates by the options sheet and the other parts.
    void setReportSent(bool sent);
    void setBlockedByMe(bool blocked);
    void setFollowStatus(const QString& status);
    void setMutes(bool user, bool posts, bool stories, bool videos);

    // The tabs of the full layout; null in the other layouts.
    ProfileTabs* tabs() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Once per opening, after the block checks of a load passed.
    void _recordVisit();
    void _onBlocked();
    void rebuild();
    QWidget* buildLoading();
    QWidget* buildBlocked();
    QWidget* buildFull();
    QWidget* buildAppBar();
    QCoro::Task<> unblock();
    // Everything built again (a new load, another layout).
    void dataChanged();
    // The profile's own data changed (counts, relationship) under the full layout.
    void headerChanged();
    void applyFollowCounts(const std::optional<FollowStats>& counts);
    QCoro::Task<> _refreshFollowCounts();
    // The user's new posts come in while the page is open.
    void subscribeLivePosts();

    QString m_userId;
    QString m_userName;
    Options m_options;
    std::unique_ptr<ProfilesApi> m_reads;
    Generation m_loads;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
    ProfileTabs* m_tabs = nullptr;
    QWidget* m_infoPanel = nullptr; // the wide layout's statistics panel
    bool m_wide = false;
    int m_completedLoads = 0;
    bool m_visitRecorded = false;
    // Relationship changes made on the screen since a relationship read started.
    Generation m_relationEdits;
    QPointer<supabase::RealtimeChannel> m_livePosts;

    std::optional<UserProfile> _profile;
    QList<Post> _posts;
    QList<PostFile> _files;
    bool _isOwnProfile = false;
    bool _followsYou = false;
    std::optional<Stats> _stats;
    bool _isLoading = true;
    bool _isBlocked = false;
    bool _isBlockedByMe = false;
    QString _followStatus = QStringLiteral("not_following");
    bool _isMuted = false;
    bool _isPostsMuted = false;
    bool _isStoriesMuted = false;
    bool _isVideosMuted = false;
    bool _reportSent = false;
    bool _profileLocked = false;
    bool _showEmail = false;
    bool _showPhoneNumber = false;
    bool _showBirthDate = true;
    QSet<QString> _awardedMedalKeys;
};

} // namespace halvio
