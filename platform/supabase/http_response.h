#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace halvio::supabase {

// One HTTP answer. Header names are lower-cased.
struct HttpResponse {
    int status = 0;
    QByteArray statusText{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    QByteArray body{};

    QByteArray header(const QByteArray& name) const; // case-insensitive, first match
    bool ok() const { return status >= 200 && status < 300; }
};

} // namespace halvio::supabase
