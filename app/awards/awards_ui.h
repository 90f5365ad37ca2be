#pragma once

#include <QColor>
#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace halvio {

// The pieces every page of levels, medals and verification is built from: the bar with its
// back button and centred title, text, cards and the scrolling body.
class AwardsUi {
public:
    // Lays out `page` as bar + body and returns the body's column. `actions` (optional) gets the
    // row at the bar's end.
    static QVBoxLayout* scaffold(QWidget* page, const QString& title, const QString& objectName,
                                 QBoxLayout** actions = nullptr);
    static QLabel* label(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false,
                         const QColor& color = {});
    static QFrame* card(QWidget* parent, const QString& objectName = {});
    // A vertical scroll area filling its place, with the column inside.
    static QScrollArea* scroll(QWidget* parent, QVBoxLayout** column);
    // A bar of `chunk` on `track`, fully rounded.
    static QString barStyle(const QColor& chunk, const QColor& track, int radius);
    // A rounded tag: `text` on `fill`.
    static void chip(QLabel* label, const QColor& fill, const QColor& text, int radius = 8);
    static void filledButton(QWidget* button, const QColor& fill, const QColor& text, int radius);
    // A rounded box by object name; an invalid border draws none.
    static void box(QWidget* widget, const QColor& fill, const QColor& border, int radius,
                    int borderWidth = 1);
    // The loading placeholder of a page: a shimmering block above two columns of six cells.
    static QWidget* gridSkeleton(QWidget* parent, const QString& objectName, int headHeight,
                                 int headRadius, int cellHeight);
    static void snack(QWidget* context, const QString& text, const QColor& background = {});
    static QString rgba(const QColor& color, int alpha);
};

} // namespace halvio
