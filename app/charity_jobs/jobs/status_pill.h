#pragma once

#include <QColor>
#include <QWidget>

namespace halvio::jobs {

// A label on a rounded pill: small bold letters in `textColor` on `fill`, with a thin border
// when `border` is valid.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& label, const QColor& fill, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QColor fill() const { return m_fill; }
    void setColors(const QColor& fill, const QColor& textColor, const QColor& border = {});
    void setPointSize(qreal points);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_fill;
    QColor m_text{Qt::white};
    QColor m_border;
};

} // namespace halvio::jobs
