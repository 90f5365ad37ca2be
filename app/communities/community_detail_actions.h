#pragma once

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QObject>

class QWidget;

namespace halvio {

class CommunityDetailModel;

// What a user does to one community from its page: joining or leaving it, and the menu of
// everybody but the owner (leave, members, report, block). Confirmations, snack bars and the
// return to the hub appear over `host`, the page.
class CommunityDetailActions : public QObject {
    Q_OBJECT
public:
    CommunityDetailActions(CommunityDetailModel& model, QWidget* host);

    bool isJoining() const { return m_join.isRunning(); }
    QCoro::Task<> toggleJoin();
    QCoro::Task<> showMoreOptions();

Q_SIGNALS:
    // A join began or ended.
    void joiningChanged();
    void membersRequested();

private:
    QCoro::Task<> toggleJoinOnce();
    QCoro::Task<> leaveOrBlock(bool block);
    QCoro::Task<> report();
    QCoro::Task<> submitReport(QString reason);
    // Every page above the first goes (the community's too), then a new hub on top of the first.
    void returnToHub();

    CommunityDetailModel& m_model;
    QWidget* m_host;
    SingleFlight<> m_join;
};

} // namespace halvio
