#pragma once

#include <QString>
#include <QStringList>

namespace halvio {

// Addresses the connectivity probes use. Settings ("connectivity_probe_url",
// "connectivity_probe_hosts" in the backend settings file); tests set their own.
struct OfflineSettings {
    // Answers 2xx/3xx when the network is reachable.
    QString probeUrl;
    // Looked up in turn: a web domain, a name server's numeric address, a CDN domain.
    QStringList probeHosts;

    static OfflineSettings& current();
    static OfflineSettings fromConfig();
};

} // namespace halvio
