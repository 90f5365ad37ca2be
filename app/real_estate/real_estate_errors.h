#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio::real_estate {

extern const QString kSignInFirst;

// An id in its canonical form for a filter; throws UserFacingError for anything else.
QString canonicalId(const QString& text);

// Inside a catch: a cancellation passes on; anything else is thrown again as UserFacingError
// with `prefix` followed by the cause in Arabic (the backend's own refusals told by code).
[[noreturn]] void raise(const QString& prefix);

QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<double>& v);

} // namespace halvio::real_estate
