#include "app/communities/community_detail_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/communities_logging.h"
#include "app/communities/community_members_page.h"
#include "app/communities/community_search_page.h"
#include "app/communities/community_services.h"
#include "app/communities/community_settings_page.h"
#include "app/communities/community_ui.h"
#include "app/communities/invite_followers_page.h"
#include "app/communities/share_community_sheet.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/number_format_util.h"
#include "app/core/screen_opener.h"
#include "app/media/cached_image.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_options.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kBarHeight = 56;
constexpr int kCoverHeight = 160;
constexpr int kSkeletons = 6;

QString memberText(const QJsonObject& row, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QJsonValue v = row.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return {};
}

QString memberName(const QJsonObject& row) {
    const QString name = memberText(row, {"full_name", "name", "username"});
    return name.isEmpty() ? u"مستخدم"_s : name;
}

// A widget that runs `tap` on a left click.
class DetailTappable : public QWidget {
public:
    DetailTappable(std::function<void()> tap, QWidget* parent)
        : QWidget(parent)
        , m_tap(std::move(tap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

// A circle of the page background around a picture (the floating avatar, the member circles).
class DetailRing : public QWidget {
public:
    DetailRing(int diameter, int ring, QColor colour, QWidget* parent,
               std::function<void()> tap = {})
        : QWidget(parent)
        , m_ring(ring)
        , m_colour(std::move(colour))
        , m_tap(std::move(tap)) {
        setFixedSize(diameter, diameter);
    }
    void setColour(QColor c) {
        m_colour = std::move(c);
        update();
    }
    int ring() const { return m_ring; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(rect());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && m_tap)
            m_tap();
    }

private:
    int m_ring;
    QColor m_colour;
    std::function<void()> m_tap;
};

QWidget* detailGroupIcon(int size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(u"groups"_s, QColor(0x1E, 0x88, 0xE5), size));
    return icon;
}

} // namespace

CommunityDetailPage::CommunityDetailPage(const Community& community, CommunityServices& services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , _comm(community) {
    setObjectName(u"communityDetailPage"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_infoPanel = buildInfoPanel();
    row->addWidget(m_infoPanel);

    m_center = new QWidget(this);
    m_center->setObjectName(u"communityDetailCenter"_s);
    m_center->setMaximumWidth(980);
    auto* column = new QVBoxLayout(m_center);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The pinned bar: the name, the search and the owner's settings or everybody else's menu.
    auto* bar = new QWidget(m_center);
    bar->setObjectName(u"communityDetailBar"_s);
    bar->setFixedHeight(kBarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 8, 0);
    m_title = CommunityUi::heading(_comm.name, bar);
    m_title->setObjectName(u"communityDetailTitle"_s);
    m_title->setWordWrap(false);
    barRow->addWidget(m_title, 1);
    const auto barButton = [this, bar, barRow](const QString& icon, const QString& tip,
                                               const QString& name) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        AppTheme::onThemeChange(
            b, [b, icon] { b->setIcon(Icons::icon(icon, AppTheme::getIconColor(b), 22)); });
        barRow->addWidget(b);
        return b;
    };
    connect(barButton(u"search"_s, u"البحث في المجتمع"_s, u"communitySearchButton"_s),
            &QToolButton::clicked, this, [this] { _openSearch(); });
    auto* settings = barButton(u"settings"_s, u"إعدادات المجتمع"_s, u"communitySettingsButton"_s);
    connect(settings, &QToolButton::clicked, this,
            [this] { spawn(_openSettings(), u"community settings"_s); });
    m_settingsButton = settings;
    auto* more = barButton(u"more_vert"_s, u"خيارات إضافية"_s, u"communityMoreOptionsButton"_s);
    connect(more, &QToolButton::clicked, this,
            [this] { spawn(_showMoreOptions(), u"community menu"_s); });
    m_moreButton = more;
    column->addWidget(bar);

    m_list = new LazyList(LazyList::Mode::Vertical, m_center);
    m_list->setObjectName(u"communityDetailList"_s);
    m_list->setEstimatedExtent(420);
    m_list->setSpacing(8);
    m_list->setDelegate([this] { return leadingRows() + contentRows(); },
                        [this](int index) { return buildRow(index); });
    connect(m_list, &LazyList::scrolled, this, [this] { _onScroll(); });
    // Pulling the page down past its top runs the full refresh.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] { spawn(_refreshAll(), u"community pull refresh"_s); });
    connect(m_list, &LazyList::nearEnd, this,
            [this] { spawn(loadMorePosts(), u"community more posts"_s); });
    column->addWidget(m_list, 1);
    row->addWidget(m_center, 1);

    m_actionsPanel = buildActionsPanel();
    row->addWidget(m_actionsPanel);

    // The floating avatar lies over the list, at the cover's lower edge.
    auto* avatar = new DetailRing(96, 4, AppTheme::getBackgroundColor(this), m_center,
                                  [this] { _showMembers(); });
    avatar->setObjectName(u"communityFloatingAvatar"_s);
    avatar->setCursor(Qt::PointingHandCursor);
    auto* avatarLayout = new QGridLayout(avatar);
    avatarLayout->setContentsMargins(4, 4, 4, 4);
    m_avatar = avatar;
    m_avatarEffect = new QGraphicsOpacityEffect(avatar);
    m_avatarEffect->setOpacity(1);
    avatar->setGraphicsEffect(m_avatarEffect);
    m_fade = new QPropertyAnimation(m_avatarEffect, "opacity", this);
    m_fade->setDuration(120);
    AppTheme::onThemeChange(
        avatar, [this, avatar] { avatar->setColour(AppTheme::getBackgroundColor(this)); });

    refreshChrome();
    spawn(_checkMember(), u"community membership"_s);
    spawn(_loadMyRole(), u"community role"_s);
    spawn(_refreshHeader(), u"community header"_s);
    spawn(loadPosts(), u"community posts"_s);
    spawn(loadPostCounts(), u"community post counts"_s);
    if (m_services.postsRefresh)
        m_services.postsRefresh->listen(
            this, [this](int) { spawn(_refreshAll(), u"community refresh"_s); });
}

CommunityDetailPage::~CommunityDetailPage() = default;

// ---- Derived values ----

bool CommunityDetailPage::isOwner() const {
    const QString me = m_services.api->currentUserId().value_or(QString());
    return !me.isEmpty() && me == _comm.ownerId;
}

bool CommunityDetailPage::_canInviteToCommunity() const {
    if (!m_services.api->currentUserId())
        return false;
    if (isOwner() || _myRole == u"admin" || _myRole == u"moderator")
        return true;
    return _isMember && _comm.allowInvites;
}

bool CommunityDetailPage::showsSidePanels() const {
    return window()->width() >= kFramedFrom;
}

bool CommunityDetailPage::isWide() const {
    return window()->width() >= kWideFrom;
}

QString CommunityDetailPage::formatCount(qint64 count) {
    if (std::abs(count) < 1000)
        return QLocale(QLocale::Arabic).toString(count);
    return NumberFormatUtil::prettyCount(count);
}

QList<QJsonObject> CommunityDetailPage::withPictures(const QList<QJsonObject>& rows, int limit) {
    QList<QJsonObject> out;
    for (const QJsonObject& row : rows) {
        if (out.size() >= limit)
            break;
        const QString url = memberText(row, {"avatar_url", "avatarUrl"});
        if (!url.isEmpty() && url != u"null")
            out.append(row);
    }
    return out;
}

int CommunityDetailPage::leadingRows() const {
    return 1 + (m_services.draftsWidget && m_postsState == PostsState::Loaded ? 1 : 0);
}

QList<Post> CommunityDetailPage::tabPosts() const {
    switch (m_tab) {
    case Photos:
        return _imagePosts;
    case Videos:
        return _videoPosts;
    case Audio:
        return _audioPosts;
    default:
        return _allPosts;
    }
}

int CommunityDetailPage::contentRows() const {
    if (m_postsState == PostsState::Loading)
        return kSkeletons;
    if (m_postsState == PostsState::Failed || m_tab == About)
        return 1;
    const qsizetype n = tabPosts().size();
    if (n == 0)
        return 1;
    return int(m_tab == Photos ? (n + 2) / 3 : n);
}

qint64 CommunityDetailPage::postCount(int tab) const {
    switch (tab) {
    case Photos:
        return m_counts ? m_counts->images : _imagePosts.size();
    case Videos:
        return m_counts ? m_counts->videos : _videoPosts.size();
    case Audio:
        return m_counts ? m_counts->audio : _audioPosts.size();
    default:
        return m_counts ? m_counts->all : _allPosts.size();
    }
}

QString CommunityDetailPage::tabLabel(int tab) const {
    switch (tab) {
    case All:
        return u"الكل ("_s + QString::number(postCount(All)) + u')';
    case Photos:
        return u"صور ("_s + QString::number(postCount(Photos)) + u')';
    case Videos:
        return u"فيديو ("_s + QString::number(postCount(Videos)) + u')';
    case Audio:
        return u"صوت ("_s + QString::number(postCount(Audio)) + u')';
    default:
        return u"حول المجتمع"_s;
    }
}

// ---- Layout ----

void CommunityDetailPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool framed = showsSidePanels();
    m_infoPanel->setVisible(framed);
    m_actionsPanel->setVisible(framed);
    placeAvatar();
}

void CommunityDetailPage::placeAvatar() {
    const int r = isWide() ? 48 : 44;
    const int size = 2 * (r + 4);
    if (m_avatar->width() != size) {
        m_avatar->setFixedSize(size, size);
        auto* grid = static_cast<QGridLayout*>(m_avatar->layout());
        while (QLayoutItem* item = grid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QString url = _comm.avatarUrl.value_or(QString());
        if (!url.trimmed().isEmpty())
            grid->addWidget(AvatarHelper::buildAvatar(url, r, std::nullopt, m_avatar), 0, 0);
        else
            grid->addWidget(detailGroupIcon(r, m_avatar), 0, 0);
    }
    const int top = kBarHeight + kCoverHeight - size / 2 + int(_avatarOffset);
    m_avatar->move(m_center->width() - 16 - size, top);
    m_avatar->raise();
    // Nearly gone, it lets taps through to what lies below.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents, _avatarOpacity < 0.02);
}

void CommunityDetailPage::_onScroll() {
    const int offset = m_list ? m_list->scrollOffset() : 0;
    const double t = std::clamp(double(offset) / kFadeDistance, 0.0, 1.0);
    const double shift = -40.0 * t;
    const double opacity = std::clamp(1.0 - t, 0.0, 1.0);
    if (shift == _avatarOffset && opacity == _avatarOpacity)
        return;
    _avatarOffset = shift;
    _avatarOpacity = opacity;
    ++m_avatarRepaints;
    m_fade->stop();
    m_fade->setStartValue(m_avatarEffect->opacity());
    m_fade->setEndValue(opacity);
    m_fade->start();
    placeAvatar();
}

void CommunityDetailPage::refreshChrome() {
    m_title->setText(_comm.name);
    // Whose menu it is is known once the community was read.
    const bool owner = isOwner();
    m_settingsButton->setVisible(m_communityRead && owner);
    m_moreButton->setVisible(m_communityRead && !owner);
    m_infoStats->setText(u"المنشورات: "_s + QString::number(postCount(All)) + u"\nالأعضاء: "_s +
                         QString::number(_comm.memberCount) + u"\nالنوع: "_s +
                         (_comm.isPrivate ? u"خاص"_s : u"عام"_s));
    const QString about = _comm.description.value_or(QString());
    m_infoAbout->setText(about.trimmed().isEmpty() ? u"لا توجد نبذة بعد."_s : about);
    m_avatar->setFixedSize(0, 0); // the next placement draws the picture again
    placeAvatar();
}

void CommunityDetailPage::updateHeader() {
    refreshChrome();
    if (m_headerQueued)
        return;
    m_headerQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_headerQueued = false;
            m_list->rowsChanged(0);
        },
        Qt::QueuedConnection);
}

void CommunityDetailPage::setCurrentTab(int tab) {
    if (tab == m_tab || tab < All || tab > About)
        return;
    const int before = contentRows();
    m_tab = tab;
    const int lead = leadingRows();
    m_list->removeRows(lead, before);
    m_list->insertRows(lead, contentRows());
    if (m_tabBar && m_tabBar->currentIndex() != tab)
        m_tabBar->setCurrentIndex(tab);
}

// ---- Rows ----

QWidget* CommunityDetailPage::buildRow(int index) {
    if (index == 0)
        return buildHeader();
    const int lead = leadingRows();
    if (index < lead) {
        QPointer self{this};
        return m_services.draftsWidget(_comm.id, _comm.name, [self] {
            if (self)
                spawn(self->_refreshAll(), u"community refresh"_s);
        });
    }
    const int row = index - lead;
    if (m_postsState == PostsState::Loading)
        return new PostSkeleton;
    if (m_postsState == PostsState::Failed) {
        auto* error = CommunityUi::muted(u"خطأ: "_s + m_postsError, nullptr);
        error->setObjectName(u"communityPostsError"_s);
        error->setAlignment(Qt::AlignCenter);
        error->setMinimumHeight(120);
        return error;
    }
    if (m_tab == About)
        return buildAbout();
    const QList<Post> posts = tabPosts();
    if (posts.isEmpty()) {
        static const QString empty[] = {u"لا توجد منشورات"_s, u"لا توجد صور"_s,
                                        u"لا توجد فيديوهات"_s, u"لا توجد ملفات صوتية"_s};
        return CommunityUi::emptyState(m_tab == Photos ? u"photo_library"_s : u"article"_s,
                                       empty[m_tab], nullptr, u"communityTabEmpty"_s);
    }
    if (m_tab == Photos)
        return buildPhotoRow(row);
    return buildCard(posts.at(row));
}

QWidget* CommunityDetailPage::buildCard(const Post& source) {
    Post post = source;
    post.postSourceType = u"community_post"_s;
    post.isCommunityPost = true;
    if (!post.communityId || post.communityId->isEmpty())
        post.communityId = _comm.id;
    if (!post.communityName || post.communityName->isEmpty())
        post.communityName = _comm.name;
    if (!post.communityAvatar || post.communityAvatar->isEmpty())
        post.communityAvatar = _comm.avatarUrl;
    if (!post.authorName)
        post.authorName = post.userName;
    if (!post.authorAvatar)
        post.authorAvatar = post.userAvatar;
    if (!post.authorIsVerified)
        post.authorIsVerified = post.isVerified;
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
            spawn(self->_refreshAll(), u"community refresh"_s);
    };
    options.onHide = [self](const QString& id) {
        if (self)
            self->_hideCommunityPostLocally(id);
    };
    options.onUserBlocked = [self](const QString& userId) {
        if (self)
            self->_hideCommunityPostLocallyByUser(userId);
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
    for (int i = row * 3; i < row * 3 + 3; ++i) {
        if (i >= _imagePosts.size()) {
            line->addStretch(1);
            continue;
        }
        const Post post = _imagePosts.at(i);
        auto* tile = new DetailTappable(
            [this, post] { ScreenOpener::of(this).openPostFullView(this, post, false); }, strip);
        tile->setObjectName(u"communityPhotoTile"_s);
        tile->setMinimumHeight(120);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* grid = new QGridLayout(tile);
        grid->setContentsMargins(0, 0, 0, 0);
        QString url = post.mediaUrl.value_or(QString());
        if (url.isEmpty() && post.mediaUrls && !post.mediaUrls->isEmpty())
            url = post.mediaUrls->first();
        if (!url.isEmpty())
            grid->addWidget(new CachedImage(QUrl(url), CachedImage::Fit::Cover, -1, 120, tile), 0,
                            0);
        line->addWidget(tile, 1);
    }
    return strip;
}

QWidget* CommunityDetailPage::buildMemberPictures(QWidget* parent) {
    const QList<QJsonObject> circles = withPictures(_membersPreview, 8);
    if (circles.isEmpty())
        return nullptr;
    const int rest = _memberRowCount - int(circles.size());
    const int count = int(circles.size()) + (rest > 0 ? 1 : 0);
    auto* row = new DetailTappable([this] { _showMembers(); }, parent);
    row->setObjectName(u"communityMemberPictures"_s);
    row->setFixedSize(count * 28 + 36 + 8, 36);
    // From the right edge, each next circle 28 px further left.
    for (int i = 0; i < count; ++i) {
        auto* ring = new DetailRing(36, 2, Qt::white, row);
        auto* inside = new QGridLayout(ring);
        inside->setContentsMargins(2, 2, 2, 2);
        if (i < circles.size()) {
            ring->setObjectName(u"communityMemberCircle"_s);
            inside->addWidget(
                AvatarHelper::buildAvatar(memberText(circles.at(i), {"avatar_url", "avatarUrl"}),
                                          15, std::nullopt, ring),
                0, 0);
        } else {
            ring->setObjectName(u"communityMemberMore"_s);
            ring->setColour(QColor(0xBD, 0xBD, 0xBD));
            auto* more = new QLabel(u"+"_s + QString::number(rest), ring);
            more->setAlignment(Qt::AlignCenter);
            more->setStyleSheet(CommunityUi::textSheet(QColor(Qt::white), true));
            inside->addWidget(more, 0, 0);
        }
        ring->move(row->width() - 36 - i * 28, 0);
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return row;
}

QWidget* CommunityDetailPage::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(u"communityHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The cover: the picture, else a blue gradient with a group icon; rounded lower corners.
    auto* cover = new QWidget(header);
    cover->setObjectName(u"communityCover"_s);
    cover->setFixedHeight(kCoverHeight);
    auto* coverGrid = new QGridLayout(cover);
    coverGrid->setContentsMargins(0, 0, 0, 0);
    const QString coverUrl = _comm.coverUrl.value_or(QString());
    if (!coverUrl.trimmed().isEmpty()) {
        coverGrid->addWidget(
            new CachedImage(QUrl(coverUrl), CachedImage::Fit::Cover, -1, kCoverHeight, cover), 0,
            0);
    } else {
        cover->setStyleSheet(
            u"QWidget#communityCover { border-bottom-left-radius: 20px;"
            " border-bottom-right-radius: 20px; background: qlineargradient("
            "x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"_s.arg(
                AppTheme::css(QColor(0x15, 0x65, 0xC0)), AppTheme::css(QColor(0x42, 0xA5, 0xF5))));
        auto* icon = new QLabel(cover);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"groups"_s, Qt::white, 64));
        coverGrid->addWidget(icon, 0, 0);
    }
    column->addWidget(cover);

    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(8, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = CommunityUi::heading(_comm.name, header, 1.6);
    name->setObjectName(u"communityHeaderName"_s);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    names->addWidget(name);
    auto* counts = new DetailTappable([this] { _showMembers(); }, header);
    counts->setObjectName(u"communityCountsLine"_s);
    auto* countsRow = new QHBoxLayout(counts);
    countsRow->setContentsMargins(0, 0, 0, 0);
    auto* countsText = CommunityUi::muted(formatCount(postCount(All)) + u" منشورات  "_s +
                                              formatCount(_comm.memberCount) + u" أعضاء"_s,
                                          counts);
    countsText->setObjectName(u"communityCountsText"_s);
    countsText->setAttribute(Qt::WA_TransparentForMouseEvents);
    countsRow->addWidget(countsText);
    countsRow->addStretch(1);
    names->addWidget(counts);
    if (QWidget* pictures = buildMemberPictures(header))
        names->addWidget(pictures, 0, Qt::AlignRight);
    // The floating avatar's side stays free: its ring, its margin and a little air.
    const int radius = isWide() ? 48 : 44;
    nameRow->addSpacing(16 + 2 * (radius + 4) + 8);
    nameRow->addLayout(names, 1);
    column->addLayout(nameRow);

    // The actions.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(12, 0, 12, 0);
    actions->setSpacing(8);
    const QString joinIcon = isJoining() ? u"more_horiz"_s
                             : _isMember ? u"check"_s
                                         : u"person_add"_s;
    auto* join = CommunityUi::pill(_isMember ? u"عضو"_s : u"انضمام"_s, joinIcon,
                                   u"communityJoinButton"_s, header);
    // Until the community was read its actions wait: a private one would look open.
    const bool ready = m_communityRead;
    join->setEnabled(ready && !isJoining() && !_comm.isPrivate);
    connect(join, &QPushButton::clicked, this,
            [this] { spawn(_toggleJoin(), u"community join"_s); });
    actions->addWidget(join);
    if (ready && _canInviteToCommunity()) {
        auto* invite =
            CommunityUi::pill(u"دعوه"_s, u"group_add"_s, u"communityInviteButton"_s, header);
        connect(invite, &QPushButton::clicked, this, [this] { _openInviteFollowers(); });
        actions->addWidget(invite);
    }
    if (_isMember) {
        auto* write = CommunityUi::pill(u"منشور"_s, u"edit"_s, u"communityPostButton"_s, header);
        write->setEnabled(ready && _comm.allowMemberPosts);
        connect(write, &QPushButton::clicked, this, [this] { _openCreatePost(); });
        actions->addWidget(write);
    }
    auto* share = CommunityUi::pill(u"مشاركة"_s, u"share"_s, u"communityShareButton"_s, header);
    share->setEnabled(ready);
    connect(share, &QPushButton::clicked, this, [this] { _openShare(); });
    actions->addWidget(share);
    actions->addStretch(1);
    auto* more = new QToolButton(header);
    more->setObjectName(u"communityActionMore"_s);
    more->setToolTip(u"المزيد"_s);
    more->setAutoRaise(true);
    more->setIcon(Icons::icon(u"more_horiz"_s, AppTheme::getIconColor(header), 22));
    more->setEnabled(ready);
    connect(more, &QToolButton::clicked, this,
            [this] { spawn(_showMoreOptions(), u"community menu"_s); });
    actions->addWidget(more);
    column->addLayout(actions);

    if (_comm.description && !_comm.description->isEmpty()) {
        QVBoxLayout* body = nullptr;
        auto* box = CommunityUi::section(header, &body);
        auto* quote = new QLabel(u"❝"_s, box);
        body->addWidget(quote);
        auto* text = new QLabel(*_comm.description, box);
        text->setObjectName(u"communityDescription"_s);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        QFont f = text->font();
        f.setPointSizeF(f.pointSizeF() * 1.1);
        text->setFont(f);
        body->addWidget(text);
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(12, 0, 12, 0);
        wrap->addWidget(box);
        column->addLayout(wrap);
    }

    auto* tabs = new QTabBar(header);
    tabs->setObjectName(u"communityTabs"_s);
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    for (int t = All; t <= About; ++t)
        tabs->addTab(tabLabel(t));
    tabs->setCurrentIndex(m_tab);
    // The list changes its rows below this header once the tap is over.
    connect(tabs, &QTabBar::currentChanged, this, [this](int tab) {
        QMetaObject::invokeMethod(
            this, [this, tab] { setCurrentTab(tab); }, Qt::QueuedConnection);
    });
    m_tabBar = tabs;
    column->addWidget(tabs);
    return header;
}

QWidget* CommunityDetailPage::buildAbout() {
    auto* about = new QWidget;
    about->setObjectName(u"communityAbout"_s);
    auto* column = new QVBoxLayout(about);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(12);

    QVBoxLayout* body = nullptr;
    auto* idBox = CommunityUi::section(about, &body);
    auto* idRow = new QHBoxLayout;
    auto* idText = new QLabel(u"معرف المجتمع:  "_s + _comm.id, idBox);
    idText->setObjectName(u"communityIdText"_s);
    idText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    idRow->addWidget(idText, 1);
    auto* copy = new QToolButton(idBox);
    copy->setObjectName(u"communityCopyId"_s);
    copy->setToolTip(u"نسخ المعرف"_s);
    copy->setIcon(Icons::icon(u"content_copy"_s, AppTheme::getIconColor(idBox), 18));
    connect(copy, &QToolButton::clicked, this, [this] {
        QApplication::clipboard()->setText(_comm.id);
        showSnackBar(this, u"تم نسخ معرف المجتمع!"_s);
    });
    idRow->addWidget(copy);
    body->addLayout(idRow);
    column->addWidget(idBox);

    auto* identity = new QHBoxLayout;
    const QString avatar = _comm.avatarUrl.value_or(QString());
    if (!avatar.trimmed().isEmpty())
        identity->addWidget(AvatarHelper::buildAvatar(avatar, 24, std::nullopt, about));
    else
        identity->addWidget(detailGroupIcon(40, about));
    auto* who = new QVBoxLayout;
    who->addWidget(CommunityUi::heading(_comm.name, about, 1.3));
    who->addWidget(CommunityUi::muted(u"المالك: "_s + _comm.ownerId, about));
    identity->addLayout(who, 1);
    if (isOwner()) {
        auto* badge = new QLabel(u"مالك"_s, about);
        badge->setObjectName(u"communityOwnerBadge"_s);
        badge->setStyleSheet(
            CommunityUi::chipSheet(QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), 8));
        identity->addWidget(badge);
    }
    column->addLayout(identity);

    if (_comm.description && !_comm.description->isEmpty()) {
        column->addWidget(CommunityUi::heading(u"وصف"_s, about, 1.0));
        auto* box = CommunityUi::section(about, &body);
        auto* text = new QLabel(*_comm.description, box);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        body->addWidget(text);
        column->addWidget(box);
    }

    auto* info = new QHBoxLayout;
    if (_comm.category && !_comm.category->isEmpty()) {
        auto* label = new QLabel(about);
        label->setPixmap(Icons::pixmap(u"label"_s, AppTheme::getIconColor(about), 18));
        info->addWidget(label);
        info->addWidget(new QLabel(*_comm.category, about));
        info->addSpacing(16);
    }
    auto* calendar = new QLabel(about);
    calendar->setPixmap(Icons::pixmap(u"calendar_today"_s, AppTheme::getIconColor(about), 18));
    info->addWidget(calendar);
    auto* created =
        new QLabel(u"أنشئ في "_s + _comm.createdAt.toLocalTime().toString(u"yyyy-MM-dd"_s), about);
    created->setObjectName(u"communityCreatedAt"_s);
    info->addWidget(created);
    info->addStretch(1);
    column->addLayout(info);

    auto* membersHead = new QHBoxLayout;
    membersHead->addWidget(CommunityUi::heading(u"الأعضاء"_s, about, 1.0), 1);
    auto* all = new QPushButton(u"عرض الكل"_s, about);
    all->setObjectName(u"communityAboutAllMembers"_s);
    all->setFlat(true);
    connect(all, &QPushButton::clicked, this, [this] { _showMembers(); });
    membersHead->addWidget(all);
    column->addLayout(membersHead);

    if (_membersPreview.isEmpty()) {
        column->addWidget(CommunityUi::muted(u"لا يوجد أعضاء للعرض"_s, about));
        return about;
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    for (int i = 0; i < _membersPreview.size(); ++i) {
        const QJsonObject& m = _membersPreview.at(i);
        auto* cell = new QWidget(about);
        cell->setObjectName(u"communityAboutMember"_s);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setAlignment(Qt::AlignHCenter);
        cellColumn->addWidget(AvatarHelper::buildAvatar(memberText(m, {"avatar_url", "avatarUrl"}),
                                                        28, std::nullopt, cell),
                              0, Qt::AlignHCenter);
        auto* n = new QLabel(memberName(m), cell);
        n->setAlignment(Qt::AlignCenter);
        cellColumn->addWidget(n);
        const QString id = memberText(m, {"id", "user_id", "userId"});
        if (!id.isEmpty()) {
            auto* idLine = new QHBoxLayout;
            auto* idLabel = CommunityUi::muted(id.left(8) + u"…"_s, cell);
            idLine->addWidget(idLabel);
            auto* copyId = new QToolButton(cell);
            copyId->setToolTip(u"نسخ المعرف"_s);
            copyId->setIcon(Icons::icon(u"content_copy"_s, AppTheme::getIconColor(cell), 14));
            connect(copyId, &QToolButton::clicked, this, [this, id] {
                QApplication::clipboard()->setText(id);
                showSnackBar(this, u"تم نسخ المعرف!"_s);
            });
            idLine->addWidget(copyId);
            cellColumn->addLayout(idLine);
        }
        grid->addWidget(cell, i / 3, i % 3);
    }
    column->addLayout(grid);
    return about;
}

QWidget* CommunityDetailPage::buildInfoPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"communityInfoPanel"_s);
    panel->setFixedWidth(260);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 16, 12, 12);
    QVBoxLayout* body = nullptr;
    column->addWidget(CommunityUi::section(panel, &body, u"إحصائيات المجتمع"_s));
    m_infoStats = CommunityUi::muted(QString(), panel);
    m_infoStats->setObjectName(u"communityInfoStats"_s);
    body->addWidget(m_infoStats);
    column->addWidget(CommunityUi::section(panel, &body, u"نبذة سريعة"_s));
    m_infoAbout = CommunityUi::muted(QString(), panel);
    m_infoAbout->setObjectName(u"communityInfoAbout"_s);
    m_infoAbout->setMaximumHeight(m_infoAbout->fontMetrics().lineSpacing() * 3 + 4);
    body->addWidget(m_infoAbout);
    column->addStretch(1);
    panel->hide();
    return panel;
}

QWidget* CommunityDetailPage::buildActionsPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"communityActionsPanel"_s);
    panel->setFixedWidth(260);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 16, 12, 12);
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
    action(u"عرض الأعضاء"_s, u"people"_s, u"communityPanelMembers"_s, [this] { _showMembers(); });
    action(u"بحث داخل المجتمع"_s, u"search"_s, u"communityPanelSearch"_s,
           [this] { _openSearch(); });
    action(u"تحديث المحتوى"_s, u"refresh"_s, u"communityPanelRefresh"_s,
           [this] { spawn(_refreshAll(), u"community refresh"_s); });
    column->addStretch(1);
    panel->hide();
    return panel;
}

// ---- Loading ----

QCoro::Task<> CommunityDetailPage::_refreshHeader() {
    QPointer self{this};
    const QString id = _comm.id;
    // A failed read ends the refresh here, for the caller to see.
    const std::optional<Community> fresh = co_await m_services.api->getCommunity(id);
    if (!self)
        co_return;
    if (fresh) {
        _comm = *fresh;
        m_communityRead = true;
        updateHeader();
        spawn(_loadMembersPreview(), u"community members preview"_s);
    }
    spawn(_loadMyRole(), u"community role"_s);
}

QCoro::Task<> CommunityDetailPage::_loadMyRole() {
    QPointer self{this};
    try {
        const QString id = _comm.id;
        const std::optional<QString> role = co_await m_services.api->getCommunityMemberRole(id);
        if (!self)
            co_return;
        if (role != _myRole) {
            _myRole = role;
            updateHeader();
        }
    } catch (const std::exception&) {
    }
}

QCoro::Task<> CommunityDetailPage::_loadMembersPreview() {
    QPointer self{this};
    try {
        const QString id = _comm.id;
        const QList<QJsonObject> rows = co_await m_services.api->fetchCommunityMembers(id);
        if (!self)
            co_return;
        _memberRowCount = int(rows.size());
        _membersPreview = withPictures(rows, 9);
        updateHeader();
        if (m_tab == About)
            m_list->rowsChanged(leadingRows());
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "خطأ في تحميل معاينة الأعضاء: " << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailPage::_checkMember() {
    QPointer self{this};
    if (!m_services.api->currentUserId())
        co_return;
    try {
        const QString id = _comm.id;
        const bool member = co_await m_services.api->isMemberOfCommunity(id);
        if (!self)
            co_return;
        if (member != _isMember) {
            _isMember = member;
            updateHeader();
        }
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "خطأ في فحص العضوية: " << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailPage::loadPosts() {
    QPointer self{this};
    try {
        const QString id = _comm.id;
        const QList<Post> posts = co_await m_services.api->fetchCommunityPosts(id, kPostsPage, 0);
        if (!self)
            co_return;
        m_allPostsRead = posts.size() < kPostsPage;
        applyPosts(posts);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_postsState = PostsState::Failed;
        m_postsError = ErrorUtils::errorText(e);
        m_list->reset();
    }
}

QCoro::Task<> CommunityDetailPage::loadPostCounts() {
    QPointer self{this};
    try {
        const QString id = _comm.id;
        const CommunitiesApi::PostCounts counts = co_await m_services.api->countCommunityPosts(id);
        if (!self)
            co_return;
        m_counts = counts;
        updateHeader();
    } catch (const std::exception& e) {
        // The loaded posts stand in for the counts.
        qCDebug(lcCommunities) << "community post counts unreadable:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> CommunityDetailPage::loadMorePosts() {
    return m_more.run([this] { return loadMoreOnce(); });
}

QCoro::Task<> CommunityDetailPage::loadMoreOnce() {
    QPointer self{this};
    if (m_postsState != PostsState::Loaded || m_allPostsRead || _allPosts.isEmpty())
        co_return;
    try {
        const QString id = _comm.id;
        const int offset = int(_allPosts.size());
        const QList<Post> next =
            co_await m_services.api->fetchCommunityPosts(id, kPostsPage, offset);
        if (!self)
            co_return;
        m_allPostsRead = next.size() < kPostsPage;
        if (next.isEmpty())
            co_return;
        QList<Post> all = _allPosts;
        all.append(next);
        applyPosts(all);
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "more community posts unreadable:" << ErrorUtils::errorText(e);
    }
}

void CommunityDetailPage::applyPosts(const QList<Post>& posts) {
    const int scrolled = m_list->scrollOffset();
    _allPosts = posts;
    m_postsState = PostsState::Loaded;
    _categorizePostsByType(_allPosts);
    m_list->reset();
    m_list->setScrollOffset(scrolled);
    refreshChrome();
}

QCoro::Task<> CommunityDetailPage::_refreshAll() {
    QPointer self{this};
    co_await _refreshHeader();
    if (!self)
        co_return;
    spawn(loadPostCounts(), u"community post counts"_s);
    try {
        const QString id = _comm.id;
        // As many as the user had reached, so the refresh keeps their place.
        const int reached = qBound(kPostsPage, int(_allPosts.size()), 200);
        const QList<Post> posts = co_await m_services.api->fetchCommunityPosts(id, reached, 0);
        if (!self)
            co_return;
        m_allPostsRead = posts.size() < reached;
        applyPosts(posts);
    } catch (const std::exception& e) {
        qCDebug(lcCommunities) << "خطأ في تحديث المنشورات: " << ErrorUtils::errorText(e);
    }
}

void CommunityDetailPage::_categorizePostsByType(const QList<Post>& posts) {
    _imagePosts.clear();
    _videoPosts.clear();
    _audioPosts.clear();
    for (const Post& p : posts) {
        if (p.type == PostType::Image)
            _imagePosts.append(p);
        else if (p.type == PostType::Video)
            _videoPosts.append(p);
        else if (p.type == PostType::Audio)
            _audioPosts.append(p);
    }
}

// ---- Actions ----

QCoro::Task<> CommunityDetailPage::_toggleJoin() {
    return m_join.run([this] { return toggleJoinOnce(); });
}

QCoro::Task<> CommunityDetailPage::toggleJoinOnce() {
    QPointer self{this};
    updateHeader();
    CommunitiesApi* api = m_services.api;
    const QString id = _comm.id;
    try {
        if (_isMember) {
            co_await api->leaveCommunity(id);
        } else {
            co_await api->joinCommunity(id);
        }
        if (!self)
            co_return;
        co_await _checkMember();
        if (!self)
            co_return;
        co_await _refreshHeader();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, ErrorUtils::errorText(e));
    }
    // The header reads the finished flight once this event is over.
    if (self)
        updateHeader();
}

QCoro::Task<> CommunityDetailPage::_showMoreOptions() {
    QPointer self{this};
    CommunityUi::ChoiceList menu;
    menu.objectName = u"communityMoreOptions"_s;
    menu.choices = {{u"communityMenuLeave"_s, u"مغادرة المجتمع"_s, u"exit_to_app"_s},
                    {u"communityMenuMembers"_s, u"عرض الأعضاء"_s, u"people"_s},
                    {u"communityMenuReport"_s, u"الإبلاغ عن المجتمع"_s, u"report"_s},
                    {u"communityMenuBlock"_s, u"حظر المجتمع"_s, u"block"_s}};
    const QVariant chosen = co_await CommunityUi::choose(this, menu);
    if (!self)
        co_return;
    const QString key = chosen.toString();
    if (key == u"communityMenuLeave")
        co_await _leaveCommunity();
    else if (key == u"communityMenuMembers")
        _showMembers();
    else if (key == u"communityMenuReport")
        co_await _reportCommunity();
    else if (key == u"communityMenuBlock")
        co_await _blockCommunity();
}

QCoro::Task<> CommunityDetailPage::_leaveCommunity() {
    return leaveOrBlock(false);
}

QCoro::Task<> CommunityDetailPage::_blockCommunity() {
    return leaveOrBlock(true);
}

QCoro::Task<> CommunityDetailPage::leaveOrBlock(bool block) {
    QPointer self{this};
    ConfirmOptions ask;
    if (block) {
        ask.title = u"حظر المجتمع"_s;
        ask.message = u"هل أنت متأكد من رغبتك في حظر هذا المجتمع؟\n\nلن تتمكن من رؤية منشوراته "
                      "أو التفاعل معه بعد الحظر."_s;
        ask.confirmText = u"حظر"_s;
        ask.objectName = u"communityBlockConfirm"_s;
        ask.confirmObjectName = u"communityBlockYes"_s;
    } else {
        ask.title = u"مغادرة المجتمع"_s;
        ask.message = u"هل أنت متأكد من رغبتك في مغادرة هذا المجتمع؟"_s;
        ask.confirmText = u"مغادرة"_s;
        ask.objectName = u"communityLeaveConfirm"_s;
        ask.confirmObjectName = u"communityLeaveYes"_s;
    }
    const bool yes = co_await confirm(this, ask);
    if (!self || !yes)
        co_return;
    try {
        const QString id = _comm.id;
        if (block)
            co_await m_services.api->blockCommunity(id);
        else
            co_await m_services.api->leaveCommunity(id);
        if (!self)
            co_return;
        returnToHub();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, (block ? u"خطأ في حظر المجتمع: "_s : u"خطأ: "_s) +
                                   ErrorUtils::errorText(e));
    }
}

QCoro::Task<> CommunityDetailPage::_reportCommunity() {
    QPointer self{this};
    const QColor red(0xD3, 0x2F, 0x2F);
    CommunityUi::ChoiceList dialog;
    dialog.objectName = u"communityReportDialog"_s;
    dialog.title = u"الإبلاغ عن المجتمع"_s;
    dialog.line = u"اختر سبب الإبلاغ:"_s;
    dialog.dialog = true;
    dialog.cancel = u"إلغاء"_s;
    const QStringList reasons{u"محتوى غير لائق"_s, u"انتهاك حقوق الطبع والنشر"_s, u"محتوى مضلل"_s,
                              u"تحرش أو إساءة"_s, u"سبب آخر"_s};
    const QStringList icons{u"warning"_s, u"copyright"_s, u"info"_s, u"block"_s, u"more_horiz"_s};
    for (int i = 0; i < reasons.size(); ++i)
        dialog.choices.append({reasons.at(i), reasons.at(i), icons.at(i), red});
    const QVariant chosen = co_await CommunityUi::choose(this, dialog);
    if (!self || chosen.toString().isEmpty())
        co_return;
    co_await _submitReport(chosen.toString());
}

QCoro::Task<> CommunityDetailPage::_submitReport(QString reason) {
    QPointer self{this};
    try {
        const QString id = _comm.id;
        co_await m_services.api->reportCommunity(id, reason);
        if (!self)
            co_return;
        CommunityUi::green(
            this, u"تم إرسال البلاغ بنجاح. شكراً لك على المساعدة في الحفاظ على المجتمع آمناً."_s,
            4000);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ في إرسال البلاغ: "_s + ErrorUtils::errorText(e));
    }
}

void CommunityDetailPage::returnToHub() {
    QPointer<Navigator> navigator = &Navigator::of(this);
    const std::function<QWidget*()> hub = m_services.hub;
    // Every page above the first goes (this one too), then a new hub on top of the first.
    for (int guard = 0; navigator && navigator->canGoBack() && guard < 64; ++guard)
        navigator->goBack();
    if (navigator && hub)
        if (QWidget* page = hub())
            navigator->push(page);
}

QCoro::Task<> CommunityDetailPage::_openSettings() {
    QPointer self{this};
    if (!isOwner())
        co_return;
    const QVariant changed =
        co_await Navigator::of(this).push(new CommunitySettingsPage(_comm, m_services));
    if (self && changed.toBool())
        co_await _refreshHeader();
}

void CommunityDetailPage::_openSearch() {
    Navigator::of(this).push(new CommunitySearchPage(_comm, m_services));
}

void CommunityDetailPage::_openShare() {
    BottomSheetOptions options;
    options.maxHeightFraction = 0.95;
    options.background = Qt::transparent;
    showBottomSheet(this, new ShareCommunitySheet(_comm, m_services), options);
}

void CommunityDetailPage::_openCreatePost() {
    if (!_isMember || !_comm.allowMemberPosts)
        return;
    if (!m_services.openComposer) {
        ScreenOpener::showNotAvailable(this, u"منشور في المجتمع"_s);
        return;
    }
    QPointer self{this};
    m_services.openComposer(this, _comm.id, _comm.name, [self] {
        if (self)
            spawn(self->_refreshAll(), u"community refresh"_s);
    });
}

void CommunityDetailPage::_openInviteFollowers() {
    Navigator::of(this).push(new InviteFollowersPage(_comm.id, _comm.name, m_services));
}

void CommunityDetailPage::_showMembers() {
    Navigator::of(this).push(new CommunityMembersPage(_comm, m_services.api));
}

void CommunityDetailPage::_hideCommunityPostLocally(const QString& postId) {
    _allPosts.removeIf([&postId](const Post& p) { return p.id == postId; });
    applyPosts(_allPosts);
}

void CommunityDetailPage::_hideCommunityPostLocallyByUser(const QString& userId) {
    _allPosts.removeIf([&userId](const Post& p) { return p.userId == userId; });
    applyPosts(_allPosts);
}

} // namespace halvio
