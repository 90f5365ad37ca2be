#pragma once

#include "app/awards/medal_catalogue.h"
#include "app/awards/medal_request.h"
#include "app/badges/local_awards_store.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvio {

class AwardsApi;

// One medal for one user: its conditions, the progress on each and overall, whether it is
// granted, and a request sent to the administrators. The request's state follows the backend
// live: an approval turns the page to granted without reopening it.
class MedalDetailPage : public QWidget {
    Q_OBJECT
public:
    MedalDetailPage(MedalEntry entry, QString userId, AwardsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isGranted() const { return m_granted; }
    bool isEligible() const { return m_eligible; }
    double overallPercent() const { return m_overall; }
    const QList<QVariantMap>& progressEntries() const { return m_entries; }
    std::optional<MedalRequest> lastRequest() const { return m_request; }
    QPushButton* requestButton() const { return m_requestButton; }
    // The whole-number percent of the header and the overall line ("100%" for 99.9875).
    static QString roundedPercent(double percent);

    QCoro::Task<> _loadState();
    QCoro::Task<> _forceRefreshStats();
    QCoro::Task<> _submitRequest();

Q_SIGNALS:
    void loaded();
    void requestFinished(bool ok);

private:
    void buildProgress(const LocalAwardsStore::Stats& stats);
    QCoro::Task<> readServerState();
    void rebuild();
    void listenForDecisions();

    MedalEntry m_entry;
    QString m_userId;
    AwardsApi& m_api;
    bool m_own = false;
    bool m_loading = true;
    bool m_granted = false;
    bool m_eligible = false;
    bool m_refreshing = false;
    SingleFlight<MedalRequest> m_submission;
    LocalAwardsStore::Stats m_stats;
    std::optional<QDateTime> m_updatedAt;
    QList<QVariantMap> m_entries;
    double m_overall = 0;
    std::optional<MedalRequest> m_request;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_requestButton = nullptr;
};

} // namespace halvio
