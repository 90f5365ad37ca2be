#pragma once

#include "app/posts/post.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace halvio {

class HashtagsApi;
class LazyList;
struct PostCardContext;

struct HashtagPageOptions {
    HashtagsApi* api = nullptr;       // required
    PostCardContext* cards = nullptr; // required
};

// The screen of one hashtag: the tag with its number of posts, and its posts in three tabs
// (top, newest, reels), paged as the list nears its end and read again on pull-to-refresh.
class HashtagPage : public QWidget {
    Q_OBJECT
public:
    using Options = HashtagPageOptions;
    enum class Tab { Top, Newest, Reels };

    // `hashtag` as the caller has it, normally without "#"; it is shown unchanged.
    HashtagPage(QString hashtag, Options options, QWidget* parent = nullptr);
    ~HashtagPage() override;

    const QString& hashtag() const { return m_hashtag; }
    const QList<Post>& posts() const { return _posts; }
    // The posts of the current tab, in its order.
    const QList<Post>& shownPosts() const { return m_shown; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    int postsCount() const { return _postsCount; }
    Tab currentTab() const { return m_tab; }
    void setTab(Tab tab);
    LazyList* list() const { return m_list; }

    QCoro::Task<> _loadPosts();
    QCoro::Task<> _loadMorePosts();
    // The followers and posts counts and whether the reader follows, set together.
    QCoro::Task<> _loadHashtagInfo();
    QCoro::Task<> _loadMuteStatus();
    // The button stays disabled while its request runs.
    QCoro::Task<> _toggleFollow();
    void _showOptions();
    void openSearch();

    bool isFollowing() const { return _isFollowing; }
    bool isMuted() const { return _isMuted; }
    int followersCount() const { return _followersCount; }

    // "999", "1.5 ألف", "2.0 مليون".
    static QString formatCount(qint64 n);
    static QList<Post> topPosts(const QList<Post>& posts);
    static QList<Post> newestPosts(const QList<Post>& posts);
    static QList<Post> reelsPosts(const QList<Post>& posts);

Q_SIGNALS:
    void loaded();
    void infoLoaded();
    void muteLoaded();

private:
    QWidget* buildHeader();
    QWidget* buildTabs();
    void showState();
    void updatePost(const Post& post);
    void showCounts();

    QString m_hashtag;
    Options m_options;
    HashtagsApi* m_api = nullptr;
    PostCardContext* m_cards = nullptr;
    QList<Post> _posts;
    QList<Post> m_shown;
    bool _loading = true;
    bool _hasMore = true;
    int _postsCount = 0;
    int _followersCount = 0;
    bool _isFollowing = false;
    bool _isMuted = false;
    Tab m_tab = Tab::Top;

    QStackedLayout* m_stack = nullptr;
    QStackedLayout* m_tabStack = nullptr;
    QLabel* m_countLine = nullptr;
    QToolButton* m_follow = nullptr;
    QLabel* m_tabEmpty = nullptr;
    QList<QToolButton*> m_tabButtons;
    LazyList* m_list = nullptr;
};

} // namespace halvio
