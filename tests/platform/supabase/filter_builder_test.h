#pragma once

#include <QObject>

namespace halvio::supabase::test {

// Query strings the filter builder writes where order or skipping matters on the wire.
class FilterBuilderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchKeepsCallerOrder_data();
    void matchKeepsCallerOrder();
};

} // namespace halvio::supabase::test
