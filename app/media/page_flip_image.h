#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>

namespace halvio {

class PageFlipController;

namespace media {
class ZoomImageView;
}

// One page of the post image viewer: a zoomable picture (from 0.8 of the size that shows it
// whole to 3 times the size that fills the page) that turns about its vertical edge like a book
// page while the pager moves. Leaving towards the next page it turns about its left edge,
// arriving from it about its right edge, by at most 0.35 rad.
class PageFlipImage : public QWidget {
    Q_OBJECT
public:
    PageFlipImage(const QString& url, int index, PageFlipController* controller,
                  QWidget* parent = nullptr);

    int index() const { return m_index; }
    media::ZoomImageView* view() const { return m_view; }
    // The last pager position this page took in.
    qreal lastPage() const { return m_lastPage; }
    // The turn in radians for the last position: (last - index) held to -1 … 1, times 0.35.
    qreal turn() const;
    // True when the page turns about its left edge (it moves on towards later pages).
    bool pivotsOnLeftEdge() const { return m_lastPage - m_index >= 0; }
    // The perspective rotation drawn for the last position, in the page's coordinates.
    QTransform flipTransform() const;
    // How often the page took in a new position (it ignores moves under 0.0001 page).
    int rebuilds() const { return m_rebuilds; }

    static qreal turnFor(qreal delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _onScroll();
    void updateScaleRange();
    void showTurn();

    int m_index;
    QPointer<PageFlipController> m_controller;
    qreal m_lastPage = 0;
    int m_rebuilds = 0;
    media::ZoomImageView* m_view;
    QPixmap m_snapshot;
};

} // namespace halvio
