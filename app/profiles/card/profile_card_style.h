#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace halvio {

// The few text and icon pieces the card's widgets share, drawn from the theme in effect.
class ProfileCardStyle {
public:
    // A plain-text label of `size` logical pixels; an invalid colour keeps the theme's text
    // colour.
    static QLabel* label(const QString& text, qreal size, int weight = QFont::Normal,
                         const QColor& color = {}, QWidget* parent = nullptr);
    // A Material icon as a fixed-size label.
    static QLabel* icon(const QString& name, int size, const QColor& color,
                        QWidget* parent = nullptr);
    static QColor secondaryText(const QWidget* widget);
    static QColor primaryText(const QWidget* widget);
    static QColor border(const QWidget* widget);
    static QColor surface(const QWidget* widget);
    static QColor background(const QWidget* widget);
    static bool dark(const QWidget* widget);
};

} // namespace halvio
