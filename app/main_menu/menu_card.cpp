/*
 * Provides the raised card the menu's blocks sit on, along with two static helpers for the
 * dividing line and for pictures. The card sets its theme binding, shadow and padded layout once,
 * in the constructor, and callers then fill the layout.
 */
#include "app/main_menu/menu_card.h"

#include "app/core/app_theme.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MenuCard::MenuCard(QWidget* parent, int padding)
    : QFrame(parent) {
    // Matched by a property, so that cards keep their look under any object name and the
    // children do not take the card's background.
    setProperty("menuCard", true);
    const ThemeData& theme = ThemeData::of(this);
    AppTheme::bind(this, AppTheme::Piece::MenuCard);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    QColor shade = theme.colors.shadow;
    // The shadow's opacity out of 255 is higher in a dark theme, where a faint shadow would hardly
    // show.
    shade.setAlpha(theme.isDark() ? 60 : 24);
    shadow->setColor(shade);
    setGraphicsEffect(shadow);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

QFrame* MenuCard::divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    ThemeData::setRole(line, ThemeData::Role::divider);
    return line;
}

QPixmap MenuCard::assetPixmap(const QString& asset, int size, const QString& fallbackIcon,
                              const QColor& color) {
    // An empty name, a resource that cannot be opened and data that does not decode all fall
    // through to the font icon. Scaling keeps proportions, so a 100x50 picture at size 24 becomes
    // 24x12.
    if (!asset.isEmpty()) {
        QFile file(u":/"_s + asset);
        if (file.open(QIODevice::ReadOnly)) {
            const QImage image = QImage::fromData(file.readAll());
            if (!image.isNull())
                return QPixmap::fromImage(
                    image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    return Icons::pixmap(fallbackIcon, color.isValid() ? color : ThemeData::of().colors.icon, size);
}

} // namespace halvio
