#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace halvio {

class ColorSwatch;

// The content of the background and font sheet: a preview of the post's text, the solid
// colours, the font families and weights. Every choice is applied to the composer at once
// through the callbacks; "تطبيق" closes the sheet with true, "إلغاء" without a result.
class BackgroundPicker : public QWidget {
    Q_OBJECT
public:
    struct State {
        QString text;
        std::optional<QColor> color;
        QString fontFamily;
        int fontWeight = 600;
    };
    struct Callbacks {
        std::function<void(const QColor&)> applyColor;
        std::function<void(const QString&)> setFamily;
        std::function<void(int)> setWeight;
    };

    BackgroundPicker(State state, Callbacks callbacks, QWidget* parent = nullptr);

    const State& state() const { return m_state; }
    QLabel* preview() const { return m_preview; }

private:
    void refresh();

    State m_state;
    Callbacks m_callbacks;
    QLabel* m_preview;
    QList<ColorSwatch*> m_swatches;
    QList<QPushButton*> m_families;
    QList<QPushButton*> m_weights;
};

} // namespace halvio
