#pragma once

#include <QColor>
#include <QFrame>

class QVBoxLayout;

namespace halvio {

// A rounded card of the information pages. By default it takes the theme's surface colour
// (again after each theme change); a fixed fill keeps its look in both themes.
class InfoCard : public QFrame {
    Q_OBJECT
public:
    explicit InfoCard(QWidget* parent = nullptr, int radius = 12);

    QVBoxLayout* column() const { return m_column; }
    // An invalid colour goes back to the theme's surface.
    void setFill(const QColor& fill);
    void setBorder(const QColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    QColor m_fill;
    QColor m_border;
    int m_radius;
};

} // namespace halvio
