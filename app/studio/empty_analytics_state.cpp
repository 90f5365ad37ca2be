/*
 * Shows a centred message in a bordered box, with colours set in a theme callback so that they
 * follow a switch of theme.
 */
#include "app/studio/empty_analytics_state.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

EmptyAnalyticsState::EmptyAnalyticsState(const QString& message, QWidget* parent)
    : QFrame(parent)
    , m_message(message) {
    setObjectName(u"emptyAnalyticsState"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 18, 16, 18);
    auto* text = AwardsUi::label(message, this, 12);
    text->setObjectName(u"emptyAnalyticsText"_s);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    AppTheme::onThemeChange(this, [this, text] {
        QColor dim = AppTheme::getTextPrimaryColor(this);
        dim.setAlphaF(0.6);
        // HexArgb keeps the transparency: 0.6 becomes the leading 99 in "#99rrggbb". The plain
        // name() would drop it and give a fully opaque text.
        text->setStyleSheet(u"color:%1;"_s.arg(dim.name(QColor::HexArgb)));
        AwardsUi::box(this, AppTheme::getSurfaceColor(this), AppTheme::getBorderColor(this), 14);
    });
}

} // namespace halvio
