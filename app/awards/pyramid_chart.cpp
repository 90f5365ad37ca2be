#include "app/awards/pyramid_chart.h"

#include "app/core/number_format_util.h"
#include "platform/ui/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr double kPyramidNarrowest = 0.34;
constexpr double kPyramidAspect = 1.7;
} // namespace

PyramidChart::PyramidChart(QList<Stage> stages, QWidget* parent)
    : QWidget(parent)
    , m_stages(std::move(stages)) {
    setObjectName(u"pyramidChart"_s);
    for (const Stage& s : m_stages)
        m_max = std::max(m_max, s.value);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double PyramidChart::factorFor(qint64 value, qint64 max) {
    if (max <= 0)
        return kPyramidNarrowest;
    return std::clamp(kPyramidNarrowest + (1.0 - kPyramidNarrowest) * double(value) / double(max),
                      kPyramidNarrowest, 1.0);
}

int PyramidChart::heightForWidth(int width) const {
    return int(width / kPyramidAspect);
}

QSize PyramidChart::sizeHint() const {
    return {340, int(340 / kPyramidAspect)};
}

void PyramidChart::paintEvent(QPaintEvent*) {
    if (m_stages.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const int n = int(m_stages.size());
    const double band = h / n;
    for (int i = 0; i < n; ++i) {
        const double top = factorFor(m_stages[i].value, m_max) * w;
        const double bottom =
            factorFor(i + 1 < n ? m_stages[i + 1].value : m_stages[i].value, m_max) * w;
        const double y0 = i * band;
        const double y1 = (i + 1) * band;
        QPainterPath path;
        path.moveTo((w - top) / 2, y0);
        path.lineTo((w + top) / 2, y0);
        path.lineTo((w + bottom) / 2, y1);
        path.lineTo((w - bottom) / 2, y1);
        path.closeSubpath();
        painter.fillPath(path, m_stages[i].color);
        painter.setPen(QPen(QColor(255, 255, 255, 64), 1));
        painter.drawPath(path);
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        painter.setFont(f);
        const QString text =
            m_stages[i].label + u" · "_s + NumberFormatUtil::prettyCount(m_stages[i].value);
        const QRectF area(0, y0, w, band);
        const int tw = painter.fontMetrics().horizontalAdvance(text) + 20;
        const QPointF start((w - tw) / 2, y0 + (band - 16) / 2);
        painter.drawPixmap(start,
                           Icons::pixmap(m_stages[i].icon, Qt::white, 16, devicePixelRatioF()));
        painter.setPen(QColor(0, 0, 0, 90));
        painter.drawText(area.translated(11, 1), Qt::AlignCenter, text);
        painter.setPen(Qt::white);
        painter.drawText(area.translated(10, 0), Qt::AlignCenter, text);
    }
}

} // namespace halvio
