#pragma once

#include "app/comments/comment.h"
#include "app/posts/post.h"
#include "app/reactions/reaction_type.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace halvio {

class CommentListView;
class CommentStream;
class FullViewCommentComposer;
class PostCard;
struct PostViewsContext;
namespace supabase {
class RealtimeChannel;
}

// One post on a page of its own: the card on top and, below it, the live comment tree with
// sort chips, a refresh, the comments sheet and the composer. Comments the reader sent stay
// shown with their pending id until the live tree brings their stored copy.
class PostFullViewScreen : public QWidget {
    Q_OBJECT
public:
    using PostUpdated = std::function<void(const Post&)>;

    PostFullViewScreen(const Post& post, PostUpdated onPostUpdated = {},
                       PostViewsContext* context = nullptr, QWidget* parent = nullptr);
    ~PostFullViewScreen() override;

    const Post& post() const { return _post; }
    const QList<Comment>& comments() const { return _comments; }
    const QList<Comment>& filteredComments() const { return _filteredComments; }
    const QString& selectedFilter() const { return _selectedFilter; }
    bool isLoading() const { return _isLoading; }
    bool isSending() const { return m_sending; }
    const std::optional<Comment>& replyingTo() const { return _replyingTo; }
    bool hasText() const { return _hasText; }
    PostCard* card() const { return m_card; }
    CommentListView* commentList() const { return m_list; }
    FullViewCommentComposer* composer() const { return m_composer; }

    QCoro::Task<> _loadPostData();
    // The refresh button: a new live tree, then "تم تحديث التعليقات".
    void _loadComments(bool announce = true);
    void _changeFilter(const QString& label);
    void _replyToComment(const Comment& comment);
    QCoro::Task<> _toggleCommentReaction(Comment comment, ReactionType reaction);
    void _updateCommentInList(const QString& id, const QString& text);
    void _removeCommentFromList(const QString& id);
    QCoro::Task<bool> _canComment();
    QCoro::Task<> _addComment();
    QCoro::Task<> _onSaveImage();
    void _onSendInChat();

Q_SIGNALS:
    // A text send ended: stored, or refused/failed (the pending copy is gone again).
    void commentSendFinished(bool stored);
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildPostArea();
    QWidget* buildCommentsHeader();
    QWidget* buildChips();
    void subscribe();
    // Changes of the post row (its counts move with every reaction and comment) read it again.
    void subscribePost();
    // One read of the post at a time; a change meanwhile reads once more after it.
    void queuePostRead();
    QCoro::Task<> runPostReads();
    void onTree(CommentStream* stream, const QList<Comment>& tree);
    void onStreamFailed(CommentStream* stream);
    void loadOlderComments();
    void showComments();
    void setPostLocally(const Post& post, bool tellParent);
    void refreshHeader();
    void refreshSendButton();
    QString readerId() const;
    // Where the unsent comment of this post is kept; kept in step with the field.
    QString unsentPlace() const;
    void followUnsentText();

    PostViewsContext& m_context;
    PostUpdated m_onPostUpdated;
    Post _post;
    QList<Comment> _comments;
    QList<Comment> _filteredComments;
    bool _isLoading = false;
    bool m_announceRefresh = false;
    bool m_sending = false;
    std::optional<Comment> _replyingTo;
    QString _selectedFilter;
    QPointer<CommentStream> _stream;
    // The newest comments the stream holds; "older" widens it a step.
    qint64 m_window;
    bool m_readingOlder = false;
    bool m_hasTree = false;
    bool _hasText = false;
    QPointer<supabase::RealtimeChannel> m_postChannel;
    bool m_postReading = false;
    bool m_postReadAgain = false;

    QLabel* m_title = nullptr;
    QLabel* m_countLabel = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_refreshSpinner = nullptr;
    QList<QPushButton*> m_chips;
    QToolButton* m_more = nullptr;
    QWidget* m_postArea = nullptr;
    PostCard* m_card = nullptr;
    CommentListView* m_list = nullptr;
    FullViewCommentComposer* m_composer = nullptr;
};

} // namespace halvio
