/*
 * Reads the capture source and the channel addresses from a JSON file, starting from the defaults
 * and taking over only values that pass a check. A file that cannot be opened or parsed therefore
 * yields plain defaults, and one bad entry does not cost the others.
 */
#include "app/live/live_settings.h"

#include "app/live/live_logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

QString LiveSettings::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/halvio/live.json"_s;
}

LiveSettings LiveSettings::load(const QString& path) {
    LiveSettings out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // At most 1 MiB is read; an object cut off there no longer parses and counts as empty.
    const QJsonObject o = QJsonDocument::fromJson(f.read(1 << 20)).object();
    const QString source = o.value(u"capture_source"_s).toString();
    if (source == u"camera"_s || source == u"test_pattern"_s)
        out.captureSource = source;
    const QJsonObject streams = o.value(u"tv_streams"_s).toObject();
    for (auto it = streams.begin(); it != streams.end(); ++it) {
        bool ok = false;
        // "2" gives position 2; "two" and "-1" are skipped below.
        const int at = it.key().toInt(&ok);
        const QUrl url(it.value().toString());
        // Only web addresses play; anything else is left out.
        if (!ok || at < 0 || !url.isValid() ||
            (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
            qCDebug(lcLive) << "tv stream setting skipped:" << it.key();
            continue;
        }
        out.tvStreams.insert(at, url.toString());
    }
    return out;
}

} // namespace halvio
