#pragma once

#include "app/profiles/images/profile_image_crop_gesture.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

namespace halvio {

class ProfileImageCropOverlay;
class ProfileImageZoomSlider;

// What the avatar and cover croppers share: the picture drawn under a veil with a hole of the
// crop size, dragged with the pointer, zoomed with the wheel, a pinch or the slider; every
// change is clamped by the subclass so the picture always covers the hole, then reported.
class ProfileImageCropper : public QWidget {
    Q_OBJECT
public:
    ~ProfileImageCropper() override;

    QSizeF cropSize() const { return m_cropSize; }
    QPointF normalizedOffset() const { return m_offset; }
    double scale() const { return m_scale; }
    ProfileImageZoomSlider* zoomSlider() const { return m_slider; }
    // Transforms reported so far.
    int reports() const { return m_reports; }

    // Gesture steps in widget coordinates (the mouse, wheel and pinch handlers use them; tests
    // drive them directly).
    void beginGesture(QPointF position);
    void updateGesture(double factor, QPointF position);
    // Pointer position relative to the crop centre.
    QPointF focalPointInCrop(QPointF position) const;

protected:
    ProfileImageCropper(QImage image, QSizeF cropSize, ProfileImageCropOverlay* overlay,
                        QWidget* parent);
    // Clamps (offset, scale) with the current crop size, stores it through setClamped and
    // reports it to the host.
    virtual void _emit() = 0;
    void setClamped(QPointF offset, double scale);
    void changeCropSize(QSizeF size);
    const QImage& image() const { return m_image; }
    ProfileImageCropOverlay* overlay() const { return m_overlay; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

    int m_reports = 0;

private:
    double baseScale() const;

    QImage m_image;
    QSizeF m_cropSize;
    QPointF m_offset; // normalised
    double m_scale = 1.0;
    ProfileImageCropGesture m_gesture;
    ProfileImageCropOverlay* m_overlay;
    ProfileImageZoomSlider* m_slider;
};

} // namespace halvio
