#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;

namespace halvio {

// The composer's inline palette: a scrolling grid of colours (6 a row) and a last cell without
// a colour, over "إلغاء" and "تطبيق". The composer keeps the state; the panel shows it and
// reports the taps.
class InlineColorPalette : public QWidget {
    Q_OBJECT
public:
    explicit InlineColorPalette(QWidget* parent = nullptr);

    void setColors(const QList<QColor>& colors);
    void setPending(const std::optional<QColor>& pending);
    int cellCount() const;
    // The cell of colour `index`; the colourless cell is index colors().size().
    QWidget* cell(int index) const;

Q_SIGNALS:
    void colorPicked(const QColor& color);
    void clearPicked();
    void cancelled();
    void applied();

private:
    void rebuild();

    QList<QColor> m_colors;
    std::optional<QColor> m_pending;
    QWidget* m_grid;
    QList<QWidget*> m_cells;
};

} // namespace halvio
