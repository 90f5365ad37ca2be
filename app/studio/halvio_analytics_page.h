#pragma once

#include <QWidget>

namespace halvio {

class AnalyticsApi;
class AnalyticsDashboardPage;

// The main menu's analytics entry: the studio dashboard, whole.
class HalvioAnalyticsPage : public QWidget {
    Q_OBJECT
public:
    explicit HalvioAnalyticsPage(AnalyticsApi& api, QWidget* parent = nullptr);
    AnalyticsDashboardPage* dashboard() const { return m_dashboard; }

private:
    AnalyticsDashboardPage* m_dashboard = nullptr;
};

} // namespace halvio
