#pragma once

#include "app/comments/comment.h"
#include "app/comments/thread/comment_thread_callbacks.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class CommentMediaBlock;
class CommentReactionButton;
class CommentVoiceBlock;
struct CommentThreadContext;
class RichTextWithHashtagsMentions;

// One comment of a post with the replies under it, each reply drawn by a nested view of this
// class. The comment's `depth` chooses the size: above 0 it is drawn as a reply. Hosts (the
// comments sheet, the full post view, the post page) build one view per top-level comment with
// `showReplyIndicator` true; a view gives its replies copies at depth 1 and false.
//
// The view draws the card (author, text, media, voice, reaction summary), the action row
// (time, reaction button, "رد", menu) and the replies, collapsed to the first one when there
// are two or more. A reaction goes to the host's onReactionChanged; without one the view
// stores it itself (shown at once, put back when refused). Its menus edit, delete, hide, report and
// block; the host's list changes only through the callbacks, and what the backend refuses is put
// back through them.
class HierarchicalCommentWidget : public QWidget {
    Q_OBJECT

public:
    // Texts longer than this show their start and «عرض المزيد» until tapped.
    static constexpr int kTextCollapseLength = 300;

    // `context` is shared by all views of a screen and must outlive them.
    HierarchicalCommentWidget(Comment comment, CommentThreadCallbacks callbacks,
                              bool showReplyIndicator, CommentThreadContext* context,
                              QWidget* parent = nullptr);
    ~HierarchicalCommentWidget() override;

    const Comment& comment() const { return m_comment; }
    bool showReplyIndicator() const { return m_showReplyIndicator; }
    bool repliesExpanded() const { return m_expanded; }
    // Flips the replies between the first one and all of them, as the chip does.
    void toggleReplies();
    // The views of the replies shown now, in order.
    QList<HierarchicalCommentWidget*> replyViews() const { return m_replyViews; }
    // The text shown in the card (after an edit, the edited text).
    QString shownText() const;
    // Shows a reaction state of this comment or of a reply below it (after the host stored a
    // reaction, or the old state after a refusal). False when no view here shows that id.
    bool applyReactionState(const Comment& comment);
    CommentReactionButton* reactionButton() const { return m_reaction; }
    CommentVoiceBlock* voiceBlock() const { return m_voice; }
    CommentMediaBlock* mediaBlock() const { return m_media; }

    // ---- Menus and moderation ----
    // The action-row menu and the long-press options sheet.
    void _showCommentMenu();
    void _showCommentOptions();
    QCoro::Task<> _editComment();
    QCoro::Task<> _performEditComment(QString commentId, QString text);
    QCoro::Task<> _deleteComment();
    QCoro::Task<> _hideComment();
    QCoro::Task<> _reportComment();
    QCoro::Task<> _submitReport(QString reason);
    QCoro::Task<> _blockUser();
    void _viewUserProfile(const QString& userId);
    void _showCommentReactionsSheet(const QString& commentId);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _buildCommentItem(QVBoxLayout* column);
    QWidget* _buildCard();
    QWidget* _buildActionButtons();
    void _buildRepliesSection();
    void rebuildReplies();
    bool isOwn() const;
    QString displayName() const;
    void runMenuAction(const QString& entry);
    void setShownText(const QString& text);
    void showSummary();
    QCoro::Task<> removeThen(std::function<QCoro::Task<bool>()> step, QString done, QString failed);
    QCoro::Task<bool> confirmed(QString title, QString message, QString confirmText, QString name);
    QCoro::Task<> saveReaction(Comment comment, ReactionType kind);

    Comment m_comment;
    CommentThreadCallbacks m_callbacks;
    bool m_showReplyIndicator = true;
    CommentThreadContext* m_context;
    bool m_expanded = false;
    bool m_textExpanded = false; // a long text shown whole after «عرض المزيد»
    QString m_resolvedName;
    QString m_resolvedAvatar;

    QVBoxLayout* m_root = nullptr;
    QWidget* m_repliesSection = nullptr;
    QVBoxLayout* m_repliesColumn = nullptr;
    QToolButton* m_toggle = nullptr;
    RichTextWithHashtagsMentions* m_text = nullptr;
    QVBoxLayout* m_textSlot = nullptr;
    CommentVoiceBlock* m_voice = nullptr;
    CommentReactionButton* m_reaction = nullptr;
    QWidget* m_summarySlot = nullptr;
    CommentMediaBlock* m_media = nullptr;
    QList<HierarchicalCommentWidget*> m_replyViews;
};

} // namespace halvio
