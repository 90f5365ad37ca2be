#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>
#include <map>
#include <vector>

namespace halvio {

// A scrolling list that builds row widgets only near the viewport. Rows come from a delegate
// (row count + builder); each built row is measured and its extent cached, unmeasured rows count
// with an estimate; rows far outside the viewport are deleted. The row at the top of the viewport
// stays where it is when rows are inserted or measured above it. Three forms: a vertical list, a
// horizontal list (starting at the right in right-to-left layouts) and a page view (one row per
// viewport, snapping to pages).
class LazyList : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { Vertical, Horizontal, Pages };

    using RowCount = std::function<int()>;
    // Builds the widget of row `index`; the list takes ownership.
    using RowBuilder = std::function<QWidget*(int index)>;

    explicit LazyList(Mode mode = Mode::Vertical, QWidget* parent = nullptr);
    ~LazyList() override;

    Mode mode() const { return m_mode; }

    // Sets the delegate and builds from row 0.
    void setDelegate(RowCount rowCount, RowBuilder buildRow);
    // Grid form of a vertical list: rows of `columns` equally wide cells, built from a cell count
    // and a cell builder (a row index here is a row of cells; use reset() after changes).
    void setGridDelegate(int columns, RowCount cellCount, RowBuilder buildCell, int spacing = 0);
    // Extent (height, or width when horizontal) assumed for rows not built yet.
    void setEstimatedExtent(int extent);
    // Gap between rows.
    void setSpacing(int spacing);
    // How far beyond the viewport rows are built (default half a viewport, at least 200).
    void setCacheExtent(int pixels);
    // nearEnd() fires when the end of the content is at most this far past the viewport.
    void setNearEndThreshold(int pixels);

    int rowCount() const { return int(m_extents.size()); }

    // The model changed; keep the list in step. Inserting above the viewport leaves the visible
    // rows where they are on screen.
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    // Rows whose content changed: rebuilt and measured again when built.
    void rowsChanged(int at, int count = 1);
    // Drops every row and cached extent, reads the row count again and scrolls to the start.
    void reset();

    // The live widget of a row, or null when it is not built.
    QWidget* rowWidget(int index) const;
    // Indexes of the rows built now, ascending.
    QList<int> builtRows() const;
    // Rows that intersect the viewport now.
    int firstVisibleRow() const;
    int lastVisibleRow() const;

    // Scroll position along the list's axis, from the start.
    int scrollOffset() const { return m_pos; }
    void setScrollOffset(int offset);
    // Total extent of the content with the current measurements and estimates.
    int contentExtent() const;
    // Start offset of a row.
    int rowOffset(int index) const;
    void scrollToRow(int index);

    // Page view: the page at the middle of the viewport; moving animates for `animationMs`.
    int currentPage() const;
    void setCurrentPage(int page, bool animated = false, int animationMs = 300);
    // Page view: whether drags and the wheel move pages (a host may drive pages itself).
    void setUserScrollEnabled(bool enabled) { m_userScroll = enabled; }

Q_SIGNALS:
    // The end of the content is within the threshold; fires once until the row count changes.
    void nearEnd();
    // The scroll offset moved, by the user or by code (not by re-measuring).
    void scrolled(int offset);
    // Page view only.
    void currentPageChanged(int page);
    // Page view: fractional page position as it moves.
    void pagePositionChanged(qreal position);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool horizontal() const { return m_mode != Mode::Vertical; }
    int viewportExtent() const;
    int crossExtent() const;
    int extentOf(int index) const;
    int measure(QWidget* row) const;
    void ensureOffsets() const;
    int rowAt(int offset) const;
    void build(int index);
    void release(int index);
    void shiftLive(int from, int delta);
    void relayout();
    void scheduleRelayout();
    void updateScrollBar();
    void setAnchorFromPosition();
    void applyAnchor();
    void checkNearEnd();
    void snapToPage(int fromPage);
    QScrollBar* axisBar() const;

    Mode m_mode;
    RowCount m_rowCount;
    RowBuilder m_buildRow;
    std::vector<int> m_extents;         // -1: not measured
    mutable std::vector<int> m_offsets; // start of each row, plus the end
    mutable bool m_offsetsDirty = true;
    std::map<int, QPointer<QWidget>> m_live;
    int m_estimate = 120;
    int m_spacing = 0;
    int m_cacheExtent = -1;
    int m_nearEndThreshold = 600;
    int m_pos = 0;
    int m_anchorRow = 0;
    int m_anchorDelta = 0;
    bool m_inLayout = false;
    bool m_relayoutPending = false;
    bool m_settingBar = false;
    bool m_nearEndArmed = true;
    int m_lastPage = -1;
    bool m_userScroll = true;
    QPoint m_dragStart;
    int m_dragStartPos = -1;
    int m_lastCross = -1;
    QVariantAnimation m_pageAnimation;
};

} // namespace halvio
