#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace halvio {

struct SnackBarOptions;

// The card's own text and box helpers, shared by its sections.
struct PostCardLabels {
    // Quiet text and icons of the card: the theme's muted ink, light on the dark card.
    static QColor grey();
    // A word-wrapped label of `size` pixels and `weight`, in `color` when valid.
    static QLabel* text(const QString& text, int size, int weight, QWidget* parent,
                        const QColor& color = {});
    // Deletes every widget and item of the box's layout, keeping the layout.
    static void clear(QWidget* box);
    // A column layout on `box`: no side margins, `top` above, 6 pixels between rows.
    static QVBoxLayout* column(QWidget* box, int top = 0);
    // A message of the card in white on `ground`.
    static SnackBarOptions snack(const QColor& ground);
};

} // namespace halvio
