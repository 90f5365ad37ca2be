#pragma once

#include "platform/charts/charts_system.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace halvio {

// The daily chart: the total interactions as a filled line and the running net followers as a
// second line on a scale of its own; a tap selects the nearest day and shows its figures. The
// scene is built once: new figures move its points, and the selection stays.
class DualLineAreaChart : public QWidget {
    Q_OBJECT
public:
    DualLineAreaChart(QList<double> primary, QList<double> secondary, QList<double> views,
                      QStringList labels, QList<double> likes, QList<double> comments,
                      QList<double> shares, int height = 200, QWidget* parent = nullptr);

    // New figures for the same chart; the same figures again change nothing.
    void setSeries(QList<double> primary, QList<double> secondary, QList<double> views,
                   QStringList labels, QList<double> likes, QList<double> comments,
                   QList<double> shares);
    std::optional<int> selectedIndex() const { return m_selected; }
    // Selects the day nearest to `x` (in the chart's own coordinates, 0 at the left).
    void tapAt(double x);
    static double _valueAt(const QList<double>& list, int i);
    QString _labelForIndex(int i) const;
    // The tooltip's lines for the selected index.
    QStringList tooltipLines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redrawSelection();

    QList<double> m_primary, m_secondary, m_views, m_likes, m_comments, m_shares;
    QStringList m_labels;
    std::optional<int> m_selected;
    std::unique_ptr<charts::ChartsSystem::LineScene> m_scene;
    QLabel* m_empty = nullptr;
    QLabel* m_tooltip = nullptr;
};

} // namespace halvio
