/*
 * Derives the grid colour from the theme's outline, or from onBackground when the outline is
 * invalid, at 12% opacity.
 */
#include "app/studio/studio_chart_parts.h"

#include "platform/ui/theme_data.h"

namespace halvio {

QColor StudioChartParts::gridColor(const QWidget* context) {
    const ThemeData& theme = ThemeData::of(context);
    QColor c = theme.colors.outline.isValid() ? theme.colors.outline : theme.colors.onBackground;
    c.setAlphaF(0.12);
    return c;
}

} // namespace halvio
