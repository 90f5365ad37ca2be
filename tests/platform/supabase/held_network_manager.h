#pragma once

#include "canned_reply.h"
#include "capture_network_manager.h"

#include <QPointer>

#include <functional>

namespace halvio::supabase::test {

// Like CaptureNetworkManager, but a request that `holdIf` picks stays pending until the test
// delivers its answer, so a test can act while the request is in flight instead of hoping the
// timing works out. The others are recorded and answered as usual.
class HeldNetworkManager : public CaptureNetworkManager {
    Q_OBJECT
public:
    using Predicate = std::function<bool(const QByteArray& url, const QByteArray& body)>;

    explicit HeldNetworkManager(QObject* parent = nullptr);

    Predicate holdIf;
    QList<QPointer<CannedReply>> held;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};

} // namespace halvio::supabase::test
