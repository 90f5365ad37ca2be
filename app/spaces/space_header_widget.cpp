/*
 * Draws the top of a space's page and starts the actions offered there. The constructor builds the
 * cover area, the information block and the tab bar from its own copy of the space, then loads the
 * follower pictures in the background. Following, inviting, editing and tab changes are handed to
 * the callbacks in m_actions, while followers, statistics and settings open as new pages. Changing
 * a picture runs as one coroutine from the source sheet to the upload and ends by passing an
 * updated space to onSpaceUpdated. Coroutines and late callbacks hold a QPointer, because the
 * header can be destroyed while they wait.
 */
#include "app/spaces/space_header_widget.h"

#include "app/core/app_theme.h"
#include "app/core/number_format_util.h"
#include "app/core/screen_opener.h"
#include "app/media/cached_image.h"
#include "app/spaces/space_followers_page.h"
#include "app/spaces/space_image_rules.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_settings_page.h"
#include "app/spaces/space_statistics_page.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "app/spaces/spaces_tables.h"
#include "platform/media/camera_capture.h"
#include "platform/media/device_camera_capture.h"
#include "platform/media/media_error.h"
#include "platform/media/media_picker.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The band behind the cover: the picture, else a gradient with the dashboard mark.
class CoverBand : public QWidget {
public:
    // With a cover address the layout lets CachedImage fill the band, and m_hasPicture turns the
    // painted background off; an absent or blank address leaves the painting to paintEvent.
    CoverBand(const std::optional<QString>& cover, QWidget* parent)
        : QWidget(parent) {
        setObjectName(u"spaceCover"_s);
        setFixedHeight(120);
        if (cover && !cover->trimmed().isEmpty()) {
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* image = new CachedImage(QUrl(*cover), CachedImage::Fit::Cover, -1, 120, this);
            image->setObjectName(u"spaceCoverImage"_s);
            layout->addWidget(image);
            m_hasPicture = true;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_hasPicture)
            return;
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x90, 0xCA, 0xF9));
        g.setColorAt(1, QColor(0xCE, 0x93, 0xD8));
        p.fillRect(rect(), g);
        const int s = 64;
        // Centres the 64-pixel mark: in a band 640 wide and 120 high it starts at (640 - 64) / 2 =
        // 288 and (120 - 64) / 2 = 28.
        p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                     Icons::pixmap(u"dashboard"_s, QColor(255, 255, 255, 150), s));
    }

private:
    bool m_hasPicture = false;
};

// A label that runs an action when clicked.
class TapLabel : public QLabel {
public:
    TapLabel(const QString& text, std::function<void()> tap, QWidget* parent)
        : QLabel(text, parent)
        , m_tap(std::move(tap)) {
        setCursor(Qt::PointingHandCursor);
        // Plain text keeps markup characters in the text from being rendered as rich text.
        setTextFormat(Qt::PlainText);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

} // namespace

// services is kept by reference and must outlive the header. buildInfo has to run before
// _loadPreview is started, because it creates the m_previewRow that the preview fills.
SpaceHeaderWidget::SpaceHeaderWidget(const Space& space, bool isOwner, bool isFollowing, int tab,
                                     SpaceServices& services, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_isOwner(isOwner)
    , m_isFollowing(isFollowing)
    , m_tab(tab)
    , m_services(services)
    , m_actions(std::move(actions))
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"spaceHeader"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildCover());
    column->addWidget(buildInfo());
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"spaceTabBar"_s);
    m_tabs->setExpanding(true);
    const QStringList icons{u"article"_s, u"video_library"_s, u"photo_library"_s, u"link"_s,
                            u"info"_s};
    // The icons are matched to the labels by position, so both lists need the same length and
    // order; a sixth label without an icon would index past the end.
    for (int i = 0; i < tabLabels().size(); ++i)
        m_tabs->addTab(Icons::icon(icons[i], QColor(0x1E, 0x88, 0xE5), 18), tabLabels()[i]);
    // The starting tab is set before the signal is connected, so building the header does not call
    // onTabSelected.
    m_tabs->setCurrentIndex(m_tab);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (i != m_tab && m_actions.onTabSelected)
            m_actions.onTabSelected(i);
    });
    column->addWidget(m_tabs);
    spawn(_loadPreview(), u"space follower preview"_s);
}

SpaceHeaderWidget::~SpaceHeaderWidget() = default;

const QStringList& SpaceHeaderWidget::tabLabels() {
    static const QStringList labels{u"المنشورات"_s, u"الفيديوهات"_s, u"الصور"_s, u"الروابط"_s,
                                    u"حول"_s};
    return labels;
}

// The area has no layout: band, avatar and badge are placed by hand when it is resized. The band
// takes the top 120 of 180 pixels, and the 100-pixel avatar starts at 70, so its upper 50 pixels
// overlap the band and it ends at 170.
QWidget* SpaceHeaderWidget::buildCover() {
    auto* area = new QWidget(this);
    area->setFixedHeight(180);
    auto* band = new CoverBand(m_space.coverImage, area);
    // A provisional width until the first resize event gives the real one.
    band->setGeometry(0, 0, 2000, 120);
    auto* avatar = SpaceUi::roundPicture(m_space.avatar(), 100, u"dashboard"_s, area);
    avatar->setObjectName(u"spaceAvatar"_s);
    // Right-to-left: the avatar sits near the start (right) edge.
    auto place = [area, band, avatar] {
        band->setGeometry(0, 0, area->width(), 120);
        avatar->move(area->width() - 100 - 20, 70);
    };
    // Calls fn on each resize of the widget it watches; returning false lets that widget still
    // receive the event.
    struct Relayout : QObject {
        std::function<void()> fn;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize)
                fn();
            return false;
        }
    };
    auto* relayout = new Relayout;
    // As a child of the area the filter lives no longer than the area, whose raw pointer and those
    // of its children are captured in fn.
    relayout->setParent(area);
    relayout->fn = place;
    area->installEventFilter(relayout);
    if (m_isOwner) {
        auto* cover = new QToolButton(area);
        cover->setObjectName(u"spaceChangeCover"_s);
        cover->setIcon(Icons::icon(u"photo_camera"_s, Qt::white, 20));
        cover->setToolTip(u"تغيير صورة الغلاف"_s);
        cover->setStyleSheet(u"QToolButton{background:%1;border-radius:16px;padding:6px;}"_s.arg(
            AppTheme::css(QColor(0, 0, 0, 120))));
        cover->move(12, 12);
        connect(cover, &QToolButton::clicked, this,
                [this] { spawn(_changeImage(true), u"space cover"_s); });
        auto* badge = new QToolButton(area);
        badge->setObjectName(u"spaceChangeAvatar"_s);
        badge->setIcon(Icons::icon(u"photo_camera"_s, Qt::white, 16));
        badge->setToolTip(u"تغيير صورة المساحة"_s);
        badge->setStyleSheet(u"QToolButton{background:%1;border-radius:14px;padding:4px;}"_s.arg(
            AppTheme::css(QColor(0x1E, 0x88, 0xE5))));
        // Takes over from place for the owner and calls it first. In an area 600 wide the avatar
        // starts at x 480 and the badge lands at x 484 and y 140, over the avatar's lower left
        // part; raise keeps it above the avatar.
        auto placeBadge = [area, badge, place] {
            place();
            badge->move(area->width() - 120 + 4, 140);
            badge->raise();
        };
        relayout->fn = placeBadge;
        connect(badge, &QToolButton::clicked, this,
                [this] { spawn(_changeImage(false), u"space avatar"_s); });
    }
    return area;
}

QWidget* SpaceHeaderWidget::buildInfo() {
    auto* info = new QWidget(this);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(8);

    auto* nameRow = new QHBoxLayout;
    auto* name = SpaceUi::label(m_space.name, info, true);
    name->setObjectName(u"spaceName"_s);
    name->setWordWrap(false);
    QFont f = name->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    name->setFont(f);
    nameRow->addWidget(name);
    if (m_space.isVerified) {
        auto* badge = new QLabel(info);
        badge->setObjectName(u"spaceVerifiedBadge"_s);
        badge->setPixmap(Icons::pixmap(u"verified"_s, QColor(0x1E, 0x88, 0xE5), 18));
        nameRow->addWidget(badge);
    }
    if (m_space.isGoldVerified) {
        auto* badge = new QLabel(info);
        badge->setObjectName(u"spaceGoldBadge"_s);
        badge->setPixmap(Icons::pixmap(u"verified"_s, QColor(0xFF, 0xB3, 0x00), 18));
        nameRow->addWidget(badge);
    }
    if (m_space.username && !m_space.username->isEmpty()) {
        auto* handle =
            SpaceUi::label(TextDirection::isolate(u"@"_s + *m_space.username), info, false, true);
        handle->setObjectName(u"spaceUsername"_s);
        nameRow->addWidget(handle);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);

    auto* preview = new QWidget(info);
    preview->setObjectName(u"spaceFollowerPreview"_s);
    m_previewRow = new QHBoxLayout(preview);
    m_previewRow->setContentsMargins(0, 0, 0, 0);
    m_previewRow->setSpacing(-6);
    column->addWidget(preview);

    auto* stats = new QHBoxLayout;
    auto* chip = SpaceUi::label(SpaceEnums::label(m_space.category), info);
    chip->setObjectName(u"spaceCategoryChip"_s);
    chip->setWordWrap(false);
    chip->setStyleSheet(
        u"QLabel{background:%1;color:%2;border-radius:10px;padding:3px 10px;}"_s.arg(
            AppTheme::css(QColor(0xE3, 0xF2, 0xFD)), AppTheme::css(QColor(0x15, 0x65, 0xC0))));
    stats->addWidget(chip);
    auto* followers = new TapLabel(
        NumberFormatUtil::prettyCount(m_space.followersCount) + u" متابع"_s,
        [this] { _openSpaceFollowers(); }, info);
    followers->setObjectName(u"spaceFollowersCount"_s);
    stats->addWidget(followers);
    auto* posts = new TapLabel(
        NumberFormatUtil::prettyCount(m_space.postsCount) + u" منشور"_s,
        [this] { _openSpaceStatistics(); }, info);
    posts->setObjectName(u"spacePostsCount"_s);
    stats->addWidget(posts);
    stats->addStretch(1);
    column->addLayout(stats);

    if (!m_space.description.isEmpty()) {
        auto* box = SpaceUi::label(m_space.description, info);
        box->setObjectName(u"spaceDescription"_s);
        // The category colour serves twice: at full strength for the bar on the right edge, and at
        // alpha 30 of 255, about 12 percent, for the background.
        const QColor c = SpaceEnums::colour(m_space.category);
        box->setStyleSheet(
            u"QLabel{background:%1;border-right:4px solid %2;border-radius:8px;padding:8px;}"_s.arg(
                AppTheme::css(QColor(c.red(), c.green(), c.blue(), 30)), AppTheme::css(c)));
        column->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    // Visitors get the follow button; owners get create, invite and edit. A click on follow is
    // only reported through the actions: the button keeps the text and icon chosen from
    // m_isFollowing when it was built, so showing a new state takes a new header.
    if (!m_isOwner) {
        auto* follow = SpaceUi::button(m_isFollowing ? u"متابع"_s : u"متابعة"_s,
                                       m_isFollowing ? u"check"_s : u"person_add"_s,
                                       u"spaceFollowButton"_s, !m_isFollowing, info);
        connect(follow, &QPushButton::clicked, this, [this] {
            if (m_actions.onFollowToggle)
                m_actions.onFollowToggle();
        });
        buttons->addWidget(follow);
    } else {
        if (m_services.openComposer) {
            auto* create =
                SpaceUi::button(u"منشور جديد"_s, u"edit"_s, u"spaceHeaderNewPost"_s, true, info);
            connect(create, &QPushButton::clicked, this, [this] { _openCreatePost(); });
            buttons->addWidget(create);
        }
        auto* invite =
            SpaceUi::button(u"دعوة"_s, u"person_add"_s, u"spaceInviteButton"_s, false, info);
        connect(invite, &QPushButton::clicked, this, [this] {
            if (m_actions.onInviteFollowers)
                m_actions.onInviteFollowers();
        });
        buttons->addWidget(invite);
        auto* edit =
            SpaceUi::button(u"تعديل المساحة"_s, u"edit"_s, u"spaceEditButton"_s, false, info);
        connect(edit, &QPushButton::clicked, this, [this] {
            if (m_actions.onEditSpace)
                m_actions.onEditSpace();
        });
        buttons->addWidget(edit);
    }
    auto* more = new QToolButton(info);
    more->setObjectName(u"spaceMoreButton"_s);
    more->setToolTip(u"المزيد"_s);
    more->setIcon(Icons::icon(u"more_horiz"_s, AppTheme::getIconColor(this)));
    connect(more, &QToolButton::clicked, this, [this] { _showMoreOptions(); });
    buttons->addWidget(more);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return info;
}

// Only the first eight people returned are examined, and those without a picture are not replaced
// by later ones, while total counts everyone. With 20 followers, of whom 6 of the first eight have
// pictures, it gives 6 addresses and a total of 20.
QCoro::Task<SpaceHeaderWidget::FollowerPreview> SpaceHeaderWidget::_fetchSpaceFollowersProfiles() {
    FollowerPreview out;
    const QList<SpacePerson> people = co_await m_api->getSpaceFollowers(m_space.id);
    out.total = int(people.size());
    // The literal text "null" counts as no picture, just like an empty address.
    for (const SpacePerson& p : people.mid(0, 8))
        if (!p.avatarUrl.isEmpty() && p.avatarUrl != u"null")
            out.avatars.append(p.avatarUrl);
    co_return out;
}

QCoro::Task<> SpaceHeaderWidget::_loadPreview() {
    QPointer self{this};
    const FollowerPreview preview = co_await _fetchSpaceFollowersProfiles();
    // The header may have gone during the wait. With no pictures the row stays empty, and even the
    // count is left out.
    if (!self || preview.avatars.isEmpty())
        co_return;
    for (const QString& url : preview.avatars)
        m_previewRow->addWidget(SpaceUi::roundPicture(url, 36, u"person"_s, this));
    // The bubble counts everyone not pictured, including those among the first eight without a
    // picture: 20 followers and 6 pictures give "+14".
    if (preview.avatars.size() < preview.total) {
        auto* more =
            new QLabel(u"+"_s + QString::number(preview.total - preview.avatars.size()), this);
        more->setObjectName(u"spaceFollowerMore"_s);
        more->setFixedSize(36, 36);
        more->setAlignment(Qt::AlignCenter);
        more->setStyleSheet(
            u"QLabel{background:%1;color:%2;border:2px solid %2;border-radius:18px;font-weight:bold;}"_s
                .arg(AppTheme::css(QColor(0x61, 0x61, 0x61)), AppTheme::css(QColor(Qt::white))));
        m_previewRow->addWidget(more);
    }
    auto* open = new TapLabel(
        QString(), [this] { _openSpaceFollowers(); }, this);
    open->setFixedWidth(1);
    m_previewRow->addWidget(open);
    m_previewRow->addStretch(1);
}

void SpaceHeaderWidget::_openCreatePost() {
    if (!m_services.openComposer)
        return;
    // The composer may run this callback after the header is gone, so the callback holds a
    // QPointer and shows the message only if the header still exists.
    QPointer self{this};
    m_services.openComposer(this, m_space.id, m_space.name, [self] {
        if (self)
            SpaceUi::success(self, u"تم إنشاء المنشور"_s);
    });
}

// The sheet answers with the key of the chosen entry, and a key that matches none of the three
// pages does nothing. Settings is offered to the owner only.
void SpaceHeaderWidget::_showMoreOptions() {
    QList<SpaceUi::Choice> choices;
    if (m_isOwner)
        choices = {{u"settings"_s, u"إعدادات المساحة"_s, u"settings"_s},
                   {u"statistics"_s, u"الإحصائيات"_s, u"bar_chart"_s},
                   {u"followers"_s, u"إدارة المتابعين"_s, u"people"_s}};
    else
        // Reporting and blocking a space have no backend yet: they are not offered.
        choices = {{u"followers"_s, u"عرض المتابعين"_s, u"people"_s},
                   {u"statistics"_s, u"الإحصائيات"_s, u"bar_chart"_s}};
    QPointer self{this};
    QCoro::connect(SpaceUi::choose(this, u"spaceMoreSheet"_s, choices), this,
                   [self](const QString& key) {
                       if (!self)
                           return;
                       if (key == u"settings")
                           self->_openSpaceSettings();
                       else if (key == u"statistics")
                           self->_openSpaceStatistics();
                       else if (key == u"followers")
                           self->_openSpaceFollowers();
                   });
}

void SpaceHeaderWidget::_openSpaceFollowers() {
    Navigator::of(this).push(new SpaceFollowersPage(m_space, m_services));
}

void SpaceHeaderWidget::_openSpaceStatistics() {
    Navigator::of(this).push(new SpaceStatisticsPage(m_space, m_services));
}

void SpaceHeaderWidget::_openSpaceSettings() {
    Navigator::of(this).push(new SpaceSettingsPage(m_space, m_services));
}

// Both pictures share m_imageChange, so a cover change and an avatar change do not overlap either.
QCoro::Task<> SpaceHeaderWidget::_changeImage(bool cover) {
    // One picture change at a time, from the sheet to the end of the upload.
    return m_imageChange.run([this, cover] { return changeImageOnce(cover); });
}

// Asks for a source, obtains a file path, has SpaceImageRules shrink and encode the picture,
// uploads the bytes and reports the updated space. After each wait self is tested before a member
// is used. A return added after the flag is set must clear _isUpdatingImage if the header still
// exists.
QCoro::Task<> SpaceHeaderWidget::changeImageOnce(bool cover) {
    QPointer self{this};
    const QList<SpaceUi::Choice> choices{{u"gallery"_s, u"اختيار من المعرض"_s, u"photo_library"_s},
                                         {u"camera"_s, u"التقاط صورة"_s, u"photo_camera"_s},
                                         {u"cancel"_s, u"إلغاء"_s, u"close"_s}};
    const QString source = co_await SpaceUi::choose(this, u"spaceImageSource"_s, choices);
    if (!self || source.isEmpty() || source == u"cancel")
        co_return;
    // Set only after a source is chosen, so isUpdatingImage is still false while the sheet is
    // open.
    _isUpdatingImage = true;
    std::optional<QString> path;
    if (source == u"camera") {
        // The fallback camera is owned by the coroutine's frame, so it stays alive during the wait
        // below; a camera from the services is only borrowed. The picker branch follows the same
        // pattern.
        std::unique_ptr<media::CameraCapture> ownCamera;
        media::CameraCapture* camera = m_services.camera;
        if (!camera) {
            ownCamera = std::make_unique<media::DeviceCameraCapture>();
            camera = ownCamera.get();
        }
        try {
            path = co_await camera->takePhoto(this);
        } catch (const media::MediaError& e) {
            if (!self)
                co_return;
            _isUpdatingImage = false;
            SpaceUi::failure(this, QString::fromUtf8(e.what()));
            co_return;
        }
    } else {
        std::unique_ptr<media::DesktopMediaPicker> own;
        media::MediaPicker* picker = m_services.picker;
        if (!picker) {
            own = std::make_unique<media::DesktopMediaPicker>();
            picker = own.get();
        }
        path = co_await picker->pickFile(this, media::MediaPicker::Kind::Image);
    }
    if (!self)
        co_return;
    if (!path) {
        _isUpdatingImage = false;
        co_return;
    }
    // The longest side allowed is 1920 pixels for a cover and 500 for an avatar, so a 4000 by 3000
    // photo becomes 1920 by 1440 or 500 by 375.
    const auto prepared = SpaceImageRules::prepare(*path, cover ? 1920 : 500);
    // prepare returns either a message to show or the encoded bytes, so the message is tested
    // first; getting the bytes from a refusal would throw.
    if (const QString* refusal = std::get_if<QString>(&prepared)) {
        SpaceUi::failure(this, *refusal);
        _isUpdatingImage = false;
        co_return;
    }
    const QByteArray bytes = std::get<QByteArray>(prepared);
    try {
        const QString id = m_space.id;
        QString url;
        if (cover)
            url = co_await m_api->updateSpaceCover(id, bytes);
        else
            url = co_await m_api->updateSpaceAvatar(id, bytes);
        if (!self)
            co_return;
        // Only the picture that changed is set in the changes. m_space itself is not replaced: the
        // updated copy leaves only through onSpaceUpdated.
        Space::Changes c;
        if (cover)
            c.coverImage = url;
        else
            c.profileImage = url;
        const Space updated = m_space.copyWith(c);
        SpaceUi::success(this, cover ? u"تم تحديث صورة الغلاف بنجاح"_s
                                     : u"تم تحديث صورة الملف الشخصي بنجاح"_s);
        // Cleared before the callback, so that code reacting to the update sees isUpdatingImage as
        // false. No member is used once the callback returns.
        _isUpdatingImage = false;
        if (m_actions.onSpaceUpdated)
            m_actions.onSpaceUpdated(updated);
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        const QString fallback = cover ? u"خطأ في تحديث صورة الغلاف"_s : u"خطأ في تحديث الصورة"_s;
        const QString text = QString::fromUtf8(e.what());
        SpaceUi::failure(this, text.isEmpty() ? fallback : text);
    }
    // Reached only after a failed upload; the success path has already returned.
    if (self)
        _isUpdatingImage = false;
}

} // namespace halvio
