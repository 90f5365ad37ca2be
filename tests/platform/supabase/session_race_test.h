#pragma once

#include <QObject>

namespace halvio::supabase::test {

// Answers that come back after the session they were asked for has gone: a token refresh
// still in flight across a sign-out, an "add a new account" or an account switch.
class SessionRaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void refreshFinishingAfterSessionChange_data();
    void refreshFinishingAfterSessionChange();
};

} // namespace halvio::supabase::test
