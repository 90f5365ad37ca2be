/*
 * Draws one community's page around a single lazily built list: a pinned bar above it, an avatar
 * floating over it and, in wide windows, a panel on either side. The model's signals drive the
 * drawing: changed and membersChanged redraw the header, postsChanged and postsFailed reset the
 * list. leadingRows and contentRows tell the list how many rows there are and buildRow makes each
 * one, so the three must agree on the state and the tab. Taps go to the model, to the actions
 * object or to another page, and their effects return through the same signals.
 */
#include "app/communities/community_detail_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_about_tab.h"
#include "app/communities/community_members_page.h"
#include "app/communities/community_ring.h"
#include "app/communities/community_search_page.h"
#include "app/communities/community_services.h"
#include "app/communities/community_settings_page.h"
#include "app/communities/community_tap_area.h"
#include "app/communities/community_ui.h"
#include "app/communities/invite_followers_page.h"
#include "app/communities/share_community_sheet.h"
#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/media/cached_image.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_options.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/spawn.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Both the bar's fixed height and the avatar's position use this, since the avatar is placed in
// m_center, whose top is the bar and not the list.
constexpr int kBarHeight = 56;
constexpr int kSkeletons = 6;

QWidget* groupIcon(int size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(u"groups"_s, QColor(0x1E, 0x88, 0xE5), size));
    return icon;
}

} // namespace

// m_header keeps a reference to m_model, so the model has to outlive it. The widgets come first,
// then the connections, then the first drawing, and the reads start last.
CommunityDetailPage::CommunityDetailPage(const Community& community, CommunityServices& services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(community, services)
    , m_actions(m_model, this)
    , m_header(m_model,
               {.join = [this] { spawn(m_actions.toggleJoin(), u"community join"_s); },
                .invite = [this] { openInviteFollowers(); },
                .write = [this] { openCreatePost(); },
                .share = [this] { openShare(); },
                .more = [this] { spawn(m_actions.showMoreOptions(), u"community menu"_s); },
                .members = [this] { showMembers(); },
                // The list changes its rows below the header once the tap is over.
                .chooseTab =
                    [this](int tab) {
                        QMetaObject::invokeMethod(
                            this, [this, tab] { setCurrentTab(tab); }, Qt::QueuedConnection);
                    }}) {
    setObjectName(u"communityDetailPage"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_infoPanel = buildInfoPanel();
    row->addWidget(m_infoPanel);

    // The bar, the list and the avatar are all children of this widget, so it has to exist before
    // any of them is built.
    m_center = new QWidget(this);
    m_center->setObjectName(u"communityDetailCenter"_s);
    m_center->setMaximumWidth(980);
    auto* column = new QVBoxLayout(m_center);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());

    m_list = new LazyList(LazyList::Mode::Vertical, m_center);
    m_list->setObjectName(u"communityDetailList"_s);
    m_list->setEstimatedExtent(420);
    m_list->setSpacing(8);
    // The list asks for the count and then for rows by index; whatever changes the count has to be
    // told to it through reset, removeRows or insertRows.
    m_list->setDelegate([this] { return leadingRows() + contentRows(); },
                        [this](int index) { return buildRow(index); });
    connect(m_list, &LazyList::scrolled, this, [this] { _onScroll(); });
    // Pulling the page down past its top runs the full refresh.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] { spawn(m_model.refreshAll(), u"community pull refresh"_s); });
    connect(m_list, &LazyList::nearEnd, this,
            [this] { spawn(m_model.loadMorePosts(), u"community more posts"_s); });
    column->addWidget(m_list, 1);
    row->addWidget(m_center, 1);

    m_actionsPanel = buildActionsPanel();
    row->addWidget(m_actionsPanel);
    m_avatar = buildAvatar();

    connect(&m_model, &CommunityDetailModel::changed, this, [this] { updateHeader(); });
    connect(&m_model, &CommunityDetailModel::postsChanged, this, [this] { showPosts(); });
    // The six skeleton rows give way to a single error row, so the whole list is reset and not
    // just one row.
    connect(&m_model, &CommunityDetailModel::postsFailed, this, [this] { m_list->reset(); });
    connect(&m_model, &CommunityDetailModel::membersChanged, this, [this] {
        updateHeader();
        // The about tab's content is the single row after the leading ones, and it is built from
        // the model that has just received the members.
        if (m_tab == About)
            m_list->rowsChanged(leadingRows());
    });
    connect(&m_actions, &CommunityDetailActions::joiningChanged, this, [this] { updateHeader(); });
    connect(&m_actions, &CommunityDetailActions::membersRequested, this, [this] { showMembers(); });

    // This fills labels that the build functions left empty and hides both owner-dependent buttons
    // until the community is read. It needs the title, the two buttons, the info panel and the
    // avatar to exist already.
    refreshChrome();
    // Started after the connections, so that a read which finishes at once still finds its
    // listeners.
    m_model.start();
}

CommunityDetailPage::~CommunityDetailPage() = default;

QWidget* CommunityDetailPage::buildBar() {
    // The pinned bar: the name, the search and the owner's settings or everybody else's menu.
    auto* bar = new QWidget(m_center);
    bar->setObjectName(u"communityDetailBar"_s);
    bar->setFixedHeight(kBarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 8, 0);
    m_title = CommunityUi::heading(community().name, bar);
    m_title->setObjectName(u"communityDetailTitle"_s);
    m_title->setWordWrap(false);
    barRow->addWidget(m_title, 1);
    const auto barButton = [bar, barRow](const QString& icon, const QString& tip,
                                         const QString& name) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        // The icon is painted in a colour taken from the theme, so it has to be made again when
        // the theme changes.
        AppTheme::onThemeChange(
            b, [b, icon] { b->setIcon(Icons::icon(icon, AppTheme::getIconColor(b), 22)); });
        barRow->addWidget(b);
        return b;
    };
    connect(barButton(u"search"_s, u"البحث في المجتمع"_s, u"communitySearchButton"_s),
            &QToolButton::clicked, this, [this] { openSearch(); });
    auto* settings = barButton(u"settings"_s, u"إعدادات المجتمع"_s, u"communitySettingsButton"_s);
    connect(settings, &QToolButton::clicked, this,
            [this] { spawn(openSettings(), u"community settings"_s); });
    // Both this button and the menu button are built; refreshChrome later shows one of them,
    // depending on who owns the community.
    m_settingsButton = settings;
    auto* more = barButton(u"more_vert"_s, u"خيارات إضافية"_s, u"communityMoreOptionsButton"_s);
    connect(more, &QToolButton::clicked, this,
            [this] { spawn(m_actions.showMoreOptions(), u"community menu"_s); });
    m_moreButton = more;
    return bar;
}

// The ring is a child of m_center and not of the list, so scrolling does not move it; _onScroll
// and placeAvatar do. It has no picture yet: placeAvatar adds that once the size is known.
CommunityRing* CommunityDetailPage::buildAvatar() {
    // The floating avatar lies over the list, at the cover's lower edge.
    auto* avatar = new CommunityRing(96, AppTheme::getBackgroundColor(this), m_center,
                                     [this] { showMembers(); });
    avatar->setObjectName(u"communityFloatingAvatar"_s);
    avatar->setCursor(Qt::PointingHandCursor);
    // placeAvatar casts the ring's layout back to QGridLayout without a check, so the type has to
    // stay the same in both places.
    auto* avatarLayout = new QGridLayout(avatar);
    avatarLayout->setContentsMargins(4, 4, 4, 4);
    // The opacity belongs to the effect and not to the widget, which is why m_fade animates the
    // effect's property. The widget owns the effect once it is set.
    m_avatarEffect = new QGraphicsOpacityEffect(avatar);
    m_avatarEffect->setOpacity(1);
    avatar->setGraphicsEffect(m_avatarEffect);
    m_fade = new QPropertyAnimation(m_avatarEffect, "opacity", this);
    m_fade->setDuration(120);
    AppTheme::onThemeChange(
        avatar, [this, avatar] { avatar->setColour(AppTheme::getBackgroundColor(this)); });
    return avatar;
}

// ---- Derived values ----

bool CommunityDetailPage::showsSidePanels() const {
    return window()->width() >= kFramedFrom;
}

bool CommunityDetailPage::isWide() const {
    return window()->width() >= kWideFrom;
}

// The header is row 0. The drafts row joins it once the posts are loaded and a drafts widget is
// available, so the first content row moves from 1 to 2 at that moment.
int CommunityDetailPage::leadingRows() const {
    return 1 + (m_services.draftsWidget && postsLoaded() ? 1 : 0);
}

// The tests follow the same order as in buildRow: loading, failure, the about tab, then posts.
// While the posts load, even the about tab therefore shows skeletons.
int CommunityDetailPage::contentRows() const {
    const CommunityDetailModel::PostsState state = m_model.postsState();
    if (state == CommunityDetailModel::PostsState::Loading)
        return kSkeletons;
    if (state == CommunityDetailModel::PostsState::Failed || m_tab == About)
        return 1;
    const qsizetype n = m_model.postsOf(m_tab).size();
    // An empty tab still needs one row, for the message that buildRow puts there.
    if (n == 0)
        return 1;
    // Photos lie three to a row, rounded up: 6 photos give 8 / 3 = 2 rows, and 7 give 9 / 3 = 3.
    return int(m_tab == Photos ? (n + 2) / 3 : n);
}

// ---- Layout ----

void CommunityDetailPage::resizeEvent(QResizeEvent* event) {
    // The panels follow the width of the window and not of this widget. The avatar is placed again
    // because its radius and its distance from the right edge depend on the new width.
    QWidget::resizeEvent(event);
    const bool framed = showsSidePanels();
    m_infoPanel->setVisible(framed);
    m_actionsPanel->setVisible(framed);
    placeAvatar();
}

// The radius grows by 4 on each side for the ring, so the widget is 104 wide in a wide window and
// 96 otherwise.
void CommunityDetailPage::placeAvatar() {
    const int r = isWide() ? 48 : 44;
    const int size = 2 * (r + 4);
    // Scrolling calls this often, so the picture is rebuilt only when the size differs.
    // refreshChrome sets the size to 0 to force that after the community changed.
    if (m_avatar->width() != size) {
        m_avatar->setFixedSize(size, size);
        auto* grid = static_cast<QGridLayout*>(m_avatar->layout());
        // A layout item does not own its widget, so both are deleted; takeAt returns null once the
        // grid is empty and ends the loop.
        while (QLayoutItem* item = grid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QString url = community().avatarUrl.value_or(QString());
        if (!url.trimmed().isEmpty())
            grid->addWidget(AvatarHelper::buildAvatar(url, r, std::nullopt, m_avatar), 0, 0);
        else
            grid->addWidget(groupIcon(r, m_avatar), 0, 0);
    }
    // Unscrolled, the centre lies on the cover's lower edge: 56 + 160 = 216, so a 104 avatar
    // starts at 164 and a 96 one at 168. Fully scrolled, the offset of -40 lifts them to 124 and
    // 128.
    const int top =
        kBarHeight + CommunityDetailHeader::kCoverHeight - size / 2 + int(_avatarOffset);
    m_avatar->move(m_center->width() - 16 - size, top);
    m_avatar->raise();
    // Nearly gone, it lets taps through to what lies below.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents, _avatarOpacity < 0.02);
}

void CommunityDetailPage::_onScroll() {
    const int offset = m_list ? m_list->scrollOffset() : 0;
    // The fraction runs from 0 at the top to 1 at kFadeDistance and stays there. Halfway, the
    // avatar has risen by 20 pixels and its target opacity is 0.5.
    const double t = std::clamp(double(offset) / kFadeDistance, 0.0, 1.0);
    const double shift = -40.0 * t;
    const double opacity = std::clamp(1.0 - t, 0.0, 1.0);
    // Past the fade distance the clamped values repeat exactly, so further scrolling ends here
    // without restarting the animation.
    if (shift == _avatarOffset && opacity == _avatarOpacity)
        return;
    _avatarOffset = shift;
    _avatarOpacity = opacity;
    ++m_avatarRepaints;
    // The fade restarts from the opacity now on screen, not from the last target, so quick
    // scrolling does not make it jump. The position has no animation and follows at once.
    m_fade->stop();
    m_fade->setStartValue(m_avatarEffect->opacity());
    m_fade->setEndValue(opacity);
    m_fade->start();
    placeAvatar();
}

// Brings everything outside the list's rows up to date: the bar, the info panel and the avatar.
// The header row is left to updateHeader, and to the reset in showPosts.
void CommunityDetailPage::refreshChrome() {
    const Community& c = community();
    m_title->setText(c.name);
    // Whose menu it is is known once the community was read.
    const bool owner = isOwner();
    m_settingsButton->setVisible(communityRead() && owner);
    m_moreButton->setVisible(communityRead() && !owner);
    m_infoStats->setText(u"المنشورات: "_s + QString::number(m_model.postCount(All)) +
                         u"\nالأعضاء: "_s + QString::number(c.memberCount) + u"\nالنوع: "_s +
                         (c.isPrivate ? u"خاص"_s : u"عام"_s));
    // A description of nothing but spaces counts as missing; any other is shown with its spaces
    // untouched.
    const QString about = c.description.value_or(QString());
    m_infoAbout->setText(about.trimmed().isEmpty() ? u"لا توجد نبذة بعد."_s : about);
    m_avatar->setFixedSize(0, 0); // the next placement draws the picture again
    placeAvatar();
}

// Several signals can arrive close together, such as a new role and new counts. The first queues
// one header redraw and the others find m_headerQueued set, while the cheaper refreshChrome runs
// each time.
void CommunityDetailPage::updateHeader() {
    refreshChrome();
    if (m_headerQueued)
        return;
    m_headerQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the row is redrawn, so that a change arriving during the redraw can
            // queue another.
            m_headerQueued = false;
            m_list->rowsChanged(0);
        },
        Qt::QueuedConnection);
}

// The offset is read before the reset and put back after it, so that a further page of posts or a
// hidden post does not throw the reader back to the top.
void CommunityDetailPage::showPosts() {
    const int scrolled = m_list->scrollOffset();
    m_list->reset();
    m_list->setScrollOffset(scrolled);
    refreshChrome();
}

void CommunityDetailPage::setCurrentTab(int tab) {
    if (tab == m_tab || tab < All || tab > About)
        return;
    // The old row count has to be taken before m_tab changes, because contentRows depends on it.
    // Going from 50 posts to 7 photos removes 50 rows and inserts 3; taken later, the count would
    // remove the wrong number.
    const int before = contentRows();
    m_tab = tab;
    // The leading rows do not depend on the tab, so the header and the drafts stay in place while
    // the rows below are exchanged.
    const int lead = leadingRows();
    m_list->removeRows(lead, before);
    m_list->insertRows(lead, contentRows());
    // Needed when the change did not come from the tab bar itself. If the bar reports the new
    // index back, the test at the top finds the tab already current and stops.
    if (m_tabBar && m_tabBar->currentIndex() != tab)
        m_tabBar->setCurrentIndex(tab);
}

// ---- Rows ----

QWidget* CommunityDetailPage::buildRow(int index) {
    // The build also hands back its tab bar through m_tabBar, so setCurrentTab works with the bar
    // of the latest header.
    if (index == 0)
        return m_header.build(m_tab, isWide(), m_actions.isJoining(), m_tabBar);
    const int lead = leadingRows();
    if (index < lead) {
        // The callback may be called after the page is closed, so it holds a QPointer and not a
        // plain this.
        QPointer self{this};
        return m_services.draftsWidget(community().id, community().name, [self] {
            if (self)
                self->refreshLater();
        });
    }
    const int row = index - lead;
    const CommunityDetailModel::PostsState state = m_model.postsState();
    if (state == CommunityDetailModel::PostsState::Loading)
        return new PostSkeleton;
    if (state == CommunityDetailModel::PostsState::Failed) {
        auto* error = CommunityUi::muted(u"خطأ: "_s + m_model.postsError(), nullptr);
        error->setObjectName(u"communityPostsError"_s);
        error->setAlignment(Qt::AlignCenter);
        error->setMinimumHeight(120);
        return error;
    }
    if (m_tab == About)
        return CommunityAboutTab::build(m_model, [this] { showMembers(); });
    const QList<Post>& posts = m_model.postsOf(m_tab);
    if (posts.isEmpty()) {
        // The texts are indexed by tab, All to Audio being 0 to 3. About is 4 and would run past
        // the end, but it has already returned above.
        static const QString empty[] = {u"لا توجد منشورات"_s, u"لا توجد صور"_s,
                                        u"لا توجد فيديوهات"_s, u"لا توجد ملفات صوتية"_s};
        return CommunityUi::emptyState(m_tab == Photos ? u"photo_library"_s : u"article"_s,
                                       empty[m_tab], nullptr, u"communityTabEmpty"_s);
    }
    if (m_tab == Photos)
        return buildPhotoRow(row);
    // contentRows gives one row for each post here, so the row number is also the post's index.
    return buildCard(posts.at(row));
}

// The card gets a filled-in copy, so the model's posts stay as they were read. An empty community
// field counts as missing and is replaced, whereas an author field is replaced only when it is
// absent altogether.
QWidget* CommunityDetailPage::buildCard(const Post& source) {
    Post post = source;
    post.postSourceType = u"community_post"_s;
    post.isCommunityPost = true;
    if (!post.communityId || post.communityId->isEmpty())
        post.communityId = community().id;
    if (!post.communityName || post.communityName->isEmpty())
        post.communityName = community().name;
    if (!post.communityAvatar || post.communityAvatar->isEmpty())
        post.communityAvatar = community().avatarUrl;
    if (!post.authorName)
        post.authorName = post.userName;
    if (!post.authorAvatar)
        post.authorAvatar = post.userAvatar;
    if (!post.authorIsVerified)
        post.authorIsVerified = post.isVerified;
    // Without the card services the post is reduced to its text.
    if (!m_services.cards) {
        auto* plain = CommunityUi::muted(post.content, nullptr);
        plain->setObjectName(u"communityPostText"_s);
        return plain;
    }
    PostCardOptions options;
    options.showCommunityAuthor = true;
    options.showInlineFollow = false;
    QPointer self{this};
    options.onChanged = [self] {
        if (self)
            self->refreshLater();
    };
    // Hiding goes to the model, whose postsChanged signal then resets the list; the card itself
    // removes nothing from the page.
    options.onHide = [self](const QString& id) {
        if (self)
            self->m_model.hidePost(id);
    };
    options.onUserBlocked = [self](const QString& userId) {
        if (self)
            self->m_model.hidePostsBy(userId);
    };
    auto* card = new PostCard(post, options, *m_services.cards);
    card->setObjectName(u"communityPostCard"_s);
    return card;
}

QWidget* CommunityDetailPage::buildPhotoRow(int row) {
    auto* strip = new QWidget;
    strip->setObjectName(u"communityPhotoRow"_s);
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(4);
    // For 7 photos, row 2 covers indexes 6, 7 and 8. The last two do not exist and become
    // stretches, so the single tile keeps a third of the width.
    for (int i = row * 3; i < row * 3 + 3; ++i) {
        if (i >= m_model.imagePosts().size()) {
            line->addStretch(1);
            continue;
        }
        // The tile's callback keeps its own copy, because the model may replace its list while the
        // tile is still on screen.
        const Post post = m_model.imagePosts().at(i);
        auto* tile = new CommunityTapArea(
            [this, post] { ScreenOpener::of(this).openPostFullView(this, post, false); }, strip);
        tile->setObjectName(u"communityPhotoTile"_s);
        tile->setMinimumHeight(120);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* grid = new QGridLayout(tile);
        grid->setContentsMargins(0, 0, 0, 0);
        QString url = post.mediaUrl.value_or(QString());
        // The single address comes first, then the first of several. With neither, the tile stays
        // blank but can still be tapped.
        if (url.isEmpty() && post.mediaUrls && !post.mediaUrls->isEmpty())
            url = post.mediaUrls->first();
        if (!url.isEmpty())
            grid->addWidget(new CachedImage(QUrl(url), CachedImage::Fit::Cover, -1, 120, tile), 0,
                            0);
        line->addWidget(tile, 1);
    }
    return strip;
}

QWidget* CommunityDetailPage::buildInfoPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"communityInfoPanel"_s);
    panel->setFixedWidth(260);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 16, 12, 12);
    // Each section call points body at its own layout, so the first label has to be added before
    // the second call replaces the pointer.
    QVBoxLayout* body = nullptr;
    column->addWidget(CommunityUi::section(panel, &body, u"إحصائيات المجتمع"_s));
    m_infoStats = CommunityUi::muted(QString(), panel);
    m_infoStats->setObjectName(u"communityInfoStats"_s);
    body->addWidget(m_infoStats);
    column->addWidget(CommunityUi::section(panel, &body, u"نبذة سريعة"_s));
    m_infoAbout = CommunityUi::muted(QString(), panel);
    m_infoAbout->setObjectName(u"communityInfoAbout"_s);
    // Room for three lines and 4 pixels more: at a line spacing of 17 the label stops at 55.
    m_infoAbout->setMaximumHeight(m_infoAbout->fontMetrics().lineSpacing() * 3 + 4);
    body->addWidget(m_infoAbout);
    column->addStretch(1);
    // Hidden until resizeEvent finds the window wide enough.
    panel->hide();
    return panel;
}

QWidget* CommunityDetailPage::buildActionsPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"communityActionsPanel"_s);
    panel->setFixedWidth(260);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 16, 12, 12);
    // Gives the panel's buttons one look and one way of being connected; each caller supplies the
    // text, the icon, the object name and what a click runs.
    const auto action = [this, panel, column](const QString& text, const QString& icon,
                                              const QString& name, std::function<void()> run) {
        auto* b =
            new QPushButton(Icons::icon(icon, AppTheme::getIconColor(panel), 20), text, panel);
        b->setObjectName(name);
        b->setFlat(true);
        b->setStyleSheet(u"QPushButton { text-align: right; padding: 8px; }"_s);
        connect(b, &QPushButton::clicked, this, std::move(run));
        column->addWidget(b);
    };
    action(u"عرض الأعضاء"_s, u"people"_s, u"communityPanelMembers"_s, [this] { showMembers(); });
    action(u"بحث داخل المجتمع"_s, u"search"_s, u"communityPanelSearch"_s, [this] { openSearch(); });
    action(u"تحديث المحتوى"_s, u"refresh"_s, u"communityPanelRefresh"_s,
           [this] { refreshLater(); });
    column->addStretch(1);
    panel->hide();
    return panel;
}

// ---- What the page opens ----

void CommunityDetailPage::refreshLater() {
    // Starts the refresh and returns without waiting for it, which lets plain callbacks from
    // cards, drafts and the composer use it.
    spawn(m_model.refreshAll(), u"community refresh"_s);
}

// Waits until the settings page is closed and reads the community again only if that page returned
// true. The page may itself be gone by then, hence the test of self.
QCoro::Task<> CommunityDetailPage::openSettings() {
    QPointer self{this};
    if (!isOwner())
        co_return;
    const QVariant changed =
        co_await Navigator::of(this).push(new CommunitySettingsPage(community(), m_services));
    if (self && changed.toBool())
        co_await m_model.refreshHeader();
}

void CommunityDetailPage::openSearch() {
    Navigator::of(this).push(new CommunitySearchPage(community(), m_services));
}

void CommunityDetailPage::openShare() {
    BottomSheetOptions options;
    options.maxHeightFraction = 0.95;
    options.background = Qt::transparent;
    showBottomSheet(this, new ShareCommunitySheet(community(), m_services), options);
}

void CommunityDetailPage::openCreatePost() {
    // Membership and the community's own setting are both required; otherwise the tap does
    // nothing. A missing composer, in contrast, is reported to the user.
    if (!isMember() || !community().allowMemberPosts)
        return;
    if (!m_services.openComposer) {
        ScreenOpener::showNotAvailable(this, u"منشور في المجتمع"_s);
        return;
    }
    QPointer self{this};
    m_services.openComposer(this, community().id, community().name, [self] {
        if (self)
            self->refreshLater();
    });
}

void CommunityDetailPage::openInviteFollowers() {
    Navigator::of(this).push(new InviteFollowersPage(community().id, community().name, m_services));
}

// The avatar, the header, the about tab, the side panel and the actions object all lead here.
void CommunityDetailPage::showMembers() {
    Navigator::of(this).push(new CommunityMembersPage(community(), m_services.api));
}

} // namespace halvio
