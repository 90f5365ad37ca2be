#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;
class QLayout;
class QMargins;
class QVBoxLayout;

namespace halvio::jobs {

// Small pieces the jobs screens share.
class JobsWidgets {
public:
    // A round avatar with a letter.
    static QLabel* avatar(const QString& letter, int size, QWidget* parent);
    // A small icon and a text taking the rest of the row.
    static QWidget* infoRow(const QString& icon, const QString& text, QWidget* parent,
                            const QColor& color = {});
    // The icon, the value in large bold letters and the label in small grey letters.
    static QWidget* statItem(const QString& icon, const QString& value, const QString& label,
                             const QColor& color, QWidget* parent);
    static QLabel* bold(const QString& text, QWidget* parent, qreal scale = 1.0);
    static QLabel* grey(const QString& text, QWidget* parent, qreal scale = 1.0);
    // A label in one colour (palette, no style sheet).
    static void tint(QWidget* widget, const QColor& color);
    static void clear(QLayout* layout);
    // Fills `owner` with a frameless scroll area and returns the column inside it.
    static QVBoxLayout* scrollColumn(QWidget* owner, const QMargins& margins, int spacing);
    // `count` user placeholders added to `column`.
    static void addSkeletons(QVBoxLayout* column, int count);
    // The panel look of cards: a raised frame with the theme's card colour.
    static void makeCard(QWidget* frame);
};

} // namespace halvio::jobs
