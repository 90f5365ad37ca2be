#include "app/home/deep_link_service.h"

#include "app/core/app_config.h"

#include <QMetaMethod>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QStringList segmentsOf(const QUrl& link) {
    return link.path().split(u'/', Qt::SkipEmptyParts);
}

std::optional<QString> nonBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool isWeb(const QUrl& link) {
    return link.scheme() == u"https" || link.scheme() == u"http";
}

bool isWebHost(const QUrl& link, const DeepLinkService::WebHosts& hosts) {
    const QString host = link.host().toLower();
    return isWeb(link) && !host.isEmpty() &&
           (host == hosts.primary.toLower() || host == hosts.alternative.toLower());
}

} // namespace

DeepLinkService::WebHosts DeepLinkService::WebHosts::fromSettings() {
    QString primary = AppConfig::instance().raw.value(u"web_host"_s).toString().trimmed();
    if (primary.isEmpty())
        primary = u"halvio.app"_s;
    return {primary, u"www."_s + primary};
}

DeepLinkService& DeepLinkService::instance() {
    static DeepLinkService* service = new DeepLinkService();
    return *service;
}

std::optional<QUrl> DeepLinkService::linkFromArguments(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg.startsWith(u'-'))
            continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == QLatin1String(kScheme) || isWeb(url)))
            return url;
    }
    return std::nullopt;
}

std::optional<QString> DeepLinkService::extractGroupInviteToken(const QUrl& link,
                                                                const WebHosts& hosts) {
    const QStringList segments = segmentsOf(link);
    int tokenSegment = -1;
    if (link.scheme() == QLatin1String(kScheme) && link.host() == u"group-invite")
        tokenSegment = 0;
    else if (isWebHost(link, hosts) && !segments.isEmpty() && segments.first() == u"group-invite")
        tokenSegment = 1;
    else
        return std::nullopt;

    const QUrlQuery query(link);
    if (query.hasQueryItem(u"token"_s)) {
        if (auto token = nonBlank(query.queryItemValue(u"token"_s, QUrl::FullyDecoded)))
            return token;
    }
    if (segments.size() > tokenSegment)
        return nonBlank(segments.at(tokenSegment));
    return std::nullopt;
}

DeepLinkService::Link DeepLinkService::classify(const QUrl& link, const WebHosts& hosts) {
    if (!link.isValid() || link.isEmpty())
        return {};
    if (link.scheme() == QLatin1String(kScheme) && link.host() == u"auth-callback")
        return {Kind::AuthCallback, {}};
    if (auto token = extractGroupInviteToken(link, hosts))
        return {Kind::GroupInvite, *token};
    if (isWeb(link) && link.host().toLower() == hosts.primary.toLower() && link.path() == u"/apk")
        return {Kind::Download, {}};
    return {};
}

void DeepLinkService::deliver(const QUrl& link) {
    // With no shell listening (signed out, between screens) the link waits for the next one.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DeepLinkService::linkReceived))) {
        m_initial = link;
        return;
    }
    Q_EMIT linkReceived(link);
}

} // namespace halvio
