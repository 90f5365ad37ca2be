#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio::real_estate {

extern const QString kSignInFirst;

// An id in its canonical form for a filter; throws UserFacingError for anything else.
QString canonicalId(const QString& text);

// Inside a catch of a failure: `prefix` followed by the cause in Arabic (the backend's own
// refusals told by code). Nothing is thrown there: GCC 12 frees the caught exception twice when
// a coroutine throws from inside its handler.
QString failureText(const QString& prefix);
// After the handler: the failure as UserFacingError.
[[noreturn]] void raise(const QString& failure);
// A refusal known without a failure to catch, logged and worded as failureText words one.
[[noreturn]] void refuse(const QString& prefix, const QString& reason);

QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<double>& v);

} // namespace halvio::real_estate
