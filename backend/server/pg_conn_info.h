#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvio::backend {

// libpq connection strings (key=value or postgresql:// URL).
class PgConnInfo {
public:
    // The same target as `conninfo`, logging in as `user` without the original password
    // (the login's own password, if it needs one, comes from PGPASSFILE or ~/.pgpass);
    // nullopt when `conninfo` does not parse.
    static std::optional<QByteArray> asUser(const QByteArray& conninfo, const QString& user);
};

} // namespace halvio::backend
