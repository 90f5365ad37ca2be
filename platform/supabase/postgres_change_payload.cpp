/*
 * Turns a row-change message from the server into typed values, and back into a plain map.
 * fromServer reads the envelope, then passes the new and the old record through convertRecord,
 * which takes the type of each listed column and hands the value to convertValue. That conversion
 * is lenient: text that does not fit its type is returned as it came, so one odd value does not
 * fail the payload. No state is kept between calls.
 */
#include "platform/supabase/postgres_change_payload.h"

#include "platform/supabase/query_encoding.h"

#include <QJsonDocument>
#include <QSet>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

QString toString(PostgresChangeEvent event) {
    switch (event) {
    case PostgresChangeEvent::Insert:
        return u"INSERT"_s;
    case PostgresChangeEvent::Update:
        return u"UPDATE"_s;
    case PostgresChangeEvent::Delete:
        return u"DELETE"_s;
    case PostgresChangeEvent::All:
        break;
    }
    return u"*"_s;
}

namespace {

// Matches without regard to case; unknown or missing text falls back to All, which toString writes
// as *.
PostgresChangeEvent eventFromText(const QString& text) {
    const QString upper = text.toUpper();
    if (upper == u"INSERT")
        return PostgresChangeEvent::Insert;
    if (upper == u"UPDATE")
        return PostgresChangeEvent::Update;
    if (upper == u"DELETE")
        return PostgresChangeEvent::Delete;
    return PostgresChangeEvent::All;
}

// A missing or null record gives an empty object. Only columns present in the record are
// converted, and a key that columns does not list keeps its raw value.
QJsonObject convertRecord(const QJsonArray& columns, const QJsonValue& record) {
    QJsonObject row = record.toObject();
    if (row.isEmpty())
        return row;
    for (const QJsonValue& column : columns) {
        const QJsonObject c = column.toObject();
        const QString name = c.value(u"name").toString();
        if (row.contains(name))
            row.insert(name, PostgresChangePayload::convertValue(c.value(u"type").toString(),
                                                                 row.value(name)));
    }
    return row;
}

// The brackets let fromJson, which wants an array or object at the top, read a scalar too. The
// size check rejects empty text and text such as 1,2, which give zero and two elements.
QJsonValue parseJsonText(const QString& text, bool* ok) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]");
    *ok = doc.isArray() && doc.array().size() == 1;
    return *ok ? doc.array().at(0) : QJsonValue();
}

} // namespace

QJsonValue PostgresChangePayload::convertValue(const QString& type, const QJsonValue& value) {
    if (!value.isString())
        return value;
    const QString text = value.toString();
    // A leading underscore marks a Postgres array. With _int4, {1,2} is read as the JSON [1,2];
    // with _bool, {t,f} is not JSON, so it is split at the commas and each piece is converted as
    // bool.
    if (type.startsWith(u'_')) {
        if (text.size() < 2 || !text.startsWith(u'{') || !text.endsWith(u'}'))
            return value;
        const QString inner = text.mid(1, text.size() - 2);
        bool ok = false;
        QJsonValue parsed = parseJsonText(u'[' + inner + u']', &ok);
        QJsonArray items;
        if (ok && parsed.isArray()) {
            items = parsed.toArray();
        } else if (!inner.isEmpty()) {
            for (const QString& part : inner.split(u','))
                items.append(part);
        }
        QJsonArray out;
        const QString element = type.mid(1);
        for (const QJsonValue& item : std::as_const(items))
            out.append(convertValue(element, item));
        return out;
    }
    static const QSet<QString> numbers{u"int2"_s,   u"int4"_s,    u"int8"_s, u"float4"_s,
                                       u"float8"_s, u"numeric"_s, u"oid"_s};
    if (type == u"bool") {
        if (text == u"t" || text == u"true")
            return true;
        if (text == u"f" || text == u"false")
            return false;
        return value;
    }
    if (numbers.contains(type)) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QJsonValue(number) : value;
    }
    if (type == u"json" || type == u"jsonb") {
        bool ok = false;
        const QJsonValue parsed = parseJsonText(text, &ok);
        return ok ? parsed : value;
    }
    // Only the first space becomes T; timestamptz is not matched here and passes through
    // unchanged.
    if (type == u"timestamp") {
        QString out = text;
        const qsizetype space = out.indexOf(u' ');
        if (space >= 0)
            out[space] = u'T';
        return out;
    }
    return value;
}

PostgresChangePayload PostgresChangePayload::fromServer(const QJsonObject& data) {
    PostgresChangePayload payload;
    payload.schema = data.value(u"schema").toString();
    payload.table = data.value(u"table").toString();
    payload.commitTimestamp = data.value(u"commit_timestamp").toString();
    payload.eventType = eventFromText(data.value(u"type").toString());
    const QJsonArray columns = data.value(u"columns").toArray();
    payload.newRecord = convertRecord(columns, data.value(u"record"));
    payload.oldRecord = convertRecord(columns, data.value(u"old_record"));
    payload.errors = data.value(u"errors");
    // An undefined value would drop its key from the object toMap builds, so a missing errors
    // entry becomes null.
    if (payload.errors.isUndefined())
        payload.errors = QJsonValue::Null;
    return payload;
}

QJsonObject PostgresChangePayload::toMap() const {
    return QJsonObject{{u"schema"_s, schema},
                       {u"table"_s, table},
                       {u"commit_timestamp"_s, commitTimestamp},
                       {u"eventType"_s, toString(eventType)},
                       {u"new"_s, newRecord},
                       {u"old"_s, oldRecord},
                       {u"errors"_s, errors}};
}

} // namespace halvio::supabase
