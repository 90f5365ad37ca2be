#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QWidget>

namespace halvio {

// One tappable tile of a background palette: a circle of a solid colour or a rounded tile of a
// two-colour gradient, with a white ring and check mark while it is the chosen one.
class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    ColorSwatch(QList<QColor> colors, QSize size, bool round, int ring, QWidget* parent = nullptr);

    const QList<QColor>& colors() const { return m_colors; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return m_size; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QColor> m_colors;
    QSize m_size;
    bool m_round;
    int m_ring;
    bool m_selected = false;
};

} // namespace halvio
