#pragma once

#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QUrl>
#include <QWidget>

class QTimer;

namespace halvio::media {

// A picture from an http(s) address that the user zooms and pans: the wheel (or a pinch of the
// touchpad) zooms about the pointer within a scale range, a drag pans a zoomed picture. The zoom
// is a transformation matrix over the fitted picture, readable and replaceable from outside, so a
// pager keeps one per page. A single click emits tapped (once a double click can be ruled out),
// a double click doubleTapped, a sideways drag of the unzoomed picture swiped.
class ZoomImageView : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Contain, Cover };
    enum class State { Loading, Ready, Error };

    explicit ZoomImageView(const QUrl& url, QWidget* parent = nullptr);

    void setFit(Fit fit);
    void setScaleRange(qreal minimum, qreal maximum);
    qreal minimumScale() const { return m_minScale; }
    qreal maximumScale() const { return m_maxScale; }

    QTransform zoom() const { return m_zoom; }
    void setZoom(const QTransform& zoom);
    // The larger of the matrix's two axis scales.
    qreal zoomScale() const;
    // Zooms by `factor` about a point of the widget, held inside the scale range.
    void zoomAbout(qreal factor, const QPointF& point);

    QUrl url() const { return m_url; }
    State state() const { return m_state; }
    QImage image() const { return m_image; }

Q_SIGNALS:
    void tapped();
    void doubleTapped();
    // A sideways drag of an unzoomed picture, by `dx` pixels (negative: to the left).
    void swiped(qreal dx);
    void zoomChanged();
    void stateChanged(halvio::media::ZoomImageView::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF fittedRect() const;

    QUrl m_url;
    Fit m_fit = Fit::Contain;
    State m_state = State::Loading;
    QImage m_image;
    QTransform m_zoom;
    qreal m_minScale = 1.0;
    qreal m_maxScale = 4.0;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_dragging = false;
    QTimer* m_tapTimer;
};

} // namespace halvio::media
