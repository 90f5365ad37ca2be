/*
 * Paints a translucent-style veil with a centred hole over the cropper. paintEvent() asks the
 * virtual holePath() for the shape and uses that one path for both the cut-out and the outline, so
 * a subclass changes the hole by overriding holePath() alone.
 */
#include "app/profiles/images/profile_image_crop_overlay.h"

#include "app/profiles/images/profile_image_editor_theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileImageCropOverlay::ProfileImageCropOverlay(double cropSide, QWidget* parent)
    : ProfileImageCropOverlay(QSizeF(cropSide, cropSide), parent) {}

ProfileImageCropOverlay::ProfileImageCropOverlay(QSizeF cropSize, QWidget* parent)
    : QWidget(parent)
    , m_cropSize(cropSize)
    , m_mask(ProfileImageEditorTheme::maskColor)
    , m_outline(ProfileImageEditorTheme::accent) {
    setObjectName(u"cropOverlay"_s);
    // Presses and drags pass through to the cropper beneath; otherwise the veil covering it would
    // swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProfileImageCropOverlay::setCropSide(double side) {
    if (QSizeF(side, side) == m_cropSize)
        return;
    m_cropSize = QSizeF(side, side);
    update();
}

QRectF ProfileImageCropOverlay::holeRect() const {
    const QPointF centre = QRectF(rect()).center();
    // For a widget of 400 x 600 and a crop side of 300 the centre is (200, 300), so the hole spans
    // x 50 to 350 and y 150 to 450.
    return QRectF(centre.x() - m_cropSize.width() / 2, centre.y() - m_cropSize.height() / 2,
                  m_cropSize.width(), m_cropSize.height());
}

QPainterPath ProfileImageCropOverlay::holePath() const {
    QPainterPath path;
    path.addEllipse(holeRect());
    return path;
}

void ProfileImageCropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath hole = holePath();
    QPainterPath veil;
    // A point in the hole lies inside both the rectangle and the hole path, an even count, and so
    // stays unpainted.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(rect());
    veil.addPath(hole);
    painter.fillPath(veil, m_mask);
    // Drawn after the veil, since the stroke straddles the edge: half its width falls on the veil.
    painter.strokePath(hole, QPen(m_outline, kOutlineWidth));
}

} // namespace halvio
