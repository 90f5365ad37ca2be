/*
 * Turns key/value pairs into form-encoded query strings and back, and JSON values into the plain
 * text that goes into them. encode() runs each key and value through encodeComponent(), and
 * decode() undoes both steps. valueText() calls itself for arrays and leaves numbers to
 * numberText(). The functions share no state.
 */
#include "platform/supabase/query_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// The tilde is not in this set, so it becomes %7E, unlike in ordinary URL escaping.
bool isFormUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

} // namespace

QByteArray QueryEncoding::encodeComponent(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3 / 2 + 4);
    for (const char c : utf8) {
        if (isFormUnreserved(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // char may be signed, and a negative byte would index outside the hex table. The é in
            // "é b" is the bytes C3 A9, so the text becomes %C3%A9+b.
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

QByteArray QueryEncoding::encode(const QList<QPair<QString, QString>>& params) {
    QByteArray out;
    for (const auto& [key, value] : params) {
        // After the first pair the output holds at least its = sign, so this test works even when
        // the key and value are empty.
        if (!out.isEmpty())
            out.append('&');
        out.append(encodeComponent(key));
        out.append('=');
        out.append(encodeComponent(value));
    }
    return out;
}

QList<QPair<QString, QString>> QueryEncoding::decode(const QByteArray& query) {
    QList<QPair<QString, QString>> out;
    if (query.isEmpty())
        return out;
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first = splits, so a=b=c gives the value b=c; a part without one becomes a key
        // with an empty value.
        const qsizetype eq = part.indexOf('=');
        QByteArray key = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        // Must come before the percent decoding, or an escaped plus would turn into a space:
        // a%2Bb+c has to read a+b c.
        key.replace('+', ' ');
        value.replace('+', ' ');
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

QString QueryEncoding::numberText(double value) {
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    if (value == std::floor(value) && std::fabs(value) < 1e21)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString QueryEncoding::valueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList parts;
        // Nested arrays flatten, as they do in JavaScript: [1,[2,3]] gives 1,2,3.
        for (const QJsonValue& v : value.toArray())
            parts.append(v.isObject() ? u"[object Object]"_s : valueText(v));
        return parts.join(u',');
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        return u"undefined"_s;
    }
    return {};
}

} // namespace halvio::supabase
