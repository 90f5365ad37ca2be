#include "app/studio/dual_line_area_chart.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/studio/studio_chart_parts.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

using namespace Qt::StringLiterals;

namespace halvio {

DualLineAreaChart::DualLineAreaChart(QList<double> primary, QList<double> secondary,
                                     QList<double> views, QStringList labels, QList<double> likes,
                                     QList<double> comments, QList<double> shares, int height,
                                     QWidget* parent)
    : QWidget(parent)
    , m_primary(std::move(primary))
    , m_secondary(std::move(secondary))
    , m_views(std::move(views))
    , m_likes(std::move(likes))
    , m_comments(std::move(comments))
    , m_shares(std::move(shares))
    , m_labels(std::move(labels)) {
    setObjectName(u"dualLineAreaChart"_s);
    setFixedHeight(height);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    if (m_primary.isEmpty()) {
        auto* empty = AwardsUi::label(u"لا توجد بيانات كافية للعرض."_s, this, 12);
        empty->setObjectName(u"dualChartEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        col->addWidget(empty);
        return;
    }
    m_view = StudioChartParts::bareView(this);
    m_view->viewport()->installEventFilter(this);
    col->addWidget(m_view);
    m_tooltip = new QLabel(this);
    m_tooltip->setObjectName(u"dualChartTooltip"_s);
    m_tooltip->setTextFormat(Qt::PlainText);
    QFont small = m_tooltip->font();
    small.setPixelSize(11);
    m_tooltip->setFont(small);
    m_tooltip->hide();
    redraw();
}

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
    const auto whole = [](double v) { return QString::number(qint64(v)); };
    return {_labelForIndex(i),
            u"المشاهدات: "_s + whole(_valueAt(m_views, i)),
            u"الإعجابات: "_s + whole(_valueAt(m_likes, i)),
            u"التعليقات: "_s + whole(_valueAt(m_comments, i)),
            u"المشاركات: "_s + whole(_valueAt(m_shares, i)),
            u"التفاعل: "_s + whole(_valueAt(m_primary, i))};
}

void DualLineAreaChart::tapAt(double x) {
    if (!m_view || m_primary.isEmpty())
        return;
    const QRectF plot = m_view->chart()->plotArea();
    m_selected = StudioChartParts::indexAt(x - plot.left(), plot.width(), int(m_primary.size()));
    redraw();
}

bool DualLineAreaChart::eventFilter(QObject* watched, QEvent* event) {
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        tapAt(static_cast<QMouseEvent*>(event)->position().x());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DualLineAreaChart::redraw() {
    QChart* chart = m_view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    const ThemeData& theme = ThemeData::of(this);
    const QColor primary = theme.colors.primary;
    QColor area = primary;
    area.setAlphaF(0.16);
    QValueAxis* x = StudioChartParts::indexAxis(chart, int(m_primary.size()));
    QValueAxis* y = StudioChartParts::addSeries(chart, x, m_primary, primary, 2.4, area, true,
                                                StudioChartParts::gridColor(this));
    if (!m_secondary.isEmpty())
        StudioChartParts::addSeries(chart, x, m_secondary, theme.colors.secondary, 2.0,
                                    std::nullopt, false, {});
    if (!m_selected || *m_selected >= m_primary.size()) {
        m_tooltip->hide();
        return;
    }
    const int i = *m_selected;
    QColor faint = primary;
    faint.setAlphaF(0.3);
    auto* cross = new QLineSeries(chart);
    cross->append(i, y->min());
    cross->append(i, y->max());
    cross->setPen(QPen(faint, 1.2));
    chart->addSeries(cross);
    cross->attachAxis(x);
    cross->attachAxis(y);
    auto* dot = new QScatterSeries(chart);
    dot->append(i, m_primary[i]);
    dot->setMarkerSize(8);
    dot->setColor(primary);
    dot->setBorderColor(primary);
    chart->addSeries(dot);
    dot->attachAxis(x);
    dot->attachAxis(y);
    m_tooltip->setText(tooltipLines().join(u'\n'));
    QColor dim = AppTheme::getTextPrimaryColor(this);
    dim.setAlphaF(0.7);
    m_tooltip->setStyleSheet(
        u"QLabel{background:%1;color:%2;border-radius:10px;padding:6px 8px;}"_s.arg(
            AppTheme::getSurfaceColor(this).name(), dim.name(QColor::HexArgb)));
    m_tooltip->adjustSize();
    m_tooltip->move(width() - m_tooltip->width() - 8, 8);
    m_tooltip->raise();
    m_tooltip->show();
}

} // namespace halvio
