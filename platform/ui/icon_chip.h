#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvio {

// A small pill with an icon and a label in one colour on a light tint of it (marks on cards).
// Painted by itself: a style sheet would be resolved again each time its card is built.
class IconChip : public QWidget {
    Q_OBJECT
public:
    IconChip(const QString& icon, const QString& label, const QColor& colour,
             QWidget* parent = nullptr);

    QString text() const { return m_label; }
    void setRadius(qreal radius);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QString m_label;
    QColor m_colour;
    qreal m_radius = 8;
};

} // namespace halvio
