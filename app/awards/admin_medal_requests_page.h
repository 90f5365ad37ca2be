#pragma once

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvio {

class AwardsApi;

// The administrators' list of pending medal requests with approve and reject. The backend
// decides who may read and decide; anyone else gets an empty list.
class AdminMedalRequestsPage : public QWidget {
    Q_OBJECT
public:
    explicit AdminMedalRequestsPage(AwardsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<QJsonObject>& rows() const { return m_rows; }

    QCoro::Task<> _load();
    QCoro::Task<> _approve(qint64 requestId);
    // Asks for the optional reason in a dialog, then rejects.
    QCoro::Task<> _reject(qint64 requestId);
    QCoro::Task<> rejectWith(qint64 requestId, QString typed);

Q_SIGNALS:
    void loaded();
    void decided(bool ok);

private:
    // One decision, sent once at a time: `done` and the list read again, or `failure` and the
    // error.
    QCoro::Task<> decide(std::function<QCoro::Task<>()> start, QString done, QString failure);
    void rebuild();
    QWidget* rowCard(const QJsonObject& row, QWidget* parent);

    AwardsApi& m_api;
    bool m_loading = true;
    SingleFlight<> m_decision;
    QList<QJsonObject> m_rows;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace halvio
