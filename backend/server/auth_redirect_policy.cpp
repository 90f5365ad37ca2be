#include "backend/server/auth_redirect_policy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace halvio::backend {

AuthRedirectPolicy::AuthRedirectPolicy(QStringList extra)
    : m_extra(std::move(extra)) {}

AuthRedirectPolicy AuthRedirectPolicy::fromSettingsFile(const QString& dataDir) {
    QFile f(dataDir + QStringLiteral("/settings.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray list = QJsonDocument::fromJson(f.readAll())
                                .object()
                                .value(QLatin1String("auth_redirect_allow_list"))
                                .toArray();
    QStringList extra;
    for (const auto& v : list)
        if (v.isString() && !v.toString().isEmpty())
            extra << v.toString();
    return AuthRedirectPolicy(extra);
}

bool AuthRedirectPolicy::allowed(const QString& url) const {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || !u.userInfo().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("halvio"))
        return true;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString host = u.host().toLower();
        if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"))
            return true;
    }
    for (const QString& entry : m_extra) {
        if (entry.endsWith(QLatin1Char('*'))) {
            if (url.startsWith(entry.chopped(1)))
                return true;
        } else if (url == entry) {
            return true;
        }
    }
    return false;
}

} // namespace halvio::backend
