/*
 * Lays out the marketplace categories as one vertically scrolling page: a banner, a
 * sideways-scrolling row of featured cards, a two-column grid of the rest and a folding panel for
 * each main category with subcategories. The constructor asks sections() for the split and hands
 * each part to its builder. Cards, tiles and chips all report a click through m_onSelected, each
 * with its own copy of the category. Icons on tinted or plain backgrounds follow the theme, while
 * the solid cards keep white content.
 */
#include "app/marketplace/marketplace_category_grid.h"

#include "app/core/app_theme.h"
#include "app/marketplace/marketplace_rules.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}

// A filled, rounded button painted in the category's colour.
class ColourCard : public QPushButton {
public:
    // Both alphas are factors from 0 to 1 applied to the colour's own alpha. A fillAlpha of 1
    // selects the gradient and anything lower a flat tint; a borderAlpha of 0 leaves out the
    // outline.
    ColourCard(QColor fill, qreal fillAlpha, qreal borderAlpha, QWidget* parent)
        : QPushButton(parent)
        , m_fill(fill)
        , m_fillAlpha(fillAlpha)
        , m_borderAlpha(borderAlpha) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base class is not called, so the button's own text, icon and pressed or disabled look
    // are not drawn. Whatever a card shows on top of its colour has to be a child widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_fill;
        // Multiplying keeps a translucent category colour translucent: an opaque colour at 0.08
        // ends at alpha 0.08, a half-transparent one at 0.04.
        fill.setAlphaF(m_fill.alphaF() * m_fillAlpha);
        QColor border = m_fill;
        border.setAlphaF(m_fill.alphaF() * m_borderAlpha);
        if (m_borderAlpha > 0)
            p.setPen(QPen(border, 1));
        else
            p.setPen(Qt::NoPen);
        // Solid cards run from the full colour at the top left to 85% of its alpha at the bottom
        // right, so a little of the background shows through there.
        if (m_fillAlpha >= 1) {
            QLinearGradient g(rect().topLeft(), rect().bottomRight());
            QColor end = m_fill;
            end.setAlphaF(m_fill.alphaF() * 0.85);
            g.setColorAt(0, m_fill);
            g.setColorAt(1, end);
            p.setBrush(g);
        } else {
            p.setBrush(fill);
        }
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the outline inside
        // the widget. A 180 by 136 card is drawn from 0.5 to 179.5 across and from 0.5 to 135.5
        // down.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QColor m_fill;
    qreal m_fillAlpha;
    qreal m_borderAlpha;
};

// The banner and the popular cards carry white text in both themes.
QString whiteText() {
    // The transparent background lets the painted card show behind the label.
    return u"color: %1; background: transparent"_s.arg(AppTheme::css(QColor(Qt::white)));
}

} // namespace

// The first six categories in mainCategories() order are featured, or fewer when there are fewer,
// and the others follow in the same order. withSubcategories is drawn from the whole sorted list,
// so it overlaps the other two. With eight categories of which the 2nd and 7th have subcategories,
// featured holds 1 to 6, others 7 and 8, and withSubcategories 2 and 7.
MarketplaceCategoryGrid::Sections
MarketplaceCategoryGrid::sections(const QList<ProductCategory>& categories) {
    Sections s;
    const QList<ProductCategory> sorted = MarketplaceRules::mainCategories(categories);
    s.featured = sorted.mid(0, 6);
    QStringList featuredIds;
    for (const ProductCategory& c : std::as_const(s.featured))
        featuredIds.append(c.id);
    for (const ProductCategory& c : sorted) {
        if (!featuredIds.contains(c.id))
            s.others.append(c);
        if (c.hasSubcategories())
            s.withSubcategories.append(c);
    }
    return s;
}

// An empty list yields just the centred notice and no scroll area. onCategorySelected must hold a
// callable, because the click handlers invoke it without a check.
MarketplaceCategoryGrid::MarketplaceCategoryGrid(
    QList<ProductCategory> categories, std::function<void(ProductCategory)> onCategorySelected,
    QWidget* parent)
    : QWidget(parent)
    , m_onSelected(std::move(onCategorySelected)) {
    setObjectName(u"marketplaceCategoryGrid"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (categories.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد فئات متاحة حالياً"_s, this);
        empty->setObjectName(u"marketplaceCategoriesEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        outer->addWidget(empty);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body is resized to the viewport's width, so the page scrolls only vertically; sideways
    // movement belongs to the featured row.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(16);
    const Sections s = sections(categories);
    // The builders create their widgets with this as parent; adding them to the column moves them
    // under body, which makes them scroll with the page.
    column->addWidget(_buildHeroSection());
    if (!s.featured.isEmpty())
        column->addWidget(_buildFeaturedCarousel(s.featured));
    column->addWidget(_buildAllCategoriesGrid(s.others));
    if (!s.withSubcategories.isEmpty()) {
        column->addWidget(heading(u"الفئات الفرعية"_s, body));
        for (const ProductCategory& c : s.withSubcategories)
            column->addWidget(_buildSubcategoryPanel(c));
    }
    // Takes up the spare height, so a short page keeps its sections at the top instead of
    // spreading them out.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// Uses ColourCard only for its painting. Disabling it stops it from reacting to clicks, and its
// colours don't fade because paintEvent ignores the enabled state.
QWidget* MarketplaceCategoryGrid::_buildHeroSection() {
    auto* hero = new ColourCard(QColor(0x0D, 0x2B, 0x5C), 1, 0, this);
    hero->setObjectName(u"marketplaceCategoriesHero"_s);
    hero->setEnabled(false);
    hero->setMinimumHeight(110);
    auto* column = new QVBoxLayout(hero);
    auto* title = new QLabel(u"استكشف جميع الفئات"_s, hero);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    auto* text = new QLabel(u"ابحث عن ما يناسبك بسهولة عبر فئات السوق المنظمة بعناية."_s, hero);
    text->setWordWrap(true);
    title->setStyleSheet(whiteText());
    text->setStyleSheet(whiteText());
    column->addWidget(title);
    column->addWidget(text);
    return hero;
}

// The scroll area is not resizable, so the strip keeps its natural width and scrolls when the page
// is narrower: six cards need 6 × 180 + 5 × 12 = 1140 pixels.
QWidget* MarketplaceCategoryGrid::_buildFeaturedCarousel(const QList<ProductCategory>& featured) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(u"فئات شائعة"_s, box));
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName(u"marketplaceFeaturedRow"_s);
    scroll->setFixedHeight(150);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget(scroll);
    auto* row = new QHBoxLayout(strip);
    row->setSpacing(12);
    row->setContentsMargins(0, 0, 0, 0);
    for (const ProductCategory& c : featured) {
        auto* card = new ColourCard(MarketplaceRules::parseColor(c.color), 1, 0, strip);
        card->setObjectName(u"marketplaceFeatured_"_s + c.id);
        card->setFixedSize(180, 136);
        auto* inner = new QVBoxLayout(card);
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(MarketplaceRules::iconFor(c.icon), Qt::white, 32));
        inner->addWidget(icon);
        inner->addStretch(1);
        auto* name = new QLabel(c.nameAr, card);
        QFont f = name->font();
        f.setBold(true);
        name->setFont(f);
        name->setStyleSheet(whiteText());
        inner->addWidget(name);
        // subcategories is optional and is dereferenced below, so hasSubcategories() must be true
        // only when it holds a value.
        if (c.hasSubcategories()) {
            auto* count =
                new QLabel(QString::number(c.subcategories->size()) + u" فئات فرعية"_s, card);
            count->setStyleSheet(whiteText());
            inner->addWidget(count);
        }
        // The category is captured by value because the loop's reference and the list behind it
        // are gone by the time of a click.
        connect(card, &QPushButton::clicked, this, [this, c] { m_onSelected(c); });
        row->addWidget(card);
    }
    row->addStretch(1);
    // Comes after the cards are added, since the strip takes its size from its layout when it is
    // handed over.
    scroll->setWidget(strip);
    column->addWidget(scroll);
    return box;
}

// A tile is only an 8% tint with a 20% outline, so its text and icon have to contrast with the
// page and not with the category colour.
QWidget* MarketplaceCategoryGrid::categoryTile(const ProductCategory& category) {
    const QColor color = MarketplaceRules::parseColor(category.color);
    auto* tile = new ColourCard(color, 0.08, 0.20, this);
    tile->setObjectName(u"marketplaceCategoryTile_"_s + category.id);
    tile->setMinimumHeight(110);
    auto* column = new QVBoxLayout(tile);
    auto* icon = new QLabel(tile);
    // The pixmap is set nowhere else, so this callback supplies the first icon as well as the
    // later ones. Black or white is baked into the pixmap, which is why a theme change has to
    // render it again.
    AppTheme::onThemeChange(icon, [icon, category] {
        const QColor ink = AppTheme::isDark(icon) ? QColor(Qt::white) : QColor(Qt::black);
        icon->setPixmap(Icons::pixmap(MarketplaceRules::iconFor(category.icon), ink, 28));
    });
    column->addWidget(icon);
    column->addStretch(1);
    auto* name = new QLabel(category.nameAr, tile);
    name->setWordWrap(true);
    // Limits a wrapped name to two lines plus 2 pixels, 38 at a line spacing of 18, so that long
    // names don't stretch the grid row.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    column->addWidget(name);
    if (category.hasSubcategories()) {
        auto* count =
            new QLabel(QString::number(category.subcategories->size()) + u" فئة فرعية"_s, tile);
        count->setStyleSheet(u"color: %1"_s.arg(AppTheme::css(color)));
        column->addWidget(count);
    }
    connect(tile, &QPushButton::clicked, this, [this, category] { m_onSelected(category); });
    return tile;
}

QWidget* MarketplaceCategoryGrid::_buildAllCategoriesGrid(const QList<ProductCategory>& others) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(heading(u"جميع الفئات"_s, box));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Fills two columns row by row: index 5 goes to row 2, column 1.
    for (int i = 0; i < others.size(); ++i)
        grid->addWidget(categoryTile(others[i]), i / 2, i % 2);
    column->addLayout(grid);
    return box;
}

// The header is a checkable button whose state decides whether the chips are shown. Opening a
// panel selects nothing; only a chip calls m_onSelected, and it passes the subcategory, not its
// parent.
QWidget* MarketplaceCategoryGrid::_buildSubcategoryPanel(const ProductCategory& category) {
    auto* panel = new QFrame(this);
    panel->setObjectName(u"marketplaceSubPanel_"_s + category.id);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(panel);
    auto* header = new QToolButton(panel);
    header->setObjectName(u"marketplaceSubPanelHeader_"_s + category.id);
    header->setText(category.nameAr);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setCheckable(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    AppTheme::onThemeChange(header, [header, category] {
        const QColor ink = AppTheme::isDark(header) ? QColor(Qt::white) : QColor(Qt::black);
        header->setIcon(Icons::icon(MarketplaceRules::iconFor(category.icon), ink, 22));
    });
    column->addWidget(header);
    auto* chips = new QWidget(panel);
    auto* wrap = new QGridLayout(chips);
    wrap->setSpacing(8);
    // A missing list becomes an empty one, so the loop needs no further check.
    const QList<ProductCategory> subs = category.subcategories.value_or(QList<ProductCategory>());
    for (int i = 0; i < subs.size(); ++i) {
        const ProductCategory sub = subs[i];
        auto* chip = new QToolButton(chips);
        chip->setObjectName(u"marketplaceSubChip_"_s + sub.id);
        chip->setText(sub.nameAr);
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        AppTheme::onThemeChange(chip, [chip, sub] {
            const QColor ink = AppTheme::isDark(chip) ? QColor(Qt::white) : QColor(Qt::black);
            chip->setIcon(Icons::icon(MarketplaceRules::iconFor(sub.icon), ink, 18));
        });
        connect(chip, &QToolButton::clicked, this, [this, sub] { m_onSelected(sub); });
        // Three chips to a row: index 7 goes to row 2, column 1.
        wrap->addWidget(chip, i / 3, i % 3);
    }
    // Matches the unchecked header. If the chips started visible, the first click would only ask
    // to show what is already shown.
    chips->hide();
    column->addWidget(chips);
    connect(header, &QToolButton::toggled, chips, &QWidget::setVisible);
    return panel;
}

} // namespace halvio
