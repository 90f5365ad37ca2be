#pragma once

#include "platform/charts/charts_system.h"

#include <QList>

QT_BEGIN_NAMESPACE
class QAreaSeries;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace halvio::charts {

class BareChartView;

// Lines on Qt Charts: each series on a hidden y axis of its own over one hidden index axis.
// The series are built once and take new values in place, so that new figures move points
// instead of building a scene.
class QtLineScene : public ChartsSystem::LineScene {
public:
    QtLineScene(QWidget* parent, const QList<ChartsSystem::LineStyle>& lines,
                const std::optional<ChartsSystem::SelectionStyle>& selection);

    QWidget* widget() override;
    void setIndexCount(int count) override;
    void setValues(int line, const QList<double>& values) override;
    void select(std::optional<int> index) override;
    QRectF plotArea() const override;
    QWidget* tapSurface() override;

private:
    // One series' parts: its y axis, the line (filled down to `lower` when it has an area) and
    // the dot a single value is drawn as.
    struct Line {
        QValueAxis* y = nullptr;
        QLineSeries* upper = nullptr;
        QLineSeries* lower = nullptr;
        QAreaSeries* area = nullptr;
        QScatterSeries* dot = nullptr;
        QList<double> values;
    };

    void addLine(const ChartsSystem::LineStyle& style);

    BareChartView* m_view;
    QValueAxis* m_x = nullptr;
    QList<Line> m_lines;
    QLineSeries* m_cross = nullptr;
    QScatterSeries* m_marker = nullptr;
};

} // namespace halvio::charts
