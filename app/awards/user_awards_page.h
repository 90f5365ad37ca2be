#pragma once

#include "app/awards/awards_services.h"
#include "app/awards/medal_catalogue.h"
#include "app/badges/local_awards_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

class QStackedLayout;

namespace halvio {

// The medals of one user: a forced statistics sync, then one card per medal with conditions,
// its progress ring and whether it is granted (here or by an administrator). Medals whose
// conditions are all met are granted on this device; manager and founder never are.
class UserAwardsPage : public QWidget {
    Q_OBJECT
public:
    UserAwardsPage(QString userId, AwardsServices services, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString dataSource() const { return m_dataSource; }
    double progressOf(int medalId) const { return m_progress.value(medalId, 0); }
    bool eligibleOf(int medalId) const { return m_eligible.value(medalId, false); }
    bool _isGranted(const MedalEntry& entry) const;
    // The percent on a card: whole, truncated ("99%").
    static QString cardPercent(double percent);

    QCoro::Task<> _loadState();
    QCoro::Task<> _onRefresh();

Q_SIGNALS:
    void loaded();

private:
    void showContent();
    QWidget* _buildHeader(QWidget* parent);
    QWidget* _buildLoadingSkeleton();
    QWidget* medalCard(const MedalEntry& entry, QWidget* parent);
    void openDetail(const MedalEntry& entry);

    QString m_userId;
    AwardsServices m_services;
    bool m_loading = true;
    QList<MedalEntry> m_medals;
    QList<MedalEntry> m_granted;
    QHash<int, double> m_progress;
    QHash<int, bool> m_eligible;
    QString m_dataSource = QStringLiteral("unknown");
    bool m_loadFailed = false;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace halvio
