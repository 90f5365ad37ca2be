/*
 * Turns a loosely typed JSON row into a catalogue entry without ever rejecting it: each field that
 * is missing or of an unusable type gets a default or stays unset.
 */
#include "app/reactions/reaction_model.h"

#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Whole numbers lose their decimals (5.0 gives "5"), and the 1e15 limit keeps the cast to qint64
// exact. Null, arrays and objects give no text, which lets the caller choose the default.
std::optional<QString> catalogueText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d))
                                                        : QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    return std::nullopt;
}

} // namespace

ReactionModel ReactionModel::fromMap(const QJsonObject& map) {
    ReactionModel out;
    const QJsonValue id = map.value(u"id"_s);
    // The range is tested before the cast because converting a double outside int's range is
    // undefined. A fraction such as 2.5 goes to the text branch, fails to parse there and becomes
    // 0.
    if (id.isDouble() && id.toDouble() == std::floor(id.toDouble()) &&
        std::abs(id.toDouble()) <= 2147483647.0) {
        out.id = int(id.toDouble());
    } else {
        bool ok = false;
        const int parsed = catalogueText(id).value_or(QString()).toInt(&ok, 10);
        out.id = ok ? parsed : 0;
    }
    out.category = catalogueText(map.value(u"category"_s)).value_or(u"default"_s);
    out.title = catalogueText(map.value(u"title"_s)).value_or(QString());
    out.icon = catalogueText(map.value(u"icon"_s));
    out.type = catalogueText(map.value(u"type"_s));
    return out;
}

} // namespace halvio
