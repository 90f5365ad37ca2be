#include "app/main_menu/linked_app.h"

#include "app/core/json_row.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Schemes with a meaning of their own on the system: files, scripts, shares, other network
// protocols and system handlers. None of them names an application.
const QSet<QString>& systemSchemes() {
    static const QSet<QString> schemes{
        u"http"_s,   u"file"_s,       u"ftp"_s,      u"ftps"_s,      u"sftp"_s,
        u"data"_s,   u"javascript"_s, u"vbscript"_s, u"blob"_s,      u"about"_s,
        u"jar"_s,    u"smb"_s,        u"cifs"_s,     u"nfs"_s,       u"afp"_s,
        u"ssh"_s,    u"telnet"_s,     u"ldap"_s,     u"ldaps"_s,     u"ws"_s,
        u"wss"_s,    u"gopher"_s,     u"mailto"_s,   u"tel"_s,       u"sms"_s,
        u"news"_s,   u"nntp"_s,       u"irc"_s,      u"git"_s,       u"svn"_s,
        u"rdp"_s,    u"vnc"_s,        u"res"_s,      u"mk"_s,        u"its"_s,
        u"hcp"_s,    u"shell"_s,      u"search"_s,   u"search-ms"_s, u"view-source"_s,
        u"chrome"_s, u"resource"_s,   u"trash"_s,    u"computer"_s,  u"network"_s,
        u"recent"_s, u"burn"_s,       u"admin"_s,    u"x-exec"_s,    u"exec"_s,
    };
    return schemes;
}

std::optional<QUrl> parsed(const std::optional<QString>& text, bool allowAppScheme) {
    if (!text)
        return std::nullopt;
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    if (!LinkedApp::isOpenable(url, allowAppScheme))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<LinkedApp> LinkedApp::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    // A text column holding something else makes the row unreadable.
    for (const char16_t* column :
         {u"package_name", u"app_name", u"deep_link", u"store_link", u"icon_url"}) {
        if (row.holdsOther(column, QJsonValue::String))
            return std::nullopt;
    }
    LinkedApp app;
    const QJsonValue id = row.value(u"id");
    if (id.isDouble()) {
        const double d = id.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            app.id = static_cast<qint64>(d);
    } else if (id.isString()) {
        app.id = row.maybeInteger(u"id");
    }
    app.appName = row.text(u"app_name");
    app.deepLink = row.maybeText(u"deep_link");
    app.storeLink = row.maybeText(u"store_link");
    app.iconUrl = row.maybeText(u"icon_url");
    return app;
}

QList<LinkedApp> LinkedApp::listFromRows(const QJsonValue& rows, int* skipped) {
    return halvio::listFromRows<LinkedApp>(rows, skipped);
}

LinkedApp::IconSource LinkedApp::iconSource() const {
    if (!iconUrl)
        return IconSource::DefaultAsset;
    if (iconUrl->startsWith(u"http"_s))
        return IconSource::Network;
    return IconSource::Asset;
}

std::optional<QUrl> LinkedApp::openableDeepLink() const {
    return parsed(deepLink, true);
}

std::optional<QUrl> LinkedApp::openableStoreLink() const {
    return parsed(storeLink, false);
}

bool LinkedApp::isOpenable(const QUrl& url, bool allowAppScheme) {
    if (!url.isValid() || url.isRelative() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s)
        return !url.host().isEmpty();
    if (!allowAppScheme)
        return false;
    static const QRegularExpression shape(u"^[a-z][a-z0-9+.-]{1,63}$"_s);
    if (!shape.match(scheme).hasMatch() || systemSchemes().contains(scheme))
        return false;
    if (scheme.startsWith(u"ms-"_s) || scheme.startsWith(u"x-"_s))
        return false;
    // Something for the application to open: a host or a path after the scheme.
    return !url.host().isEmpty() || !url.path().isEmpty();
}

} // namespace halvio
