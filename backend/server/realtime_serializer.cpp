/*
 * Translates between wire frames and RealtimeMessage in the protocol version fixed at
 * construction; a decoder gives nullopt for a malformed frame, not a partial message. Row changes
 * have a shorter path: changeFrame cuts a message's text once and fillChange joins the pieces
 * around ready data and ids, while encodeChange splices the data into a freshly encoded message.
 * Both depend on QJsonObject writing its keys in sorted order, so "data" comes before "ids"
 * whatever the order of insertion.
 */
#include "backend/server/realtime_serializer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvio::backend {

namespace {

// Tests isNull, not isEmpty: an empty ref goes out as "" and only a null one as JSON null.
QJsonValue refValue(const QString& ref) {
    return ref.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(ref);
}

// A ref is a string or null; numbers are tolerated (some clients send them).
std::optional<QString> refFrom(const QJsonValue& v) {
    if (v.isNull() || v.isUndefined())
        return QString();
    // An empty JSON string must not end up as a null QString, or refValue would send it back as
    // null instead of "".
    if (v.isString())
        return v.toString().isNull() ? QStringLiteral("") : v.toString();
    // A numeric ref 7 becomes "7", so it is also sent back as a string.
    if (v.isDouble())
        return QString::number(v.toInteger());
    return std::nullopt;
}

} // namespace

std::optional<RealtimeSerializer::Version> RealtimeSerializer::versionFrom(const QString& vsn) {
    // A socket that gives no vsn speaks 1.0.0.
    if (vsn.isEmpty() || vsn == u"1.0.0")
        return Version::V1;
    if (vsn == u"2.0.0")
        return Version::V2;
    return std::nullopt;
}

std::optional<RealtimeMessage> RealtimeSerializer::decodeText(const QByteArray& text) const {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    RealtimeMessage m;
    QJsonValue joinRef, ref, topic, event;
    if (m_version == Version::V2) {
        if (!doc.isArray() || doc.array().size() != 5)
            return std::nullopt;
        const QJsonArray a = doc.array();
        joinRef = a[0];
        ref = a[1];
        topic = a[2];
        event = a[3];
        m.payload = a[4];
    } else {
        if (!doc.isObject())
            return std::nullopt;
        const QJsonObject o = doc.object();
        joinRef = o.value(u"join_ref");
        ref = o.value(u"ref");
        topic = o.value(u"topic");
        event = o.value(u"event");
        m.payload = o.value(u"payload");
    }
    // Two levels of absence: an empty optional is a ref of a wrong type and rejects the message,
    // while a null QString inside it is a valid missing ref.
    const auto jr = refFrom(joinRef);
    const auto r = refFrom(ref);
    if (!jr || !r || !topic.isString() || !event.isString())
        return std::nullopt;
    m.joinRef = *jr;
    m.ref = *r;
    m.topic = topic.toString();
    m.event = event.toString();
    // Reached only from the object form when the key is absent; the array form has its fifth
    // element by now. An explicit JSON null stays null.
    if (m.payload.isUndefined())
        m.payload = QJsonObject();
    return m;
}

std::optional<RealtimeMessage> RealtimeSerializer::decodeBinary(const QByteArray& frame) const {
    // Seven bytes are the fixed header: the kind, five lengths and the encoding. The size is
    // tested first so that frame[0] and len() stay in bounds.
    if (m_version != Version::V2 || frame.size() < 7 || frame[0] != 3)
        return std::nullopt;
    // Plain char may be signed: without the cast a length byte of 200 would read as -56.
    const auto len = [&](int i) { return static_cast<unsigned char>(frame[i]); };
    const int joinRefLen = len(1), refLen = len(2), topicLen = len(3), eventLen = len(4),
              metaLen = len(5);
    const int encoding = len(6);
    qsizetype pos = 7;
    // Checked once for all fields, so take() needs no checks of its own. Lengths 1, 1, 10, 3 and 0
    // give 7 + 15 = 22, and a shorter frame is rejected; bytes beyond 22 are the body.
    const qsizetype headerEnd = pos + joinRefLen + refLen + topicLen + eventLen + metaLen;
    if (headerEnd > frame.size() || (encoding != 0 && encoding != 1))
        return std::nullopt;
    // Each call moves pos on, so the calls must follow the order of the fields in the frame.
    const auto take = [&](int n) {
        const QByteArray part = frame.mid(pos, n);
        pos += n;
        return part;
    };
    RealtimeMessage m;
    m.joinRef = QString::fromUtf8(take(joinRefLen));
    m.ref = QString::fromUtf8(take(refLen));
    m.topic = QString::fromUtf8(take(topicLen));
    const QString userEvent = QString::fromUtf8(take(eventLen));
    const QByteArray meta = take(metaLen);
    const QByteArray body = frame.mid(pos);
    m.event = QStringLiteral("broadcast");
    QJsonObject payload{{QStringLiteral("type"), QStringLiteral("broadcast")},
                        {QStringLiteral("event"), userEvent}};
    // Metadata is optional, but when present it must be a JSON object or the whole frame is
    // rejected.
    if (!meta.isEmpty()) {
        const QJsonDocument metaDoc = QJsonDocument::fromJson(meta);
        if (!metaDoc.isObject())
            return std::nullopt;
        payload.insert(QStringLiteral("meta"), metaDoc.object());
    }
    if (encoding == 1) {
        QJsonParseError error;
        // The payload may be any JSON value; wrap it so scalars parse too.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
        // The size test catches what the wrapping lets through: an empty body parses as [] with no
        // element, and 1,2 as two.
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
            return std::nullopt;
        payload.insert(QStringLiteral("payload"), doc.array().first());
    } else {
        m.binary = body;
        m.hasBinary = true;
    }
    m.payload = payload;
    return m;
}

QByteArray RealtimeSerializer::encodeText(const RealtimeMessage& message) const {
    if (m_version == Version::V2) {
        // Receivers read this form by position, so the order must match the one decodeText takes
        // apart.
        const QJsonArray a{refValue(message.joinRef), refValue(message.ref), message.topic,
                           message.event, message.payload};
        return QJsonDocument(a).toJson(QJsonDocument::Compact);
    }
    const QJsonObject o{{QStringLiteral("topic"), message.topic},
                        {QStringLiteral("event"), message.event},
                        {QStringLiteral("payload"), message.payload},
                        {QStringLiteral("ref"), refValue(message.ref)},
                        {QStringLiteral("join_ref"), refValue(message.joinRef)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray RealtimeSerializer::encodeChange(const QString& topic, const QJsonArray& ids,
                                            const QByteArray& data) const {
    // Encoded with a stand-in for the data, put in its place after: a compact object is the same
    // text alone as inside another, and no string's text holds an unescaped quote, so the first
    // stand-in is the payload's.
    static const QByteArray standIn = R"({"data":0,"ids":)";
    QByteArray text = encodeText(RealtimeMessage::make(
        QString(), QString(), topic, QStringLiteral("postgres_changes"),
        QJsonObject{{QStringLiteral("ids"), ids}, {QStringLiteral("data"), 0}}));
    const qsizetype at = text.indexOf(standIn);
    if (at >= 0)
        return text.replace(at + standIn.indexOf('0'), 1, data);
    return encodeText(RealtimeMessage::make(
        QString(), QString(), topic, QStringLiteral("postgres_changes"),
        QJsonObject{{QStringLiteral("ids"), ids},
                    {QStringLiteral("data"), QJsonDocument::fromJson(data).object()}}));
}

std::optional<RealtimeSerializer::ChangeFrame>
RealtimeSerializer::changeFrame(const QString& topic) const {
    // As in encodeChange: the first stand-in is the payload's (strings escape their quotes).
    static const QByteArray standIn = R"({"data":0,"ids":[]})";
    const QByteArray text = encodeText(RealtimeMessage::make(
        QString(), QString(), topic, QStringLiteral("postgres_changes"),
        QJsonObject{{QStringLiteral("ids"), QJsonArray()}, {QStringLiteral("data"), 0}}));
    const qsizetype at = text.indexOf(standIn);
    if (at < 0)
        return std::nullopt;
    // The tail closes the ids and the payload, then carries the rest of the envelope: one more
    // bracket in the array form, the ref and topic members in the object form.
    return ChangeFrame{text.left(at) + R"({"data":)", R"(,"ids":[)",
                       "]}" + text.mid(at + standIn.size())};
}

// Data {} and ids 4 and 9 give {"data":{},"ids":[4,9]} within the envelope. The data is copied
// unchecked, so the caller must pass one complete JSON value.
QByteArray RealtimeSerializer::fillChange(const ChangeFrame& frame, const QList<qint64>& ids,
                                          const QByteArray& data) {
    QByteArray text;
    // Twelve bytes an id is only an estimate to spare reallocations; longer ids still fit, as
    // append grows the buffer.
    text.reserve(frame.head.size() + data.size() + frame.middle.size() + 12 * ids.size() +
                 frame.tail.size());
    text.append(frame.head).append(data).append(frame.middle);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text.append(',');
        text.append(QByteArray::number(ids[i]));
    }
    return text.append(frame.tail);
}

std::optional<QByteArray> RealtimeSerializer::encodeBroadcast(const QString& topic,
                                                              const QString& event,
                                                              const QByteArray& payload,
                                                              bool json) {
    const QByteArray t = topic.toUtf8();
    const QByteArray e = event.toUtf8();
    // Each length has one byte in the header and counts UTF-8 bytes, not characters: 128 two-byte
    // letters make 256 and are refused.
    if (t.size() > 255 || e.size() > 255)
        return std::nullopt;
    QByteArray frame;
    frame.append(char(4));
    frame.append(char(t.size()));
    frame.append(char(e.size()));
    frame.append(char(0));
    frame.append(char(json ? 1 : 0));
    frame.append(t);
    frame.append(e);
    // The payload has no length in the header, so it must come last and runs to the end of the
    // frame.
    frame.append(payload);
    return frame;
}

} // namespace halvio::backend
