#pragma once

#include "app/comments/comment.h"
#include "app/posts/post.h"
#include "app/reactions/reaction_type.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class CommentStream;
class PostCard;
struct PostViewsContext;

// One post opened by its id (a notification, "/post/:id"): the card, its comments when asked
// for, and a composer for comments and replies. The comments are read for a few seconds after
// each load; after that the page shows its own changes until the next refresh.
class PostDetailPage : public QWidget {
    Q_OBJECT
public:
    PostDetailPage(QString postId, bool showComments, PostViewsContext* context = nullptr,
                   QWidget* parent = nullptr);
    ~PostDetailPage() override;

    // What the page says when there is no such post.
    void setMissingText(const QString& text);

    const QString& postId() const { return m_postId; }
    const std::optional<Post>& post() const { return _post; }
    bool isLoading() const { return _loading; }
    bool isLoadingComments() const { return _loadingComments; }
    bool isSending() const { return _sending; }
    const QList<Comment>& comments() const { return _comments; }
    const std::optional<Comment>& replyingTo() const { return _replyingTo; }
    PostCard* card() const { return m_card; }
    QLineEdit* field() const { return m_field; }

    QCoro::Task<> _load();
    void _loadComments();
    QCoro::Task<> _addComment();
    void _deleteComment(const QString& commentId);
    QCoro::Task<> _toggleCommentReaction(Comment comment, ReactionType reaction);
    void _replyTo(const Comment& comment);

    // How long the comment stream is followed after a load.
    static constexpr int kCommentWindowMs = 5000;

Q_SIGNALS:
    void commentSendFinished(bool stored);

private:
    void rebuild();
    void rebuildComments();
    void refreshComposer();
    void refreshHeader();

    PostViewsContext& m_context;
    QString m_postId;
    bool m_showComments;
    std::optional<Post> _post;
    bool _loading = true;
    QList<Comment> _comments;
    bool _loadingComments = false;
    bool _sending = false;
    std::optional<Comment> _replyingTo;
    QPointer<CommentStream> m_stream;
    // The newest comments read; "older" widens it a step and reads again.
    qint64 m_commentWindow;
    bool m_hasOlderComments = false;

    QToolButton* m_refresh;
    QStackedLayout* m_stack;
    QLabel* m_missing;
    QWidget* m_content;
    QVBoxLayout* m_column = nullptr;
    PostCard* m_card = nullptr;
    QLabel* m_header = nullptr;
    QWidget* m_headerSpinner = nullptr;
    QVBoxLayout* m_commentRows = nullptr;
    QWidget* m_replyBar;
    QLabel* m_replyText;
    QLineEdit* m_field;
    QPushButton* m_send;
    QWidget* m_sendSpinner;
};

} // namespace halvio
