/*
 * Offers solid colours and gradients as two scrolling rows of tiles and reports taps as signals. A
 * tap does not mark the tile by itself: solidChosen or gradientChosen goes out, and the mark moves
 * only when setSelection() is called.
 */
#include "app/composer/color_palette_rows.h"

#include "app/composer/color_swatch.h"
#include "app/composer/composer_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QScrollArea* paletteStrip(const QList<ColorSwatch*>& swatches, int height) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    for (ColorSwatch* s : swatches)
        row->addWidget(s);
    row->addStretch(1);
    scroll->setWidget(strip);
    // The horizontal bar is shown permanently and takes its height from the area, so that height
    // is added to keep the tiles uncovered.
    scroll->setFixedHeight(height + scroll->horizontalScrollBar()->sizeHint().height());
    return scroll;
}

} // namespace

ColorPaletteRows::ColorPaletteRows(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"composerPaletteRows"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const QColor& c : ComposerRules::solidColors()) {
        auto* s = new ColorSwatch({c}, QSize(44, 44), true, 2);
        connect(s, &ColorSwatch::tapped, this, [this, c] { Q_EMIT solidChosen(c); });
        m_solid.append(s);
    }
    for (const QList<QColor>& g : ComposerRules::gradients()) {
        auto* s = new ColorSwatch(g, QSize(64, 44), false, 2);
        connect(s, &ColorSwatch::tapped, this, [this, g] { Q_EMIT gradientChosen(g); });
        m_gradients.append(s);
    }
    layout->addWidget(new QLabel(u"ألوان الخلفية"_s));
    // 48 is the 44 px tile height plus the strip's 2 px margins above and below.
    layout->addWidget(paletteStrip(m_solid, 48));
    layout->addWidget(new QLabel(u"خلفيات متدرجة"_s));
    layout->addWidget(paletteStrip(m_gradients, 48));
}

// A gradient takes precedence: when both are given, no solid tile is marked, and when neither is,
// nothing is. Every tile is set on each call, which also clears the earlier mark.
void ColorPaletteRows::setSelection(const std::optional<QColor>& solid,
                                    const std::optional<QList<QColor>>& gradient) {
    for (ColorSwatch* s : m_solid)
        s->setSelected(!gradient && solid && s->colors().first() == *solid);
    for (ColorSwatch* s : m_gradients)
        s->setSelected(gradient && s->colors() == *gradient);
}

} // namespace halvio
