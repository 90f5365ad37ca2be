#pragma once

#include <QWidget>

#include <functional>

namespace halvio {

// A slider with two thumbs over one range, moving in equal steps; the lower thumb never passes
// the upper one. Dragging a thumb shows its value through `labelFor`.
class RangeSlider : public QWidget {
    Q_OBJECT
public:
    explicit RangeSlider(QWidget* parent = nullptr);

    void setRange(double minimum, double maximum, int divisions);
    void setValues(double start, double end);
    double start() const { return m_start; }
    double end() const { return m_end; }
    double step() const;
    void setLabelFor(std::function<QString(double)> labelFor) { m_labelFor = std::move(labelFor); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void valuesChanged(double start, double end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double valueAt(int x) const;
    int xOf(double value) const;
    double snapped(double value) const;
    void moveThumb(int thumb, double value);

    double m_min = 0;
    double m_max = 100;
    int m_divisions = 100;
    double m_start = 0;
    double m_end = 100;
    int m_dragging = -1; // 0 start, 1 end
    int m_focusThumb = 1;
    std::function<QString(double)> m_labelFor;
};

} // namespace halvio
