/*
 * Shows posts in a card, ordered by one of four sort keys picked with chips. The constructor
 * builds the fixed part once (card, chips and an empty box for rows) and then calls rebuildRows,
 * which fills that box. setItems and setSortKey store their new value and call rebuildRows again,
 * so the rows on screen follow from m_items and m_sortKey alone.
 */
#include "app/studio/content_analytics_section.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/analytics_card.h"
#include "app/studio/analytics_rules.h"
#include "app/studio/empty_analytics_state.h"
#include "app/studio/studio_chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The order matters: the constructor pairs these keys with its labels by position, and setSortKey
// pairs them with m_chips the same way. A new key also needs a label and a higher loop bound in
// the constructor.
QStringList ContentAnalyticsSection::keys() {
    return {u"views"_s, u"likes"_s, u"followers"_s, u"engagement"_s};
}

ContentAnalyticsSection::ContentAnalyticsSection(QList<ContentPerformanceItem> items,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items)) {
    setObjectName(u"contentAnalyticsSection"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AnalyticsCard(this, u"contentCard"_s);
    outer->addWidget(card);
    card->column()->addWidget(AwardsUi::label(u"أفضل المحتوى"_s, card, 16, true));
    auto* chips = new QGridLayout;
    chips->setSpacing(8);
    const QStringList labels{u"الأكثر مشاهدة"_s, u"الأكثر إعجاباً"_s, u"الأكثر جلباً للمتابعين"_s,
                             u"الأعلى تفاعلاً"_s};
    for (int i = 0; i < 4; ++i) {
        auto* chip = new StudioChip(labels[i], keys()[i] == m_sortKey, card);
        chip->setObjectName(u"contentSort_"_s + keys()[i]);
        // The click handler keeps its own copy of the key, because it runs long after this pass of
        // the loop has ended.
        const QString key = keys()[i];
        connect(chip, &QPushButton::clicked, this, [this, key] { setSortKey(key); });
        // Two chips to a row: i = 2 lands in row 1, column 0, and i = 3 beside it.
        chips->addWidget(chip, i / 2, i % 2, Qt::AlignLeading);
        m_chips.append(chip);
    }
    card->column()->addLayout(chips);
    m_rowsBox = new QWidget(card);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(12);
    card->column()->addWidget(m_rowsBox);
    rebuildRows();
}

// Equality covers all fields of a post, so one more like is enough to rebuild the rows, while an
// equal list keeps the existing widgets.
void ContentAnalyticsSection::setItems(QList<ContentPerformanceItem> items) {
    if (items == m_items)
        return;
    m_items = std::move(items);
    rebuildRows();
}

// A key outside keys() would leave all chips unselected and still reach the sort.
void ContentAnalyticsSection::setSortKey(const QString& key) {
    if (key == m_sortKey)
        return;
    m_sortKey = key;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(keys()[i] == key);
    rebuildRows();
}

void ContentAnalyticsSection::rebuildRows() {
    // takeAt hands over the layout item but not its widget, which belongs to m_rowsBox, so the two
    // are released separately. The widget goes once control is back in the event loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_items.isEmpty()) {
        m_rows->addWidget(
            new EmptyAnalyticsState(u"لا توجد منشورات كافية لعرض الأداء حتى الآن."_s, m_rowsBox));
        return;
    }
    const QList<ContentPerformanceItem> sorted = AnalyticsRules::sortContent(m_items, m_sortKey);
    // The rank is the position after sorting, counted from 1, so the same post can change rank
    // with the key.
    for (int i = 0; i < sorted.size(); ++i)
        m_rows->addWidget(contentRow(sorted[i], i + 1, m_rowsBox));
}

QWidget* ContentAnalyticsSection::contentRow(const ContentPerformanceItem& item, int rank,
                                             QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(u"contentRow"_s);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    const ThemeData& theme = ThemeData::of(this);
    QColor tileFill = theme.colors.primary;
    tileFill.setAlphaF(0.10);
    QWidget* tile = nullptr;
    // A missing URL and an empty one both fall back to the play icon.
    if (item.thumbnailUrl && !item.thumbnailUrl->isEmpty()) {
        auto* image = new NetworkImage(row);
        image->setUrl(QUrl(*item.thumbnailUrl));
        image->setCornerRadius(14);
        tile = image;
    } else {
        auto* icon = new QLabel(row);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"play_circle_filled"_s, theme.colors.primary, 26,
                                      row->devicePixelRatioF()));
        tile = icon;
    }
    tile->setObjectName(u"contentTile"_s);
    tile->setFixedSize(52, 52);
    AwardsUi::box(tile, tileFill, QColor(), 14);
    h->addWidget(tile, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* title =
        AwardsUi::label(item.title.isEmpty() ? u"منشور بدون عنوان"_s : item.title, row, 13, true);
    title->setObjectName(u"contentTitle"_s);
    // Room for two lines of text plus 2 pixels: a line spacing of 16 gives a limit of 34.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    text->addWidget(title);
    QColor dim55 = AppTheme::getTextPrimaryColor(this);
    dim55.setAlphaF(0.55);
    // setAlphaF replaces the alpha instead of scaling it, so this colour ends at 0.7, not 0.55
    // times 0.7.
    QColor dim70 = dim55;
    dim70.setAlphaF(0.7);
    // The conversion to local time comes before the date is taken: 23:30 UTC is already the next
    // day at UTC+3.
    const QString date = item.createdAt
                             ? QLocale(QLocale::Arabic)
                                   .toString(item.createdAt->toLocalTime().date(), u"d MMM yyyy"_s)
                             : u"تاريخ غير متوفر"_s;
    auto* when = AwardsUi::label(date, row, 11, false, dim55);
    when->setObjectName(u"contentDate"_s);
    text->addWidget(when);
    text->addWidget(
        AwardsUi::label(u"مشاهدات آخر 7 أيام: "_s + AnalyticsRules::formatCompactNumber(item.views),
                        row, 11, false, dim70));
    h->addLayout(text, 1);
    auto* badge = AwardsUi::label(QString::number(rank), row, 12, true, theme.colors.primary);
    badge->setObjectName(u"contentRank"_s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    QColor badgeFill = theme.colors.primary;
    badgeFill.setAlphaF(0.12);
    // setStyleSheet replaces the whole sheet, so the fill is appended to what the label already
    // has. A radius of 13 on a 26 pixel square makes a circle.
    badge->setStyleSheet(badge->styleSheet() + u"background:%1;border-radius:13px;"_s.arg(
                                                   badgeFill.name(QColor::HexArgb)));
    h->addWidget(badge, 0, Qt::AlignTop);
    return row;
}

} // namespace halvio
