/*
 * Draws the colours it is given as square buttons and turns clicks into signals, without changing
 * its own state. Colours come in through setColors() and the highlighted one through setPending();
 * both store the value and build the cells anew. A click emits colorPicked() or clearPicked(), and
 * the highlight moves when the owner answers with setPending(). No cells exist until one of the
 * two setters has run.
 */
#include "app/publishing/inline_color_palette.h"

#include "app/composer/composer_rules.h"
#include "platform/ui/icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

InlineColorPalette::InlineColorPalette(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QWidget) {
    setObjectName(u"inlineColorPalette"_s);
    setFixedHeight(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The grid's layout is set before the scroll area takes the widget, as QScrollArea needs it;
    // rebuild() later casts this same layout back.
    new QGridLayout(m_grid);
    static_cast<QGridLayout*>(m_grid->layout())->setSpacing(8);
    scroll->setWidget(m_grid);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"paletteCancel"_s);
    auto* apply = new QPushButton(u"تطبيق"_s);
    apply->setObjectName(u"paletteApply"_s);
    connect(cancel, &QPushButton::clicked, this, &InlineColorPalette::cancelled);
    connect(apply, &QPushButton::clicked, this, &InlineColorPalette::applied);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

void InlineColorPalette::setColors(const QList<QColor>& colors) {
    m_colors = colors;
    rebuild();
}

void InlineColorPalette::setPending(const std::optional<QColor>& pending) {
    m_pending = pending;
    rebuild();
}

int InlineColorPalette::cellCount() const {
    return int(m_cells.size());
}

// The pointer holds until the next rebuild(), so fetch it again after either setter.
QWidget* InlineColorPalette::cell(int index) const {
    return index >= 0 && index < m_cells.size() ? m_cells.at(index) : nullptr;
}

void InlineColorPalette::rebuild() {
    auto* grid = static_cast<QGridLayout*>(m_grid->layout());
    // deleteLater() rather than delete: a slot of colorPicked may call setPending() while the
    // clicked button is still emitting, and that button is among the cells replaced here.
    for (QWidget* c : m_cells)
        c->deleteLater();
    m_cells.clear();
    const int side = 40;
    for (int i = 0; i <= m_colors.size(); ++i) {
        auto* cell = new QToolButton;
        cell->setFixedSize(side, side);
        if (i < m_colors.size()) {
            const QColor color = m_colors.at(i);
            // Compares the red, green, blue and alpha values, so a colour listed twice is marked
            // in both places.
            const bool selected = m_pending && m_pending->rgba() == color.rgba();
            const QColor mark = ComposerRules::chooseTextColor(color);
            cell->setObjectName(u"paletteColor"_s);
            cell->setToolTip(color.name());
            // HexArgb keeps the alpha that the tooltip leaves out: half-transparent red is
            // #80ff0000 here and #ff0000 there.
            cell->setStyleSheet(u"QToolButton{background:%1;border-radius:8px;border:%2;}"_s.arg(
                color.name(QColor::HexArgb),
                selected ? u"2px solid "_s + mark.name(QColor::HexArgb) : u"none"_s));
            if (selected)
                cell->setIcon(Icons::icon(u"check"_s, mark, 20));
            connect(cell, &QToolButton::clicked, this,
                    [this, color] { Q_EMIT colorPicked(color); });
        } else {
            cell->setObjectName(u"paletteNoColor"_s);
            cell->setToolTip(u"بدون لون"_s);
            cell->setStyleSheet(
                u"QToolButton{background:%1;border-radius:8px;border:1px solid %2;}"_s.arg(
                    QColor(Qt::white).name(), QColor(0xBD, 0xBD, 0xBD).name()));
            cell->setIcon(Icons::icon(u"close"_s, QColor(0x75, 0x75, 0x75), 18));
            connect(cell, &QToolButton::clicked, this, &InlineColorPalette::clearPicked);
        }
        // With 7 colours, index 6 lands in row 1, column 0, and the colourless cell, index 7, in
        // row 1, column 1.
        grid->addWidget(cell, i / 6, i % 6);
        m_cells.append(cell);
    }
}

} // namespace halvio
