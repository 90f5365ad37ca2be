#pragma once

#include <QObject>

namespace halvio::supabase::test {

// A peer on 127.0.0.1 that answers badly: every failure must end as a BackendError (or, for
// the socket, a reconnect) within a bounded time, never a crash or a hang.
class BadInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void httpFailure_data();
    void httpFailure();
    void realtimeSurvivesClosedSocketAndGarbage();
    void realtimeUnansweredHeartbeatReconnects();
};

} // namespace halvio::supabase::test
