/*
 * Draws a finished picture centred and scaled until it fills the widget, cuts the overflow along a
 * circle or rounded box, and strokes the outline along that same path. A null image leaves the
 * outline alone.
 */
#include "app/profiles/images/profile_image_preview.h"

#include "app/profiles/images/profile_image_editor_theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileImagePreview::ProfileImagePreview(QImage image, bool circle, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_circle(circle) {
    setObjectName(u"confirmPreview"_s);
}

void ProfileImagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half of the 2.5-wide pen lies outside the path, so an inset of 1.25 keeps the whole outline
    // within the widget.
    const QRectF box = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
    QPainterPath shape;
    if (m_circle)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, 8, 8);
    painter.save();
    painter.setClipPath(shape);
    if (!m_image.isNull()) {
        // The larger ratio leaves no gap: 1200 × 400 in a box of 300 × 120 gives max(0.25, 0.3) =
        // 0.3, drawn as 360 × 120 with 30 cut off at each side.
        const double scale =
            std::max(box.width() / m_image.width(), box.height() / m_image.height());
        const QSizeF size(m_image.width() * scale, m_image.height() * scale);
        painter.drawImage(QRectF(box.center().x() - size.width() / 2,
                                 box.center().y() - size.height() / 2, size.width(), size.height()),
                          m_image);
    }
    // Ends the clip, which would otherwise cut away the outer half of the outline.
    painter.restore();
    painter.strokePath(shape, QPen(ProfileImageEditorTheme::accent, 2.5));
}

} // namespace halvio
