/*
 * Turns a RealtimeMessage into a socket frame and reads received frames back. encode() writes a
 * JSON object for vsn 1.0.0; for other versions it writes a binary frame when a user broadcast
 * fits one, and a five-element JSON array otherwise. decodeText() and decodeBinary() return
 * nullopt for input they cannot read, so a caller gets a whole message or none. decodeBinary()
 * rebuilds a payload object with type, event and payload around the body.
 */
#include "platform/supabase/realtime_message.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// An empty ref goes out as JSON null; refText() turns null back into an empty string.
QJsonValue refValue(const QString& ref) {
    return ref.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ref);
}

// QJsonDocument takes only an array or an object at the top, so a scalar is written inside a
// one-element array and the brackets are cut off: [42] becomes 42.
QByteArray compact(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Refs may arrive as text or as numbers: "7" and 7 both give "7". Null and other types give an
// empty string.
QString refText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

constexpr quint8 kPushKind = 3;
constexpr quint8 kBroadcastKind = 4;

} // namespace

RealtimeMessage::Frame RealtimeMessage::encode(const QString& vsn) const {
    Frame frame;
    if (vsn == u"1.0.0") {
        QJsonObject object{{u"topic"_s, topic},
                           {u"event"_s, event},
                           {u"payload"_s, payload},
                           {u"ref"_s, refValue(ref)}};
        if (!joinRef.isEmpty())
            object.insert(u"join_ref", joinRef);
        frame.data = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return frame;
    }
    const QJsonObject object = payload.toObject();
    const bool userBroadcast = event == u"broadcast" && object.value(u"event").isString();
    const QByteArray joinRefBytes = joinRef.toUtf8();
    const QByteArray refBytes = ref.toUtf8();
    const QByteArray topicBytes = topic.toUtf8();
    const QByteArray userEvent = object.value(u"event").toString().toUtf8();
    // Each length travels in one byte, so a field can have at most 255 bytes, counted in UTF-8 and
    // not in characters. One longer field sends the message to the array form below.
    if (userBroadcast && joinRefBytes.size() < 256 && refBytes.size() < 256 &&
        topicBytes.size() < 256 && userEvent.size() < 256) {
        // Raw bytes win over the JSON payload when both are set; the encoding byte is then 0
        // instead of 1.
        const bool raw = !binaryPayload.isEmpty();
        frame.binary = true;
        // Seven header bytes, then the fields in the order of their lengths. For JSON with a
        // 1-byte join ref, a 1-byte ref, a 10-byte topic and a 4-byte event the header is 3, 1, 1,
        // 10, 4, 0, 1 and the body starts at offset 23.
        frame.data.append(char(kPushKind));
        frame.data.append(char(joinRefBytes.size()));
        frame.data.append(char(refBytes.size()));
        frame.data.append(char(topicBytes.size()));
        frame.data.append(char(userEvent.size()));
        frame.data.append(char(0)); // no metadata
        frame.data.append(char(raw ? 0 : 1));
        frame.data.append(joinRefBytes);
        frame.data.append(refBytes);
        frame.data.append(topicBytes);
        frame.data.append(userEvent);
        frame.data.append(raw ? binaryPayload : compact(object.value(u"payload")));
        return frame;
    }
    const QJsonArray array{refValue(joinRef), refValue(ref), topic, event, payload};
    frame.data = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return frame;
}

std::optional<RealtimeMessage> RealtimeMessage::decodeText(const QString& vsn,
                                                           const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    RealtimeMessage message;
    // The JSON shape picks the form, not vsn. The array holds the five elements in the order
    // encode() writes them, and the payload may be any JSON value.
    if (doc.isArray()) {
        const QJsonArray a = doc.array();
        if (a.size() != 5 || !a.at(2).isString() || !a.at(3).isString())
            return std::nullopt;
        message.joinRef = refText(a.at(0));
        message.ref = refText(a.at(1));
        message.topic = a.at(2).toString();
        message.event = a.at(3).toString();
        message.payload = a.at(4);
        return message;
    }
    if (doc.isObject()) {
        Q_UNUSED(vsn)
        const QJsonObject o = doc.object();
        if (!o.value(u"topic").isString() || !o.value(u"event").isString())
            return std::nullopt;
        message.joinRef = refText(o.value(u"join_ref"));
        message.ref = refText(o.value(u"ref"));
        message.topic = o.value(u"topic").toString();
        message.event = o.value(u"event").toString();
        message.payload = o.value(u"payload");
        return message;
    }
    return std::nullopt;
}

std::optional<RealtimeMessage> RealtimeMessage::decodeBinary(const QByteArray& data) {
    if (data.isEmpty())
        return std::nullopt;
    const auto kind = static_cast<quint8>(data.at(0));
    RealtimeMessage message;
    QByteArray userEvent;
    QByteArray metadata;
    QByteArray body;
    bool json = true;
    if (kind == kBroadcastKind) {
        if (data.size() < 5)
            return std::nullopt;
        // The cast to quint8 keeps a length above 127 from turning negative where char is signed.
        const int topicLen = static_cast<quint8>(data.at(1));
        const int eventLen = static_cast<quint8>(data.at(2));
        const int metaLen = static_cast<quint8>(data.at(3));
        json = static_cast<quint8>(data.at(4)) == 1;
        qsizetype pos = 5;
        // Checked before slicing, because mid() past the end would return shortened fields without
        // an error. Lengths 10, 4 and 0 need at least 19 bytes; whatever follows them is the body.
        if (data.size() < pos + topicLen + eventLen + metaLen)
            return std::nullopt;
        message.topic = QString::fromUtf8(data.mid(pos, topicLen));
        pos += topicLen;
        userEvent = data.mid(pos, eventLen);
        pos += eventLen;
        metadata = data.mid(pos, metaLen);
        pos += metaLen;
        body = data.mid(pos);
    } else if (kind == kPushKind) {
        if (data.size() < 7)
            return std::nullopt;
        const int joinRefLen = static_cast<quint8>(data.at(1));
        const int refLen = static_cast<quint8>(data.at(2));
        const int topicLen = static_cast<quint8>(data.at(3));
        const int eventLen = static_cast<quint8>(data.at(4));
        const int metaLen = static_cast<quint8>(data.at(5));
        json = static_cast<quint8>(data.at(6)) == 1;
        qsizetype pos = 7;
        if (data.size() < pos + joinRefLen + refLen + topicLen + eventLen + metaLen)
            return std::nullopt;
        message.joinRef = QString::fromUtf8(data.mid(pos, joinRefLen));
        pos += joinRefLen;
        message.ref = QString::fromUtf8(data.mid(pos, refLen));
        pos += refLen;
        message.topic = QString::fromUtf8(data.mid(pos, topicLen));
        pos += topicLen;
        userEvent = data.mid(pos, eventLen);
        pos += eventLen;
        metadata = data.mid(pos, metaLen);
        pos += metaLen;
        body = data.mid(pos);
    } else {
        return std::nullopt;
    }
    message.event = u"broadcast"_s;
    QJsonObject payload{{u"type"_s, u"broadcast"_s}, {u"event"_s, QString::fromUtf8(userEvent)}};
    if (json) {
        // The brackets let a scalar body parse as well. Exactly one element must come out: an
        // empty body gives none and "1,2" gives two, and both are rejected.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
        if (!doc.isArray() || doc.array().size() != 1)
            return std::nullopt;
        payload.insert(u"payload", doc.array().at(0));
    } else {
        message.binaryPayload = body;
        payload.insert(u"payload", QJsonValue::Null);
    }
    // Metadata is optional: if it does not parse as an object it is left out and the message still
    // goes through.
    if (!metadata.isEmpty()) {
        const QJsonDocument meta = QJsonDocument::fromJson(metadata);
        if (meta.isObject())
            payload.insert(u"meta", meta.object());
    }
    message.payload = payload;
    return message;
}

} // namespace halvio::supabase
