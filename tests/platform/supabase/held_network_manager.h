#pragma once

#include "capture_network_manager.h"

#include <QNetworkReply>
#include <QPointer>

#include <functional>

namespace halvio::supabase::test {

// An answer that stays pending until the test releases it, so a test can act while a request
// is in flight instead of hoping the timing works out.
class HeldReply : public QNetworkReply {
    Q_OBJECT
public:
    HeldReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent);

    void release(const CannedResponse& response);
    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Like CaptureNetworkManager, but a request that `holdIf` picks is answered only when the test
// releases it (the others are recorded and answered as usual).
class HeldNetworkManager : public CaptureNetworkManager {
    Q_OBJECT
public:
    using Predicate = std::function<bool(const QByteArray& url, const QByteArray& body)>;

    explicit HeldNetworkManager(QObject* parent = nullptr);

    Predicate holdIf;
    QList<QPointer<HeldReply>> held;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};

} // namespace halvio::supabase::test
