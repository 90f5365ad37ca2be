/*
 * Builds a context from a role name alone, with claims holding just that role; any role but
 * service_role gets Key::Anon.
 */
#include "backend/server/request_context.h"

#include <QJsonDocument>

namespace halvio::backend {

RequestContext RequestContext::forRole(const QString& role) {
    RequestContext c;
    c.key = role == QLatin1String("service_role") ? Key::Service : Key::Anon;
    c.role = role;
    c.claims = QJsonObject{{QStringLiteral("role"), role}};
    c.claimsJson = QJsonDocument(c.claims).toJson(QJsonDocument::Compact);
    return c;
}

} // namespace halvio::backend
