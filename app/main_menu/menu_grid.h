#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace halvio {

// A non-scrolling grid of tiles sized to its content. The column count follows the visible
// tile count and the width available (see columnsFor); hidden tiles take no room.
class MenuGrid : public QWidget {
    Q_OBJECT
public:
    MenuGrid(int tileHeight, int spacing, QWidget* parent = nullptr);

    // The grid takes ownership.
    void addTile(QWidget* tile);
    const QList<QWidget*>& tiles() const { return m_tiles; }
    // Only the first `count` tiles show.
    void setVisibleCount(int count);
    int visibleCount() const { return m_visible; }
    int columns() const { return m_columns; }

    // Visible count divided by 3, rounded up, at least 1; capped at 2 under 420 px, 3 under
    // 700, 4 under 1000 and 5 otherwise.
    static int columnsFor(int visibleCount, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QGridLayout* m_grid;
    QList<QWidget*> m_tiles;
    int m_tileHeight;
    int m_visible = 0;
    int m_columns = 0;
};

} // namespace halvio
