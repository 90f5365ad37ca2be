#pragma once

#include "app/marriage/marriage_profile.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace halvio {

class MarriageService;

// The owner's settings of a marriage profile: request statistics, today's use of the daily
// limit, visibility, the two privacy switches and deleting the profile (closes with true).
// One save or delete runs at a time; a switch moved meanwhile keeps its value.
class MarriageSettingsPage : public QWidget {
    Q_OBJECT
public:
    MarriageSettingsPage(MarriageProfile profile, const MarriageService& service,
                         QWidget* parent = nullptr);
    ~MarriageSettingsPage() override;

    bool isBusy() const { return m_busy.isRunning(); }
    const QMap<QString, int>& stats() const { return m_stats; }
    int todayCount() const { return m_today; }

    QCoro::Task<> _loadStats();
    QCoro::Task<> _loadTodayCount();
    void setActive(bool value);
    void setHideName(bool value);
    void setHideImage(bool value);
    QCoro::Task<> _deleteProfile();

Q_SIGNALS:
    void statsLoaded();
    void todayCountLoaded();
    void saveFinished();

private:
    QCoro::Task<> runBusy(std::function<QCoro::Task<>()> work);
    QCoro::Task<> saveActive(bool value);
    QCoro::Task<> savePrivacy(QCheckBox* changed, bool previous);
    void showStats();
    void showToday();
    void showSwitches();

    MarriageProfile m_profile;
    std::unique_ptr<MarriageService> m_service;
    bool _isActive;
    bool _hideNameUntilApproval;
    bool _hideImageUntilApproval;
    SingleFlight<> m_busy;
    QMap<QString, int> m_stats;
    int m_today = 0;
    QMap<QString, QLabel*> m_figures;
    QLabel* m_todayLine = nullptr;
    QLabel* m_activeLine = nullptr;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_hideName = nullptr;
    QCheckBox* m_hideImage = nullptr;
};

} // namespace halvio
