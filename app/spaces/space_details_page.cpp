/*
 * Runs the page of one space: it shows the space it was given at once, then replaces it with what
 * the server returns. The constructor builds the title bar, the two side panels and a centre stack
 * of tabs and spinner, then starts loading details and posts. New space data goes through
 * setSpace, which updates the tabs, the chrome and the rebuilt header together, while posts go
 * into _spacePosts and from there to the tabs. The follow toggle, the composer, the edit page and
 * hiding a post all end in one of these two paths.
 */
#include "app/spaces/space_details_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/number_format_util.h"
#include "app/spaces/edit_space_page.h"
#include "app/spaces/invite_space_followers_page.h"
#include "app/spaces/share_space_sheet.h"
#include "app/spaces/space_followers_page.h"
#include "app/spaces/space_header_widget.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_tabs_widget.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceDetailsPage::SpaceDetailsPage(const Space& space, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_api(services.api->ownedBy(this))
    , _space(space)
    , _isFollowing(space.isFollowing) {
    setObjectName(u"spaceDetailsPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = SpaceUi::titleBar(this, _space.name, &m_title);
    // titleBar has to lay its bar out in a QHBoxLayout, because the two buttons are appended to
    // that row.
    auto* barRow = qobject_cast<QHBoxLayout*>(bar->layout());
    m_newPost = SpaceUi::button(u"منشور جديد"_s, u"add"_s, u"spaceNewPostButton"_s, true, bar);
    connect(m_newPost, &QPushButton::clicked, this, [this] { _openNewPostSheet(); });
    barRow->addWidget(m_newPost);
    auto* share = new QToolButton(bar);
    share->setObjectName(u"spaceShareButton"_s);
    share->setToolTip(u"مشاركة المساحة"_s);
    share->setIcon(Icons::icon(u"share"_s, AppTheme::getIconColor(this)));
    connect(share, &QToolButton::clicked, this, [this] { _shareSpace(); });
    barRow->addWidget(share);
    column->addWidget(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    m_infoPanel = buildInfoPanel();
    body->addWidget(m_infoPanel);
    m_center = new QStackedWidget(this);
    m_center->setMaximumWidth(980);
    SpaceTabsWidget::Leading leading;
    // Row 0 is the header and row 1 the draft strip. An owner with draftsWidget set gets 2 rows, a
    // reader without publishing rights gets 1. Both are evaluated on demand, so a change of rights
    // in _space shows at the next count.
    leading.count = [this] { return 1 + ((_canPostInSpace() && m_services.draftsWidget) ? 1 : 0); };
    leading.build = [this](int index) -> QWidget* {
        if (index == 0)
            return buildHeader();
        // The strip keeps this callback and may call it later, so it holds a guarded pointer
        // instead of a bare this.
        QPointer self{this};
        return m_services.draftsWidget(_space.id, _space.name, [self] {
            if (self)
                spawn(self->_loadSpacePosts(), u"space posts"_s);
        });
    };
    m_tabs = new SpaceTabsWidget(
        services, leading, [this]() -> QCoro::Task<> { return _loadSpacePosts(); },
        [this](QString id) { _hideSpacePostLocally(id); }, m_center);
    m_tabs->setSpace(_space);
    // The order of adding fixes the stack indexes that refreshChrome relies on: the tabs are 0 and
    // the spinner is 1.
    m_center->addWidget(m_tabs);
    auto* spinnerBox = new QWidget(m_center);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    spinnerBox->setObjectName(u"spaceBusy"_s);
    m_center->addWidget(spinnerBox);
    body->addWidget(m_center, 1);
    m_actionsPanel = buildActionsPanel();
    body->addWidget(m_actionsPanel);
    column->addLayout(body, 1);

    // Must come after both panels, the title and the stack exist, since refreshChrome writes to
    // all of them without null checks.
    refreshChrome();
    spawn(_loadSpaceDetails(), u"space details"_s);
    spawn(_loadSpacePosts(), u"space posts"_s);
    if (m_services.postsRefresh)
        m_services.postsRefresh->listen(
            this, [this](int) { spawn(_loadSpacePosts(), u"space posts"_s); });
}

SpaceDetailsPage::~SpaceDetailsPage() = default;

// Measures the top-level window and not the page, so the choice does not depend on how much room
// the page itself has: 1319 pixels gives false, 1320 gives true.
bool SpaceDetailsPage::showsSidePanels() const {
    return window()->width() >= kWideFrom;
}

// The panels are built hidden; this is where they become visible, and the test is repeated at each
// resize.
void SpaceDetailsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = showsSidePanels();
    m_infoPanel->setVisible(wide);
    m_actionsPanel->setVisible(wide);
}

// Makes a new header from the present _space, _isFollowing and tab, so a header does not update
// itself: a change shows once the tabs rebuild their rows. The callbacks test self because they
// may be called after the page is gone.
QWidget* SpaceDetailsPage::buildHeader() {
    SpaceHeaderWidget::Actions actions;
    QPointer self{this};
    actions.onFollowToggle = [self] {
        if (self)
            spawn(self->_toggleFollow(), u"space follow"_s);
    };
    actions.onInviteFollowers = [self] {
        if (self)
            self->_openInviteFollowers();
    };
    actions.onEditSpace = [self] {
        if (self)
            self->_openEditSpace();
    };
    actions.onSpaceUpdated = [self](const Space& s) {
        if (self)
            self->setSpace(s);
    };
    // The list rebuilds its rows, this header among them: switch once the tap is over.
    actions.onTabSelected = [self](int tab) {
        QMetaObject::invokeMethod(
            self,
            [self, tab] {
                if (self && self->m_tabs)
                    self->m_tabs->setTab(tab);
            },
            Qt::QueuedConnection);
    };
    // The list builds its first rows while it is being made, before m_tabs is set.
    const int tab = m_tabs ? m_tabs->tab() : int(SpaceTabsWidget::Posts);
    return new SpaceHeaderWidget(_space, _space.isOwner, _isFollowing, tab, m_services, actions);
}

QWidget* SpaceDetailsPage::buildInfoPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"spaceInfoPanel"_s);
    panel->setFixedWidth(260);
    auto* column = new QVBoxLayout(panel);
    QVBoxLayout* body = nullptr;
    column->addWidget(SpaceUi::card(panel, &body, u"إحصائيات المساحة"_s));
    m_infoText = SpaceUi::label(QString(), panel);
    m_infoText->setObjectName(u"spaceInfoLines"_s);
    body->addWidget(m_infoText);
    // The second card call points body at the new card's layout, so the description label lands
    // there and not under the statistics.
    column->addWidget(SpaceUi::card(panel, &body, u"وصف المساحة"_s));
    m_descriptionText = SpaceUi::label(QString(), panel);
    m_descriptionText->setObjectName(u"spaceInfoDescription"_s);
    body->addWidget(m_descriptionText);
    column->addStretch(1);
    panel->hide();
    return panel;
}

QWidget* SpaceDetailsPage::buildActionsPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(u"spaceActionsPanel"_s);
    panel->setFixedWidth(260);
    auto* column = new QVBoxLayout(panel);
    // Captures the panel and column pointers by value; run is moved into the connection, which
    // ends when the page is destroyed because this is its context.
    const auto tile = [this, panel, column](const QString& text, const QString& icon,
                                            const QString& name, std::function<void()> run) {
        auto* b = SpaceUi::button(text, icon, name, false, panel);
        connect(b, &QPushButton::clicked, this, std::move(run));
        column->addWidget(b);
    };
    tile(u"عرض المتابعين"_s, u"people"_s, u"spaceShowFollowersTile"_s,
         [this] { _showFollowers(); });
    tile(u"مشاركة المساحة"_s, u"share"_s, u"spaceShareTile"_s, [this] { _shareSpace(); });
    tile(u"تحديث المحتوى"_s, u"refresh"_s, u"spaceRefreshTile"_s,
         [this] { spawn(_loadSpacePosts(), u"space posts"_s); });
    column->addStretch(1);
    panel->hide();
    return panel;
}

// Brings the title, the publish button, the panel texts and the visible stack page in line with
// _space and _isLoading. Call it after changing either of them. The publish button needs both the
// right to post and a composer to open.
void SpaceDetailsPage::refreshChrome() {
    m_title->setText(_space.name);
    m_newPost->setVisible(_canPostInSpace() && bool(m_services.openComposer));
    m_infoText->setText(u"المتابعون: "_s + NumberFormatUtil::prettyCount(_space.followersCount) +
                        u"\nالمنشورات: "_s + NumberFormatUtil::prettyCount(_space.postsCount) +
                        u"\nالنوع: "_s + SpaceUi::privacyLabel(int(_space.privacy)));
    // Trimming serves only the test for a blank description; a description with text is shown with
    // its own spacing.
    const QString description = _space.description.trimmed();
    m_descriptionText->setText(description.isEmpty() ? u"لا يوجد وصف بعد."_s : _space.description);
    m_center->setCurrentIndex(_isLoading ? 1 : 0);
}

// The one path for replacing the space. _space is assigned first because the header is built from
// it, and rebuild comes last. The header also reads _isFollowing, so callers that change the
// follow state set it before calling.
void SpaceDetailsPage::setSpace(const Space& space) {
    _space = space;
    m_tabs->setSpace(_space);
    refreshChrome();
    m_tabs->rebuild();
}

// When the server returns no space, the page keeps showing the one it has. The id is copied
// because _space can be replaced while the request runs.
QCoro::Task<> SpaceDetailsPage::_loadSpaceDetails() {
    QPointer self{this};
    const QString id = _space.id;
    const std::optional<Space> loaded = co_await m_api->getSpaceDetails(id);
    if (!self || !loaded)
        co_return;
    _isFollowing = loaded->isFollowing;
    setSpace(*loaded);
}

// Replaces the whole list. There is no catch here: a failed fetch leaves _spacePosts as it was and
// the exception passes to the caller of the task.
QCoro::Task<> SpaceDetailsPage::_loadSpacePosts() {
    QPointer self{this};
    const QString id = _space.id;
    const QList<Post> posts = co_await m_api->fetchPostsBySpace(id);
    if (!self)
        co_return;
    _spacePosts = posts;
    m_tabs->setPosts(_spacePosts);
}

QCoro::Task<> SpaceDetailsPage::_toggleFollow() {
    return m_follow.run([this] { return toggleFollowOnce(); });
}

// Shows the spinner, awaits the server's answer and applies it to a copy of the space. A failure
// shows its message and leaves _space and _isFollowing unchanged.
QCoro::Task<> SpaceDetailsPage::toggleFollowOnce() {
    QPointer self{this};
    _isLoading = true;
    refreshChrome();
    try {
        const QString id = _space.id;
        const bool following = co_await m_api->toggleSpaceFollow(id);
        if (!self)
            co_return;
        // Both flags are set before setSpace: it rebuilds the header from _isFollowing and picks
        // the stack page from _isLoading, so a late reset would leave the spinner showing.
        _isFollowing = following;
        _isLoading = false;
        Space::Changes c;
        c.isFollowing = following;
        // Following at 57 gives 58; unfollowing at 0 would give -1 and is held at 0.
        c.followersCount = std::max<qint64>(0, _space.followersCount + (following ? 1 : -1));
        setSpace(_space.copyWith(c));
        if (following)
            SpaceUi::success(this, u"تمت متابعة المساحة"_s);
        else
            SpaceUi::neutral(this, u"تم إلغاء متابعة المساحة"_s, QColor(0xFB, 0x8C, 0x00));
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    _isLoading = false;
    refreshChrome();
}

// The right to post is tested again here even though refreshChrome hides the button without it, so
// a direct call gets a message instead of the composer.
void SpaceDetailsPage::_openNewPostSheet() {
    if (!_canPostInSpace()) {
        SpaceUi::failure(this, u"ليس لديك صلاحية للنشر في هذه المساحة"_s);
        return;
    }
    if (!m_services.openComposer)
        return;
    QPointer self{this};
    m_services.openComposer(this, _space.id, _space.name, [self] {
        if (!self)
            return;
        // A new post changes the list and may change the space's counts, so both are loaded again.
        spawn(self->_loadSpacePosts(), u"space posts"_s);
        spawn(self->_loadSpaceDetails(), u"space details"_s);
    });
}

// The result of the edit page is ignored: the details are reloaded whenever it closes, whether or
// not something was saved.
void SpaceDetailsPage::_openEditSpace() {
    QPointer self{this};
    Navigator::of(this)
        .push(new EditSpacePage(_space, m_services))
        .then(this, [self](const QVariant&) {
            if (self)
                spawn(self->_loadSpaceDetails(), u"space details"_s);
        });
}

void SpaceDetailsPage::_openInviteFollowers() {
    if (!_space.isOwner)
        return;
    Navigator::of(this).push(new InviteSpaceFollowersPage(_space.id, _space.name, m_services));
}

void SpaceDetailsPage::_showFollowers() {
    Navigator::of(this).push(new SpaceFollowersPage(_space, m_services));
}

void SpaceDetailsPage::_shareSpace() {
    BottomSheetOptions options;
    options.maxHeightFraction = 0.95;
    showBottomSheet(this, new ShareSpaceSheet(_space, m_services), options);
}

// Removes the post from the local list without fetching posts again, then reloads the details so
// the counts come from the server. An id that is not in the list removes nothing.
void SpaceDetailsPage::_hideSpacePostLocally(const QString& postId) {
    _spacePosts.removeIf([&postId](const Post& p) { return p.id == postId; });
    m_tabs->setPosts(_spacePosts);
    spawn(_loadSpaceDetails(), u"space details"_s);
}

} // namespace halvio
