/*
 * Strips a chart view down to its plot by switching off, once in the constructor, everything that
 * would take space or paint around the series.
 */
#include "platform/charts_system/bare_chart_view.h"

#include <QGraphicsLayout>
#include <QtCharts/QChart>

namespace halvio::charts {

BareChartView::BareChartView(QWidget* parent)
    : QChartView(new QChart, parent) {
    QChart* scene = chart();
    scene->legend()->hide();
    scene->setBackgroundVisible(false);
    scene->setPlotAreaBackgroundVisible(false);
    scene->setMargins(QMargins(0, 0, 0, 0));
    scene->layout()->setContentsMargins(0, 0, 0, 0);
    scene->setBackgroundRoundness(0);
    scene->setMinimumSize(0, 0);
    // Ignored makes layouts disregard the width of the size hint; together with the zero minimum
    // sizes of chart and view, the view can shrink as far as its page does.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumSize(0, 0);
    setRenderHint(QPainter::Antialiasing);
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace halvio::charts
