/*
 * Shows one post and keeps its own copy, _post, in step with the backend. rebuild() chooses the
 * form of the card and creates its widgets; startLoads() requests the extra data, and
 * applyLoaded() puts what has arrived into those widgets. Reactions, views and comments change
 * _post first, then call refreshReaction() for the visible rows and notifyUpdated() for the host.
 * Taps leave as signals, which connectScreens() ties to the window's ScreenOpener. Coroutines hold
 * the card by QPointer, and those that change _post after a wait first check that the card still
 * exists.
 */
#include "app/post_card/post_card.h"

#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/media/feed_video_player.h"
#include "app/media/upload_progress_event.h"
#include "app/media/upload_tracker.h"
#include "app/post_card/animated_reaction_picker.h"
#include "app/post_card/body/article_content.h"
#include "app/post_card/body/colored_text_post.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/link_row.h"
#include "app/post_card/body/live_ended_post_widget.h"
#include "app/post_card/body/live_recorded_video_widget.h"
#include "app/post_card/body/location_map_preview.h"
#include "app/post_card/body/post_content_wrapper.h"
#include "app/post_card/body/post_media.h"
#include "app/post_card/original_post_page.h"
#include "app/post_card/post_action_row.h"
#include "app/post_card/post_attachment_download.h"
#include "app/post_card/post_avatar.h"
#include "app/post_card/post_card_api.h"
#include "app/post_card/post_card_content.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_header.h"
#include "app/post_card/post_card_header_row.h"
#include "app/post_card/post_card_labels.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/post_card_special_form.h"
#include "app/post_card/post_inline_membership.h"
#include "app/post_card/post_location_sheet.h"
#include "app/post_card/post_mentions_row.h"
#include "app/post_card/post_reaction_rows.h"
#include "app/post_card/post_stats_row.h"
#include "app/post_card/quick_comment_bar.h"
#include "app/post_card/relative_time_ticker.h"
#include "app/post_card/story_post_tile.h"
#include "app/post_card/tap_area.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/reactions/reaction_icon.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/sound_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPostCard, "halvio.post_card")

namespace halvio {

namespace {

// Turns an absent value into an empty string, so that callers test for emptiness alone.
QString cardValue(const std::optional<QString>& value) {
    return value.value_or(QString());
}

const QColor kSnackRed(0xD32F2F);

} // namespace

// Each request goes to the window's screen after the signal, so a listener can still act
// first (tests, hosts that follow the card).
void PostCard::connectScreens() {
    using Open = void (ScreenOpener::*)(QWidget*, const Post&);
    // The opener is looked up when the signal fires, not when it is connected, so the card need
    // not be in its window yet during construction.
    const auto route = [this](auto signal, Open open) {
        connect(this, signal, this,
                [this, open](const Post& post) { (ScreenOpener::of(this).*open)(this, post); });
    };
    // Connected by hand, since openPostFullView takes a third argument: false here, true for the
    // comments request below.
    connect(this, &PostCard::fullViewRequested, this, [this](const Post& post) {
        ScreenOpener::of(this).openPostFullView(this, post, false);
    });
    connect(this, &PostCard::commentsRequested, this, [this](const Post& post) {
        SoundService::instance().playCommentSound();
        ScreenOpener::of(this).openPostFullView(this, post, true);
    });
    route(&PostCard::actionMenuRequested, &ScreenOpener::openPostActionMenu);
    route(&PostCard::hideOptionsRequested, &ScreenOpener::openPostHideOptions);
    route(&PostCard::shareRequested, &ScreenOpener::openShareOptions);
    route(&PostCard::reactionDetailsRequested, &ScreenOpener::openReactionDetails);
    // A community or space opens on its route.
    connect(this, &PostCard::routeRequested, this,
            [this](const QString& path, const QVariantMap& extras) {
                // "/community/42" splits into "community" and "42"; any first part other than
                // "community" is treated as a space.
                const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
                const Route target =
                    parts.value(0) == u"community"_s ? Route::Community : Route::Space;
                // The size test comes first, so parts.at(1) is never read from a shorter path. A
                // refused route ends in the same notice, with the name taken from the extras.
                if (parts.size() != 2 || !pushRoute(this, target, {{u"id"_s, parts.at(1)}}))
                    ScreenOpener::showNotAvailable(this, extras.value(u"name"_s).toString());
            });
    connect(this, &PostCard::storyViewerRequested, this, [this](const QString& userId) {
        ScreenOpener::of(this).openStoryViewer(this, userId);
    });
    connect(this, &PostCard::postsByLocationRequested, this,
            [this](const QString& locationId, const QString& title) {
                ScreenOpener::of(this).openPostsByLocation(this, locationId, title);
            });
}

// The order matters: the row hub and the membership helper must exist before rebuild(), which uses
// both, and startLoads() comes last because its results go into the widgets that rebuild()
// creates.
PostCard::PostCard(const Post& post, PostCardOptions options, PostCardContext& context,
                   QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_options(std::move(options))
    , _post(post) {
    setObjectName(u"postCard_"_s + post.id);
    // Fixed to right-to-left, whatever direction the surrounding window uses.
    setLayoutDirection(Qt::RightToLeft);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 6, 0, 6);
    m_root->setSpacing(0);

    connectScreens();
    // Every action row of the card, its own and those of its full-screen media pages, does
    // what the card's row does.
    m_rows = new PostReactionRows(this);
    // A change of its busy state redraws the follow and join controls in the header.
    m_membership = new PostInlineMembership(m_context, this);
    connect(m_membership, &PostInlineMembership::busyChanged, this, &PostCard::refreshInline);
    connect(m_rows, &PostReactionRows::reactTapped, this, &PostCard::onReactTapped);
    connect(m_rows, &PostReactionRows::reactLongPressed, this,
            [this](QPoint at) { spawn(_openReactionPickerAt(at), u"reaction picker"_s); });
    connect(m_rows, &PostReactionRows::commentTapped, this,
            [this] { Q_EMIT commentsRequested(_post); });
    connect(m_rows, &PostReactionRows::shareTapped, this, [this] { Q_EMIT shareRequested(_post); });
    connect(m_rows, &PostReactionRows::viewsTapped, this,
            [this] { spawn(_recordSingleView(), u"views button"_s); });
    connect(m_rows, &PostReactionRows::reactionDetailsRequested, this,
            [this] { Q_EMIT reactionDetailsRequested(_post); });

    if (m_context.blockedUsers) {
        _isHiddenByBlock =
            PostCardRules::computeHiddenByBlock(_post, m_context.blockedUsers->value());
        // The first value is computed just above, so the listener only has to handle later
        // changes.
        m_context.blockedUsers->listen(this,
                                       [this](const QSet<QString>&) { _onBlockedUsersChanged(); });
    }
    if (m_context.loader) {
        // The loader serves many cards, so each one picks out its own keys. Post and user data can
        // change the height and ask for a new layout; space and community data touch only the
        // header. Ids are trimmed here just as in startLoads(), so that the keys match.
        connect(m_context.loader, &PostCardLoader::changed, this, [this](const QString& key) {
            if (key == u"post:"_s + _post.id || key == u"user:"_s + _post.userId)
                applyLoaded(true);
            else if (key == u"space:"_s + cardValue(_post.spaceId).trimmed() ||
                     key == u"community:"_s + cardValue(_post.communityId).trimmed())
                refreshInline();
        });
        connect(m_context.loader, &PostCardLoader::viewCounted, this, [this](const QString& id) {
            if (id != _post.id)
                return;
            // Adds one locally instead of reading the post again.
            _post = _post.copyWith({.viewsCount = _post.viewsCount + 1});
            refreshReaction();
            notifyUpdated();
        });
    }
    if (m_context.uploads)
        connect(m_context.uploads, &UploadTracker::stream, this, &PostCard::onUpload);
    if (m_context.ticker)
        connect(m_context.ticker, &RelativeTimeTicker::tick, this, [this] {
            // The hidden and special forms have no header of this kind.
            if (m_header)
                m_header->refreshTimes();
        });
    rebuild();
    startLoads();
}

PostCard::~PostCard() = default;

// The coloured text stands in for the ordinary body when there is one; the hidden and special
// forms have neither and give null.
QWidget* PostCard::bodyWidget() const {
    if (m_colored)
        return m_colored;
    return m_content ? m_content->body() : nullptr;
}

// Empty means signed out. The session is read on every call, so a sign-in or sign-out is noticed
// without the card being told.
QString PostCard::readerId() const {
    if (!m_context.client)
        return {};
    const auto session = m_context.client->auth().currentSession();
    return session ? session->user.id : QString();
}

// Requests everything the card shows beyond the post itself. Space and community ids are passed
// only for a signed-in reader and a matching source type; otherwise an empty string goes in their
// place.
void PostCard::startLoads() {
    if (!m_context.loader)
        return;
    const QString type = PostCardRules::sourceType(_post);
    const bool signedIn = !readerId().isEmpty();
    // An anonymous author stays hidden: no relation of theirs is read.
    m_context.loader->ensureLoaded(
        _post.id, _post.userId, !_post.isAnonymous && signedIn,
        signedIn && type == u"space_post"_s ? cardValue(_post.spaceId).trimmed() : QString(),
        signedIn && type == u"community_post"_s ? cardValue(_post.communityId).trimmed()
                                                : QString());
    // Shows at once what the loader already holds; later arrivals come through its changed signal.
    applyLoaded(false);
    spawn(loadCommentRight(), u"comment right"_s);
    spawn(_maybeFetchLocation(), u"place lookup"_s);
}

// Some posts settle the comment right by themselves; only an undecided one asks the follow
// service. Without that service the answer is no.
QCoro::Task<> PostCard::loadCommentRight() {
    QPointer self{this};
    const QString me = readerId();
    std::optional<bool> right =
        PostCardRules::commentRight(_post, me.isEmpty() ? std::nullopt : std::optional(me));
    if (!right) {
        bool allowed = false;
        if (m_context.follows) {
            // Copied before the wait, so the request does not depend on _post staying the same.
            const QString author = _post.userId;
            allowed = co_await m_context.follows->canCommentOnAnyPost(author);
            if (!self)
                co_return;
        }
        right = allowed;
    }
    // Kept in the card as well as pushed to the bars, because rebuild() and the media pages create
    // new bars that need it.
    m_canComment = right;
    // Both bars are null in the hidden and special forms.
    if (m_actions)
        m_actions->setRights(!me.isEmpty(), m_canComment);
    if (m_quickBar)
        m_quickBar->setRights(!me.isEmpty(), m_canComment);
}

// Takes over a new version of the same post or a different post altogether. Only a changed id
// discards the state gathered for the card; an update of the same post keeps its files, its
// mentions and its expanded text.
void PostCard::setPost(const Post& post) {
    const Post old = _post;
    _post = post;
    if (m_context.blockedUsers)
        _isHiddenByBlock =
            PostCardRules::computeHiddenByBlock(_post, m_context.blockedUsers->value());
    const bool idChanged = old.id != post.id;
    if (idChanged) {
        setObjectName(u"postCard_"_s + post.id);
        _mentionedUsers.clear();
        _postFiles.clear();
        _uploadProgress.reset();
        _uploadMessage.reset();
        m_feeling.reset();
        // A reaction still under way belongs to the previous post and must not block the first one
        // on this post.
        m_reactBusy = false;
        m_expanded = false;
    }
    // The follow and join state belongs to one space or community, so it is dropped when either
    // changes, even if the post id is the same.
    if (idChanged || old.spaceId != post.spaceId || old.communityId != post.communityId ||
        old.postSourceType != post.postSourceType) {
        m_membership->reset();
    }
    rebuild();
    // Loads run again only when something they depend on changed. In the other case the widgets
    // are still new after rebuild(), so the known data has to be put in again.
    if (idChanged || old.userId != post.userId || old.spaceId != post.spaceId ||
        old.communityId != post.communityId || old.postSourceType != post.postSourceType)
        startLoads();
    else
        applyLoaded(false);
}

// Throws away all content and builds it anew from _post, so callers must afterwards run
// applyLoaded() or startLoads() to fill in loaded data. The layout does not own its widgets, hence
// the separate deletion of widget and item.
void PostCard::rebuild() {
    while (QLayoutItem* item = m_root->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointed into the widgets just deleted. Other methods test them for null to learn
    // whether the part exists, so each one must be cleared before the form is chosen.
    m_colored = nullptr;
    m_content = nullptr;
    m_header = nullptr;
    m_mentionsBox = nullptr;
    m_stats = nullptr;
    m_actions = nullptr;
    m_quickBar = nullptr;
    m_form = PostCardRules::form(_post, _isHiddenByBlock);
    if (m_form == PostCardRules::Form::Hidden) {
        // A hidden card stays in the list with no height and no margins, ready to return when the
        // block is lifted.
        m_root->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(0);
        return;
    }
    // Undoes setFixedHeight(0), which had set the minimum and the maximum alike.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    m_root->setContentsMargins(0, 6, 0, 6);
    if (m_form == PostCardRules::Form::Ordinary)
        buildOrdinary(m_root);
    else
        m_root->addWidget(buildSpecialPostForm(
            m_form, _post, m_context, [this] { Q_EMIT storyViewerRequested(_post.userId); }, this));
}

// Creates the header and connects it. The actions read _post when tapped, so they use the current
// values even if the post changed after the row was built.
QWidget* PostCard::buildHeaderRow() {
    PostCardHeader::Options options;
    options.showCommunityAuthor = m_options.showCommunityAuthor;
    options.showInlineFollow = m_options.showInlineFollow;
    options.richLayout = m_options.richLayout;
    const QString me = readerId();
    // Left unset for a signed-out reader instead of being passed as an empty id.
    if (!me.isEmpty())
        options.readerId = me;
    options.follows = m_context.follows;
    options.storyRings = m_context.storyRings;
    // Hiding is offered neither on the reader's own posts nor on a profile page.
    const bool offerHide =
        !_post.isCurrentUserPost(me.isEmpty() ? std::nullopt : std::optional(me)) &&
        !m_options.isProfileView;
    auto* row = new PostCardHeaderRow(_post, options, offerHide, this);
    // The row creates the header; the card keeps only a pointer for later updates.
    m_header = row->header();
    connect(m_header, &PostCardHeader::mainProfileTapped, this,
            &PostCard::_getMainProfileTapAction);
    connect(m_header, &PostCardHeader::authorProfileTapped, this,
            &PostCard::_getAuthorProfileTapAction);
    connect(m_header, &PostCardHeader::locationTapped, this, &PostCard::showLocationSheet);
    connect(m_header, &PostCardHeader::inlineFollowTapped, this, [this] {
        spawn(m_membership->toggleSpaceFollow(cardValue(_post.spaceId).trimmed()),
              u"inline follow"_s);
    });
    connect(m_header, &PostCardHeader::inlineJoinTapped, this, [this] {
        spawn(m_membership->joinCommunity(cardValue(_post.communityId).trimmed()),
              u"inline join"_s);
    });
    connect(row, &PostCardHeaderRow::menuTapped, this,
            [this] { Q_EMIT actionMenuRequested(_post); });
    connect(row, &PostCardHeaderRow::hideTapped, this,
            [this] { Q_EMIT hideOptionsRequested(_post); });
    return row;
}

// Fills the column from top to bottom: header, mentions, coloured text, media, content block, bars
// and the separator strip.
void PostCard::buildOrdinary(QVBoxLayout* column) {
    column->addWidget(buildHeaderRow());

    // The sheet of every mentioned person may outlive the line: it asks the card, if still there.
    const QPointer<PostCard> self{this};
    m_mentionsBox = new PostMentionsRow(
        [self](const QString& id, const QString& username) {
            if (self)
                Q_EMIT self->profileRequested(id, username);
        },
        this);
    // Added empty; refreshMentions() supplies the people once they are known.
    column->addWidget(m_mentionsBox);

    // Coloured text, then the full-width media, stand above the content block.
    if (!_post.content.isEmpty() && PostCardRules::hasColoredText(_post)) {
        m_colored = new ColoredTextPost(_post.content, _post.bgColor, this);
        column->addWidget(m_colored);
    }
    // An article shows its pictures among its paragraphs, not as a media block.
    if (QWidget* media =
            ArticleContent::isArticle(_post.content)
                ? nullptr
                : PostMedia::buildMediaBlock(
                      _post, {actionBarBuilder(), statsBarBuilder(), m_context.chats}, this))
        column->addWidget(media);

    // The side padding defaults to 16, and a fractional setting loses its fraction.
    const int side = int(m_options.horizontalPadding.value_or(16));
    // The expanded flag, the feeling and the files come from the card, so the new content
    // continues where the deleted one stopped.
    m_content = new PostCardContent(_post, m_options, PostCardContent::servicesFor(m_context, this),
                                    actionBarBuilder(), statsBarBuilder(), m_expanded, m_feeling,
                                    _postFiles);
    // Recorded in the card because the content widget does not survive a rebuild.
    connect(m_content, &PostCardContent::expandedChanged, this,
            [this](bool expanded) { m_expanded = expanded; });
    connect(m_content, &PostCardContent::profileRequested, this, &PostCard::profileRequested);
    connect(m_content, &PostCardContent::originalRequested, this, [this](const Post& original) {
        spawn(OriginalPostPage::open(this, original), u"original page"_s);
    });
    connect(m_content, &PostCardContent::fileOpened, this,
            [this](const QString& address, const QString& name) {
                spawn(_openExternalFile(address, name), u"attachment"_s);
            });
    column->addWidget(new PostContentWrapper(m_content, QMargins(side, 8, side, 8),
                                             m_options.wrapInSafeArea, this));

    auto* bars = new QWidget(this);
    auto* barsColumn = new QVBoxLayout(bars);
    barsColumn->setContentsMargins(12, 12, 12, 12);
    barsColumn->setSpacing(8);
    // Rows are obtained from m_rows rather than created directly, so its signals cover them and
    // refreshReaction() reaches them.
    m_stats = m_rows->addStats(_post, bars);
    barsColumn->addWidget(m_stats);
    m_actions = m_rows->addActions(_post.currentUserReaction, bars);
    // Starts as unknown: the buttons show, but react and comment ignore taps until
    // loadCommentRight() answers. After a rebuild the answer is usually there already and is
    // applied at once.
    m_actions->setRights(std::nullopt, std::nullopt);
    if (m_canComment)
        m_actions->setRights(!readerId().isEmpty(), m_canComment);
    barsColumn->addWidget(m_actions);
    m_quickBar = new QuickCommentBar(this, m_context, bars);
    m_quickBar->setRights(!readerId().isEmpty(), m_canComment);
    barsColumn->addWidget(m_quickBar);
    column->addWidget(bars);

    auto* strip = new QWidget(this);
    strip->setObjectName(u"postSeparator"_s);
    strip->setFixedHeight(8);
    // Without this the window colour set in the palette below would not be painted.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window,
                     ThemeData::of(this).isDark() ? QColor(0x18191A) : QColor(0xF0F2F5));
    strip->setPalette(palette);
    column->addWidget(strip);
    // The header is new and does not yet know the follow and membership state.
    refreshInline();
}

// Copies what the loader holds into the card and its widgets. Data the loader does not have yet
// leaves the card's value alone, so nothing already shown is blanked. It may run any number of
// times.
void PostCard::applyLoaded(bool relayout) {
    if (!m_context.loader)
        return;
    if (const auto people = m_context.loader->mentions(_post.id))
        _mentionedUsers = *people;
    if (const auto files = m_context.loader->files(_post.id))
        _postFiles = *files;
    _isLoadingFiles = m_context.loader->isLoadingFiles(_post.id);
    if (const auto feeling = m_context.loader->shownFeeling(_post.id))
        m_feeling = feeling;
    refreshMentions();
    if (m_content) {
        m_content->setFiles(_postFiles, _isLoadingFiles);
        m_content->setFeeling(m_feeling);
    }
    refreshInline();
    // Needed when data arrives later, because files or mentions can change the height the parent
    // layout reserved.
    if (relayout)
        updateGeometry();
}

// The reader's id goes along with the people, read anew each time.
void PostCard::refreshMentions() {
    if (m_mentionsBox)
        m_mentionsBox->setPeople(_mentionedUsers, readerId());
}

// Returns a factory instead of a row, since a media page creates its bars later and may outlive
// the card. With the card gone it yields an empty widget, so the caller still has something to
// place.
MediaBarBuilder PostCard::statsBarBuilder() {
    QPointer self{this};
    return [self](QWidget* parent) -> QWidget* {
        if (!self)
            return new QWidget(parent);
        return self->m_rows->addStats(self->_post, parent);
    };
}

// Same lifetime rule as statsBarBuilder(). The reaction and rights are read when the row is made,
// not when the builder is handed out.
MediaBarBuilder PostCard::actionBarBuilder() {
    QPointer self{this};
    return [self](QWidget* parent) -> QWidget* {
        if (!self)
            return new QWidget(parent);
        PostActionRow* row = self->m_rows->addActions(self->_post.currentUserReaction, parent);
        row->setRights(!self->readerId().isEmpty(), self->m_canComment);
        return row;
    };
}

// Runs after loader changes, after a busy change and at the end of each ordinary build; without a
// header or a loader it does nothing.
void PostCard::refreshInline() {
    if (!m_header || !m_context.loader)
        return;
    m_header->setSpaceFollow(m_context.loader->isFollowingSpace(cardValue(_post.spaceId).trimmed()),
                             m_membership->isTogglingFollow());
    m_header->setCommunityMembership(
        m_context.loader->communityStatus(cardValue(_post.communityId).trimmed()),
        m_membership->isJoining());
}

// One call updates every row that m_rows handed out, on the card and on its media pages.
void PostCard::refreshReaction() {
    m_rows->show(_post);
}

// Brings the counts up to date from the backend after a comment. If the read throws, the comment
// is counted locally instead; if it finds no post, the card stays as it is.
QCoro::Task<> PostCard::_refreshAfterComment() {
    if (!m_context.posts)
        co_return;
    QPointer self{this};
    PostsParts* posts = m_context.posts;
    // Remembered so that an answer arriving after setPost() is not applied to a different post.
    const QString postId = _post.id;
    std::optional<Post> fresh;
    try {
        fresh = co_await posts->reads.getPostByIdWithReactions(postId);
    } catch (const std::exception& e) {
        qCDebug(lcPostCard) << "post read after a comment failed:" << e.what();
        if (self && _post.id == postId)
            _countQuickComment();
        co_return;
    }
    if (!self || !fresh || _post.id != postId)
        co_return;
    // Merged into the current copy rather than replacing it, so _post is read after the wait, not
    // before.
    _post = PostCardRules::mergeReadBack(_post, *fresh);
    refreshReaction();
    notifyUpdated();
}

// The fallback for a failed read: 4 comments become 5 without asking the backend.
void PostCard::_countQuickComment() {
    _post = _post.copyWith({.commentsCount = _post.commentsCount + 1});
    refreshReaction();
    notifyUpdated();
}

// An exception from the host's callback is logged and stops here; otherwise it would break off the
// caller, for example _react() before it has sent the reaction.
void PostCard::notifyUpdated() {
    if (!m_options.onPostUpdated)
        return;
    try {
        m_options.onPostUpdated(_post);
    } catch (const std::exception& e) {
        qCDebug(lcPostCard) << "post update callback failed:" << e.what();
    }
}

void PostCard::_onBlockedUsersChanged() {
    const bool hidden = PostCardRules::computeHiddenByBlock(_post, m_context.blockedUsers->value());
    // The list changes for every blocked person, so most calls do not concern this card and must
    // not cost a rebuild.
    if (hidden == _isHiddenByBlock)
        return;
    _isHiddenByBlock = hidden;
    rebuild();
    // Fills the widgets when the card comes back; on a card just hidden there is nothing to fill.
    applyLoaded(false);
}

// The tracker reports all uploads, so events of other posts are dropped first. While running, the
// progress and message are stored and shown; the final event clears the progress and has the
// loader read the files again.
void PostCard::onUpload(const UploadProgressEvent& event) {
    if (event.postId != _post.id)
        return;
    _uploadMessage = event.message.isEmpty() ? std::nullopt : std::optional(event.message);
    _uploadProgress = event.done ? std::nullopt : std::optional(event.progress);
    if (m_content)
        m_content->setUpload(_uploadProgress, _uploadMessage);
    if (event.done && m_context.loader)
        m_context.loader->reloadFiles(_post.id);
}

// A tap always sends Like. On a post the reader already likes this takes the like back; on one
// with another reaction it replaces that reaction.
void PostCard::onReactTapped() {
    const ReactionType current = _post.currentUserReaction;
    // Any other kind goes back to a plain like, as the picker's first choice would.
    spawn(_react(ReactionType::Like), current == ReactionType::None || current == ReactionType::Like
                                          ? u"react"_s
                                          : u"react as like"_s);
}

// Shows the new reaction at once, saves it, then reads the post back. One reaction runs at a time:
// a second one is dropped, not queued, until the save has answered.
QCoro::Task<> PostCard::_react(ReactionType kind) {
    if (m_reactBusy || !m_context.posts)
        co_return;
    QPointer self{this};
    // The whole post is copied before the change, so a failed save has the old reaction and counts
    // to return to.
    const Post before = _post;
    // Taking one's own kind back is silent.
    if (kind != before.currentUserReaction)
        SoundService::instance().playLikeSound();
    // Applied before the request is sent, so the icon and the counts react without waiting for the
    // network.
    _post = PostCardRules::applyReaction(_post, kind);
    refreshReaction();
    notifyUpdated();
    m_reactBusy = true;
    PostsParts* posts = m_context.posts;
    const QString postId = _post.id;
    // Started on its own and not awaited, so the event neither delays the save nor decides its
    // outcome.
    spawn(posts->views.trackFeedEvent(
              u"post_reaction"_s,
              QJsonObject{{u"filter"_s, m_context.feedFilter ? m_context.feedFilter() : QString()},
                          {u"post_id"_s, postId}}),
          u"reaction event"_s);
    // The outcome goes into a flag, so the work after the wait, clearing the busy mark included,
    // is the same for success and failure.
    bool saved = true;
    try {
        co_await posts->writes.toggleReaction(postId, kind);
    } catch (const std::exception& e) {
        saved = false;
        qCDebug(lcPostCard) << "reaction not saved:" << e.what();
    }
    if (!self)
        co_return;
    // Cleared before the read-back, so the reader can choose again without waiting for it.
    m_reactBusy = false;
    if (!saved) {
        // The reader's choice did not reach the backend: show what is stored, and say so.
        _post = _post.copyWith({.currentUserReaction = before.currentUserReaction,
                                .likesCount = before.likesCount,
                                .reactionCounts = before.reactionCounts});
        refreshReaction();
        notifyUpdated();
        showSnackBar(this, u"تعذر حفظ تفاعلك، حاول مرة أخرى"_s, PostCardLabels::snack(kSnackRed));
    }
    // Read back after a failure too, since the stored state is what counts. If this read fails,
    // the card keeps what it shows.
    std::optional<Post> fresh;
    try {
        fresh = co_await posts->reads.getPostByIdWithReactions(postId);
    } catch (const std::exception& e) {
        qCDebug(lcPostCard) << "post read-back failed:" << e.what();
    }
    if (!self)
        co_return;
    // Skipped when the card was given another post in the meantime.
    if (fresh && _post.id == postId) {
        _post = PostCardRules::mergeReadBack(_post, *fresh);
        refreshReaction();
        notifyUpdated();
        qCDebug(lcPostCard) << "reader's reaction now" << toString(_post.currentUserReaction);
    }
    // Emitted even when the read-back failed; its argument tells only whether the reaction was
    // saved.
    Q_EMIT reactionSettled(saved);
}

QCoro::Task<> PostCard::_openReactionPickerAt(QPoint position) {
    QPointer self{this};
    // Empty when the picker closes without a choice.
    const auto kind = co_await AnimatedReactionPicker::openAt(this, position);
    if (!self || !kind)
        co_return;
    // Goes through the same path as a tap, so picking the current kind again takes it back, and
    // the busy rule applies here as well.
    co_await _react(*kind);
}

// Looks up the place only when the post has an id but no place name; otherwise it returns without
// a request.
QCoro::Task<> PostCard::_maybeFetchLocation() {
    // Its own flag: a reaction made while the place is looked up is still taken.
    if (m_locationBusy || !m_context.cardApi || _post.id.isEmpty() ||
        !cardValue(_post.locationName).isEmpty())
        co_return;
    QPointer self{this};
    // While this is set, a call made by startLoads() for a newly set post returns at once. The id
    // check after the wait makes up for that.
    m_locationBusy = true;
    PostCardApi* api = m_context.cardApi;
    const QString postId = _post.id;
    const auto place = co_await api->getPostWithLocation(postId);
    if (!self)
        co_return;
    m_locationBusy = false;
    if (_post.id != postId) {
        // The card was handed another post meanwhile: that one's place is looked up now.
        spawn(_maybeFetchLocation(), u"place lookup"_s);
        co_return;
    }
    // The name is tested again because setPost() may have brought one during the lookup.
    if (!place || !cardValue(_post.locationName).isEmpty())
        co_return;
    // Only the place is taken from the answer: the card's counts and reaction stay its own.
    Post placed = _post;
    placed.locationId = place->id;
    placed.locationName = place->name;
    placed.locationLatitude = place->latitude;
    placed.locationLongitude = place->longitude;
    _post = placed;
    // A full rebuild, since the place can appear in more than one part of the card; the loaded
    // data then has to be put back into the new widgets.
    rebuild();
    applyLoaded(false);
    notifyUpdated();
}

// Records a view when the views button is tapped. The shown number grows only if the backend
// reports the view as counted; a refusal or an error leaves it unchanged.
QCoro::Task<> PostCard::_recordSingleView() {
    if (!m_context.posts)
        co_return;
    QPointer self{this};
    const QString postId = _post.id;
    bool counted = false;
    try {
        counted = co_await m_context.posts->views.recordPostView(postId);
    } catch (const std::exception& e) {
        qCDebug(lcPostCard) << "view not recorded:" << e.what();
    }
    // The view belongs to the post that was on the card when the request began.
    if (!self || !counted || _post.id != postId)
        co_return;
    _post = _post.copyWith({.viewsCount = _post.viewsCount + 1});
    refreshReaction();
    notifyUpdated();
}

// A rejected address, a missing opener and an opener that returns false all give the same notice;
// an exception shows its own message. The address is tested first, so it is dereferenced only when
// present.
void PostCard::_openLink(const QString& address) {
    const auto url = PostCardRules::safeExternalUrl(address);
    try {
        if (!url || !m_context.openUrl || !m_context.openUrl(*url))
            showSnackBar(this, u"لا يمكن فتح الرابط"_s);
    } catch (const std::exception& e) {
        showSnackBar(this, ErrorUtils::userFriendlyMessage(e, u"خطأ عند فتح الرابط"_s));
    }
}

// Hands the question and its messages to PostAttachmentDownload, which calls back only while the
// card exists. A missing download service returns false and so ends in its failure notice.
QCoro::Task<> PostCard::_openExternalFile(QString address, QString fileName) {
    return PostAttachmentDownload::ask(this, std::move(address), std::move(fileName),
                                       [this](const QUrl& url, const QString& name) {
                                           if (!m_context.downloadFile)
                                               return false;
                                           m_context.downloadFile(url, name);
                                           return true;
                                       });
}

// A missing URL opener is reported to the sheet as a link that could not be opened.
void PostCard::showLocationSheet() {
    PostLocationSheet::show(
        this, _post,
        [this](const QUrl& url) { return m_context.openUrl && m_context.openUrl(url); },
        [this](const QString& locationId, const QString& title) {
            Q_EMIT postsByLocationRequested(locationId, title);
        });
}

// Decides where a tap on the main name leads: to the community or space for posts of those types,
// otherwise to the author. When the id is unusable, a notice takes the place of the route.
void PostCard::_getMainProfileTapAction() {
    const QString type = PostCardRules::sourceType(_post);
    if (type == u"community_post"_s) {
        const QString id = cardValue(_post.communityId).trimmed();
        // Both the flag and the id are required; a post with only a name gets a notice with that
        // name.
        if (_post.isCommunityPost && !id.isEmpty())
            Q_EMIT routeRequested(u"/community/"_s + id,
                                  {{u"name"_s, cardValue(_post.communityName)},
                                   {u"avatarUrl"_s, cardValue(_post.communityAvatar)},
                                   {u"isVerified"_s, _post.isVerified},
                                   {u"isGoldVerified"_s, _post.isGoldVerified}});
        else if (!cardValue(_post.communityName).isEmpty())
            showSnackBar(this, u"الانتقال إلى مجتمع "_s + *_post.communityName);
        else
            showSnackBar(this, u"لا يمكن العثور على معرف المجتمع"_s);
        return;
    }
    if (type == u"space_post"_s) {
        QString id = cardValue(_post.spaceId).trimmed();
        // The id can arrive as the word "null". Such a value is cleared here, while the raw field
        // stays filled, so a space post with spaceId "NULL" reaches the branch below that says the
        // space could not be opened.
        if (id.compare(u"null"_s, Qt::CaseInsensitive) == 0)
            id.clear();
        if (_post.isSpacePost && !id.isEmpty())
            Q_EMIT routeRequested(u"/space/"_s + id,
                                  {{u"name"_s, cardValue(_post.spaceName)},
                                   {u"profileImage"_s, cardValue(_post.spaceAvatar)},
                                   {u"isVerified"_s, _post.isVerified},
                                   {u"isGoldVerified"_s, _post.isGoldVerified}});
        else if (_post.isSpacePost && !cardValue(_post.spaceId).trimmed().isEmpty())
            showSnackBar(this, u"تعذر فتح المساحة"_s);
        else if (!cardValue(_post.spaceName).isEmpty())
            showSnackBar(this, u"الانتقال إلى مساحة "_s + *_post.spaceName);
        else
            showSnackBar(this, u"لا يمكن العثور على معرف المساحة"_s);
        return;
    }
    // Tested after the community and space branches, because opening either of those does not
    // reveal the author.
    if (_post.isAnonymous) {
        showSnackBar(this, u"هذا المنشور مُجهول"_s);
        return;
    }
    _openUserProfile();
}

// Leads to the person even in a community or space post, so anonymity is checked before anything
// else.
void PostCard::_getAuthorProfileTapAction() {
    if (_post.isAnonymous) {
        showSnackBar(this, u"هذا المنشور مجهول"_s);
        return;
    }
    _openUserProfile();
}

// Both tap handlers end here, and both have already turned away anonymous posts, which this method
// does not check. A blocked author gets a notice and no profile.
void PostCard::_openUserProfile() {
    if (m_context.blockedUsers && m_context.blockedUsers->value().contains(_post.userId)) {
        showSnackBar(this, u"هذا المستخدم محظور"_s);
        return;
    }
    // A card whose host listens opens the profile its way; elsewhere (a post's own page) the
    // window's opener does, so the tap is never dead.
    if (isSignalConnected(QMetaMethod::fromSignal(&PostCard::profileRequested)))
        Q_EMIT profileRequested(_post.userId, _post.userName);
    else
        ScreenOpener::of(this).openProfile(this, _post.userId, _post.userName);
}

// childAt gives the innermost widget under the point, often a label inside the box, so the parents
// are climbed until one of the three kinds or the card itself is reached.
bool PostCard::tapTakenByBody(QPoint position) const {
    // The body's link and map boxes open their address and pass the release on; that tap is
    // theirs alone.
    for (QWidget* hit = childAt(position); hit && hit != this; hit = hit->parentWidget())
        if (qobject_cast<LinkPreview*>(hit) || qobject_cast<LinkRow*>(hit) ||
            qobject_cast<LocationMapPreview*>(hit))
            return true;
    return false;
}

// Opens the full view for a left release inside an ordinary card. Special forms and releases
// dragged outside the card do nothing here.
void PostCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release passed on by a child keeps that child's local position; the global one holds.
    const QPoint position = mapFromGlobal(event->globalPosition().toPoint());
    if (event->button() == Qt::LeftButton && m_form == PostCardRules::Form::Ordinary &&
        rect().contains(position) && !tapTakenByBody(position))
        Q_EMIT fullViewRequested(_post);
    QWidget::mouseReleaseEvent(event);
}

void PostCard::paintEvent(QPaintEvent*) {
    if (m_form == PostCardRules::Form::Hidden)
        return;
    QPainter painter(this);
    const ThemeData& theme = ThemeData::of(this);
    // Leaves out the 6 pixels above and below that the root layout keeps as margins, so the gap
    // between cards shows the page behind.
    const QRect box = rect().adjusted(0, 6, 0, -6);
    // A faint shadow, drawn first and one pixel lower. On a card 100 high the box covers rows 6 to
    // 93 and the shadow rows 7 to 94, so an opaque card colour leaves just row 94 of it visible.
    painter.fillRect(box.translated(0, 1), QColor(158, 158, 158, 20));
    painter.fillRect(box, theme.colors.card);
}

// Matches the zero height set by rebuild(), so a layout that asks for the hint reserves no room
// for a hidden card.
QSize PostCard::sizeHint() const {
    if (m_form == PostCardRules::Form::Hidden)
        return {0, 0};
    return QWidget::sizeHint();
}

} // namespace halvio
