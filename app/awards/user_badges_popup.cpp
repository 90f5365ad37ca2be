/*
 * Opens a bottom sheet with one user's level and special medals. showUserBadgesPopup() first
 * gathers the data from the local store and the server, and only then calls buildSheet(), so the
 * sheet opens complete. Each server call has its own fallback: without the server's grants the
 * local ones remain, and without counts the level stays unset, which the sheet says in words.
 * medalKeysOf() turns medal ids into the string keys from which buildSheet() makes its tiles.
 */
#include "app/awards/user_badges_popup.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/awards/medal_catalogue.h"
#include "app/badges/local_awards_store.h"
#include "app/badges/user_level_badge.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "platform/ui/bottom_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The picture and label inside leave mouse events unhandled, so Qt passes them up to the tile.
class PopupMedalTile : public QWidget {
public:
    // May be empty. It has to leave the tile alive, as the base handler runs after it.
    std::function<void()> onTap;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
        QWidget::mouseReleaseEvent(event);
    }
};

} // namespace

// Founder goes in front wherever it stands in the list; in the loop its id yields an empty key and
// is passed over. For example 7, 8, 6, 7 gives founder, manager, newcomer.
QStringList UserBadgesPopup::medalKeysOf(const QList<int>& grantedIds) {
    QStringList keys;
    if (grantedIds.contains(MedalCatalogue::kFounder))
        keys.append(u"founder"_s);
    for (int id : grantedIds) {
        const QString key = id == 6 ? u"newcomer"_s : id == 7 ? u"manager"_s : QString();
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QString UserBadgesPopup::title(UserLevel level) {
    return u"المستوى "_s + QString::number(UserLevelSystem::levelNumber(level)) + u" - "_s +
           UserLevelSystem::getLevelInfo(level).name;
}

QCoro::Task<> UserBadgesPopup::showUserBadgesPopup(QWidget* context, QString userId, QString,
                                                   AwardsServices services) {
    // The coroutine frame keeps its own userId and services, but only a bare pointer to the
    // widget, so this guard tells after an await whether the widget still exists. A null context
    // ends the same way, with no sheet.
    QPointer<QWidget> from{context};
    Gathered gathered;
    try {
        QList<int> ids = LocalAwardsStore::getGrantedMedalIds(userId);
        // The inner try limits a failure to the server's ids; the popup still opens with the local
        // ones.
        try {
            const QList<int> server = co_await services.api->fetchGrantedMedalIds(userId);
            for (int id : server)
                if (!ids.contains(id))
                    ids.append(id);
        } catch (const std::exception& e) {
            qCDebug(lcAwards) << "granted medals not read:" << ErrorUtils::errorText(e);
        }
        if (!from)
            co_return;
        gathered.medalKeys = medalKeysOf(ids);
        const LocalAwardsStore::Stats local = LocalAwardsStore::getUserStats(userId);
        qint64 followers = local.value(u"followers"_s, 0);
        qint64 posts = local.value(u"posts"_s, 0);
        qint64 views = local.value(u"views"_s, 0);
        // Zero followers and zero posts count as no local statistics, whatever the views: 0, 0 and
        // 50 goes to the server, while 0, 3 and 50 is used as it stands.
        bool known = followers != 0 || posts != 0;
        if (!known) {
            try {
                const LevelCounts::Counts counts = co_await services.api->fetchLevelCounts(userId);
                followers = counts.followers;
                posts = counts.posts;
                views = counts.views;
                // Also set when the server answers with zeros, which still yield a level; only a
                // failed call leaves the level unset.
                known = true;
            } catch (const std::exception& e) {
                qCDebug(lcAwards) << "level counts not read:" << ErrorUtils::errorText(e);
            }
            if (!from)
                co_return;
        }
        if (known)
            gathered.level = UserLevelSystem::calculateUserLevel(followers, posts, views);
        BottomSheetOptions options;
        options.heightFraction = 0.35;
        options.minDragFraction = 0.2;
        options.maxDragFraction = 0.9;
        showBottomSheet(from, buildSheet(userId, gathered), options);
    } catch (const std::exception& e) {
        qCDebug(lcAwards) << "Failed to open badges popup:" << ErrorUtils::errorText(e);
    }
}

// Works from its arguments alone and creates the content without a parent; showUserBadgesPopup()
// passes it on to showBottomSheet().
QWidget* UserBadgesPopup::buildSheet(const QString& userId, const Gathered& gathered) {
    auto* content = new QWidget;
    content->setObjectName(u"userBadgesPopup"_s);
    // Child widgets inherit the direction, so the rows below start at the right.
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 12);
    auto* line = new QHBoxLayout;
    if (gathered.level) {
        const UserLevelInfo& info = UserLevelSystem::getLevelInfo(*gathered.level);
        auto* icon = new QLabel(content);
        icon->setPixmap(
            UserLevelBadge::iconPixmap(*gathered.level, 40, content->devicePixelRatioF()));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* t = AwardsUi::label(title(*gathered.level), content, 16, true);
        t->setObjectName(u"badgesPopupTitle"_s);
        texts->addWidget(t);
        texts->addWidget(AwardsUi::label(info.description, content, 13, false, Qt::gray));
        line->addLayout(texts, 1);
    } else {
        auto* t = AwardsUi::label(u"تعذر تحميل المستوى"_s, content, 15);
        t->setObjectName(u"badgesPopupTitle"_s);
        line->addWidget(t, 1);
    }
    col->addLayout(line);
    if (!gathered.medalKeys.isEmpty()) {
        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        col->addWidget(divider);
        col->addWidget(AwardsUi::label(u"ميداليات"_s, content, 15, true));
        auto* tiles = new QHBoxLayout;
        for (const QString& key : gathered.medalKeys) {
            // Turns the key back into its id, with newcomer as the last case. A key added to
            // medalKeysOf() needs its own branch here and in the label text below.
            const int id = key == u"founder"_s ? 8 : key == u"manager"_s ? 7 : 6;
            const MedalEntry entry = MedalCatalogue::entry(id);
            auto* tile = new PopupMedalTile(content);
            tile->setObjectName(u"badgesPopupMedal_"_s + key);
            tile->setCursor(Qt::PointingHandCursor);
            auto* tc = new QVBoxLayout(tile);
            auto* pic = new QLabel(tile);
            pic->setPixmap(MedalCatalogue::picture(entry, 44, 36, 26, QColor(0xB71C1C),
                                                   content->devicePixelRatioF()));
            tc->addWidget(pic, 0, Qt::AlignCenter);
            auto* label = AwardsUi::label(key == u"newcomer"_s  ? u"ميدالية المبتدئ"_s
                                          : key == u"manager"_s ? u"ميدالية المدير"_s
                                                                : u"ميدالية المؤسس"_s,
                                          tile, 11);
            label->setAlignment(Qt::AlignCenter);
            tc->addWidget(label);
            // The function is stored in the tile itself, so the captured pointer does not outlive
            // it; userId is copied because the reference may end with this call.
            tile->onTap = [tile, userId] { ScreenOpener::of(tile).openUserAwards(tile, userId); };
            tiles->addWidget(tile);
        }
        tiles->addStretch();
        col->addLayout(tiles);
    }
    auto* close = new QPushButton(u"إغلاق"_s, content);
    close->setObjectName(u"badgesPopupClose"_s);
    close->setFlat(true);
    QObject::connect(close, &QPushButton::clicked, content, [content] { closeSheet(content); });
    // Qt mirrors AlignRight in a right-to-left widget, so the button sits at the left edge.
    col->addWidget(close, 0, Qt::AlignRight);
    return content;
}

} // namespace halvio
