#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QScrollArea;

namespace halvio {

class AnalyticsApi;

// The net follower change of each local day of the last 30 days and today: a chart of the
// daily values and the list of days with their signed net.
class FollowersNetDailyPage : public QWidget {
    Q_OBJECT
public:
    explicit FollowersNetDailyPage(AnalyticsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QStringList& dayLabels() const { return m_days; }
    const QList<double>& dailyNet() const { return m_net; }
    QCoro::Task<> _load();
    // "+n" for 0 and above, "-n" below.
    static QString netText(double net);

Q_SIGNALS:
    void loaded();

private:
    void showState();

    AnalyticsApi& m_api;
    bool m_loading = true;
    std::optional<QString> m_error;
    QStringList m_days;
    QList<double> m_net;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_shown = nullptr;
};

} // namespace halvio
