#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace halvio {

// The veil over a cropper with a round hole of the crop side: everything but the hole is
// washed out, and the hole gets an accent outline 3 wide. Ignores pointers.
class ProfileImageCropOverlay : public QWidget {
    Q_OBJECT
public:
    ProfileImageCropOverlay(double cropSide, QWidget* parent = nullptr);

    void setCropSide(double side);
    double cropSide() const { return m_cropSize.width(); }
    QColor maskColor() const { return m_mask; }
    QColor outlineColor() const { return m_outline; }
    static constexpr double kOutlineWidth = 3;

protected:
    ProfileImageCropOverlay(QSizeF cropSize, QWidget* parent);
    // The hole, centred in the widget.
    virtual QPainterPath holePath() const;
    QRectF holeRect() const;
    void paintEvent(QPaintEvent* event) override;

    QSizeF m_cropSize;

private:
    QColor m_mask;
    QColor m_outline;
};

} // namespace halvio
