/*
 * Wraps the studio's analytics dashboard in a page without margins, hands it the given API and
 * adds an object name and an accessible name.
 */
#include "app/studio/halvio_analytics_page.h"

#include "app/studio/analytics_dashboard_page.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

HalvioAnalyticsPage::HalvioAnalyticsPage(AnalyticsApi& api, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"halvioAnalyticsPage"_s);
    setAccessibleName(u"التحليلات"_s);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_dashboard = new AnalyticsDashboardPage(api, this);
    col->addWidget(m_dashboard);
}

} // namespace halvio
