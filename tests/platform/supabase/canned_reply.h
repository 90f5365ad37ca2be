#pragma once

#include "capture_network_manager.h"

#include <QNetworkReply>

namespace halvio::supabase::test {

// A finished answer delivered on the next turn of the event loop, as a real reply would be.
class CannedReply : public QNetworkReply {
    Q_OBJECT
public:
    CannedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                const CannedResponse& response, QObject* parent);
    // Stays pending until deliver() is called.
    struct Pending {};
    CannedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, Pending,
                QObject* parent);

    void deliver(const CannedResponse& response);

    void abort() override {}
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

} // namespace halvio::supabase::test
