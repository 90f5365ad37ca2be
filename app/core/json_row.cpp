/*
 * Reads loosely shaped backend JSON into typed values. The getters go through `value`, which
 * settles key alternatives and spellings and reports absent and null alike as undefined; the
 * getter then converts what it got or gives its default. `parsedJsonText` lets maps and lists
 * arrive natively or as text, and `membersOf` applies the same leniency to a whole answer.
 */
#include "app/core/json_row.h"

#include "app/core/account_state.h"
#include "app/core/supabase_service.h"

#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcRows, "halvio.rows")

namespace {

// JSON text of a map or a list, parsed; undefined for any other text.
QJsonValue parsedJsonText(const QJsonValue& value) {
    // Other types pass through unchanged; callers reject them with `isObject`, or get an empty
    // container from `toObject` and `toArray`.
    if (!value.isString())
        return value;
    const QString text = value.toString().trimmed();
    // Looking at the first character spares plain text a parser run: " [1,2]" is parsed after
    // trimming, "abc" is not.
    if (!text.startsWith(u'{') && !text.startsWith(u'['))
        return QJsonValue(QJsonValue::Undefined);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

std::optional<JsonRow> JsonRow::from(const QJsonValue& value) {
    const QJsonValue v = parsedJsonText(value);
    if (!v.isObject())
        return std::nullopt;
    return JsonRow(v.toObject());
}

// An underscore anywhere in the key decides the direction. "userID" becomes "user_i_d", as each
// capital gets its own underscore, and "id" comes out unchanged, which is reported as empty.
QString JsonRow::otherSpelling(QStringView key) {
    QString out;
    out.reserve(key.size() + 4);
    if (key.contains(u'_')) {
        bool upper = false;
        for (const QChar c : key) {
            if (c == u'_') {
                // A leading underscore is dropped without raising the next letter: "_id" gives
                // "id".
                upper = !out.isEmpty();
                continue;
            }
            out.append(upper ? c.toUpper() : c);
            upper = false;
        }
    } else {
        for (const QChar c : key) {
            if (c.isUpper()) {
                if (!out.isEmpty())
                    out.append(u'_');
                out.append(c.toLower());
            } else {
                out.append(c);
            }
        }
    }
    return out == key ? QString() : out;
}

QJsonValue JsonRow::value(const Keys& keys) const {
    // The other spelling is made only when the key as written holds nothing: rows are read
    // field by field, and most fields are absent from most rows.
    for (const QStringView key : keys.list()) {
        QJsonValue v = m_row.value(key);
        if (!v.isUndefined() && !v.isNull())
            return v;
        // Both spellings of one key are tried before the next alternative, so the order of the
        // keys outranks the spelling.
        const QString other = otherSpelling(key);
        if (other.isEmpty())
            continue;
        v = m_row.value(other);
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool JsonRow::holdsOther(const Keys& keys, QJsonValue::Type type) const {
    const QJsonValue v = value(keys);
    if (v.isUndefined() || v.type() == type)
        return false;
    // Text is judged by the same parser `maybeInteger` uses, so the two agree on what counts as a
    // number.
    if (type == QJsonValue::Double && v.isString())
        return !SupabaseService::_parseInt(v).has_value();
    return true;
}

std::optional<QString> JsonRow::maybeText(const Keys& keys) const {
    const QJsonValue v = value(keys);
    // The key is chosen before the type is checked: a number under the first key gives none even
    // when a later key holds a text.
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

QString JsonRow::text(const Keys& keys, const QString& fallback) const {
    return maybeText(keys).value_or(fallback);
}

std::optional<qint64> JsonRow::maybeInteger(const Keys& keys) const {
    return SupabaseService::_parseInt(value(keys));
}

qint64 JsonRow::integer(const Keys& keys, qint64 fallback) const {
    return maybeInteger(keys).value_or(fallback);
}

double JsonRow::real(const Keys& keys, double fallback) const {
    const QJsonValue v = value(keys);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return fallback;
}

bool JsonRow::flag(const Keys& keys, bool fallback) const {
    const QJsonValue v = value(keys);
    // The fallback serves only absent or null values; whatever is present is left to `_asBool`.
    if (v.isUndefined())
        return fallback;
    return SupabaseService::_asBool(v);
}

QDateTime JsonRow::time(const Keys& keys) const {
    const QJsonValue v = value(keys);
    if (v.isDouble())
        return QDateTime::fromMSecsSinceEpoch(qint64(v.toDouble()), Qt::UTC);
    QDateTime t = AccountState::parseTime(v);
    // Relabels the time without shifting it: 10:00 without a zone becomes 10:00 UTC. This must
    // precede `toUTC`, which would otherwise subtract the machine's own offset.
    if (t.isValid() && t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);
    return t.isValid() ? t.toUTC() : QDateTime();
}

QJsonObject JsonRow::object(const Keys& keys) const {
    return parsedJsonText(value(keys)).toObject();
}

QJsonArray JsonRow::array(const Keys& keys) const {
    return parsedJsonText(value(keys)).toArray();
}

QStringList JsonRow::textList(const Keys& keys) const {
    QStringList out;
    for (const QJsonValue& member : array(keys)) {
        if (member.isString())
            out.append(member.toString());
    }
    return out;
}

QList<std::optional<JsonRow>> membersOf(const QJsonValue& rows) {
    QList<std::optional<JsonRow>> out;
    const QJsonArray array = parsedJsonText(rows).toArray();
    out.reserve(array.size());
    // Members that are no map stay as empty entries, so positions match the list and
    // `listFromRows` can count them as skipped.
    for (const QJsonValue& member : array)
        out.append(JsonRow::from(member));
    return out;
}

} // namespace halvio
