#pragma once

#include <QObject>

namespace halvio::supabase::test {

// A table stream against a scripted realtime peer, with its reads held until the test lets
// them answer: changes that arrive while a read runs must end up on top of its rows.
class TableStreamTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesDuringReadAreKept_data();
    void changesDuringReadAreKept();
    void firstRowsDoNotWaitForTheJoin();
};

} // namespace halvio::supabase::test
