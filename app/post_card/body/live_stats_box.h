#pragma once

#include <QFrame>

class QLabel;

namespace halvio {

// The parts both live post bodies share: the box of equal columns (an icon, a bold value and a
// caption each) and the red badge with a camera icon.
class LiveStatsBox : public QFrame {
    Q_OBJECT
public:
    explicit LiveStatsBox(QWidget* parent = nullptr);

    // Adds one column; the value label is returned for tests and updates.
    QLabel* addColumn(const QString& icon, const QString& value, const QString& caption);

    // "بث مباشر منتهي", "بث مسجل": the red badge at the top of a live body.
    static QWidget* badge(const QString& text, QWidget* parent);
    // The red outline every live body is drawn in.
    static QString outlineStyle(const QString& objectName);
    // A plain wrapping text of a live body.
    static QLabel* text(const QString& text, int size, bool bold, QWidget* parent);
    // The title read from the post text (`defaultTitle` when it has none) and the description
    // under it when there is one, added to `column`; the description is null when absent.
    struct Heading {
        QLabel* title = nullptr;
        QLabel* description = nullptr;
    };
    static Heading addHeading(QLayout* column, const QString& content, const QString& defaultTitle,
                              Qt::Alignment alignment, QWidget* parent);
};

} // namespace halvio
