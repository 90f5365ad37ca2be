/*
 * Arranges equally high tiles in rows, recomputing the column count whenever tiles are added, the
 * visible count changes or the width changes. All three paths end in relayout(), which places the
 * tiles afresh.
 */
#include "app/main_menu/menu_grid.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace halvio {

MenuGrid::MenuGrid(int tileHeight, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_tileHeight(tileHeight) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
}

void MenuGrid::addTile(QWidget* tile) {
    tile->setParent(this);
    tile->setFixedHeight(m_tileHeight);
    m_tiles.append(tile);
    // Adding a tile makes every tile visible again, so a limit from setVisibleCount() has to be
    // set after the last addTile().
    m_visible = int(m_tiles.size());
    relayout();
}

void MenuGrid::setVisibleCount(int count) {
    m_visible = std::clamp(count, 0, int(m_tiles.size()));
    relayout();
}

int MenuGrid::columnsFor(int visibleCount, int width) {
    // Ten visible tiles give (10 + 2) / 3 = 4 columns; at a width of 600 the cap of 3 wins.
    int columns = std::max(1, (visibleCount + 2) / 3);
    const int cap = width < 420 ? 2 : width < 700 ? 3 : width < 1000 ? 4 : 5;
    return std::min(columns, cap);
}

void MenuGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        relayout();
}

void MenuGrid::relayout() {
    const int columns = columnsFor(m_visible, width());
    for (QWidget* tile : std::as_const(m_tiles))
        m_grid->removeWidget(tile);
    // QGridLayout keeps its column count when tiles leave, so old stretches would reserve empty
    // space after going from 4 columns to 2.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (int i = 0; i < m_tiles.size(); ++i) {
        QWidget* tile = m_tiles[i];
        const bool shown = i < m_visible;
        tile->setVisible(shown);
        if (shown)
            m_grid->addWidget(tile, i / columns, i % columns);
    }
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    m_columns = columns;
}

} // namespace halvio
