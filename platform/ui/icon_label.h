#pragma once

#include <QColor>
#include <QWidget>

namespace halvio {

// A fixed-size widget showing one icon font icon; an invalid colour follows the palette's text.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    explicit IconLabel(const QString& name = {}, int size = 24, const QColor& color = {},
                       QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const QColor& color);
    void setIconSize(int size);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
};

} // namespace halvio
