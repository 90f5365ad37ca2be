#pragma once

#include <QObject>

namespace halvio::supabase::test {

// Session handling that the wire vectors cannot show: incoming links, one refresh for many
// callers, the replaying state stream and a stored session the server no longer accepts.
class AuthFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void incomingLink_data();
    void incomingLink();
    void concurrentCallersShareOneRefresh();
    void lateListenerGetsLatestStateUntilItsContextGoes();
    void refusedStoredSessionSignsOut();
};

} // namespace halvio::supabase::test
