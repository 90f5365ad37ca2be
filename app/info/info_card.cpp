/*
 * Paints a rounded box behind a padded column layout, choosing its colours at paint time so that a
 * theme change needs no more than a repaint.
 */
#include "app/info/info_card.h"

#include "app/core/app_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvio {

InfoCard::InfoCard(QWidget* parent, int radius)
    : QFrame(parent)
    , m_radius(radius) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(12);
    AppTheme::onThemeChange(this, [this] { update(); });
}

void InfoCard::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

void InfoCard::setBorder(const QColor& border) {
    m_border = border;
    update();
}

void InfoCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_fill.isValid() ? m_fill : AppTheme::getSurfaceColor(this);
    p.setPen(m_border.isValid() ? QPen(m_border, 1) : QPen(AppTheme::getBorderColor(this), 0.5));
    p.setBrush(fill);
    // The half-pixel inset keeps the outline inside the widget: at 100 pixels wide the path runs
    // from 0.5 to 99.5, and a 1-pixel pen centred on it covers 0 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, m_radius, m_radius);
}

} // namespace halvio
