/*
 * Turns the JSON settings file into one AppConfig whose fields hold either the file's values or
 * defaults. instance() loads the default file once, load() reads and parses it, and fromJson()
 * picks the values. A missing or malformed file ends in fromJson() with an empty object, so the
 * program goes on with the local address and an empty client key.
 */
#include "app/core/app_config.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcConfig, "halvio.config")

namespace {
const QString kLocalDefaultUrl = u"http://127.0.0.1:54321"_s;
}

QString AppConfig::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/halvio/backend.json"_s;
}

AppConfig AppConfig::load(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcConfig) << "no backend settings file, using the local default";
        return fromJson({});
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcConfig) << "backend settings file unreadable:" << error.errorString();
        return fromJson({});
    }
    return fromJson(doc.object());
}

AppConfig AppConfig::fromJson(const QJsonObject& json) {
    AppConfig config;
    config.raw = json;
    // The click-to-chat address of sellers' numbers; only an https address is taken.
    if (const QString chat = json.value(u"whatsapp_click_to_chat_url"_s).toString();
        chat.startsWith(u"https://"_s))
        config.whatsAppChatUrl = chat;
    // All trailing slashes go, since page paths such as "/welcome" are appended. With any other
    // scheme the default site stays and webSiteSet remains false.
    if (QString site = json.value(u"web_site_url"_s).toString().trimmed();
        site.startsWith(u"https://"_s) || site.startsWith(u"http://"_s)) {
        while (site.endsWith(u'/'))
            site.chop(1);
        config.webSiteUrl = site;
        config.webSiteSet = true;
    }
    const bool local = json.value(u"local"_s).toBool(false);
    const QString hostedUrl = json.value(u"hosted_url"_s).toString();
    // An explicit local flag beats a hosted address. When neither hosted_url nor url is given, the
    // local default address is used and local becomes true even if the file does not say so.
    if (!local && !hostedUrl.isEmpty()) {
        config.backend.url = hostedUrl;
        config.backend.anonKey = json.value(u"hosted_anon_key"_s).toString();
        config.backend.local = false;
    } else {
        config.backend.url = json.value(u"url"_s).toString();
        config.backend.anonKey = json.value(u"anon_key"_s).toString();
        config.backend.local = local || config.backend.url.isEmpty();
        if (config.backend.url.isEmpty())
            config.backend.url = kLocalDefaultUrl;
    }
    while (config.backend.url.endsWith(u'/'))
        config.backend.url.chop(1);
    config.cognito.userPoolId = json.value(u"cognito_user_pool_id"_s).toString();
    config.cognito.appClientId = json.value(u"cognito_app_client_id"_s).toString();
    const QString region = json.value(u"cognito_region"_s).toString();
    if (!region.isEmpty())
        config.cognito.region = region;
    return config;
}

const AppConfig& AppConfig::instance() {
    // Initialised once, on first use, even with several threads; later edits of the file are not
    // seen by this process.
    static const AppConfig config = load();
    return config;
}

} // namespace halvio
