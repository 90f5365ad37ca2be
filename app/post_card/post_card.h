#pragma once

#include "app/media/media_bar_builder.h"
#include "app/post_card/post_card_options.h"
#include "app/post_card/post_card_rules.h"
#include "app/posts/post.h"
#include "app/posts/post_file.h"
#include "app/posts/post_person.h"
#include "app/reactions/reaction_model.h"

#include <QCoroTask>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace halvio {

class PostActionRow;
class PostCardContent;
class PostCardHeader;
class PostInlineMembership;
class PostMentionsRow;
class PostReactionRows;
class PostStatsRow;
class QuickCommentBar;
struct PostCardContext;
struct UploadProgressEvent;

// One post as a full card, the same wherever posts are listed. The card keeps its own copy of
// the post, changes it optimistically when the reader reacts, and reports the copy through
// `onPostUpdated`; what it reads (mentions, files, feeling, relations, the view) goes through
// the reader's shared loader, so a card built again for the same post reads nothing again.
// Screens that belong to other areas (full view, menus, sheets, profiles) are asked for
// through the signals below.
class PostCard : public QWidget {
    Q_OBJECT

public:
    PostCard(const Post& post, PostCardOptions options, PostCardContext& context,
             QWidget* parent = nullptr);
    ~PostCard() override;

    const Post& post() const { return _post; }
    // What the host set up, and the reader's shared context (for the screens the card opens).
    const PostCardOptions& options() const { return m_options; }
    PostCardContext& context() const { return m_context; }
    // The parent hands the card another post object (a new id, or fresher data).
    void setPost(const Post& post);

    PostCardRules::Form form() const { return m_form; }
    bool isHiddenByBlock() const { return _isHiddenByBlock; }
    bool isReacting() const { return m_reactBusy; }
    std::optional<bool> canComment() const { return m_canComment; }
    const QList<PostPerson>& mentionedUsers() const { return _mentionedUsers; }
    const QList<PostFile>& postFiles() const { return _postFiles; }
    std::optional<double> uploadProgress() const { return _uploadProgress; }
    QString postReactionText() const { return m_feeling ? m_feeling->title : QString(); }
    PostCardHeader* header() const { return m_header; }
    // The body form: a ColoredTextPost or a PostBodyContent; null for a post without text.
    QWidget* bodyWidget() const;
    PostStatsRow* statsRow() const { return m_stats; }
    PostActionRow* actionRow() const { return m_actions; }
    // The last row: the quick comment bar (ordinary cards only).
    QuickCommentBar* quickCommentBar() const { return m_quickBar; }

    // The reader's choice (tap, picker): optimistic, then saved and read back.
    QCoro::Task<> _react(ReactionType kind);
    // Opens the picker near `position` and applies the choice.
    QCoro::Task<> _openReactionPickerAt(QPoint position);
    // Completes the post's place from its row when the loaded copy has none; one lookup at a
    // time, and the answer only adds the place.
    QCoro::Task<> _maybeFetchLocation();
    bool isLookingUpLocation() const { return m_locationBusy; }
    // Records a view now (the views button); +1 when the backend counted a new one.
    QCoro::Task<> _recordSingleView();
    // Opens an attachment or link address as the card's rules allow.
    QCoro::Task<> _openExternalFile(QString address, QString fileName);
    void _openLink(const QString& address);
    // After a comment from the card: the post read again and merged so its styling stays,
    // or one more comment counted when the read fails; the parent is told either way.
    QCoro::Task<> _refreshAfterComment();
    // One more comment, counted without a read.
    void _countQuickComment();

    QSize sizeHint() const override;

Q_SIGNALS:
    // Other screens, opened by whoever hosts the card.
    void fullViewRequested(const halvio::Post& post);
    void commentsRequested(const halvio::Post& post);
    void shareRequested(const halvio::Post& post);
    void actionMenuRequested(const halvio::Post& post);
    void hideOptionsRequested(const halvio::Post& post);
    void reactionDetailsRequested(const halvio::Post& post);
    void profileRequested(const QString& userId, const QString& username);
    void routeRequested(const QString& path, const QVariantMap& extras);
    void postsByLocationRequested(const QString& locationId, const QString& title);
    void storyViewerRequested(const QString& userId);
    // The backend toggle of a reaction ended (after the read-back), for hosts and tests.
    void reactionSettled(bool saved);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void connectScreens();
    void rebuild();
    bool tapTakenByBody(QPoint position) const;
    void buildOrdinary(QVBoxLayout* column);
    QWidget* buildHeaderRow();
    void applyLoaded(bool relayout);
    void refreshMentions();
    MediaBarBuilder statsBarBuilder();
    MediaBarBuilder actionBarBuilder();
    void refreshInline();
    void refreshReaction();
    void notifyUpdated();
    void startLoads();
    void _onBlockedUsersChanged();
    void onUpload(const UploadProgressEvent& event);
    void onReactTapped();
    void showLocationSheet();
    void _getMainProfileTapAction();
    void _getAuthorProfileTapAction();
    void _openUserProfile();
    QCoro::Task<> loadCommentRight();
    QString readerId() const;

    PostCardContext& m_context;
    PostCardOptions m_options;
    Post _post;
    PostCardRules::Form m_form = PostCardRules::Form::Ordinary;
    // Separate flags: a reaction is never dropped because some other load is running.
    bool m_reactBusy = false;
    bool m_locationBusy = false;
    bool _isHiddenByBlock = false;
    std::optional<bool> m_canComment;
    QList<PostPerson> _mentionedUsers;
    QList<PostFile> _postFiles;
    bool _isLoadingFiles = false;
    std::optional<double> _uploadProgress;
    std::optional<QString> _uploadMessage;
    std::optional<ReactionModel> m_feeling;
    // Whether the text (or the shared original's) is shown whole; kept across rebuilds.
    bool m_expanded = false;

    QVBoxLayout* m_root = nullptr;
    QWidget* m_colored = nullptr;
    PostCardContent* m_content = nullptr;
    PostCardHeader* m_header = nullptr;
    PostMentionsRow* m_mentionsBox = nullptr;
    PostStatsRow* m_stats = nullptr;
    PostActionRow* m_actions = nullptr;
    // The card's counters and reaction rows, and those of its full-screen media pages.
    PostReactionRows* m_rows = nullptr;
    PostInlineMembership* m_membership = nullptr;
    QuickCommentBar* m_quickBar = nullptr;
};

} // namespace halvio
