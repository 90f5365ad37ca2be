/*
 * Builds the contents of a bottom sheet with a user's level and medals, and opens it. Control
 * enters at show(), which refreshes the medal keys through a loader, constructs the sheet from the
 * profile state and those keys, and waits for the sheet's result. The constructor gets the level
 * from levelOf(), which feeds the numbers picked by countsOf() to UserLevelSystem. The state is
 * read during construction and not kept, so an open sheet does not follow later profile changes.
 */
#include "app/profiles/card/badges_sheet.h"

#include "app/core/screen_opener.h"
#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/wrap_layout.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The shipped picture at `path`, else the Material icon `fallback`.
QPixmap badgePicture(const QString& path, const QString& fallback, const QColor& color, int size,
                     qreal dpr) {
    // The resource path is tried before the plain file path: for `a.png` first `:/a.png`, then
    // `a.png`. The icon is drawn only when neither exists. `size` is in logical pixels; `dpr`
    // keeps the picture sharp on dense screens.
    for (const QString& candidate : QStringList{u":/"_s + path, path})
        if (QFile::exists(candidate))
            return QIcon(candidate).pixmap(QSize(size, size), dpr);
    return Icons::pixmap(fallback, color, size, dpr);
}

// Gives nullopt both for a missing key and for a JSON null, so that countsOf() can fall back with
// value_or(). A stored 0 is not treated as missing.
std::optional<qint64> badgeStat(const ProfileViewState& state, const QString& key) {
    if (!state.stats || !state.stats->contains(key))
        return std::nullopt;
    const QJsonValue v = state.stats->value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return ProfileCardText::countOf(v);
}

} // namespace

// Loaded stats take precedence over the counts of the screen. With stats where `posts` is null and
// `views` is missing, a postsCount of 5 and postsViews of 300 give 5 posts and 300 views. A
// missing `followers` in loaded stats counts as 0; the row's followers_count is used only when no
// stats are loaded.
BadgesSheet::Counts BadgesSheet::countsOf(const ProfileViewState& state) {
    Counts c;
    if (!state.stats) {
        c.followers = ProfileCardText::countOf(state.field(u"followers_count"_s));
        c.posts = state.postsCount;
        c.views = state.postsViews;
        return c;
    }
    c.followers = badgeStat(state, u"followers"_s).value_or(0);
    c.posts = badgeStat(state, u"posts"_s).value_or(state.postsCount);
    c.views = badgeStat(state, u"views"_s).value_or(state.postsViews);
    return c;
}

UserLevel BadgesSheet::levelOf(const ProfileViewState& state) {
    const Counts c = countsOf(state);
    return UserLevelSystem::calculateUserLevel(c.followers, c.posts, c.views);
}

QString BadgesSheet::levelTitle(UserLevel level) {
    return u"المستوى "_s + QString::number(UserLevelSystem::levelNumber(level)) + u" - "_s +
           UserLevelSystem::getLevelInfo(level).name;
}

QString BadgesSheet::resolvedUserId(const ProfileViewState& state) {
    const QString id = ProfileCardText::textOf(state.field(u"id"_s));
    return id.isEmpty() ? state.userId : id;
}

BadgesSheet::BadgesSheet(const ProfileViewState& state, const QStringList& medalKeys,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"badgesSheet"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(12);
    const qreal dpr = devicePixelRatioF();

    const UserLevel level = levelOf(state);
    const UserLevelInfo& info = UserLevelSystem::getLevelInfo(level);
    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        u"background: %1; border-radius: 24px;"_s.arg(info.color.lighter(170).name()));
    icon->setPixmap(badgePicture(info.iconPath, u"military_tech"_s, info.color, 32, dpr));
    levelRow->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* title = ProfileCardStyle::label(levelTitle(level), 16, QFont::Bold, {}, this);
    title->setObjectName(u"levelTitle"_s);
    texts->addWidget(title);
    texts->addWidget(ProfileCardStyle::label(info.description, 13, QFont::Normal,
                                             ProfileCardStyle::secondaryText(this), this));
    levelRow->addLayout(texts, 1);
    col->addLayout(levelRow);

    if (!medalKeys.isEmpty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        col->addWidget(line);
        auto* heading = ProfileCardStyle::label(u"ميداليات"_s, 15, QFont::Bold, {}, this);
        heading->setObjectName(u"medalsHeading"_s);
        col->addWidget(heading);
        auto* tiles = new QWidget(this);
        auto* wrap = new WrapLayout(12, 8, tiles);
        // Resolved once and copied into each tile's click handler: `state` belongs to the caller
        // and may be gone by the time a tile is tapped.
        const QString awardsFor = resolvedUserId(state);
        for (const QString& key : medalKeys) {
            // Medal id 8 of LocalAwardsStore maps to this key; it gets no tile here.
            if (key == u"founder")
                continue;
            auto* tile = new QToolButton(tiles);
            tile->setObjectName(u"medal_"_s + key);
            tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            tile->setAutoRaise(true);
            tile->setText(ProfileCardText::medalDisplayName(key));
            const QString asset = ProfileCardText::medalAssetForKey(key);
            if (!asset.isEmpty()) {
                tile->setIcon(
                    QIcon(badgePicture(asset, u"emoji_events"_s, QColor(0xDAA520), 40, dpr)));
                tile->setIconSize(QSize(40, 40));
            }
            QFont f = tile->font();
            f.setPixelSize(12);
            tile->setFont(f);
            // Opens above the sheet, which stays open below it.
            connect(tile, &QToolButton::clicked, tile,
                    [tile, awardsFor] { ScreenOpener::of(tile).openUserAwards(tile, awardsFor); });
            wrap->addWidget(tile);
        }
        col->addWidget(tiles);
    }

    auto* close = new QPushButton(u"إغلاق"_s, this);
    close->setObjectName(u"badgesClose"_s);
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] { closeSheet(this); });
    col->addWidget(close, 0, Qt::AlignLeading);
}

// The state and the keys are taken by value because the coroutine has to own them across its wait,
// when the caller's objects may have changed or gone.
QCoro::Task<> BadgesSheet::show(QWidget* context, ProfileViewState state, QStringList medalKeys,
                                MedalLoader loader) {
    QPointer<QWidget> self{context};
    QStringList keys = medalKeys;
    // The loader runs synchronously, before the sheet exists. An empty answer, whatever its cause,
    // keeps the keys passed in.
    if (loader) {
        const QStringList fresh = loader(state.userId);
        if (!fresh.isEmpty())
            keys = fresh;
    }
    // With the context widget gone there is nothing to open over. The sheet is created after this
    // check, so an early return leaves no parentless widget behind.
    if (!self)
        co_return;
    BottomSheetOptions options;
    options.heightFraction = 0.35;
    options.minDragFraction = 0.2;
    options.maxDragFraction = 0.9;
    auto* sheet = new BadgesSheet(state, keys);
    PageResult result = showBottomSheet(self, sheet, options);
    co_await result;
}

} // namespace halvio
