/*
 * Shows one post with its comments beneath it and keeps both in step with the backend while the
 * page is open. The post comes in through queuePostRead() and _loadPostData(), the comments
 * through a CommentStream that ends in onTree(). _comments is the working copy: local changes and
 * incoming trees are written there, and showComments() then derives the filtered list on screen
 * from it. Sending goes through _addComment(), which shows a pending comment first and takes it
 * back if the backend refuses. Coroutines that use the page after a wait check a QPointer to it,
 * because it can be destroyed meanwhile.
 */
#include "app/post_views/post_full_view_screen.h"

#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/media/media_save_service.h"
#include "app/media/send_in_chat_dialog.h"
#include "app/offline/offline_queue_service.h"
#include "app/offline/unsent_texts.h"
#include "app/post_card/body/text_encoding_utils.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_views/comment_list_view.h"
#include "app/post_views/full_view_comment_composer.h"
#include "app/post_views/post_view_rules.h"
#include "app/post_views/post_views_context.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/supabase/postgres_change_payload.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Failures the page can live with, such as a failed post refresh, go to this category at debug
// level instead of being shown to the reader.
Q_LOGGING_CATEGORY(lcFullView, "halvio.post_views.full_view")

QFrame* fullViewDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// The context is held by reference and its address is also kept by the list's row builder, so it
// has to outlive the page. The widgets are built before the reads at the end start, since those
// write into the header, the card and the list.
PostFullViewScreen::PostFullViewScreen(const Post& post, PostUpdated onPostUpdated,
                                       PostViewsContext* context, QWidget* parent)
    : QWidget(parent)
    , m_context(*context)
    , m_onPostUpdated(std::move(onPostUpdated))
    , _post(post)
    , _selectedFilter(PostViewRules::newest())
    , m_window(CommentStream::kPage) {
    setObjectName(u"postFullView"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    // The stretch factors 2 and 3 share the height left under the app bar: of 500 free pixels,
    // about 200 go to the post and 300 to the comments, as far as the size limits of the widgets
    // allow.
    column->addWidget(buildPostArea(), 2);
    column->addWidget(fullViewDivider(this));

    auto* commentsArea = new QWidget(this);
    auto* commentsColumn = new QVBoxLayout(commentsArea);
    commentsColumn->setContentsMargins(0, 0, 0, 0);
    commentsColumn->setSpacing(0);
    commentsColumn->addWidget(buildCommentsHeader());
    commentsColumn->addWidget(buildChips());

    CommentHandlers handlers;
    handlers.reply = [this](const Comment& c) { _replyToComment(c); };
    handlers.react = [this](const Comment& c, ReactionType kind) {
        spawn(_toggleCommentReaction(c, kind), u"comment reaction"_s);
    };
    handlers.deleted = [this](const QString& id) { _removeCommentFromList(id); };
    handlers.restored = [this](const Comment&) { _loadComments(false); };
    handlers.edited = [this](const QString& id, const QString& text) {
        _updateCommentInList(id, text);
    };
    handlers.isTopLevel = true;
    PostViewsContext* rows = &m_context;
    m_list = new CommentListView(
        [rows](const Comment& c, const CommentHandlers& h) { return rows->commentWidget(c, h); },
        handlers.later(this), u"لا توجد تعليقات بعد"_s, commentsArea);
    commentsColumn->addWidget(m_list, 1);

    FullViewCommentComposer::Host host;
    host.post = [this] { return _post; };
    host.reloadPost = [this] { return _loadPostData(); };
    m_composer = new FullViewCommentComposer(m_context, host, commentsArea);
    m_composer->setProperty("topBorder", true);
    commentsColumn->addWidget(fullViewDivider(commentsArea));
    commentsColumn->addWidget(m_composer);
    connect(m_composer, &FullViewCommentComposer::sendRequested, this,
            [this] { spawn(_addComment(), u"full view comment"_s); });
    connect(m_composer, &FullViewCommentComposer::replyCancelled, this, [this] {
        _replyingTo.reset();
        m_composer->setReplyingTo(std::nullopt);
    });
    connect(m_composer, &FullViewCommentComposer::textChanged, this, [this] {
        // A text of spaces alone counts as empty, as it does in _addComment(). The button is
        // touched only when the answer flips, while the kept copy of the text follows each change.
        const bool has = !m_composer->text().trimmed().isEmpty();
        if (has != _hasText) {
            _hasText = has;
            refreshSendButton();
        }
        followUnsentText();
    });
    // A comment whose send never ended (the program was closed or killed) is back in the field.
    if (const auto kept = UnsentTexts::read(readerId(), unsentPlace()))
        m_composer->setText(kept->text);
    column->addWidget(commentsArea, 3);

    // These calls come last because subscribe() uses m_list without a check, and the post read
    // fills labels and a card that have to exist by then.
    queuePostRead();
    subscribe();
    subscribePost();
}

PostFullViewScreen::~PostFullViewScreen() {
    // m_postChannel is a QPointer, so it is null both when no channel was opened and when the
    // channel has already been destroyed. Without the removal the client would go on holding a
    // channel for a closed page.
    if (m_postChannel && m_context.cards && m_context.cards->client)
        m_context.cards->client->removeChannel(m_postChannel);
}

void PostFullViewScreen::subscribePost() {
    if (!m_context.cards || !m_context.cards->client)
        return;
    // The id goes into a filter: only a well-formed one is listened for.
    const QUuid uuid = QUuid::fromString(_post.id);
    // QUuid::fromString() gives a null id for malformed text. The page then has no live post
    // updates, but still reads the post at opening and after each comment tree.
    if (uuid.isNull())
        return;
    // The id is written out again from the parsed value, so the filter gets the plain form without
    // braces, whatever form the post carried.
    const QString id = uuid.toString(QUuid::WithoutBraces);
    try {
        supabase::PostgresChangeFilter changes{.event = supabase::PostgresChangeEvent::Update,
                                               .table = u"posts"_s,
                                               .filter = u"id=eq."_s + id};
        m_postChannel = m_context.cards->client->channel(u"public:posts:"_s + id);
        // The handler is registered before subscribe() because Supabase Realtime takes the wanted
        // row changes with the join request. The payload is ignored: a change only prompts a full
        // read, which also brings the reactions.
        m_postChannel->onPostgresChanges(
            this, changes, [this](const supabase::PostgresChangePayload&) { queuePostRead(); });
        m_postChannel->subscribe();
    } catch (const std::exception& e) {
        qCDebug(lcFullView) << "post changes not subscribed:" << e.what();
    }
}

void PostFullViewScreen::queuePostRead() {
    // Changes during a read collapse into one flag. If three arrive while a read is running, the
    // flag is set three times and a single further read follows.
    if (m_postReading) {
        m_postReadAgain = true;
        return;
    }
    spawn(runPostReads(), u"full view post change"_s);
}

QCoro::Task<> PostFullViewScreen::runPostReads() {
    QPointer self{this};
    m_postReading = true;
    do {
        // Cleared before the read, not after it: a change that arrives while the read is under way
        // sets the flag again and makes the loop run once more. Clearing it afterwards would lose
        // that change.
        m_postReadAgain = false;
        co_await _loadPostData();
        // If the page went away during the read, the loop condition below would read a member of a
        // destroyed object, so the coroutine ends here.
        if (!self)
            co_return;
    } while (m_postReadAgain);
    m_postReading = false;
}

QString PostFullViewScreen::readerId() const {
    if (!m_context.comments)
        return {};
    // An empty id stands for "nobody signed in" as well as for "no comments service". Callers pass
    // it on as it is, to the permission rule and as part of the key for unsent texts.
    return m_context.comments->currentUserId().value_or(QString());
}

QWidget* PostFullViewScreen::buildAppBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"fullViewAppBar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* closeButton = new QToolButton(bar);
    closeButton->setObjectName(u"fullViewClose"_s);
    closeButton->setIcon(Icons::icon(u"close"_s, palette().color(QPalette::WindowText), 22));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, [this] {
        // Inside a navigator with a page to go back to, the page is popped. Otherwise there is
        // nothing to return to and the widget closes itself.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
        else
            close();
    });
    row->addWidget(closeButton);
    m_title = new QLabel(bar);
    // The title contains the author's name. As plain text, markup characters in a name are shown
    // literally instead of being rendered by the label.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(u"fullViewTitle"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    row->addWidget(m_title, 1);
    return bar;
}

QWidget* PostFullViewScreen::buildPostArea() {
    auto* area = new QWidget(this);
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(area);
    scroll->setObjectName(u"fullViewPostScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    PostCardOptions options;
    // Changes made by the card itself update only this page's copy and header; passing false means
    // m_onPostUpdated is not called for them.
    options.onPostUpdated = [this](const Post& updated) { setPostLocally(updated, false); };
    m_card = new PostCard(_post, options, *m_context.cards);
    // The resizable scroll area stretches cardBox to fill the view. The Maximum policy together
    // with the stretch added below keeps a short card at its own height, at the top.
    m_card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* cardBox = new QWidget(scroll);
    auto* cardColumn = new QVBoxLayout(cardBox);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(m_card);
    cardColumn->addStretch(1);
    scroll->setWidget(cardBox);
    stack->addWidget(scroll);

    // The overflow menu over the card's top corner.
    auto* more = new QToolButton(area);
    more->setObjectName(u"fullViewMore"_s);
    more->setIcon(Icons::icon(u"more_vert"_s, QColor(Qt::white), 22));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // Outside any layout: it gets its whole size here, and the dots alone mark it. A dark disc
    // under the white dots keeps them readable over a light card and a picture alike.
    more->setIconSize(QSize(22, 22));
    more->setFixedSize(36, 36);
    more->setStyleSheet(
        u"QToolButton { background: %1; border: none; "
        u"border-radius: 18px; }"
        u"QToolButton:hover { background: %2; }"
        u"QToolButton::menu-indicator { image: none; width: 0px; }"_s.arg(
            AppTheme::css(more, u"scrimButton"_s), AppTheme::css(more, u"scrimHover"_s)));
    auto* menu = new QMenu(more);
    QAction* save = menu->addAction(u"حفظ الصورة"_s);
    save->setObjectName(u"fullViewSaveImage"_s);
    QAction* send = menu->addAction(u"إرسال في الدردشة"_s);
    send->setObjectName(u"fullViewSendInChat"_s);
    // Tested each time the menu opens, because _post may have been replaced since the menu was
    // built and may have gained or lost its picture.
    connect(menu, &QMenu::aboutToShow, this,
            [this, save] { save->setVisible(PostViewRules::firstImageUrl(_post).has_value()); });
    connect(save, &QAction::triggered, this, [this] { spawn(_onSaveImage(), u"save image"_s); });
    connect(send, &QAction::triggered, this, [this] { _onSendInChat(); });
    more->setMenu(menu);
    // The card starts under the button: over the header it would cover the author's avatar,
    // which sits in that corner when the page reads right to left.
    cardColumn->setContentsMargins(0, more->height() + 8, 0, 0);
    m_more = more;
    m_postArea = area;
    // The button is in no layout, so the resize events caught by this filter are what put it in
    // its corner.
    area->installEventFilter(this);
    return area;
}

QWidget* PostFullViewScreen::buildCommentsHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 6, 12, 2);
    auto* icon = new QLabel(header);
    icon->setPixmap(Icons::pixmap(u"comment"_s, palette().color(QPalette::WindowText), 20));
    row->addWidget(icon);
    m_countLabel = new QLabel(header);
    m_countLabel->setObjectName(u"fullViewCommentsCount"_s);
    QFont bold = m_countLabel->font();
    bold.setBold(true);
    m_countLabel->setFont(bold);
    row->addWidget(m_countLabel, 1);
    // The button exists only if the context can open the sheet. It hands over _post as it is at
    // the click, not as it was when the header was built.
    if (m_context.openCommentsSheet) {
        auto* sheet = new QToolButton(header);
        sheet->setObjectName(u"fullViewOpenSheet"_s);
        sheet->setToolTip(u"عرض كامل"_s);
        sheet->setIcon(Icons::icon(u"open_in_full"_s, palette().color(QPalette::WindowText), 20));
        sheet->setAutoRaise(true);
        connect(sheet, &QToolButton::clicked, this,
                [this] { m_context.openCommentsSheet(this, _post); });
        row->addWidget(sheet);
    }
    m_refresh = new QToolButton(header);
    m_refresh->setObjectName(u"fullViewRefresh"_s);
    m_refresh->setToolTip(u"تحديث"_s);
    m_refresh->setIcon(Icons::icon(u"refresh"_s, palette().color(QPalette::WindowText), 20));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { _loadComments(true); });
    row->addWidget(m_refresh);
    m_refreshSpinner = new LoadingSpinner(16);
    m_refreshSpinner->setParent(header);
    m_refreshSpinner->hide();
    row->addWidget(m_refreshSpinner);
    // This first call also fills the title, which buildAppBar() leaves blank; the app bar
    // therefore has to be built before this header.
    refreshHeader();
    return header;
}

QWidget* PostFullViewScreen::buildChips() {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 2, 12, 4);
    row->setSpacing(6);
    // The label is both the caption and the key of the filter: _changeFilter() compares it with
    // the chip's text, and filterComments() receives it. Changing the caption alone would break
    // the selection.
    for (const QString& label : PostViewRules::filterLabels()) {
        auto* chip = new QPushButton(label, strip);
        chip->setObjectName(u"chip_"_s + label);
        chip->setCheckable(true);
        chip->setChecked(label == _selectedFilter);
        chip->setFlat(!chip->isChecked());
        QFont font = chip->font();
        font.setBold(chip->isChecked());
        chip->setFont(font);
        connect(chip, &QPushButton::clicked, this, [this, label] { _changeFilter(label); });
        m_chips.append(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    return new SidewaysStrip(strip, this);
}

bool PostFullViewScreen::eventFilter(QObject* watched, QEvent* event) {
    // The overflow button stays over the card's top corner as the area resizes.
    if (watched == m_postArea && event->type() == QEvent::Resize && m_more) {
        // The button is placed from the right edge in widget coordinates, whatever the reading
        // direction: with an area 400 wide, x is 400 - 36 - 8 = 356. raise() keeps it above the
        // scroll area, which is its sibling.
        m_more->move(m_postArea->width() - m_more->width() - 8, 8);
        m_more->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void PostFullViewScreen::refreshHeader() {
    if (m_title)
        m_title->setText(u"منشور "_s + TextEncodingUtils::fixUtf8Mojibake(_post.userName));
    if (m_countLabel)
        m_countLabel->setText(u"التعليقات ("_s + QString::number(_post.commentsCount) + u')');
    if (m_refresh) {
        m_refresh->setVisible(!_isLoading);
        m_refresh->setEnabled(!_isLoading);
        m_refreshSpinner->setVisible(_isLoading);
    }
}

void PostFullViewScreen::refreshSendButton() {
    m_composer->setSendEnabled(_hasText && !m_sending);
}

void PostFullViewScreen::setPostLocally(const Post& post, bool tellParent) {
    // Replaces the whole post, not single fields. The header is refreshed before the parent is
    // told, so the page already shows the new state when the callback runs.
    _post = post;
    refreshHeader();
    if (tellParent && m_onPostUpdated)
        m_onPostUpdated(_post);
}

QCoro::Task<> PostFullViewScreen::_loadPostData() {
    QPointer self{this};
    if (!m_context.cards || !m_context.cards->posts)
        co_return;
    try {
        const QString id = _post.id;
        QCoro::Task<std::optional<Post>> read =
            m_context.cards->posts->reads.getPostByIdWithReactions(id);
        const std::optional<Post> fresh = co_await std::move(read);
        // No post in the answer leaves the current one on screen, just as a failed read does.
        if (!self || !fresh)
            co_return;
        setPostLocally(*fresh, true);
        if (m_card)
            m_card->setPost(_post);
    } catch (const std::exception& e) {
        qCDebug(lcFullView) << "post refresh failed:" << ErrorUtils::errorText(e);
    }
}

void PostFullViewScreen::subscribe() {
    if (!m_context.comments) {
        m_list->showError(u"خطأ في تحميل التعليقات"_s);
        return;
    }
    // deleteLater() leaves the old stream alive until the event loop gets to it, so it may still
    // deliver. onTree() and onStreamFailed() compare the sender with _stream and drop what comes
    // from a replaced one.
    if (_stream)
        _stream->deleteLater();
    m_hasTree = false;
    m_list->showLoading();
    CommentStream* stream = m_context.comments->fetchComments(_post.id, this, m_window);
    // Set before listen(), because onTree() ignores a stream that is not _stream; a tree delivered
    // straight away would otherwise be thrown out.
    _stream = stream;
    connect(stream, &CommentStream::failed, this, [this, stream] { onStreamFailed(stream); });
    stream->listen(this, [this, stream](const QList<Comment>& tree) { onTree(stream, tree); });
}

void PostFullViewScreen::onTree(CommentStream* stream, const QList<Comment>& tree) {
    if (stream != _stream)
        return;
    // The incoming tree replaces the held one, but pending comments exist only in _comments, so
    // the old list goes into the merge. A plain assignment would make a comment vanish while it is
    // still being sent.
    _comments = PostViewRules::mergePendingWithStreamData(tree, _comments);
    const bool first = !m_hasTree;
    m_hasTree = true;
    m_list->setOlder(stream->hasOlder(), [this] { loadOlderComments(); });
    showComments();
    // The header counts what the list shows: a comment added or gone reads the post's count. So
    // does the first list: the read made at opening may have run before a comment it shows.
    queuePostRead();
    // Only a load started by _loadComments() sets _isLoading. The first tree at opening, and later
    // live trees, therefore update the list without scrolling, a message or refreshFinished.
    if (first && _isLoading) {
        _isLoading = false;
        refreshHeader();
        // Older comments join the end of the list where the reader is.
        if (!m_readingOlder)
            m_list->scrollToStart();
        m_readingOlder = false;
        if (m_announceRefresh)
            showSnackBar(this, u"تم تحديث التعليقات"_s);
        Q_EMIT refreshFinished();
    }
}

void PostFullViewScreen::onStreamFailed(CommentStream* stream) {
    if (stream != _stream)
        return;
    // Once this stream has delivered a tree, a later failure leaves the comments on screen instead
    // of replacing them with an error.
    if (!m_hasTree)
        m_list->showError(u"خطأ في تحميل التعليقات"_s);
    if (_isLoading) {
        _isLoading = false;
        refreshHeader();
        if (m_announceRefresh)
            showSnackBar(this, u"تم تحديث التعليقات"_s);
        Q_EMIT refreshFinished();
    }
}

void PostFullViewScreen::showComments() {
    // The filtered list is always rebuilt from _comments, so code that changes _comments has to
    // call this afterwards or the screen stays behind.
    _filteredComments = PostViewRules::filterComments(_comments, _selectedFilter);
    m_list->setComments(_filteredComments);
}

void PostFullViewScreen::loadOlderComments() {
    // Checked before the window grows, so repeated presses during a load do not widen it. After
    // two completed steps the window is three times kPage, and the whole window is read again, not
    // just the added part.
    if (_isLoading)
        return;
    m_window += CommentStream::kPage;
    m_readingOlder = true;
    _loadComments(false);
}

void PostFullViewScreen::_loadComments(bool announce) {
    // A call during a running load is dropped, not queued.
    if (_isLoading)
        return;
    _isLoading = true;
    m_announceRefresh = announce;
    refreshHeader();
    // The held tree stays on screen (with its pending comments) until the new one comes.
    const QList<Comment> held = _comments;
    // subscribe() switches the list to its loading state, and setting the rows again right after
    // it brings them back. With nothing held, the loading state stays until the tree comes.
    subscribe();
    if (!held.isEmpty())
        m_list->setComments(_filteredComments);
}

void PostFullViewScreen::_changeFilter(const QString& label) {
    _selectedFilter = label;
    // Qt has already toggled the clicked chip at this point. Pressing the selected chip unchecks
    // it, and this loop checks it again, so exactly the chip with the chosen label stays on.
    for (QPushButton* chip : std::as_const(m_chips)) {
        const bool on = chip->text() == label;
        chip->setChecked(on);
        chip->setFlat(!on);
        QFont font = chip->font();
        font.setBold(on);
        chip->setFont(font);
    }
    showComments();
}

void PostFullViewScreen::_replyToComment(const Comment& comment) {
    _replyingTo = comment;
    m_composer->setReplyingTo(comment);
    m_composer->focusField();
}

// The comment is taken by value because the coroutine goes on after the caller's reference may
// have gone. The reaction shows at once; if the backend call fails, the comments are loaded again
// to replace the guess.
QCoro::Task<> PostFullViewScreen::_toggleCommentReaction(Comment comment, ReactionType reaction) {
    QPointer self{this};
    PostViewRules::applyReactionLocally(_comments, comment.id, reaction);
    showComments();
    try {
        const QString id = comment.id;
        QCoro::Task<> toggle = m_context.comments->toggleCommentReaction(id, reaction);
        co_await std::move(toggle);
    } catch (const std::exception& e) {
        qCDebug(lcFullView) << "comment reaction failed:" << ErrorUtils::errorText(e);
        if (self)
            _loadComments(false);
    }
}

void PostFullViewScreen::_updateCommentInList(const QString& id, const QString& text) {
    for (Comment& c : _comments) {
        if (c.id == id)
            c = c.copyWith({.content = text});
    }
    showComments();
}

void PostFullViewScreen::_removeCommentFromList(const QString& id) {
    _comments.removeIf([&id](const Comment& c) { return c.id == id; });
    showComments();
    // The count is not lowered locally; it comes with this read of the post.
    queuePostRead();
}

QCoro::Task<bool> PostFullViewScreen::_canComment() {
    const QString me = readerId();
    // The rule either decides from the post and the reader alone or gives no value. Only then is
    // the context asked about the author, and without such a function the answer is no.
    const std::optional<bool> right = PostViewRules::commentRight(_post, me);
    if (right)
        co_return *right;
    if (!m_context.canCommentOnAnyPost)
        co_return false;
    const QString author = _post.userId;
    QCoro::Task<bool> ask = m_context.canCommentOnAnyPost(author);
    const bool allowed = co_await std::move(ask);
    co_return allowed;
}

QString PostFullViewScreen::unsentPlace() const {
    return u"post:"_s + _post.id;
}

void PostFullViewScreen::followUnsentText() {
    // While a send runs the field is the user's next comment; the kept text is the one sent.
    if (!m_sending)
        UnsentTexts::follow(readerId(), unsentPlace(), m_composer->text());
}

QCoro::Task<> PostFullViewScreen::_addComment() {
    QPointer self{this};
    const QString text = m_composer->text().trimmed();
    // One send at a time: a second press while the first runs would write the comment twice.
    if (text.isEmpty() || m_sending || !m_context.comments)
        co_return;
    m_sending = true;
    refreshSendButton();
    // Kept from the press on: a kill before the backend has it leaves the text for the next
    // opening, and every try goes under one id, so it is stored once.
    const QString me = readerId();
    const QString place = unsentPlace();
    const QString rowId = UnsentTexts::rowIdFor(me, place, text);

    bool allowed = false;
    // The exception is held instead of handled in the catch block, so the check for a destroyed
    // page comes first and "no answer" can be told apart from "not allowed" below.
    std::exception_ptr unanswered;
    try {
        QCoro::Task<bool> test = _canComment();
        allowed = co_await std::move(test);
    } catch (...) {
        unanswered = std::current_exception();
    }
    if (!self)
        co_return;
    if (!allowed) {
        // An exit that leaves the page open has to clear m_sending, or the send button would stay
        // disabled and further sends would be ignored.
        m_sending = false;
        refreshSendButton();
        // A check that got no answer is no refusal; the text stays for another try.
        if (unanswered) {
            qCDebug(lcFullView) << "comment permission test failed:"
                                << ErrorUtils::errorText(unanswered);
            showSnackBar(this,
                         ErrorUtils::userFriendlyMessage(unanswered, u"Failed to add comment"_s));
        } else {
            showSnackBar(this, u"Comment is not allowed for this post"_s);
        }
        Q_EMIT commentSendFinished(false);
        co_return;
    }

    // Copied because _replyingTo is cleared below before the send; the copy brings the reply
    // target back if the send fails.
    const std::optional<Comment> replyingTo = _replyingTo;
    PostViewRules::PendingInput input;
    input.postId = _post.id;
    const auto session = m_context.comments->client().auth().currentSession();
    input.userId = session ? session->user.id : QString();
    input.userMetadata = session ? session->user.userMetadata : QJsonObject();
    input.text = text;
    input.replyingTo = replyingTo;
    input.nowMs = QDateTime::currentMSecsSinceEpoch();
    input.nameWhenAbsent = u"You"_s;
    const Comment pending = PostViewRules::pendingComment(input);
    // A comment without a parent goes to the top of the list, a reply goes under its parent in the
    // tree.
    if (!pending.parentId)
        _comments.prepend(pending);
    else
        PostViewRules::insertReplyLocally(_comments, *pending.parentId, pending);
    showComments();
    _replyingTo.reset();
    m_composer->setReplyingTo(std::nullopt);
    // m_sending is still true here, so followUnsentText() does nothing and emptying the field does
    // not wipe the kept text.
    m_composer->setText(QString());

    bool stored = false;
    const QString postId = _post.id;
    const std::optional<QString> parentId = pending.parentId;
    try {
        QCoro::Task<QString> create = m_context.comments->createComment(
            text, postId, CommentType::Text, CommentAttachments{}, parentId, rowId);
        co_await std::move(create);
        stored = true;
        // Comes before the check for the page: even if the reader left during the send, a stored
        // comment must not return to the field at the next opening.
        UnsentTexts::forget(me, place, rowId);
        if (!self)
            co_return;
        // Counted once stored: the copy that was sending is now the user's comment.
        setPostLocally(_post.copyWith({.commentsCount = _post.commentsCount + 1}), true);
        QCoro::Task<> reload = _loadPostData();
        co_await std::move(reload);
        if (!self)
            co_return;
        m_list->scrollToEnd();
    } catch (const std::exception& e) {
        if (!self) {
            // The page went first: a comment that did not reach the server waits in the replay
            // queue, under its id, and leaves the kept texts to it.
            const QJsonObject action{{u"type"_s, u"comment"_s},
                                     {u"postId"_s, postId},
                                     {u"text"_s, text},
                                     {u"commentType"_s, toString(CommentType::Text)},
                                     {u"parentId"_s, parentId.value_or(QString())}};
            // The kept text is dropped only once the queue has accepted the action. With another
            // kind of error, or if the queue refuses, it stays and is offered at the next opening.
            // Only locals are used here, since the page is gone.
            if (!stored && ErrorUtils::isNetworkError(&e) &&
                OfflineQueueService::instance().enqueue(action, rowId))
                UnsentTexts::forget(me, place, rowId);
            co_return;
        }
        qCDebug(lcFullView) << "comment send failed:" << ErrorUtils::errorText(e);
        // An error after the comment was stored must not remove it or offer its text again, which
        // would invite a second copy.
        if (!stored) {
            PostViewRules::removeCommentByIdRecursive(_comments, pending.id);
            showComments();
            // Nothing typed is lost: the text and the reply come back for another try.
            if (m_composer->text().trimmed().isEmpty())
                m_composer->setText(text);
            // A reply target chosen while the send was running wins over the old one, as newly
            // typed text does above.
            if (replyingTo && !_replyingTo) {
                _replyingTo = replyingTo;
                m_composer->setReplyingTo(replyingTo);
            }
            showSnackBar(this, ErrorUtils::userFriendlyMessage(e, u"Failed to add comment"_s));
        }
    }
    m_sending = false;
    refreshSendButton();
    Q_EMIT commentSendFinished(stored);
}

QCoro::Task<> PostFullViewScreen::_onSaveImage() {
    QPointer self{this};
    const std::optional<QString> address = PostViewRules::firstImageUrl(_post);
    // Tested again although the menu hides the action when there is no picture: a post read can
    // replace _post while the menu is open.
    if (!address) {
        showSnackBar(this, u"لا توجد صورة للحفظ"_s);
        co_return;
    }
    const QString url = *address;
    QCoro::Task<bool> save = MediaSaveService::saveImageFromUrl(url);
    const bool ok = co_await std::move(save);
    // The save runs on without the page; only the message about its result needs it.
    if (self)
        MediaSaveService::showSaveResult(this, ok, u"الصورة"_s);
}

void PostFullViewScreen::_onSendInChat() {
    // This action stays visible for posts without a picture, so the missing address is answered
    // here with a message. What is sent is the address of the first picture, not the post.
    const std::optional<QString> address = PostViewRules::firstImageUrl(_post);
    if (!address) {
        showSnackBar(this, u"لا توجد صورة للإرسال"_s);
        return;
    }
    SendInChatDialog::Options options;
    options.closePageOnSend = false;
    options.directory = m_context.chats;
    options.failureFallback = u"فشل في الإرسال"_s;
    SendInChatDialog::open(this, *address, options);
}

} // namespace halvio
