/*
 * Builds the rounded, shadowed frame and its padded column, which callers fill through column().
 * The background follows the theme, while the shadow stays a fixed translucent black.
 */
#include "app/studio/analytics_card.h"

#include "app/core/app_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AnalyticsCard::AnalyticsCard(QWidget* parent, const QString& objectName)
    : QFrame(parent) {
    setObjectName(objectName.isEmpty() ? u"analyticsCard"_s : objectName);
    const QString name = this->objectName();
    AppTheme::onThemeChange(this, [this, name] {
        // The selector names this one object, so the style does not cascade to frames inside the
        // card. Renaming the card later would leave the rule without a match.
        setStyleSheet(u"QFrame#%1{background:%2;border-radius:16px;}"_s.arg(
            name, AppTheme::getSurfaceColor(this).name()));
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 28));
    setGraphicsEffect(shadow);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(12);
}

} // namespace halvio
