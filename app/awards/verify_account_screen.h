#pragma once

#include "app/awards/user_stats.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace halvio {

class AwardsApi;

// Where the signed-in user sees the blue and gold verification state and asks for either. The
// backend decides (request_verification): a refusal shows as a failed request, and a request
// that is running sends nothing more.
class VerifyAccountScreen : public QWidget {
    Q_OBJECT
public:
    explicit VerifyAccountScreen(AwardsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> errorMessage() const { return m_error; }
    std::optional<UserStats> stats() const { return m_stats; }
    int selectedTab() const { return m_tab; }
    void selectTab(int tab);
    bool isRequesting() const { return m_requests.isRunning(); }

    QCoro::Task<> _loadUserStats();
    QCoro::Task<> _requestBlueVerification();
    QCoro::Task<> _requestGoldVerification();

Q_SIGNALS:
    void loaded();
    void requestFinished(bool ok);

private:
    QCoro::Task<> request(QString kind);
    void rebuild();
    struct TierState;
    // The tier's column with its status card; `badge` makes the card's lead once granted.
    QWidget* tierContent(const TierState& state, const std::function<QWidget*()>& badge,
                         QVBoxLayout** column, QWidget* parent);
    QWidget* _buildBlueVerificationContent(QWidget* parent);
    QWidget* _buildGoldVerificationContent(QWidget* parent);
    QWidget* statusCard(const QString& objectName, const QColor& color, QWidget* leading,
                        const QString& title, const QString& line, QWidget* parent);
    QWidget* _buildInfoSection(const QString& title, const QList<QPair<QString, QString>>& items,
                               QWidget* parent);
    QWidget* _buildErrorWidget(QWidget* parent);

    AwardsApi& m_api;
    std::optional<UserStats> m_stats;
    bool m_loading = true;
    SingleFlight<UserStats> m_requests;
    std::optional<QString> m_error;
    int m_tab = 0;
    QPushButton* m_blueTab = nullptr;
    QPushButton* m_goldTab = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace halvio
