/*
 * Reads the service settings from a JSON file and decides which audio URLs may be used. Loading
 * never fails outright: whatever can't be read leaves empty fields, which isValid() and
 * allowsAudio() then turn down. The request limits are not read from the file and keep their
 * defaults.
 */
#include "platform/tools/tools_service_settings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio::tools {

bool ToolsServiceSettings::allowsAudio(const QUrl& url) const {
    // The host must equal a listed one; a subdomain needs an entry of its own. The list is stored
    // in lower case, so both sides are compared that way.
    if (!url.isValid() || url.host().isEmpty() || !audioHosts.contains(url.host().toLower()))
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    return local && url.scheme() == u"http"_s;
}

QString ToolsServiceSettings::filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/halvio/tools_service.json"_s;
}

ToolsServiceSettings ToolsServiceSettings::fromJson(const QJsonObject& json) {
    ToolsServiceSettings s;
    s.quranUrl = json.value(u"quran_url"_s).toString();
    while (s.quranUrl.endsWith(u'/'))
        s.quranUrl.chop(1);
    s.edition = json.value(u"edition"_s).toString();
    for (const QJsonValue& h : json.value(u"audio_hosts"_s).toArray())
        if (h.isString())
            s.audioHosts.append(h.toString().toLower());
    s.local = json.value(u"local"_s).toBool();
    s.prayerUrl = json.value(u"prayer_url"_s).toString();
    while (s.prayerUrl.endsWith(u'/'))
        s.prayerUrl.chop(1);
    return s;
}

ToolsServiceSettings ToolsServiceSettings::load() {
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A file that isn't a JSON object parses to an empty one, and so gives the same result as no
    // file.
    return fromJson(QJsonDocument::fromJson(f.readAll()).object());
}

} // namespace halvio::tools
