#pragma once

#include <QString>
#include <QStringList>

namespace halvio::backend {

// Which addresses the auth service may send a user back to after an e-mail link. Always
// allowed: the app's own scheme and http(s) on localhost / 127.0.0.1; more come from the
// settings file's "auth_redirect_allow_list": exact addresses, or patterns whose '*' stands
// for any path (scheme, host and port always match exactly; "https://host*" means any path
// on that host).
class AuthRedirectPolicy {
public:
    AuthRedirectPolicy() = default;
    explicit AuthRedirectPolicy(QStringList extra);
    // Reads the list from <dataDir>/settings.json (missing file or key: defaults only).
    static AuthRedirectPolicy fromSettingsFile(const QString& dataDir);

    bool allowed(const QString& url) const;

private:
    QStringList m_extra;
};

} // namespace halvio::backend
