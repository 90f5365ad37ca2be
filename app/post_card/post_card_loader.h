#pragma once

#include "app/post_card/post_card_api.h"
#include "app/posts/post_file.h"
#include "app/posts/post_person.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

struct PostsParts;
class FollowRequestService;

// What the post cards of one reader have read about their posts, kept while the reader's lists
// live. A card built again for the same post (a lazy list scrolling it back in) reads nothing
// again; a card that is gone when an answer arrives simply is not told. The loader, not the
// card, owns the requests, and gathers them: the posts of a page a host hands to preload(), or
// the cards built in one pass of the event loop, are read with one request per kind, and the
// views of the cards built in a short window are recorded together. Keys of `changed`:
// "post:<id>", "user:<id>", "space:<id>", "community:<id>".
class PostCardLoader : public QObject {
    Q_OBJECT

public:
    struct Sources {
        PostsParts* posts = nullptr; // single reads, files and views
        PostCardApi* cardApi = nullptr;
        FollowRequestService* follows = nullptr; // null: no author follow status
    };
    explicit PostCardLoader(Sources sources, QObject* parent = nullptr);

    // At most this many posts go into one request (the ids travel in the address).
    static constexpr int kBatchLimit = 40;
    // Views of the cards built within this window go out in one request.
    static constexpr int kViewWindowMs = 250;

    // Starts the reads of posts a host is about to list (a page it has just read): mentions,
    // attachments and feelings of all of them in one request per kind. The cards built for them
    // later find the answers here or on their way; nothing is read twice.
    void preload(const QStringList& postIds);

    // Starts, once per post, what its card shows: mentions, attachments, its feeling and the
    // recorded view; once per author, space and community, the reader's relation.
    void ensureLoaded(const QString& postId, const QString& authorId, bool loadAuthorFollow,
                      const QString& spaceId, const QString& communityId);

    std::optional<QList<PostPerson>> mentions(const QString& postId) const;
    std::optional<QList<PostFile>> files(const QString& postId) const;
    bool isLoadingFiles(const QString& postId) const { return m_filesLoading.contains(postId); }
    std::optional<PostCardApi::Feeling> feeling(const QString& postId) const;
    // The post's own feeling as its card shows it, read against the catalogue; none while
    // unknown or when the post has none.
    std::optional<ReactionModel> shownFeeling(const QString& postId) const {
        return m_shownFeelings.value(postId);
    }
    QString authorFollowStatus(const QString& userId) const;
    std::optional<bool> isFollowingSpace(const QString& spaceId) const;
    std::optional<QString> communityStatus(const QString& communityId) const;

    // Reads the attachments again (an upload for the post finished).
    void reloadFiles(const QString& postId);
    // Reads the membership again and completes when it is known (after an inline join).
    QCoro::Task<std::optional<QString>> reloadCommunityStatus(QString communityId);
    void setSpaceFollowing(const QString& spaceId, bool following);
    // The reader's relation to the author after a follow change made elsewhere (the menu).
    void setAuthorFollowStatus(const QString& userId, const QString& status);
    // The author line of the body forms, read once per author.
    QCoro::Task<std::optional<BodyAuthor>> bodyAuthor(QString userId);
    // One post by id for the body forms; a failure throws.
    QCoro::Task<std::optional<Post>> post(QString postId);

    // The view of this post has been counted on this device already (the views button sends
    // another one on purpose).
    bool viewRecorded(const QString& postId) const { return m_viewsSent.contains(postId); }
    // Called when a first view was counted: +1 for the post's cards.
    std::function<void(const QString& postId)> onNewView;

    // Backend reads started so far (the benchmark's reads per card).
    int readsStarted() const { return m_reads; }
    // Reads on their way or waiting to be sent together.
    int pendingReads() const;

Q_SIGNALS:
    void changed(const QString& key);
    void viewCounted(const QString& postId);

private:
    void queuePost(const QString& postId);
    void flushPosts();
    void flushViews();
    QCoro::Task<> loadMentionsOf(QStringList postIds);
    QCoro::Task<> loadFilesOf(QStringList postIds);
    QCoro::Task<> loadFeelingsOf(QStringList postIds);
    QCoro::Task<> recordViewsOf(QStringList postIds);
    QCoro::Task<> loadFiles(QString postId);
    QCoro::Task<> recordView(QString postId);
    QCoro::Task<> loadFollow(QString userId);
    QCoro::Task<> loadSpace(QString spaceId);
    QCoro::Task<> loadCommunity(QString communityId);

    Sources m_sources;
    QSet<QString> m_postsStarted;
    QSet<QString> m_usersStarted;
    QSet<QString> m_spacesStarted;
    QSet<QString> m_communitiesStarted;
    QSet<QString> m_viewsSent;
    QSet<QString> m_filesLoading;
    // Posts and views waiting for the next gathered request, in the order they came.
    QStringList m_postsWaiting;
    QStringList m_viewsWaiting;
    bool m_postsFlushPending = false;
    bool m_viewsFlushPending = false;
    QHash<QString, QList<PostPerson>> m_mentions;
    QHash<QString, QList<PostFile>> m_files;
    QHash<QString, std::optional<PostCardApi::Feeling>> m_feelings;
    QHash<QString, std::optional<ReactionModel>> m_shownFeelings;
    // Read once, the first time a post has a feeling.
    std::optional<QList<ReactionModel>> m_catalogue;
    QHash<QString, QString> m_follow;
    QHash<QString, bool> m_spaces;
    QHash<QString, QString> m_communities;
    QHash<QString, std::optional<BodyAuthor>> m_bodyAuthors;
    int m_reads = 0;
    int m_inFlight = 0;
    friend class PostCardReadCount;
};

} // namespace halvio
