#pragma once

#include <QHash>
#include <QString>

namespace halvio {

// The live settings of this machine, read from <XDG config>/halvio/live.json:
//   {"capture_source": "auto" | "camera" | "test_pattern",
//    "tv_streams": {"0": "https://…/index.m3u8", …}}   (channel position → stream address)
// No stream address is built in: a channel without one shows as without signal.
struct LiveSettings {
    QString captureSource = QStringLiteral("auto");
    QHash<int, QString> tvStreams;

    static QString defaultPath();
    static LiveSettings load(const QString& path = defaultPath());
};

} // namespace halvio
