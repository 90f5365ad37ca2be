/*
 * Shows a long list, row of tiles or set of pages while keeping widgets just for the rows near the
 * viewport. m_extents holds one length per row, -1 until measured, and m_offsets the running sums
 * that turn rows into pixels and back. The scroll position is derived from an anchor, a row plus a
 * distance into it, so that corrected lengths above do not move what is on screen. Scrolling,
 * resizing and row changes update the anchor or the lengths and then call relayout(), which
 * builds, measures, releases and places the widgets. Callers must report data changes through
 * insertRows(), removeRows(), rowsChanged() or reset().
 */
#include "platform/ui/lazy_list.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

Q_LOGGING_CATEGORY(lcLazyList, "halvio.ui.list")

namespace halvio {

LazyList::LazyList(Mode mode, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_mode(mode) {
    setObjectName(QStringLiteral("lazyList"));
    setFrameShape(QFrame::NoFrame);
    if (mode == Mode::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(mode == Mode::Pages ? Qt::ScrollBarAlwaysOff
                                                         : Qt::ScrollBarAsNeeded);
    }
    axisBar()->setSingleStep(48);
    m_pageAnimation.setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step goes through setScrollOffset(), so rows are built and signals sent just
    // as in a drag.
    connect(&m_pageAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setScrollOffset(v.toInt()); });
}

LazyList::~LazyList() = default;

QScrollBar* LazyList::axisBar() const {
    return horizontal() ? horizontalScrollBar() : verticalScrollBar();
}

void LazyList::setDelegate(RowCount rowCount, RowBuilder buildRow) {
    m_rowCount = std::move(rowCount);
    m_buildRow = std::move(buildRow);
    reset();
}

void LazyList::setGridDelegate(int columns, RowCount cellCount, RowBuilder buildCell, int spacing) {
    columns = qMax(1, columns);
    setSpacing(spacing);
    // Rounds up to whole rows: 10 cells in 4 columns give (10 + 3) / 4 = 3 rows, the last holding
    // cells 8 and 9 and two blanks. The list itself counts these rows, so insertRows() and its
    // companions take grid rows, not cells.
    setDelegate([columns, cellCount] { return (qMax(0, cellCount()) + columns - 1) / columns; },
                [columns, cellCount, buildCell, spacing](int row) -> QWidget* {
                    auto* w = new QWidget;
                    auto* layout = new QHBoxLayout(w);
                    layout->setContentsMargins(0, 0, 0, 0);
                    layout->setSpacing(spacing);
                    const int cells = cellCount();
                    for (int c = 0; c < columns; ++c) {
                        const int index = row * columns + c;
                        QWidget* cell = index < cells ? buildCell(index) : nullptr;
                        if (!cell)
                            cell = new QWidget; // keeps the last row's cells as wide as the others
                        // Ignoring the width hints, together with the equal stretch, makes the
                        // columns equally wide whatever the cells contain.
                        cell->setSizePolicy(QSizePolicy::Ignored,
                                            cell->sizePolicy().verticalPolicy());
                        layout->addWidget(cell, 1);
                    }
                    return w;
                });
}

void LazyList::setEstimatedExtent(int extent) {
    m_estimate = qMax(1, extent);
    m_offsetsDirty = true;
    relayout();
}

void LazyList::setSpacing(int spacing) {
    m_spacing = qMax(0, spacing);
    m_offsetsDirty = true;
    relayout();
}

// A negative value selects the automatic margin in relayout(): half the viewport, but at least 200
// pixels.
void LazyList::setCacheExtent(int pixels) {
    m_cacheExtent = pixels;
    relayout();
}

void LazyList::setNearEndThreshold(int pixels) {
    m_nearEndThreshold = qMax(0, pixels);
}

int LazyList::viewportExtent() const {
    return horizontal() ? viewport()->width() : viewport()->height();
}

int LazyList::crossExtent() const {
    return horizontal() ? viewport()->height() : viewport()->width();
}

int LazyList::extentOf(int index) const {
    if (m_mode == Mode::Pages)
        return viewportExtent();
    // A negative entry marks a row not measured yet, which counts with the estimate; zero is a
    // real length.
    const int e = m_extents[size_t(index)];
    return e >= 0 ? e : m_estimate;
}

int LazyList::measure(QWidget* row) const {
    if (m_mode == Mode::Pages)
        return viewportExtent();
    if (horizontal()) {
        const int w = row->sizeHint().width();
        return qMax(0, qBound(row->minimumWidth(), w, row->maximumWidth()));
    }
    const int cross = crossExtent();
    // Rows whose height depends on their width, such as wrapped text, are asked for the height at
    // the viewport's width; the others give their size hint. The row's own minimum and maximum
    // then bound the result.
    const int h = row->hasHeightForWidth() ? row->heightForWidth(cross) : row->sizeHint().height();
    return qMax(0, qBound(row->minimumHeight(), h, row->maximumHeight()));
}

// Rebuilds the sums when a length changed or the number of rows no longer fits. There is one entry
// more than rows, the last being the whole length without trailing spacing. Lengths 50, unmeasured
// and 30 with an estimate of 40 and spacing 10 give 0, 60, 110 and 140. An empty list gives a
// single 0, so back() stays valid.
void LazyList::ensureOffsets() const {
    if (!m_offsetsDirty && m_offsets.size() == m_extents.size() + 1)
        return;
    const size_t n = m_extents.size();
    m_offsets.resize(n + 1);
    int at = 0;
    for (size_t i = 0; i < n; ++i) {
        m_offsets[i] = at;
        at += extentOf(int(i)) + (m_mode == Mode::Pages ? 0 : m_spacing);
    }
    if (n > 0 && m_mode != Mode::Pages)
        at -= m_spacing;
    m_offsets[n] = at;
    m_offsetsDirty = false;
}

int LazyList::contentExtent() const {
    ensureOffsets();
    return m_offsets.back();
}

int LazyList::rowOffset(int index) const {
    ensureOffsets();
    if (index <= 0 || m_extents.empty())
        return 0;
    return m_offsets[size_t(qMin(index, rowCount()))];
}

int LazyList::rowAt(int offset) const {
    ensureOffsets();
    const int n = rowCount();
    if (n == 0)
        return -1;
    // Finds the first row starting beyond the offset and steps back one. With starts 0, 60 and
    // 110, offset 60 gives row 1, while 55, in the gap after row 0, gives row 0. Offsets before
    // the start or past the end are clamped to the first or last row, which relayout() relies on
    // when it adds its margins.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.begin() + n, offset);
    return qBound(0, int(it - m_offsets.begin()) - 1, n - 1);
}

int LazyList::firstVisibleRow() const {
    return rowAt(m_pos);
}

int LazyList::lastVisibleRow() const {
    return rowAt(m_pos + qMax(0, viewportExtent() - 1));
}

QWidget* LazyList::rowWidget(int index) const {
    auto it = m_live.find(index);
    return it == m_live.end() ? nullptr : it->second.data();
}

QList<int> LazyList::builtRows() const {
    QList<int> out;
    for (const auto& [index, w] : m_live) {
        if (w)
            out.append(index);
    }
    return out;
}

void LazyList::build(int index) {
    QWidget* row = m_buildRow ? m_buildRow(index) : nullptr;
    if (!row)
        row = new QWidget; // keeps the index occupied with nothing to show
    row->setParent(viewport());
    // Style and font must be applied before measuring, or the size hint would be that of an
    // unstyled row.
    row->ensurePolished();
    m_live[index] = row;
    const int e = measure(row);
    if (e != m_extents[size_t(index)]) {
        m_extents[size_t(index)] = e;
        m_offsetsDirty = true;
    }
}

// Drops the widget but keeps the measured length, so the content's length and the scroll bar do
// not jump when a row leaves the built range.
void LazyList::release(int index) {
    auto it = m_live.find(index);
    if (it == m_live.end())
        return;
    if (QWidget* w = it->second) {
        // Later, not now: the release may come from inside one of the row's own handlers.
        w->hide();
        w->deleteLater();
    }
    m_live.erase(it);
}

void LazyList::shiftLive(int from, int delta) {
    // Built as a new map because shifting keys in place could overwrite neighbours. When delta is
    // negative, the rows being removed must have been released first, or two rows would land on
    // one key.
    std::map<int, QPointer<QWidget>> shifted;
    for (auto& [index, w] : m_live)
        shifted[index >= from ? index + delta : index] = w;
    m_live = std::move(shifted);
}

// With row starts 0, 60 and 110, position 75 is stored as row 1 plus 15. If row 0 then turns out
// 40 pixels longer, row 1 starts at 100 and applyAnchor() yields 115, leaving the same pixels in
// view.
void LazyList::setAnchorFromPosition() {
    const int row = rowAt(m_pos);
    m_anchorRow = qMax(0, row);
    m_anchorDelta = row >= 0 ? m_pos - rowOffset(row) : 0;
}

void LazyList::applyAnchor() {
    const int n = rowCount();
    if (n == 0) {
        m_pos = 0;
        return;
    }
    m_anchorRow = qBound(0, m_anchorRow, n - 1);
    const int maxPos = qMax(0, contentExtent() - viewportExtent());
    // Only the position is clamped to the scrollable range, not the stored distance, so a position
    // cut short by low estimates is reached once rows below prove longer.
    m_pos = qBound(0, rowOffset(m_anchorRow) + m_anchorDelta, maxPos);
}

void LazyList::scheduleRelayout() {
    // Several requests within one turn of the event loop end in a single layout.
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutPending = false;
        relayout();
    });
}

void LazyList::relayout() {
    // Building or placing rows can call back into this method. A nested run would change the live
    // rows under the loops below, so it is put off to the event loop.
    if (m_inLayout) {
        scheduleRelayout();
        return;
    }
    m_inLayout = true;
    const int n = rowCount();
    const int view = viewportExtent();
    const int cross = crossExtent();
    const int cache = m_cacheExtent >= 0 ? m_cacheExtent : qMax(200, view / 2);

    if (cross != m_lastCross) {
        // A new width changes every height: measure the live rows again.
        m_lastCross = cross;
        for (auto& [index, w] : m_live) {
            if (!w)
                continue;
            const int e = measure(w);
            if (e != m_extents[size_t(index)]) {
                m_extents[size_t(index)] = e;
                m_offsetsDirty = true;
            }
        }
    }

    // Building measures rows; a measurement above the anchor moves the position with it, so a
    // few passes settle the range.
    for (int pass = 0; pass < 6 && n > 0 && view > 0; ++pass) {
        applyAnchor();
        const int first = rowAt(m_pos - cache);
        const int last = rowAt(m_pos + view + cache);
        bool measured = false;
        for (int i = first; i <= last; ++i) {
            // A row whose widget was deleted from outside leaves a null pointer here and is built
            // again.
            if (m_live.count(i) && m_live[i])
                continue;
            const int before = m_extents[size_t(i)];
            build(i);
            measured = measured || m_extents[size_t(i)] != before;
        }
        // Stops once no new row differed from its assumed length, as the range then still holds.
        // If rows came out shorter, say 20 instead of 40, more are needed to fill the view and
        // another pass runs. The cap on passes ends the loop even if lengths keep changing.
        if (!measured)
            break;
    }
    applyAnchor();

    // Release far rows, with some slack so rows at the edge are not rebuilt back and forth.
    const int keepFrom = m_pos - 2 * cache;
    // Rows are built within one margin of the view but kept within two. For a view of 600 and a
    // margin of 300, building reaches from 300 before the position to 900 after it, and keeping
    // from 600 before to 1200 after.
    const int keepTo = m_pos + view + 2 * cache;
    // Collected first, since release() erases from the map being walked.
    std::vector<int> far;
    for (const auto& [index, w] : m_live) {
        if (!w) {
            far.push_back(index);
            continue;
        }
        const int start = rowOffset(index);
        if (start + extentOf(index) < keepFrom || start > keepTo || view <= 0)
            far.push_back(index);
    }
    for (int index : far)
        release(index);

    // Right to left, the first tile sits at the right edge: in a view 400 wide, a tile of 100
    // starting at 0 is placed at x = 300.
    const bool rtl = horizontal() && isRightToLeft();
    const int viewWidth = viewport()->width();
    for (const auto& [index, w] : m_live) {
        const int start = rowOffset(index) - m_pos;
        const int e = extentOf(index);
        QRect g;
        if (!horizontal())
            g = QRect(0, start, cross, e);
        else if (rtl)
            g = QRect(viewWidth - start - e, 0, e, cross);
        else
            g = QRect(start, 0, e, cross);
        if (w->geometry() != g)
            w->setGeometry(g);
        if (w->isHidden())
            w->show();
    }

    // Still marked as in layout: a bar that appears or vanishes resizes the viewport, and the
    // layout this asks for must be queued, not nested.
    updateScrollBar();
    m_inLayout = false;

    if (m_mode == Mode::Pages) {
        const int page = currentPage();
        if (n > 0 && page != m_lastPage) {
            // Stored before the signal, so a handler that causes another layout does not get the
            // same page announced again.
            m_lastPage = page;
            Q_EMIT currentPageChanged(page);
        }
    }
    checkNearEnd();
}

void LazyList::updateScrollBar() {
    QScrollBar* bar = axisBar();
    // Setting the range or value calls scrollContentsBy() straight away; the flag keeps that call
    // from taking our own update for a move by the user.
    m_settingBar = true;
    bar->setRange(0, qMax(0, contentExtent() - viewportExtent()));
    bar->setPageStep(qMax(1, viewportExtent()));
    bar->setValue(m_pos);
    m_settingBar = false;
}

void LazyList::checkNearEnd() {
    const int n = rowCount();
    if (n == 0 || viewportExtent() <= 0)
        return;
    // Content shorter than the view gives a negative rest and so also counts as near the end,
    // which lets a handler go on filling the first screen. With 2000 pixels of content, a view of
    // 600 and a threshold of 400, the signal is due from position 1000 on.
    const int remaining = contentExtent() - (m_pos + viewportExtent());
    if (remaining > m_nearEndThreshold) {
        // Scrolled away from the end: the next approach asks again.
        m_nearEndArmed = true;
        return;
    }
    if (!m_nearEndArmed)
        return;
    m_nearEndArmed = false;
    // From the event loop: a handler that inserts rows must not run inside this layout.
    QMetaObject::invokeMethod(this, &LazyList::nearEnd, Qt::QueuedConnection);
}

// The data behind the row count must already include the new rows; the check below merely logs a
// mismatch. New rows start unmeasured.
void LazyList::insertRows(int at, int count) {
    if (count <= 0)
        return;
    const int oldCount = rowCount();
    at = qBound(0, at, oldCount);
    m_extents.insert(m_extents.begin() + at, size_t(count), -1);
    m_offsetsDirty = true;
    shiftLive(at, count);
    // Keep what is on screen on screen; an empty list simply starts showing the new rows.
    if (oldCount > 0 && at <= m_anchorRow)
        m_anchorRow += count;
    m_nearEndArmed = true;
    if (m_rowCount && m_rowCount() != rowCount())
        qCWarning(lcLazyList) << "row count out of step:" << m_rowCount() << "vs" << rowCount();
    relayout();
}

void LazyList::removeRows(int at, int count) {
    const int oldCount = rowCount();
    if (count <= 0 || at < 0 || at >= oldCount)
        return;
    count = qMin(count, oldCount - at);
    // Released under their old indexes, before the later rows move down onto these.
    for (int i = at; i < at + count; ++i)
        release(i);
    m_extents.erase(m_extents.begin() + at, m_extents.begin() + at + count);
    m_offsetsDirty = true;
    shiftLive(at + count, -count);
    // Removing 3 rows at 2 turns anchor 7 into 4. An anchor inside the gap, such as 3, becomes 2,
    // the row that moved up, aligned with its start; applyAnchor() clamps it if the tail was
    // removed.
    if (m_anchorRow >= at + count) {
        m_anchorRow -= count;
    } else if (m_anchorRow >= at) {
        m_anchorRow = at;
        m_anchorDelta = 0;
    }
    m_nearEndArmed = true;
    relayout();
}

void LazyList::rowsChanged(int at, int count) {
    // The old extent stays as the estimate until the row is built and measured again.
    for (int i = qMax(0, at); i < qMin(rowCount(), at + count); ++i)
        release(i);
    relayout();
}

void LazyList::reset() {
    // A running page animation would go on setting positions meant for the old rows.
    m_pageAnimation.stop();
    for (auto& [index, w] : m_live) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    m_live.clear();
    const int n = m_rowCount ? qMax(0, m_rowCount()) : 0;
    m_extents.assign(size_t(n), -1);
    m_offsetsDirty = true;
    m_pos = 0;
    m_anchorRow = 0;
    m_anchorDelta = 0;
    m_nearEndArmed = true;
    // No page counts as announced now, so the layout below reports the current page even if it is
    // 0 again.
    m_lastPage = -1;
    relayout();
}

void LazyList::setScrollOffset(int offset) {
    const int maxPos = qMax(0, contentExtent() - viewportExtent());
    const int pos = qBound(0, offset, maxPos);
    // An unchanged position sends no signals, but with no live rows the layout still runs.
    if (pos == m_pos && !m_live.empty())
        return;
    m_pos = pos;
    setAnchorFromPosition();
    relayout();
    Q_EMIT scrolled(m_pos);
    if (m_mode == Mode::Pages && viewportExtent() > 0)
        Q_EMIT pagePositionChanged(qreal(m_pos) / viewportExtent());
}

void LazyList::scrollToRow(int index) {
    if (rowCount() == 0)
        return;
    // Anchoring to the row rather than computing a pixel offset keeps it at the start of the view
    // while estimated rows before it get their real lengths. Near the end, the clamp in
    // applyAnchor() leaves it further in.
    m_anchorRow = qBound(0, index, rowCount() - 1);
    m_anchorDelta = 0;
    relayout();
    Q_EMIT scrolled(m_pos);
}

int LazyList::currentPage() const {
    const int view = viewportExtent();
    if (view <= 0 || rowCount() == 0)
        return 0;
    // Rounds to the page covering most of the view: at a width of 400, position 190 is page 0 and
    // 210 is page 1.
    return qBound(0, (m_pos + view / 2) / view, rowCount() - 1);
}

void LazyList::setCurrentPage(int page, bool animated, int animationMs) {
    if (rowCount() == 0)
        return;
    page = qBound(0, page, rowCount() - 1);
    m_pageAnimation.stop();
    // Holds because in page mode each row is as long as the viewport and has no spacing.
    const int target = page * viewportExtent();
    if (!animated || animationMs <= 0 || viewportExtent() <= 0) {
        m_anchorRow = page;
        m_anchorDelta = 0;
        relayout();
        Q_EMIT scrolled(m_pos);
        return;
    }
    m_pageAnimation.setDuration(animationMs);
    m_pageAnimation.setStartValue(m_pos);
    m_pageAnimation.setEndValue(target);
    m_pageAnimation.start();
}

void LazyList::snapToPage(int fromPage) {
    const int view = viewportExtent();
    if (view <= 0 || rowCount() == 0)
        return;
    // A drag of a fifth of a page is enough to turn it.
    const int moved = m_pos - fromPage * view;
    int target = fromPage;
    if (moved > view / 5)
        target = fromPage + 1;
    else if (moved < -view / 5)
        target = fromPage - 1;
    setCurrentPage(target, true, 250);
}

void LazyList::scrollContentsBy(int, int) {
    // Our own bar updates come here too; only moves of the bar by the user change the anchor.
    if (m_settingBar)
        return;
    const int value = axisBar()->value();
    if (value == m_pos)
        return;
    m_pos = value;
    setAnchorFromPosition();
    relayout();
    Q_EMIT scrolled(m_pos);
}

void LazyList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_mode == Mode::Pages) {
        // Stay on the same page at any size.
        m_anchorRow = m_lastPage >= 0 ? m_lastPage : m_anchorRow;
        m_anchorDelta = 0;
        // Page lengths follow the viewport, so the sums are stale although no entry in m_extents
        // changed.
        m_offsetsDirty = true;
    }
    relayout();
}

bool LazyList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && m_mode != Mode::Pages) {
        // A built row's size hint changed (text set, image loaded): measure the live rows again.
        for (auto& [index, w] : m_live) {
            if (!w)
                continue;
            const int e = measure(w);
            if (e != m_extents[size_t(index)]) {
                m_extents[size_t(index)] = e;
                m_offsetsDirty = true;
            }
        }
        relayout();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyList::wheelEvent(QWheelEvent* event) {
    if (m_mode == Mode::Vertical) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const QPoint d = event->angleDelta();
    const int delta = qAbs(d.y()) >= qAbs(d.x()) ? d.y() : d.x();
    if (m_mode == Mode::Pages) {
        // Wheel steps during a running turn are swallowed, so a fast spin does not skip pages. The
        // event is accepted even when user scrolling is off, so it does not go on to a parent.
        if (m_userScroll && delta != 0 && m_pageAnimation.state() != QAbstractAnimation::Running)
            setCurrentPage(currentPage() + (delta < 0 ? 1 : -1), true);
        event->accept();
        return;
    }
    setScrollOffset(m_pos - delta);
    event->accept();
}

void LazyList::mousePressEvent(QMouseEvent* event) {
    if (m_mode == Mode::Pages && m_userScroll && event->button() == Qt::LeftButton) {
        m_dragStart = event->position().toPoint();
        // A value of 0 or more also marks a drag in progress for the move and release handlers; -1
        // means none. Stopping the animation lets a press catch a page in mid-turn.
        m_dragStartPos = m_pos;
        m_pageAnimation.stop();
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void LazyList::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragStartPos >= 0) {
        const int dx = event->position().toPoint().x() - m_dragStart.x();
        // Right to left: the following pages lie to the left, so dragging right moves on.
        setScrollOffset(m_dragStartPos + (isRightToLeft() ? dx : -dx));
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void LazyList::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragStartPos >= 0) {
        const int view = qMax(1, viewportExtent());
        // The drag may have begun between pages, so its start is rounded to the nearest one: 250
        // in a view of 400 counts as page 1.
        const int fromPage = (m_dragStartPos + view / 2) / view;
        m_dragStartPos = -1;
        snapToPage(fromPage);
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

} // namespace halvio
