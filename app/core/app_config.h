#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// Where the backend lives: its address and public client key.
struct BackendSettings {
    QString url;
    QString anonKey;
    bool local = false; // the halvio-backend that scripts/run starts on this machine
    bool isValid() const { return !url.isEmpty() && !anonKey.isEmpty(); }
};

// The embedded client configuration of the Cognito layer.
struct CognitoSettings {
    QString userPoolId;
    QString appClientId;
    QString region = QStringLiteral("us-east-1");
};

// Deployment settings, read from <XDG config>/halvio/backend.json:
//   {"url", "anon_key", "local": true}            written by scripts/run for the local backend
//   {"hosted_url", "hosted_anon_key"}             the hosted project, used when "local" is not true
//   {"cognito_user_pool_id", "cognito_app_client_id", "cognito_region"}
// Nothing here is built into the program; a missing file gives the local default address.
class AppConfig {
public:
    static QString defaultFilePath();
    static AppConfig load(const QString& filePath = defaultFilePath());
    static AppConfig fromJson(const QJsonObject& json);

    // The settings of this process (loaded once from the default file); process-wide: no
    // user's state.
    static const AppConfig& instance();

    BackendSettings backend;
    CognitoSettings cognito;
    // The product site: recovery e-mails lead to its "/welcome" page, the menu links its pages.
    // "web_site_url" in the file; without it the address below stands for shared links, and the
    // menu's information entries open the program's own pages.
    QString webSiteUrl = QStringLiteral("https://halvio.app");
    bool webSiteSet = false;
    // WhatsApp's click-to-chat address, followed by "/" and a number's digits
    // ("whatsapp_click_to_chat_url" in the file).
    QString whatsAppChatUrl = QStringLiteral("https://wa.me");
    QJsonObject raw; // every key of the file, for the settings of other areas
};

} // namespace halvio
