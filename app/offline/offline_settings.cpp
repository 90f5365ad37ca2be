/*
 * Builds the connectivity probes' addresses from the configuration, falling back to the local
 * backend or to public hosts, and keeps one shared copy that callers can change.
 */
#include "app/offline/offline_settings.h"

#include "app/core/app_config.h"

#include <QJsonArray>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

OfflineSettings OfflineSettings::fromConfig() {
    const AppConfig& config = AppConfig::instance();
    OfflineSettings settings;
    settings.probeUrl = config.raw.value(u"connectivity_probe_url"_s).toString();
    if (settings.probeUrl.isEmpty()) {
        // The local backend stands in for the internet when the application runs against it.
        settings.probeUrl = config.backend.local ? config.backend.url + u"/health"_s
                                                 : u"https://www.gstatic.com/generate_204"_s;
    }
    const QJsonArray hosts = config.raw.value(u"connectivity_probe_hosts"_s).toArray();
    // Entries that are not strings or are empty are skipped: ["a", "", 5] keeps only "a".
    for (const QJsonValue& host : hosts) {
        if (host.isString() && !host.toString().isEmpty())
            settings.probeHosts.append(host.toString());
    }
    if (settings.probeHosts.isEmpty() && config.backend.local)
        settings.probeHosts = {QUrl(config.backend.url).host()};
    if (settings.probeHosts.isEmpty())
        settings.probeHosts = {u"google.com"_s, u"8.8.8.8"_s, u"cloudflare.com"_s};
    return settings;
}

OfflineSettings& OfflineSettings::current() {
    // Read from the configuration once, at the first call. A later change there has no effect,
    // while a change made through the returned reference lasts.
    static OfflineSettings settings = fromConfig();
    return settings;
}

} // namespace halvio
