/*
 * Styles a push button as a chip whose colours follow its selected flag and the theme. Both
 * setSelected() and theme changes end in restyle(), which rewrites the whole style sheet. A click
 * does not change the flag here; whoever handles it calls setSelected().
 */
#include "app/studio/studio_chip.h"

#include "app/core/app_theme.h"
#include "platform/ui/theme_data.h"

using namespace Qt::StringLiterals;

namespace halvio {

StudioChip::StudioChip(const QString& text, bool selected, QWidget* parent)
    : QPushButton(text, parent)
    , m_selected(selected) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    AppTheme::onThemeChange(this, [this] { restyle(); });
}

void StudioChip::setSelected(bool selected) {
    m_selected = selected;
    restyle();
}

void StudioChip::restyle() {
    const ThemeData& theme = ThemeData::of(this);
    QColor fill = theme.colors.primary;
    // An unselected chip keeps the primary fill at zero opacity, so it looks transparent.
    fill.setAlphaF(m_selected ? 0.12 : 0.0);
    QColor edge = m_selected ? theme.colors.primary : theme.colors.divider;
    edge.setAlphaF(m_selected ? 0.4 : 1.0);
    const QColor text = m_selected ? theme.colors.primaryText : AppTheme::getTextPrimaryColor(this);
    // The colours are written as HexArgb because the plain name would drop their opacity.
    setStyleSheet(u"QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:14px;"
                  u"padding:4px 12px;font-weight:%4;}"_s.arg(
                      fill.name(QColor::HexArgb), text.name(QColor::HexArgb),
                      edge.name(QColor::HexArgb), m_selected ? u"bold"_s : u"500"_s));
}

} // namespace halvio
