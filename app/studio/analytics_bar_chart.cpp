/*
 * Draws a row of bars through a chart scene, with a row of text labels under it. The constructor
 * creates the scene for a fixed number of bars, then sends the first figures through apply(), the
 * same path that setValues() takes later. The values and the highlighted index are kept here as
 * the last state handed to the scene, which lets setValues() skip a redraw when nothing changed.
 */
#include "app/studio/analytics_bar_chart.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AnalyticsBarChart::AnalyticsBarChart(QList<double> values, QStringList labels, int height,
                                     std::optional<int> highlighted, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_highlighted(highlighted) {
    setObjectName(u"analyticsBarChart"_s);
    setFixedHeight(height);
    // Pinned left to right so that label i stays under bar i; a right-to-left application would
    // otherwise mirror the label row.
    setLayoutDirection(Qt::LeftToRight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const QColor primary = ThemeData::of(this).colors.primary;
    QColor soft = primary;
    soft.setAlphaF(0.35);
    m_scene =
        charts::ChartsSystem::instance().createBars(this, int(m_values.size()), soft, primary);
    col->addWidget(m_scene->widget(), 1);
    apply();
    auto* labelsRow = new QHBoxLayout;
    labelsRow->setContentsMargins(0, 0, 0, 0);
    labelsRow->setSpacing(0);
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.6);
    // There is one label per bar, not per given text: with 7 values and 5 labels, the last two get
    // empty text and still hold their column's width.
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
    m_scene->setValues(m_values, m_highlighted);
}

} // namespace halvio
