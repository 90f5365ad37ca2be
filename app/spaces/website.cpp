/*
 * Converts website entries to and from JSON and hashes them for Qt's hash containers.
 */
#include "app/spaces/website.h"

#include <QDateTime>
#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace halvio {

Website Website::fromJson(const QJsonObject& map) {
    Website w;
    const QJsonValue id = map.value(u"id"_s);
    // An id that is not a string, such as a number, is also replaced by the clock value.
    w.id = id.isString() ? id.toString() : QString::number(QDateTime::currentMSecsSinceEpoch());
    w.name = map.value(u"name"_s).toString();
    w.url = map.value(u"url"_s).toString();
    return w;
}

QJsonObject Website::toJson() const {
    return {{u"id"_s, id}, {u"name"_s, name}, {u"url"_s, url}};
}

// Covers the same fields as operator==, so equal entries hash alike; change the two together.
size_t qHash(const Website& w, size_t seed) noexcept {
    return qHashMulti(seed, w.name, w.url);
}

} // namespace halvio
