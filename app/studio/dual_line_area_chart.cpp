/*
 * Draws two daily series as lines and shows a tooltip for the day that was tapped. The constructor
 * creates the scene, a placeholder and the tooltip, then passes the data to setSeries, which also
 * serves later updates. Taps reach tapAt through an event filter on the scene's surface. Both
 * paths end in redrawSelection, which brings the scene's marker and the tooltip in line with
 * m_selected and the current data.
 */
#include "app/studio/dual_line_area_chart.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/studio_chart_parts.h"
#include "platform/charts/chart_math.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

DualLineAreaChart::DualLineAreaChart(QList<double> primary, QList<double> secondary,
                                     QList<double> views, QStringList labels, QList<double> likes,
                                     QList<double> comments, QList<double> shares, int height,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"dualLineAreaChart"_s);
    setFixedHeight(height);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_empty = AwardsUi::label(u"لا توجد بيانات كافية للعرض."_s, this, 12);
    m_empty->setObjectName(u"dualChartEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    col->addWidget(m_empty);
    const ThemeData& theme = ThemeData::of(this);
    const QColor line = theme.colors.primary;
    QColor area = line;
    area.setAlphaF(0.16);
    QColor faint = line;
    faint.setAlphaF(0.3);
    // The position in this list is the line index that setSeries uses: 0 for the filled primary
    // line, 1 for the thinner one without a fill.
    const QList<charts::ChartsSystem::LineStyle> lines{
        {line, 2.4, area, true, StudioChartParts::gridColor(this)},
        {theme.colors.secondary, 2.0, std::nullopt, false, {}}};
    const charts::ChartsSystem::SelectionStyle selection{faint, 1.2, line, 8};
    m_scene = charts::ChartsSystem::instance().createLines(this, lines, selection);
    m_scene->tapSurface()->installEventFilter(this);
    col->addWidget(m_scene->widget());
    // The tooltip is in no layout, so it floats over the chart and redrawSelection places it by
    // hand.
    m_tooltip = new QLabel(this);
    m_tooltip->setObjectName(u"dualChartTooltip"_s);
    m_tooltip->setTextFormat(Qt::PlainText);
    QFont small = m_tooltip->font();
    small.setPixelSize(11);
    m_tooltip->setFont(small);
    m_tooltip->hide();
    m_scene->widget()->hide();
    // This has to come last, as setSeries uses the scene, the placeholder and the tooltip.
    setSeries(std::move(primary), std::move(secondary), std::move(views), std::move(labels),
              std::move(likes), std::move(comments), std::move(shares));
}

void DualLineAreaChart::setSeries(QList<double> primary, QList<double> secondary,
                                  QList<double> views, QStringList labels, QList<double> likes,
                                  QList<double> comments, QList<double> shares) {
    // isHidden tells whether the scene itself was hidden, whereas isVisible would also be false as
    // long as a parent is not shown yet.
    const bool drawn = !m_scene->widget()->isHidden();
    const bool same = drawn == !primary.isEmpty() && primary == m_primary &&
                      secondary == m_secondary && views == m_views && labels == m_labels &&
                      likes == m_likes && comments == m_comments && shares == m_shares;
    // On the first call with all lists empty this returns at once, which leaves the placeholder
    // showing and the scene hidden, as the constructor set them.
    if (same)
        return;
    m_primary = std::move(primary);
    m_secondary = std::move(secondary);
    m_views = std::move(views);
    m_labels = std::move(labels);
    m_likes = std::move(likes);
    m_comments = std::move(comments);
    m_shares = std::move(shares);
    m_empty->setVisible(m_primary.isEmpty());
    m_scene->widget()->setVisible(!m_primary.isEmpty());
    // The primary list alone decides the number of days, and whether there is a chart at all.
    m_scene->setIndexCount(int(m_primary.size()));
    m_scene->setValues(0, m_primary);
    m_scene->setValues(1, m_secondary);
    redrawSelection();
}

// Lists shorter than the primary one are allowed: a missing day reads as 0, and in _labelForIndex
// as an empty text.
double DualLineAreaChart::_valueAt(const QList<double>& list, int i) {
    return i < 0 || i >= list.size() ? 0 : list[i];
}

QString DualLineAreaChart::_labelForIndex(int i) const {
    return i < 0 || i >= m_labels.size() ? QString() : m_labels[i];
}

QStringList DualLineAreaChart::tooltipLines() const {
    if (!m_selected)
        return {};
    const int i = *m_selected;
    // The cast cuts the fraction off, so 12.9 is shown as 12.
    const auto whole = [](double v) { return QString::number(qint64(v)); };
    return {_labelForIndex(i),
            u"المشاهدات: "_s + whole(_valueAt(m_views, i)),
            u"الإعجابات: "_s + whole(_valueAt(m_likes, i)),
            u"التعليقات: "_s + whole(_valueAt(m_comments, i)),
            u"المشاركات: "_s + whole(_valueAt(m_shares, i)),
            u"التفاعل: "_s + whole(_valueAt(m_primary, i))};
}

void DualLineAreaChart::tapAt(double x) {
    if (m_primary.isEmpty())
        return;
    const QRectF plot = m_scene->plotArea();
    // The index is looked up relative to the plot's left edge: with the plot starting at 10, a tap
    // at x = 60 is passed as 50.
    m_selected = charts::ChartMath::indexAt(x - plot.left(), plot.width(), int(m_primary.size()));
    redrawSelection();
}

bool DualLineAreaChart::eventFilter(QObject* watched, QEvent* event) {
    if (m_scene && watched == m_scene->tapSurface() && event->type() == QEvent::MouseButtonPress) {
        tapAt(static_cast<QMouseEvent*>(event)->position().x());
        // Returning true consumes the press, so the tap surface does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DualLineAreaChart::redrawSelection() {
    // m_selected outlives a shorter series: day 25 of 30 is hidden while 7 days are shown and
    // comes back with 30. Without this check the scene would get an index beyond its data.
    const bool shown = m_selected && *m_selected < m_primary.size();
    m_scene->select(shown ? m_selected : std::nullopt);
    if (!shown) {
        m_tooltip->hide();
        return;
    }
    m_tooltip->setText(tooltipLines().join(u'\n'));
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.7);
    m_tooltip->setStyleSheet(
        u"QLabel{background:%1;color:%2;border-radius:10px;padding:6px 8px;}"_s.arg(
            AppTheme::getSurfaceColor(this).name(), dim.name(QColor::HexArgb)));
    // The size must follow the new text before the move, which aligns the right edge: a tooltip
    // 120 wide in a chart of 400 goes to x = 272.
    m_tooltip->adjustSize();
    m_tooltip->move(width() - m_tooltip->width() - 8, 8);
    m_tooltip->raise();
    m_tooltip->show();
}

} // namespace halvio
