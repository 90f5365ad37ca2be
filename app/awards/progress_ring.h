#pragma once

#include <QColor>
#include <QWidget>

namespace halvio {

// A ring filled clockwise from the top to `progress` (0 … 1) with a text in its centre.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(double progress, QColor color, QColor background, int strokeWidth, int diameter,
                 QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    double progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress;
    QColor m_color;
    QColor m_background;
    int m_stroke;
    QString m_text;
};

} // namespace halvio
