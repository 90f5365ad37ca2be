/*
 * Lays a label and a chip of view and like counts over a story's media and keeps the counts fresh.
 * The constructor asks for them once; after that each tick leads to onTick(), which either reads
 * again or, for a tile out of sight, leaves a visibility detector to start the read later. Both
 * ways go through reloadStats(), which fills the labels, shows the chip and has placeOverlays()
 * position it. Taps come from the base class.
 */
#include "app/post_card/story_post_tile.h"

#include "app/core/app_theme.h"
#include "app/post_card/relative_time_ticker.h"
#include "platform/media/visibility_detector.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kStoryTileHeight = 300;
constexpr int kStoryMargin = 8;

QFrame* storyPill(const QString& name, QWidget* parent) {
    auto* pill = new QFrame(parent);
    pill->setObjectName(name);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The selector names this one frame, so the background and radius do not spread to the labels
    // inside it.
    pill->setStyleSheet(u"#%1 { background: %2; border-radius: 12px; }"_s.arg(
        name, AppTheme::css(pill, u"scrim"_s)));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    return pill;
}

QLabel* storyWhiteText(const QString& text, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(label, u"onScrim"_s)));
    return label;
}

} // namespace

StoryPostTile::StoryPostTile(QString storyId, QWidget* media, PostCardApi* api,
                             RelativeTimeTicker* ticker, QWidget* parent)
    : TapArea(parent)
    , m_storyId(std::move(storyId))
    , m_api(api)
    , m_media(media) {
    setObjectName(u"storyTile"_s);
    setFixedHeight(kStoryTileHeight);
    if (m_media) {
        m_media->setParent(this);
        m_media->setObjectName(u"storyMedia"_s);
    }
    m_badge = storyPill(u"storyBadge"_s, this);
    m_badge->layout()->addWidget(storyWhiteText(u"قصة"_s, true, m_badge));

    m_chip = storyPill(u"storyStatsChip"_s, this);
    // The cast holds because storyPill() gives every pill a QHBoxLayout.
    auto* chipRow = static_cast<QHBoxLayout*>(m_chip->layout());
    // Plain digits; eye and views first, then heart and likes, in the reading direction.
    chipRow->addWidget(new IconLabel(u"visibility"_s, 16, Qt::white, m_chip));
    m_views = storyWhiteText(u"0"_s, false, m_chip);
    m_views->setObjectName(u"storyViews"_s);
    chipRow->addWidget(m_views);
    chipRow->addSpacing(6);
    chipRow->addWidget(new IconLabel(u"favorite"_s, 16, QColor(0xE53935), m_chip));
    m_likes = storyWhiteText(u"0"_s, false, m_chip);
    m_likes->setObjectName(u"storyLikes"_s);
    chipRow->addWidget(m_likes);
    // Hidden until the first read succeeds, so the initial zeros are not taken for real counts.
    m_chip->hide();

    if (ticker)
        connect(ticker, &RelativeTimeTicker::tick, this, &StoryPostTile::onTick);
    spawn(reloadStats(), u"story numbers"_s);
}

// Numbers nobody sees are not worth a request every half minute.
void StoryPostTile::onTick() {
    if (media::VisibilityDetector::fractionOf(this) > 0) {
        spawn(reloadStats(), u"story numbers"_s);
        return;
    }
    // One waiting detector is enough, however many ticks pass while the tile is out of sight.
    if (m_untilShown)
        return;
    m_untilShown = new media::VisibilityDetector(this);
    connect(m_untilShown, &media::VisibilityDetector::visibilityChanged, this, [this](qreal f) {
        if (f <= 0)
            return;
        // The detector is still emitting its signal here, so it is deleted later. Clearing the
        // pointer lets a later tick create a new one.
        m_untilShown->deleteLater();
        m_untilShown = nullptr;
        spawn(reloadStats(), u"story numbers"_s);
    });
}

QCoro::Task<> StoryPostTile::reloadStats() {
    // One read at a time: a tick while it runs does nothing.
    if (!m_api || m_statsRead.isRunning() || m_storyId.isEmpty())
        co_return;
    // The tile may be destroyed while the read runs. The request works from copies of the pointer
    // and the id, and the labels are touched only if self is still set. If the read throws, the
    // lines after the wait are skipped and the old numbers stay.
    QPointer self{this};
    PostCardApi* api = m_api;
    const QString id = m_storyId;
    const auto read = [api, id] { return api->getStoryStats(id); };
    QCoro::Task<PostCardApi::StoryStats> reading = m_statsRead.run(read);
    const PostCardApi::StoryStats stats = co_await std::move(reading);
    if (!self)
        co_return;
    m_stats = stats;
    m_views->setText(QString::number(stats.views));
    m_likes->setText(QString::number(stats.likes));
    m_chip->show();
    // New digits can change the chip's width, and with it the left edge that keeps it at the right
    // margin.
    placeOverlays();
    Q_EMIT statsShown();
}

void StoryPostTile::resizeEvent(QResizeEvent* event) {
    TapArea::resizeEvent(event);
    placeOverlays();
    // Rounded corners: the media is clipped with the tile.
    QPainterPath path;
    // A mask does not follow the widget's size, so each resize builds it anew. It also takes the
    // corners out of the clickable area.
    path.addRoundedRect(QRectF(rect()), 12, 12);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// The label stays at the top left and the numbers at the top right in either reading direction.
void StoryPostTile::placeOverlays() {
    if (m_media)
        m_media->setGeometry(rect());
    m_badge->adjustSize();
    m_badge->move(kStoryMargin, kStoryMargin);
    m_badge->raise();
    m_chip->adjustSize();
    // Worked out from the adjusted width: a 100 px chip on a 400 px tile starts at x = 292.
    m_chip->move(width() - m_chip->width() - kStoryMargin, kStoryMargin);
    m_chip->raise();
}

} // namespace halvio
