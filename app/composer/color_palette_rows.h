#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

namespace halvio {

class ColorSwatch;

// The two palette rows under the composer's text: the 40 solid colours and the 30 gradients,
// each a horizontally scrolling strip with its heading.
class ColorPaletteRows : public QWidget {
    Q_OBJECT
public:
    explicit ColorPaletteRows(QWidget* parent = nullptr);

    void setSelection(const std::optional<QColor>& solid,
                      const std::optional<QList<QColor>>& gradient);
    const QList<ColorSwatch*>& solidSwatches() const { return m_solid; }
    const QList<ColorSwatch*>& gradientSwatches() const { return m_gradients; }

Q_SIGNALS:
    void solidChosen(const QColor& color);
    void gradientChosen(const QList<QColor>& colors);

private:
    QList<ColorSwatch*> m_solid;
    QList<ColorSwatch*> m_gradients;
};

} // namespace halvio
