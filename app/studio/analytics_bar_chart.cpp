#include "app/studio/analytics_bar_chart.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/studio_chart_parts.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

AnalyticsBarChart::AnalyticsBarChart(QList<double> values, QStringList labels, int height,
                                     std::optional<int> highlighted, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_highlighted(highlighted) {
    setObjectName(u"analyticsBarChart"_s);
    setFixedHeight(height);
    setLayoutDirection(Qt::LeftToRight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QChartView* view = StudioChartParts::bareView(this);
    col->addWidget(view, 1);
    QChart* chart = view->chart();
    const QColor primary = ThemeData::of(this).colors.primary;
    QColor soft = primary;
    soft.setAlphaF(0.35);
    m_normal = new QBarSet(QString(), chart);
    m_strong = new QBarSet(QString(), chart);
    m_normal->setColor(soft);
    m_normal->setBorderColor(soft);
    m_strong->setColor(primary);
    m_strong->setBorderColor(primary);
    for (int i = 0; i < m_values.size(); ++i) {
        m_normal->append(0);
        m_strong->append(0);
    }
    auto* series = new QStackedBarSeries(chart);
    series->append(m_normal);
    series->append(m_strong);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    m_y = new QValueAxis(chart);
    m_y->setVisible(false);
    chart->addAxis(m_y, Qt::AlignLeft);
    series->attachAxis(m_y);
    apply();
    auto* labelsRow = new QHBoxLayout;
    labelsRow->setContentsMargins(0, 0, 0, 0);
    labelsRow->setSpacing(0);
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.6);
    for (int i = 0; i < m_values.size(); ++i) {
        auto* label =
            AwardsUi::label(i < labels.size() ? labels[i] : QString(), this, 10, false, dim);
        label->setObjectName(u"barLabel"_s);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignCenter);
        // Labels share the width; they never widen the chart.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        labelsRow->addWidget(label, 1);
    }
    col->addLayout(labelsRow);
}

void AnalyticsBarChart::setValues(QList<double> values, std::optional<int> highlighted) {
    if (values == m_values && highlighted == m_highlighted)
        return;
    m_values = std::move(values);
    m_highlighted = highlighted;
    apply();
}

void AnalyticsBarChart::apply() {
    // Two stacked sets: every bar in the soft colour but the highlighted one.
    const int bars = std::min(int(m_values.size()), int(m_normal->count()));
    for (int i = 0; i < bars; ++i) {
        const bool on = m_highlighted && *m_highlighted == i;
        m_normal->replace(i, on ? 0 : m_values[i]);
        m_strong->replace(i, on ? m_values[i] : 0);
    }
    const double max = m_values.isEmpty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
    m_y->setRange(0, max > 0 ? max : 1);
}

} // namespace halvio
