/*
 * Shows the posts of one hashtag under three tabs, with a header for its counts and the follow
 * button. The constructor builds the widgets and then starts three independent reads: counts and
 * follow state, mute state, and posts. The posts collect in _posts, and showState() derives
 * m_shown from them for the current tab, which is what the list's delegate reads. _loading keeps
 * the refresh and the next-page read from overlapping, and _hasMore ends the paging. After a wait,
 * each coroutine checks a QPointer to the page before it touches members, since the page may have
 * been closed meanwhile.
 */
#include "app/hashtags/page/hashtag_page.h"

#include "app/core/app_notifiers.h"
#include "app/core/error_utils.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/hashtags/hashtags_api.h"
#include "app/hashtags/page/hashtag_options_sheet.h"
#include "app/hashtags/page/hashtag_search_page.h"
#include "app/post_card/body/smart_skeleton.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_options.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcHashtagPage, "halvio.hashtags.page")

namespace {

// The page sizes also serve as the test for the end: a read that returns fewer posts than asked
// for is taken as the last one.
constexpr int kFirstPage = 100;
constexpr int kNextPage = 50;

QLabel* hashtagLabel(const QString& text, int size, QFont::Weight weight, const QColor& colour,
                     QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(weight);
    label->setFont(font);
    // Palette and a rule of its own: the application's style sheet would recolour it.
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour.name()));
    // At the start of the line whatever the tag's script: a Latin tag would otherwise follow
    // its own direction to the other side.
    const Qt::Alignment start =
        QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute stops Qt from mirroring left and right again for the label's own direction.
    // Callers that want centred text set the alignment anew afterwards.
    label->setAlignment(start | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

// One video address is enough, so a post mixing pictures and a clip counts as a reel. The
// extension may stand anywhere and in any case: "clip.MP4?x=1" matches, which a test of the ending
// would miss. A post without mediaUrls is no reel.
bool isReel(const Post& post) {
    if (!post.mediaUrls)
        return false;
    return std::any_of(post.mediaUrls->begin(), post.mediaUrls->end(), [](const QString& url) {
        const QString lower = url.toLower();
        return lower.contains(u".mp4"_s) || lower.contains(u".mov"_s);
    });
}

// Takes the list by value and sorts that copy. Posts with the same createdAt keep the order they
// came in.
QList<Post> hashtagNewestFirst(QList<Post> posts) {
    std::stable_sort(posts.begin(), posts.end(),
                     [](const Post& a, const Post& b) { return a.createdAt > b.createdAt; });
    return posts;
}

} // namespace

// options.api and options.cards must both be set, and both must outlive the page, which stores
// plain pointers to them. The header and tabs have to exist before showState() runs, and the reads
// start last because their results go into these widgets.
HashtagPage::HashtagPage(QString hashtag, Options options, QWidget* parent)
    : QWidget(parent)
    , m_hashtag(std::move(hashtag))
    , m_options(options) {
    setObjectName(u"hashtagPage"_s);
    setAutoFillBackground(true);
    Q_ASSERT(m_options.api && m_options.cards);
    m_api = m_options.api;
    m_cards = m_options.cards;
    const ThemeData& theme = ThemeData::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"hashtagAppBar"_s);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, theme.colors.surface);
    bar->setPalette(barPalette);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"hashtagBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, theme.colors.icon));
    connect(back, &QToolButton::clicked, this, [this] {
        // Over another page the navigator closes it; as a routed page the router goes back.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
        else if (Router* router = appRouter(); router && router->canPop())
            router->pop();
    });
    barRow->addWidget(back);
    auto* title = hashtagLabel(u"#"_s + m_hashtag, 18, QFont::Bold, theme.colors.textPrimary, bar);
    title->setObjectName(u"hashtagTitle"_s);
    barRow->addWidget(title, 1);
    auto* search = new QToolButton(bar);
    search->setObjectName(u"hashtagSearch"_s);
    search->setAutoRaise(true);
    search->setToolTip(u"البحث عن الهاشتاجات"_s);
    search->setIcon(Icons::icon(u"search"_s, theme.colors.icon));
    connect(search, &QToolButton::clicked, this, &HashtagPage::openSearch);
    barRow->addWidget(search);
    auto* more = new QToolButton(bar);
    more->setObjectName(u"hashtagMore"_s);
    more->setAutoRaise(true);
    more->setToolTip(u"خيارات"_s);
    more->setIcon(Icons::icon(u"more_horiz"_s, theme.colors.icon));
    connect(more, &QToolButton::clicked, this, &HashtagPage::_showOptions);
    barRow->addWidget(more);
    column->addWidget(bar);

    auto* body = new QWidget(this);
    // The order of the addWidget() calls fixes the indices 0, 1 and 2 that showState() selects, so
    // a new state belongs at the end or needs showState() changed too.
    m_stack = new QStackedLayout(body);
    // 0: the first read, three text-post placeholders and nothing else.
    auto* skeletons = new QWidget(body);
    skeletons->setObjectName(u"hashtagSkeletons"_s);
    auto* skeletonColumn = new QVBoxLayout(skeletons);
    for (int i = 0; i < 3; ++i)
        skeletonColumn->addWidget(SmartSkeleton::forPostType(u"text"_s, skeletons));
    skeletonColumn->addStretch(1);
    m_stack->addWidget(skeletons);
    // 1: no posts for the tag at all.
    auto* empty = new QWidget(body);
    empty->setObjectName(u"hashtagEmpty"_s);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* tagIcon = new QLabel(empty);
    tagIcon->setPixmap(Icons::pixmap(u"tag"_s, theme.colors.hint, 64));
    tagIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(tagIcon);
    auto* emptyTitle = hashtagLabel(u"لا توجد منشورات لـ #"_s + m_hashtag, 16, QFont::DemiBold,
                                    theme.colors.textPrimary, empty);
    emptyTitle->setObjectName(u"hashtagEmptyTitle"_s);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setWordWrap(true);
    emptyColumn->addWidget(emptyTitle);
    auto* emptyHint = hashtagLabel(u"كن أول من ينشر باستخدام هذا الهاشتاج"_s, 13, QFont::Normal,
                                   theme.colors.textSecondary, empty);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(2);
    m_stack->addWidget(empty);
    // 2: the header, the tabs and the current tab's list.
    auto* content = new QWidget(body);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // buildHeader() and buildTabs() also fill m_countLine, m_follow and m_tabButtons, which
    // showState() and showCounts() update later.
    contentColumn->addWidget(buildHeader());
    contentColumn->addWidget(buildTabs());
    auto* tabBody = new QWidget(content);
    m_tabStack = new QStackedLayout(tabBody);
    m_list = new LazyList(LazyList::Mode::Vertical, tabBody);
    m_list->setObjectName(u"hashtagPosts"_s);
    m_list->setSpacing(8);
    m_list->setEstimatedExtent(420);
    // Both functions read m_shown at the time of the call, so replacing m_shown has to be followed
    // by m_list->reset(), as showState() does. A card reports its own changes through
    // onPostUpdated, which keeps the page's copies in step with what the card shows.
    m_list->setDelegate([this] { return int(m_shown.size()); },
                        [this](int index) -> QWidget* {
                            PostCardOptions cardOptions;
                            cardOptions.onPostUpdated = [this](const Post& p) { updatePost(p); };
                            return new PostCard(m_shown.at(index), cardOptions, *m_cards);
                        });
    // The signal may come while a read is still running; the check avoids starting a coroutine
    // that would return at once.
    connect(m_list, &LazyList::nearEnd, this, [this] {
        if (!_loading && _hasMore)
            spawn(_loadMorePosts(), u"hashtag next page"_s);
    });
    // Index 0 of the inner stack is the list and index 1 the notice for an empty tab. A tag can
    // have posts and still show the notice, for example under Reels when none of them holds a
    // video.
    m_tabStack->addWidget(m_list);
    m_tabEmpty = hashtagLabel(u"لا توجد منشورات في هذا القسم"_s, 14, QFont::Normal,
                              theme.colors.textSecondary, tabBody);
    m_tabEmpty->setObjectName(u"hashtagTabEmpty"_s);
    m_tabEmpty->setAlignment(Qt::AlignCenter);
    m_tabStack->addWidget(m_tabEmpty);
    contentColumn->addWidget(tabBody, 1);
    m_stack->addWidget(content);
    column->addWidget(body, 1);

    // A pull counts only with the list at its top. _loadPosts() has no guard of its own, so the
    // check of _loading here is what keeps a refresh from replacing _posts while the next page is
    // being appended.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] {
            if (!_loading)
                spawn(_loadPosts(), u"hashtag refresh"_s);
        });
    showState();
    // These reads finish in any order. The post count is the one value that two of them write, and
    // both are written so that a real count is not replaced by the size of the first page.
    spawn(_loadHashtagInfo(), u"hashtag info"_s);
    spawn(_loadMuteStatus(), u"hashtag mute"_s);
    spawn(_loadPosts(), u"hashtag posts"_s);
}

HashtagPage::~HashtagPage() = default;

QWidget* HashtagPage::buildHeader() {
    const ThemeData& theme = ThemeData::of(this);
    auto* header = new QWidget(this);
    header->setObjectName(u"hashtagHeader"_s);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, theme.colors.surface);
    header->setPalette(pal);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 12);
    auto* tile = hashtagLabel(u"#"_s, 36, QFont::Bold, theme.colors.primary, header);
    tile->setObjectName(u"hashtagTile"_s);
    tile->setFixedSize(64, 64);
    tile->setAlignment(Qt::AlignCenter);
    // setStyleSheet() replaces the rule hashtagLabel() set, so the text colour has to be given
    // again along with the background.
    tile->setStyleSheet(u"color: %1; background: %2; border-radius: 12px;"_s.arg(
        theme.colors.primary.name(), theme.colors.surfaceContainerHighest.name()));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* name =
        hashtagLabel(u"#"_s + m_hashtag, 22, QFont::Bold, theme.colors.textPrimary, header);
    name->setObjectName(u"hashtagName"_s);
    texts->addWidget(name);
    // Empty until showCounts() fills it, first from the showState() call in the constructor.
    m_countLine = hashtagLabel(QString(), 13, QFont::Normal, theme.colors.textSecondary, header);
    m_countLine->setObjectName(u"hashtagCounts"_s);
    texts->addWidget(m_countLine);
    row->addLayout(texts, 1);
    m_follow = new QToolButton(header);
    m_follow->setObjectName(u"hashtagFollow"_s);
    m_follow->setMinimumSize(96, 36);
    connect(m_follow, &QToolButton::clicked, this,
            [this] { spawn(_toggleFollow(), u"hashtag follow"_s); });
    row->addWidget(m_follow);
    return header;
}

QWidget* HashtagPage::buildTabs() {
    const ThemeData& theme = ThemeData::of(this);
    auto* tabs = new QWidget(this);
    tabs->setObjectName(u"hashtagTabs"_s);
    tabs->setAutoFillBackground(true);
    QPalette pal = tabs->palette();
    pal.setColor(QPalette::Window, theme.colors.surface);
    tabs->setPalette(pal);
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(8, 0, 8, 0);
    // `names` and `objectNames` are matched by index, and showState() matches the buttons to the
    // Tab values by index too, so the three orders must change together.
    const QList<QPair<Tab, QString>> names{
        {Tab::Top, u"الأبرز"_s}, {Tab::Newest, u"الأحدث"_s}, {Tab::Reels, u"ريلز"_s}};
    const QStringList objectNames{u"hashtagTabTop"_s, u"hashtagTabNewest"_s, u"hashtagTabReels"_s};
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new QToolButton(tabs);
        button->setObjectName(objectNames.at(i));
        button->setText(names.at(i).second);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(40);
        const Tab tab = names.at(i).first;
        connect(button, &QToolButton::clicked, this, [this, tab] { setTab(tab); });
        m_tabButtons << button;
        row->addWidget(button);
    }
    Q_UNUSED(theme);
    return tabs;
}

// Switching tabs sends no request: showState() sorts or filters the posts already held.
void HashtagPage::setTab(Tab tab) {
    m_tab = tab;
    showState();
}

// Tests the larger unit first and keeps one decimal: 2500000 gives 2.5 with the word for million,
// 1500 gives 1.5 with the word for thousand, and 999 stays as it is.
QString HashtagPage::formatCount(qint64 n) {
    if (n >= 1000000)
        return QString::number(double(n) / 1000000.0, 'f', 1) + u" مليون"_s;
    if (n >= 1000)
        return QString::number(double(n) / 1000.0, 'f', 1) + u" ألف"_s;
    return QString::number(n);
}

// Ranks by likes plus comments, so 3 likes with 4 comments (7) go before 6 likes alone. Equal sums
// keep their order in `posts`. The ranking covers the posts loaded so far, so a further page can
// change it.
QList<Post> HashtagPage::topPosts(const QList<Post>& posts) {
    QList<Post> out = posts;
    std::stable_sort(out.begin(), out.end(), [](const Post& a, const Post& b) {
        return a.likesCount + a.commentsCount > b.likesCount + b.commentsCount;
    });
    return out;
}

QList<Post> HashtagPage::newestPosts(const QList<Post>& posts) {
    return hashtagNewestFirst(posts);
}

// Filters before sorting, so just the reels are sorted.
QList<Post> HashtagPage::reelsPosts(const QList<Post>& posts) {
    QList<Post> reels;
    for (const Post& p : posts)
        if (isReel(p))
            reels.append(p);
    return hashtagNewestFirst(reels);
}

// Brings the whole page in line with the fields, and is called after a change of tab or of the
// loaded posts. The placeholders appear only while nothing is held yet; during a refresh the old
// posts stay visible. Because m_shown is derived anew and the list reset, a caller that wants to
// keep the scroll position must save and restore it.
void HashtagPage::showState() {
    const ThemeData& theme = ThemeData::of(this);
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        QToolButton* button = m_tabButtons.at(i);
        const bool selected = int(m_tab) == i;
        // A click on a checkable button toggles it, so clicking the selected tab would switch it
        // off; setting the state here puts it back.
        button->setChecked(selected);
        QFont font = button->font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        // The unselected tabs keep a transparent line of the same 2px, so their text does not
        // shift when the selection moves.
        button->setStyleSheet(
            u"QToolButton { color: %1; border: none; border-bottom: 2px solid %2; }"_s.arg(
                selected ? theme.colors.textPrimary.name() : theme.colors.textSecondary.name(),
                selected ? theme.colors.primary.name() : u"transparent"_s));
    }
    showCounts();
    if (_loading && _posts.isEmpty()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (_posts.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    switch (m_tab) {
    case Tab::Top:
        m_shown = topPosts(_posts);
        break;
    case Tab::Newest:
        m_shown = newestPosts(_posts);
        break;
    case Tab::Reels:
        m_shown = reelsPosts(_posts);
        break;
    }
    m_list->reset();
    m_tabStack->setCurrentIndex(m_shown.isEmpty() ? 1 : 0);
}

// m_shown holds copies, so both lists are changed: m_shown for cards the delegate builds later,
// _posts for the next showState(). The list is neither sorted again nor reset, so a new like does
// not move the card under the reader's finger; the order catches up at the next showState(). An id
// that is not held changes nothing.
void HashtagPage::updatePost(const Post& post) {
    for (Post& p : _posts)
        if (p.id == post.id)
            p = post;
    for (Post& p : m_shown)
        if (p.id == post.id)
            p = post;
}

// Reads the first page and replaces _posts, for the opening and for a refresh. A failed read
// leaves the posts held so far in place and turns paging off until a later refresh succeeds.
// loaded() is emitted after success and failure alike, provided the page still exists.
QCoro::Task<> HashtagPage::_loadPosts() {
    QPointer self{this};
    _loading = true;
    showState();
    try {
        const QString tag = m_hashtag;
        const QList<Post> posts = co_await m_api->fetchPostsForTag(tag, 0, kFirstPage);
        if (!self)
            co_return;
        _posts = posts;
        // Stands in while no count is known; _loadHashtagInfo() replaces it when its own count is
        // above 0.
        if (_postsCount == 0)
            _postsCount = int(posts.size());
        // 100 posts mean there may be more, 99 mean the end. With exactly 100 in total, one
        // further read comes back empty and ends the paging.
        _hasMore = posts.size() >= kFirstPage;
    } catch (const std::exception& e) {
        qCDebug(lcHashtagPage) << "hashtag posts not read:" << ErrorUtils::errorText(e);
        if (!self)
            co_return;
        _hasMore = false;
    }
    _loading = false;
    showState();
    Q_EMIT loaded();
}

// Appends one page after the posts held: with 100 held it asks for 50 from offset 100, and after a
// full page for 50 from offset 150. A failed read leaves _hasMore as it was, so the next nearEnd
// signal tries the same offset again.
QCoro::Task<> HashtagPage::_loadMorePosts() {
    if (_loading || !_hasMore)
        co_return;
    QPointer self{this};
    _loading = true;
    try {
        const QString tag = m_hashtag;
        const int offset = int(_posts.size());
        const QList<Post> more = co_await m_api->fetchPostsForTag(tag, offset, kNextPage);
        if (!self)
            co_return;
        _hasMore = more.size() >= kNextPage;
        // Nothing was added, so the list is left alone and loaded() is not emitted. _loading has
        // to be cleared here, since this return skips the line below that does it.
        if (more.isEmpty()) {
            _loading = false;
            co_return;
        }
        _posts.append(more);
        // The count never falls below what is listed: a count of 120 becomes 150 once 150 posts
        // are held, while 400 stays 400.
        _postsCount = std::max(_postsCount, int(_posts.size()));
    } catch (const std::exception& e) {
        qCDebug(lcHashtagPage) << "hashtag page not read:" << ErrorUtils::errorText(e);
        if (!self)
            co_return;
    }
    _loading = false;
    // Read before showState() resets the list and put back afterwards, so that the reader stays at
    // the same distance from the top.
    const int offsetBefore = m_list->scrollOffset();
    showState();
    m_list->setScrollOffset(offsetBefore);
    Q_EMIT loaded();
}

// Sets the counts and the look of the follow button from the fields, without touching the posts or
// the list, so a change of follow state leaves the scroll position alone.
void HashtagPage::showCounts() {
    if (m_countLine)
        m_countLine->setText(formatCount(_postsCount) + u" منشور · "_s +
                             formatCount(_followersCount) + u" متابعة"_s);
    if (!m_follow)
        return;
    const ThemeData& theme = ThemeData::of(this);
    m_follow->setText(_isFollowing ? u"متابَع"_s : u"متابعة"_s);
    m_follow->setStyleSheet(
        _isFollowing
            ? u"QToolButton { background: %1; color: %2; border-radius: 8px; padding: 6px 14px; }"_s
                  .arg(theme.colors.surfaceContainerHighest.name(), theme.colors.textPrimary.name())
            : u"QToolButton { background: %1; color: %2; border-radius: 8px; padding: 6px 14px; }"_s
                  .arg(theme.colors.primary.name(), theme.colors.onPrimary.name()));
}

// Reads the three values one after the other and stores them together at the end, so the header
// does not change in steps. If the follow state cannot be read, the header stays as it was and
// infoLoaded() is not emitted.
QCoro::Task<> HashtagPage::_loadHashtagInfo() {
    QPointer self{this};
    HashtagsApi* api = m_api;
    const QString tag = m_hashtag;
    const int followers = co_await api->followersCount(tag);
    if (!self)
        co_return;
    const int posts = co_await api->countPostsForTag(tag);
    if (!self)
        co_return;
    bool following = false;
    try {
        following = co_await api->isFollowing(tag);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcHashtagPage) << "hashtag follow state not read:" << ErrorUtils::errorText(e);
        co_return;
    }
    if (!self)
        co_return;
    _followersCount = followers;
    // countPostsForTag() gives 0 on failure too, so 0 does not overwrite what is known: with 37
    // posts already listed, a result of 0 leaves 37 and a result of 240 replaces it.
    _postsCount = posts > 0 ? posts : _postsCount;
    _isFollowing = following;
    showCounts();
    Q_EMIT infoLoaded();
}

// Runs at the start and again after the options sheet changed the mute. On failure _isMuted keeps
// its last value, and muteLoaded() is emitted all the same.
QCoro::Task<> HashtagPage::_loadMuteStatus() {
    QPointer self{this};
    HashtagsApi* api = m_api;
    const QString tag = m_hashtag;
    try {
        const bool muted = co_await api->isMuted(tag);
        if (!self)
            co_return;
        _isMuted = muted;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcHashtagPage) << "hashtag mute state not read:" << ErrorUtils::errorText(e);
    }
    Q_EMIT muteLoaded();
}

// The disabled button doubles as the lock: a second call returns at once until the first request
// is done. The fields change only after the server accepted the request, so a failure needs
// nothing undone.
QCoro::Task<> HashtagPage::_toggleFollow() {
    if (!m_follow || !m_follow->isEnabled())
        co_return;
    QPointer self{this};
    HashtagsApi* api = m_api;
    const QString tag = m_hashtag;
    const bool wasFollowing = _isFollowing;
    m_follow->setEnabled(false);
    try {
        if (wasFollowing)
            co_await api->unfollow(tag);
        else
            co_await api->follow(tag);
        if (!self)
            co_return;
        _isFollowing = !wasFollowing;
        // Adjusts the count locally instead of reading it again: 5 becomes 6 on following and 4 on
        // unfollowing. The floor matters when the count is 0 because its read failed; unfollowing
        // would otherwise show -1.
        _followersCount = std::max(0, _followersCount + (wasFollowing ? -1 : 1));
    } catch (const UserFacingError& e) {
        // The message is meant for the user as it stands, such as the sign-in notice, so it goes
        // without the error prefix the general handler adds.
        if (!self)
            co_return;
        showSnackBar(this, ErrorUtils::errorText(e));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcHashtagPage) << "hashtag follow failed:" << ErrorUtils::errorText(e);
        showSnackBar(this, u"حدث خطأ: "_s + ErrorUtils::errorText(e));
    }
    // Reached after success and after both kinds of failure; the early returns above are taken
    // only when the page, and the button with it, is gone.
    m_follow->setEnabled(true);
    showCounts();
}

void HashtagPage::_showOptions() {
    HashtagOptionsSheet::Hooks hooks;
    hooks.api = m_api;
    QPointer self{this};
    // The sheet's coroutine keeps a copy of this callback and may run it after the page has
    // closed, hence the QPointer instead of `this`. Reading the state again makes the next sheet
    // open with the right mute action, since _isMuted is passed by value.
    hooks.onMuteChanged = [self] {
        if (self)
            spawn(self->_loadMuteStatus(), u"hashtag mute"_s);
    };
    HashtagOptionsSheet::show(this, m_hashtag, _isMuted, std::move(hooks));
}

// The search page gets the same options, and so works with the same api and card context as this
// page.
void HashtagPage::openSearch() {
    Navigator::of(this).push(new HashtagSearchPage(m_options));
}

} // namespace halvio
