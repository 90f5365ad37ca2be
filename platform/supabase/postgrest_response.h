#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio::supabase {

// The answer of a query, rpc or write. `data` is null for empty answers (head, minimal return,
// maybeSingle() without a row); `text` holds the body of csv() answers.
struct PostgrestResponse {
    QJsonValue data{};
    std::optional<qint64> count{}; // only when a count was asked for
    int status = 0;
    QString statusText{};
    QString text{};
};

} // namespace halvio::supabase
