#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvio {

// A small pill with an icon and a label in one colour on a light tint of it: the type, urgency
// and detail marks of the charity screens.
class CharityChip : public QWidget {
    Q_OBJECT
public:
    CharityChip(const QString& icon, const QString& label, const QColor& colour,
                QWidget* parent = nullptr);

    QString text() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QString m_label;
    QColor m_colour;
};

} // namespace halvio
