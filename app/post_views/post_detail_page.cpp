/*
 * Shows one post on its own page: its card, a header with the comment count, the comment tree and
 * a one-line composer. _load reads the post and rebuild puts the result on screen, building the
 * card and comment area the first time and updating them later. Comments arrive through a
 * CommentStream whose lists replace _comments, from which rebuildComments redraws the rows. Sends,
 * deletes and reactions change _comments before the backend has answered; a failed send is taken
 * out again, while a refused delete or reaction leads to a fresh read. Coroutines hold a QPointer
 * to the page and check it after a wait before touching members.
 */
#include "app/post_views/post_detail_page.h"

#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/older_comments_footer.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_views/comment_handlers.h"
#include "app/post_views/post_view_rules.h"
#include "app/post_views/post_views_context.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcDetail, "halvio.post_views.detail")

} // namespace

// Builds the fixed frame only: title bar, three-page stack, scroll area, reply bar and composer.
// The card, the header and the comment rows need a post, so rebuild adds them to m_column later.
// The comment window starts at one page.
PostDetailPage::PostDetailPage(QString postId, bool showComments, PostViewsContext* context,
                               QWidget* parent)
    : QWidget(parent)
    , m_context(*context)
    , m_postId(std::move(postId))
    , m_showComments(showComments)
    , m_commentWindow(CommentStream::kPage)
    , m_refresh(new QToolButton(this))
    , m_stack(new QStackedLayout)
    , m_missing(new QLabel(u"المنشور غير موجود"_s, this))
    , m_content(new QWidget(this))
    , m_replyBar(new QWidget(this))
    , m_replyText(new QLabel(m_replyBar))
    , m_field(new QLineEdit(this))
    , m_send(new QPushButton(this))
    , m_sendSpinner(new LoadingSpinner(16)) {
    setObjectName(u"postDetailPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 6, 12, 6);
    auto* title = new QLabel(u"المنشور"_s, bar);
    title->setObjectName(u"postDetailTitle"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    barRow->addWidget(title, 1);
    m_refresh->setObjectName(u"postDetailRefresh"_s);
    m_refresh->setToolTip(u"تحديث"_s);
    m_refresh->setIcon(Icons::icon(u"refresh"_s, palette().color(QPalette::WindowText), 20));
    m_refresh->setAutoRaise(true);
    m_refresh->hide();
    // The comment read starts alongside the post read and does not wait for it. The button is
    // visible only while a post is on show and no post read is running.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        spawn(_load(), u"post detail"_s);
        if (m_showComments)
            _loadComments();
    });
    barRow->addWidget(m_refresh);
    column->addWidget(bar);

    auto* spinnerBox = new QWidget(this);
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(new LoadingSpinner(24), 0, Qt::AlignCenter);
    m_missing->setObjectName(u"postDetailMissing"_s);
    m_missing->setAlignment(Qt::AlignCenter);
    // The order of these calls fixes the indexes used elsewhere: 0 is the spinner, 1 the missing
    // text and 2 the content. Inserting a page before one of them would make _load and rebuild
    // show the wrong page.
    m_stack->addWidget(spinnerBox);
    m_stack->addWidget(m_missing);
    m_stack->addWidget(m_content);
    column->addLayout(m_stack, 1);

    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(u"postDetailScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 12);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignTop);
    scroll->setWidget(inner);
    contentColumn->addWidget(scroll, 1);

    auto* replyRow = new QHBoxLayout(m_replyBar);
    replyRow->setContentsMargins(12, 4, 12, 4);
    m_replyText->setObjectName(u"postDetailReplyText"_s);
    // The text contains a user name. Plain text keeps QLabel from detecting markup in it and
    // rendering it as rich text.
    m_replyText->setTextFormat(Qt::PlainText);
    replyRow->addWidget(m_replyText, 1);
    auto* closeReply = new QToolButton(m_replyBar);
    closeReply->setObjectName(u"postDetailReplyClose"_s);
    closeReply->setIcon(Icons::icon(u"close"_s, palette().color(QPalette::WindowText), 18));
    closeReply->setAutoRaise(true);
    // Cancelling a reply leaves the typed text in the field, so it can still be sent as a
    // top-level comment.
    connect(closeReply, &QToolButton::clicked, this, [this] {
        _replyingTo.reset();
        refreshComposer();
    });
    replyRow->addWidget(closeReply);
    m_replyBar->hide();
    contentColumn->addWidget(m_replyBar);

    auto* composer = new QWidget(m_content);
    auto* composerRow = new QHBoxLayout(composer);
    composerRow->setContentsMargins(8, 6, 8, 6);
    m_field->setObjectName(u"postDetailField"_s);
    composerRow->addWidget(m_field, 1);
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { spawn(_addComment(), u"post detail comment"_s); });
    m_send->setObjectName(u"postDetailSend"_s);
    m_send->setIcon(Icons::icon(u"send"_s, QColor(Qt::white), 20));
    m_send->setToolTip(u"إرسال"_s);
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(_addComment(), u"post detail comment"_s); });
    composerRow->addWidget(m_send);
    m_sendSpinner->setParent(composer);
    m_sendSpinner->hide();
    composerRow->addWidget(m_sendSpinner);
    contentColumn->addWidget(composer);
    refreshComposer();

    // Must stay last. A QCoro task runs at once up to its first suspension, so _load already uses
    // the stack and the refresh button here, and can even reach rebuild before the constructor
    // returns when there is nothing to wait for.
    spawn(_load(), u"post detail"_s);
}

void PostDetailPage::setMissingText(const QString& text) {
    m_missing->setText(text);
}

PostDetailPage::~PostDetailPage() = default;

// Reads the post and hands over to rebuild. A missing post, a read that throws and a context
// without posts all end the same way, with _post empty and the missing text shown. The comment
// read follows only if the page was asked to show comments and a post was found.
QCoro::Task<> PostDetailPage::_load() {
    QPointer self{this};
    _loading = true;
    m_refresh->hide();
    m_stack->setCurrentIndex(0);
    std::optional<Post> found;
    try {
        if (m_context.cards && m_context.cards->posts) {
            // The copy lives in the coroutine frame, so it outlasts the wait even if the page and
            // its m_postId are destroyed meanwhile.
            const QString id = m_postId;
            QCoro::Task<std::optional<Post>> read =
                m_context.cards->posts->reads.getPostByIdWithReactions(id);
            found = co_await std::move(read);
        }
    } catch (const std::exception& e) {
        qCDebug(lcDetail) << "post load failed:" << ErrorUtils::errorText(e);
        found.reset();
    }
    if (!self)
        co_return;
    _post = found;
    _loading = false;
    rebuild();
    if (m_showComments && _post)
        _loadComments();
}

// Brings the page in line with _post. m_card marks whether the content widgets exist: the first
// post creates them, and later calls pass the new post to the same card, so a refresh does not
// stack a second card and header in the column.
void PostDetailPage::rebuild() {
    m_refresh->setVisible(!_loading && _post.has_value());
    if (!_post) {
        m_stack->setCurrentIndex(1);
        return;
    }
    if (!m_card) {
        PostCardOptions options;
        // The card reports its own change, so only the page's copy and the count are updated.
        // Going through rebuild would push the same post back into the card and recreate the
        // comment rows.
        options.onPostUpdated = [this](const Post& updated) {
            _post = updated;
            refreshHeader();
        };
        m_card = new PostCard(*_post, options, *m_context.cards);
        // Maximum keeps the card from growing taller than its size hint when the column has height
        // to spare.
        m_card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_column->addWidget(m_card);
        m_column->addSpacing(8);
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        m_column->addWidget(line);
        auto* headerBox = new QWidget;
        auto* headerRow = new QHBoxLayout(headerBox);
        headerRow->setContentsMargins(12, 8, 12, 8);
        m_header = new QLabel(headerBox);
        m_header->setObjectName(u"postDetailCommentsCount"_s);
        QFont bold = m_header->font();
        bold.setBold(true);
        bold.setPixelSize(18);
        m_header->setFont(bold);
        headerRow->addWidget(m_header);
        m_headerSpinner = new LoadingSpinner(14);
        m_headerSpinner->setParent(headerBox);
        headerRow->addWidget(m_headerSpinner);
        headerRow->addStretch(1);
        m_column->addWidget(headerBox);
        auto* rowsBox = new QWidget;
        m_commentRows = new QVBoxLayout(rowsBox);
        m_commentRows->setContentsMargins(0, 0, 0, 0);
        m_commentRows->setSpacing(2);
        m_column->addWidget(rowsBox);
    } else {
        m_card->setPost(*_post);
    }
    m_stack->setCurrentIndex(2);
    refreshHeader();
    rebuildComments();
}

// Callable at any time; it does nothing until rebuild has made the header. The number comes from
// the post's commentsCount and not from the size of _comments, which holds only the window read so
// far.
void PostDetailPage::refreshHeader() {
    if (!m_header || !_post)
        return;
    m_header->setText(u"التعليقات ("_s + QString::number(_post->commentsCount) + u')');
    m_headerSpinner->setVisible(_loadingComments);
}

// Recreates the rows from _comments, so whatever changes that list must call this afterwards.
// Before rebuild has made the rows' layout it returns early, and nothing is lost because rebuild
// calls it again at its end.
void PostDetailPage::rebuildComments() {
    if (!m_commentRows)
        return;
    while (QLayoutItem* item = m_commentRows->takeAt(0)) {
        // The layout item and its widget are separate objects, and both have to go. The widget
        // goes through deleteLater because a rebuild can be started from a handler of one of these
        // rows, which must survive until that call has returned.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // An empty list during a read is not yet an answer, so the "no comments" text waits until the
    // read has ended.
    if (_comments.isEmpty() && !_loadingComments) {
        auto* empty = new QLabel(u"لا توجد تعليقات بعد\nكن أول من يعلق!"_s);
        empty->setObjectName(u"postDetailNoComments"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setEnabled(false);
        m_commentRows->addWidget(empty);
    } else {
        CommentHandlers handlers;
        handlers.reply = [this](const Comment& c) { _replyTo(c); };
        handlers.react = [this](const Comment& c, ReactionType kind) {
            spawn(_toggleCommentReaction(c, kind), u"comment reaction"_s);
        };
        handlers.deleted = [this](const QString& id) { _deleteComment(id); };
        // A delete the backend refused: the count comes back and the comments are read again.
        handlers.restored = [this](const Comment&) {
            // Cancels the decrease made by _deleteComment: a count of 5 went to 4 on the delete
            // and returns to 5 here.
            if (_post)
                _post = _post->copyWith({.commentsCount = _post->commentsCount + 1});
            _loadComments();
        };
        handlers.isTopLevel = true;
        handlers.maxDepth = 10;
        handlers = handlers.later(this);
        for (const Comment& c : std::as_const(_comments))
            m_commentRows->addWidget(m_context.commentWidget(c, handlers));
        // Pressing the footer does not fetch just the next page. It widens the window and reads
        // again from the start, so after two presses the window spans three pages.
        if (m_hasOlderComments && !_loadingComments)
            m_commentRows->addWidget(new OlderCommentsFooter([this] {
                m_commentWindow += CommentStream::kPage;
                _loadComments();
            }));
    }
    refreshHeader();
}

// Derives the composer's look from _replyingTo and _sending, so it has to be called after either
// changes. The field stays editable during a send; the check in _addComment is what stops a second
// one from the Return key.
void PostDetailPage::refreshComposer() {
    m_field->setPlaceholderText(_replyingTo ? u"اكتب ردك..."_s : u"اكتب تعليقاً..."_s);
    m_replyBar->setVisible(_replyingTo.has_value());
    if (_replyingTo)
        m_replyText->setText(u"الرد على "_s + _replyingTo->userName);
    m_send->setEnabled(!_sending);
    m_send->setVisible(!_sending);
    m_sendSpinner->setVisible(_sending);
}

// Starts a new comment stream in place of the current one, one read at a time: a call during a
// running read is dropped. _loadingComments is cleared by the first list or by a failure; a new
// way of ending a read must clear it too, or later calls would return here.
void PostDetailPage::_loadComments() {
    if (_loadingComments || !m_context.comments)
        return;
    _loadingComments = true;
    refreshHeader();
    qCDebug(lcDetail) << "reading the comments of" << m_postId;
    if (m_stream)
        m_stream->deleteLater();
    CommentStream* stream = m_context.comments->fetchComments(m_postId, this, m_commentWindow);
    // From here m_stream names the current stream. The callbacks below compare against it, so a
    // late list or error from a replaced stream, which lives on until its deferred deletion,
    // cannot overwrite newer state.
    m_stream = stream;
    // The page follows the live tree only for a while, counted from its first list (a slow
    // read would otherwise end with nothing shown); later it shows its own changes.
    auto windowStarted = std::make_shared<bool>(false);
    stream->listen(this, [this, stream, windowStarted](const QList<Comment>& tree) {
        if (stream != m_stream)
            return;
        _comments = tree;
        m_hasOlderComments = stream->hasOlder();
        _loadingComments = false;
        rebuildComments();
        // Only the first list starts the timer; later ones must not start more. The flag is shared
        // because the lambda captures by value and could not change a plain bool between calls.
        if (!*windowStarted) {
            *windowStarted = true;
            // The stream is the timer's context object, so if it is replaced and deleted earlier,
            // the timer dies with it and never uses a dangling pointer.
            QTimer::singleShot(kCommentWindowMs, stream, [this, stream] {
                if (stream == m_stream)
                    m_stream = nullptr;
                stream->deleteLater();
            });
        }
    });
    connect(stream, &CommentStream::failed, this, [this, stream](const QString& message) {
        if (stream != m_stream)
            return;
        qCDebug(lcDetail) << "comment stream failed:" << message;
        _loadingComments = false;
        refreshHeader();
    });
}

void PostDetailPage::_replyTo(const Comment& comment) {
    _replyingTo = comment;
    refreshComposer();
    m_field->setFocus(Qt::OtherFocusReason);
}

// Sends the field's text as a comment, or as a reply when _replyingTo is set. A provisional
// comment is shown before the backend answers. Text of only spaces, a send already running or a
// context without comments ends the call without a signal.
QCoro::Task<> PostDetailPage::_addComment() {
    QPointer self{this};
    const QString text = m_field->text().trimmed();
    if (_sending || text.isEmpty() || !m_context.comments)
        co_return;
    _sending = true;
    refreshComposer();

    const std::optional<Comment> replyingTo = _replyingTo;
    PostViewRules::PendingInput input;
    input.postId = m_postId;
    const auto session = m_context.comments->client().auth().currentSession();
    // Without a session the provisional comment has an empty user id and empty metadata.
    input.userId = session ? session->user.id : QString();
    input.userMetadata = session ? session->user.userMetadata : QJsonObject();
    input.text = text;
    input.replyingTo = replyingTo;
    input.nowMs = QDateTime::currentMSecsSinceEpoch();
    input.nameWhenAbsent = u"أنت"_s;
    const Comment pending = PostViewRules::pendingComment(input);
    // A new top-level comment goes to the front of the list; a reply is placed by its parent's id.
    if (!replyingTo)
        _comments.prepend(pending);
    else
        PostViewRules::insertReplyLocally(_comments, replyingTo->id, pending);
    rebuildComments();

    bool stored = false;
    try {
        const QString postId = m_postId;
        if (!replyingTo) {
            QCoro::Task<QString> create =
                m_context.comments->createComment(text, postId, CommentType::Text);
            co_await std::move(create);
        } else {
            const QString parentId = replyingTo->id;
            QCoro::Task<QString> create =
                m_context.comments->createReply(text, parentId, postId, CommentType::Text);
            co_await std::move(create);
        }
        stored = true;
        if (!self)
            co_return;
        // The count rises only once the comment is stored, unlike the row, which is already
        // visible. A failure therefore has no count to put back.
        if (_post) {
            _post = _post->copyWith({.commentsCount = _post->commentsCount + 1});
            refreshHeader();
        }
        if (m_context.playSuccessSound)
            m_context.playSuccessSound();
        // Cleared only on success. After a failure the text and the reply target remain, ready for
        // another try.
        m_field->clear();
        _replyingTo.reset();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcDetail) << "comment send failed:" << ErrorUtils::errorText(e);
        // The provisional id finds the comment at whatever level it was inserted, so one call
        // undoes both a top-level comment and a reply.
        PostViewRules::removeCommentEverywhere(_comments, pending.id);
        rebuildComments();
        showSnackBar(this, ErrorUtils::userFriendlyMessage(e, u"فشل نشر التعليق"_s));
    }
    // Reached after success and failure alike, so the button returns in both cases. The signal
    // comes last, when the composer is ready for the next send.
    _sending = false;
    refreshComposer();
    Q_EMIT commentSendFinished(stored);
}

// Changes only the page's own list and count and sends no request itself. If the backend refuses
// the delete, handlers.restored in rebuildComments puts the count back and reads the comments
// again.
void PostDetailPage::_deleteComment(const QString& commentId) {
    PostViewRules::removeCommentEverywhere(_comments, commentId);
    if (_post)
        _post = _post->copyWith({.commentsCount = PostViewRules::decreased(_post->commentsCount)});
    rebuildComments();
    if (m_context.playSuccessSound)
        m_context.playSuccessSound();
}

// Shows the reaction first, then asks the backend to toggle it. The comment is taken by value
// because the rebuild discards the row it came from and _comments may be replaced during the wait.
QCoro::Task<> PostDetailPage::_toggleCommentReaction(Comment comment, ReactionType reaction) {
    QPointer self{this};
    PostViewRules::applyReactionLocally(_comments, comment.id, reaction);
    rebuildComments();
    try {
        const QString id = comment.id;
        QCoro::Task<> toggle = m_context.comments->toggleCommentReaction(id, reaction);
        co_await std::move(toggle);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        showSnackBar(this, ErrorUtils::userFriendlyMessage(e, u"فشل التفاعل مع الرد"_s));
        // The local change is not reversed step by step; a new read replaces the tree with the
        // stored state.
        _loadComments();
    }
}

} // namespace halvio
