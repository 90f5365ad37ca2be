#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace halvio::charts {

// Charts drawn by Qt Charts: the part that speaks to it is a module of its own, loaded on the
// first call of instance(), so the program starts without the charts library and the OpenGL
// libraries it brings, which only the studio's pages use. A scene takes plain values (colours,
// numbers, texts) and draws into a widget of its own, a child of the widget it is made for; its
// values change in place. Without the module each scene is a line of text saying the charts
// are not available.
class ChartsSystem {
public:
    // A series drawn as a line on a hidden y axis of its own, index 0 at the left; with `area`,
    // filled down to the bottom edge; with `grid`, four horizontal lines in `gridColor`.
    struct LineStyle {
        QColor line;
        double width = 2.0;
        std::optional<QColor> area;
        bool grid = false;
        QColor gridColor;
    };
    // The selected index: a line over the whole height and a dot on the first series.
    struct SelectionStyle {
        QColor cross;
        double crossWidth = 1.0;
        QColor marker;
        double markerSize = 8;
    };
    struct Slice {
        QString label;
        double value = 0;
        QColor color;
    };

    // The drawn widget of a scene.
    class Scene {
    public:
        virtual ~Scene() = default;
        virtual QWidget* widget() = 0;
    };
    // Lines sharing one index axis. A flat series lies on the bottom edge and a single value is
    // a dot in the middle.
    class LineScene : public Scene {
    public:
        virtual void setIndexCount(int count) = 0;
        // `line` is the place of its style in the list the scene was made with.
        virtual void setValues(int line, const QList<double>& values) = 0;
        // Shows the selection at `index` of the first series, or none.
        virtual void select(std::optional<int> index) = 0;
        // Where the index axis runs, in the coordinates of tapSurface().
        virtual QRectF plotArea() const = 0;
        // The widget that gets the mouse.
        virtual QWidget* tapSurface() = 0;
    };
    // The upper half of a ring, one arc per slice from the left end over the top.
    class RingScene : public Scene {
    public:
        virtual void setSlices(const QList<Slice>& slices) = 0;
    };
    // Vertical bars side by side, as many as the scene was made with; the highlighted one in
    // the strong colour.
    class BarScene : public Scene {
    public:
        virtual void setValues(const QList<double>& values, std::optional<int> highlighted) = 0;
    };

    virtual ~ChartsSystem() = default;
    virtual std::unique_ptr<LineScene>
    createLines(QWidget* parent, const QList<LineStyle>& lines,
                const std::optional<SelectionStyle>& selection) = 0;
    virtual std::unique_ptr<RingScene> createRing(QWidget* parent) = 0;
    virtual std::unique_ptr<BarScene> createBars(QWidget* parent, int bars, const QColor& normal,
                                                 const QColor& strong) = 0;

    static ChartsSystem& instance();
    // The name of the module's entry, a C function returning a new ChartsSystem*.
    static constexpr const char* kModuleEntry = "halvio_charts_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio::charts
