/*
 * Builds a rounded chip from an optional icon, a label and a clear button, and hands out pointers
 * so the caller can fill, show and wire it. The chip has no parent when it is returned, so the
 * caller has to put it in a layout or under a parent, which then owns it.
 */
#include "app/composer/composer_chip.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

ComposerChip::Parts ComposerChip::make(const QString& objectName, const Look& look) {
    Parts parts;
    auto* chip = new QWidget;
    parts.chip = chip;
    chip->setObjectName(objectName);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the chip by its object name; a bare declaration would also draw a border
    // around the label and the button.
    chip->setStyleSheet(u"#%1{background:%2;border-radius:14px;border:1px solid %3;}"_s.arg(
        objectName, AppTheme::css(ThemeData::of(chip).colors.card), look.border));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 4, 2);
    if (!look.icon.isEmpty()) {
        auto* glyph = new QLabel;
        glyph->setPixmap(Icons::pixmap(look.icon, QColor::fromRgba(look.iconColor), 18));
        row->addWidget(glyph);
    }
    parts.label = new QLabel;
    if (look.themedLabel) {
        parts.label->setStyleSheet(u"color:%1;font-weight:600;"_s.arg(
            AppTheme::css(ThemeData::of(parts.label).colors.textPrimary)));
    } else {
        QFont f = parts.label->font();
        f.setWeight(QFont::DemiBold);
        parts.label->setFont(f);
    }
    row->addWidget(parts.label);
    parts.clear = new QToolButton;
    parts.clear->setObjectName(objectName + u"Clear"_s);
    parts.clear->setIcon(Icons::icon(u"close"_s, QColor(0x61, 0x61, 0x61), 14));
    parts.clear->setAutoRaise(true);
    row->addWidget(parts.clear);
    chip->hide();
    return parts;
}

} // namespace halvio
