/*
 * Builds the small text and icon labels the card's widgets are made of, and looks up theme colours
 * for them. Each colour is read from the theme of the widget passed in and nothing is kept here,
 * so a label keeps the colour it was built with until its owner builds it again.
 */
#include "app/profiles/card/profile_card_style.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QLabel>

namespace halvio {

QLabel* ProfileCardStyle::label(const QString& text, qreal size, int weight, const QColor& color,
                                QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Names, places and the other fields of a profile are shown as typed, never as markup.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    // Fonts take whole pixels, so a size of 14.5 becomes 15.
    f.setPixelSize(qRound(size));
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    // HexArgb writes the alpha too; the plain colour name would turn a translucent colour opaque.
    if (color.isValid())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel* ProfileCardStyle::icon(const QString& name, int size, const QColor& color,
                               QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(name, color, size, l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

QColor ProfileCardStyle::secondaryText(const QWidget* widget) {
    return ThemeData::of(widget).colors.textSecondary;
}

QColor ProfileCardStyle::primaryText(const QWidget* widget) {
    return ThemeData::of(widget).colors.textPrimary;
}

QColor ProfileCardStyle::border(const QWidget* widget) {
    return ThemeData::of(widget).colors.border;
}

QColor ProfileCardStyle::surface(const QWidget* widget) {
    return ThemeData::of(widget).colors.surface;
}

QColor ProfileCardStyle::background(const QWidget* widget) {
    return ThemeData::of(widget).colors.background;
}

bool ProfileCardStyle::dark(const QWidget* widget) {
    return ThemeData::of(widget).isDark();
}

} // namespace halvio
