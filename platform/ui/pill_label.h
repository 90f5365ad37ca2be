#pragma once

#include <QColor>
#include <QLabel>

namespace halvio {

// A short text on a rounded patch of colour (a badge, a tag, a count). Painted by itself: it
// costs no style sheet of its own, and the application's neither squares nor hides it.
class PillLabel : public QLabel {
    Q_OBJECT
public:
    PillLabel(const QString& text, const QColor& background, const QColor& foreground,
              QWidget* parent = nullptr);

    QColor background() const { return m_background; }
    // The corners' radius; below 0 (the default) half the height, a capsule.
    void setRadius(qreal radius);
    void setPadding(int horizontal, int vertical);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_foreground;
    qreal m_radius = -1;
    int m_padX = 8;
    int m_padY = 3;
};

} // namespace halvio
