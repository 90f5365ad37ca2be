#pragma once

#include "app/social_graph/follow_person.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class FollowRequestService;

// The requests the signed-in user sent that still wait, live, each with a button that
// withdraws it. The page removes nothing itself: a row leaves when the stream says so.
class SentRequestsPage : public QWidget {
    Q_OBJECT

public:
    explicit SentRequestsPage(FollowRequestService* follows, QWidget* parent = nullptr);

    bool hasList() const { return m_hasList; }
    const QList<FollowPerson>& rows() const { return m_rows; }

Q_SIGNALS:
    void cancelFinished(bool success);

private:
    QCoro::Task<> _cancelRequest(QString userId);
    void showRows();
    FollowRequestService& follows() const;

    FollowRequestService* m_follows = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<FollowPerson> m_rows;
    bool m_hasList = false;
};

} // namespace halvio
