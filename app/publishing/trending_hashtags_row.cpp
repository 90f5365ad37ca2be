/*
 * Keeps a row of tappable hashtags that is filled from the user's cached list and renewed by a
 * load. The constructor only reads the cache and builds nothing visible; refresh() draws the row
 * from m_hashtags and m_loading. _load() calls refresh() twice, once to show the waiting state and
 * once for the result, and emits loaded() at the end. A failed or empty load leaves the earlier
 * tags and the cache as they were.
 */
#include "app/publishing/trending_hashtags_row.h"

#include "app/core/error_utils.h"
#include "app/publishing/publishing_logging.h"
#include "platform/store/box.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The user id follows after a colon, so user "u1" has the entry "popular_hashtags_v1:u1" and
// accounts on one device don't share tags.
const QString kCacheKey = u"popular_hashtags_v1"_s;

} // namespace

TrendingHashtagsRow::TrendingHashtagsRow(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"hashtagsRow"_s);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    if (m_services.box && !m_services.userId.isEmpty())
        m_hashtags =
            PublishingRules::fromCache(m_services.box->get(kCacheKey + u':' + m_services.userId))
                .mid(0, PublishingRules::kTrendingShown);
}

void TrendingHashtagsRow::refresh() {
    QLayout* row = layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        // The refresh button's click reaches this loop before its handler returns, since _load()
        // runs up to its first wait at once. Deleting the button directly would destroy the sender
        // of a running signal. The layout item itself belongs to the caller after takeAt().
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // With no tags the row stays hidden even during a load, so a first load shows no waiting mark.
    setVisible(!m_hashtags.isEmpty());
    if (m_hashtags.isEmpty())
        return;
    auto* icon = new QLabel;
    icon->setPixmap(Icons::pixmap(u"trending_up"_s, QColor(0xFB, 0x8C, 0x00), 18));
    row->addWidget(icon);
    auto* label = new QLabel(u"هاشتاجات رائجة"_s);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    row->addWidget(label);
    if (m_loading) {
        auto* busy = new QLabel(u"…"_s);
        busy->setObjectName(u"hashtagsLoading"_s);
        row->addWidget(busy);
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget;
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const TrendingHashtag& tag : m_hashtags.mid(0, PublishingRules::kTrendingShown)) {
        auto* chip = new QPushButton(PublishingRules::chipLabel(tag));
        chip->setObjectName(u"hashtagChip"_s);
        // Copied into the lambda because the loop's tag doesn't outlive the loop. The chip shows
        // chipLabel(), while the signal carries the cleaned name.
        const QString clean = PublishingRules::cleanTag(tag.name);
        connect(chip, &QPushButton::clicked, this, [this, clean] { Q_EMIT tagPicked(clean); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    scroll->setWidget(strip);
    // Measured after the chips are in, as an empty strip would give too small a height. A hint of
    // 24 makes the area 30 high.
    scroll->setFixedHeight(strip->sizeHint().height() + 6);
    row->addWidget(scroll);
    auto* refresh = new QToolButton;
    refresh->setObjectName(u"hashtagsRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, ThemeData::of(this).colors.icon, 18));
    refresh->setAutoRaise(true);
    // Keeps a second click from starting another load while one is running.
    refresh->setEnabled(!m_loading);
    connect(refresh, &QToolButton::clicked, this, [this] { spawn(_load()); });
    row->addWidget(refresh);
}

QCoro::Task<> TrendingHashtagsRow::_load() {
    QPointer self{this};
    // A local copy keeps the callable and whatever it captured alive during the wait, even if the
    // row and its m_services are destroyed meanwhile.
    const auto load = m_services.load;
    if (!load)
        co_return;
    m_loading = true;
    refresh();
    QList<TrendingHashtag> tags;
    try {
        tags = co_await load();
    } catch (const std::exception& e) {
        qCDebug(lcPublishing) << "trending hashtags unreadable:" << ErrorUtils::errorText(e);
    }
    // The row may have been deleted during the wait; no member can be touched before this check.
    if (!self)
        co_return;
    tags = PublishingRules::ranked(tags);
    if (!tags.isEmpty()) {
        // Only the first kTrendingShown tags are kept for display, but the full ranked list goes
        // into the cache; the constructor cuts it again when reading.
        m_hashtags = tags.mid(0, PublishingRules::kTrendingShown);
        if (m_services.box && !m_services.userId.isEmpty())
            m_services.box->put(kCacheKey + u':' + m_services.userId,
                                PublishingRules::toCache(tags));
    }
    m_loading = false;
    refresh();
    Q_EMIT loaded();
}

} // namespace halvio
