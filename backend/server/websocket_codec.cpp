/*
 * Turns a client's byte stream into events and builds the frames sent back. Received bytes collect
 * in a buffer, and each call to next() takes complete frames from it, unmasks them and joins
 * fragments until a message, control frame or error is ready. Callers append, then call next()
 * repeatedly until it gives Kind::None, since one append may hold several frames. The half-built
 * message and its opcode persist between calls. The writing functions are static and touch none of
 * that state.
 */
#include "backend/server/websocket_codec.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace halvio::backend {

namespace {

constexpr quint16 kProtocolError = 1002;
constexpr quint16 kInvalidData = 1007;
constexpr quint16 kTooBig = 1009;

// The decoder converts lazily, so the result must be assigned to a QString before hasError() means
// anything. Stateless makes a sequence cut off at the end count as an error instead of being kept
// for a next call.
bool validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded)
    return !decoder.hasError();
}

// Accepts 1000 to 1003, 1007 to 1011 and 3000 to 4999.
bool validCloseCode(quint16 code) {
    return code > 999 && code < 5000 && code != 1004 && code != 1005 && code != 1006 &&
           (code >= 3000 || code < 1012);
}

QByteArray frameHead(quint8 first, quint64 length) {
    char head[WebSocketCodec::kMaxHeadBytes];
    return QByteArray(head, WebSocketCodec::writeHead(first, length, head));
}

} // namespace

WebSocketCodec::WebSocketCodec(qint64 maxMessageBytes)
    : m_maxMessageBytes(maxMessageBytes) {}

void WebSocketCodec::append(const QByteArray& bytes) {
    if (m_finished)
        return;
    // Drops the consumed front only once it is at least half the buffer, so small frames don't
    // each shift the rest: with 600 of 1000 bytes read, 400 move.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer += bytes;
}

WebSocketCodec::Event WebSocketCodec::fail(quint16 code, const char* reason) {
    m_finished = true;
    m_buffer.clear();
    m_message.clear();
    m_pos = 0;
    return Event{Kind::Error, {}, code, QByteArray(reason)};
}

WebSocketCodec::Event WebSocketCodec::next() {
    while (!m_finished) {
        const qsizetype avail = m_buffer.size() - m_pos;
        if (avail < 2)
            return {};
        const auto* p = reinterpret_cast<const quint8*>(m_buffer.constData() + m_pos);
        // Every client frame is masked; a server that let unmasked ones through would let a
        // page's script shape the bytes a proxy sees.
        if (!(p[1] & 0x80))
            return fail(kProtocolError, "unmasked client frame");
        const int len7 = p[1] & 0x7f;
        // A 7-bit length of 126 means two length bytes follow, 127 means eight; smaller values are
        // the length itself.
        const int extra = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
        if (avail < 2 + extra + 4)
            return {};
        quint64 length = quint64(len7);
        if (extra > 0) {
            length = 0;
            for (int k = 0; k < extra; ++k)
                length = (length << 8) | p[2 + k];
        }
        if (extra == 8 && (length >> 62))
            return fail(kProtocolError, "unmasked client frame");
        const bool fin = p[0] & 0x80;
        const quint8 op = p[0] & 0x0f;
        const bool control = op >= 0x8;
        if (p[0] & 0x70)
            return fail(kProtocolError, "Rsv field is non-zero");
        if ((op > 0x2 && op < 0x8) || op > 0xa)
            return fail(kProtocolError, "Used reserved opcode");
        if (control && len7 > 125)
            return fail(kProtocolError, "Control frame is larger than 125 bytes");
        if (control && !fin)
            return fail(kProtocolError, "Control frames cannot be fragmented");
        if (extra == 2 && length < 126)
            return fail(kProtocolError, "Lengths smaller than 126 must be expressed as one byte.");
        if (extra == 8 && length <= 0xffff)
            return fail(kProtocolError,
                        "Lengths smaller than 65536 (2^16) must be expressed as 2 bytes.");
        if (!control) {
            const bool underWay = m_messageOpcode != Opcode::Continuation;
            if (op == 0x0 && !underWay)
                return fail(kProtocolError,
                            "Received Continuation frame, while there is nothing to continue.");
            if (op != 0x0 && underWay)
                return fail(kProtocolError, "All data frames after the initial data frame must "
                                            "have opcode 0 (continuation).");
            // Checked from the head alone, before the payload is awaited, so an oversized message
            // is never buffered whole. Fragments count together: under a 4 MiB limit, 3 MiB held
            // plus a 2 MiB frame fails. The length is below 2^62 here, so the sum cannot wrap.
            if (quint64(m_message.size()) + length > quint64(m_maxMessageBytes))
                return fail(kTooBig, "Received message is too big.");
        }
        const qsizetype headSize = 2 + extra + 4;
        // Nothing has been consumed yet, so the same head is parsed again once more bytes arrive.
        if (quint64(avail - headSize) < length)
            return {};
        const quint8* mask = p + 2 + extra;
        QByteArray payload(m_buffer.constData() + m_pos + headSize, qsizetype(length));
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(quint8(payload[i]) ^ mask[i % 4]);
        m_pos += headSize + qsizetype(length);

        switch (op) {
        case 0x9:
            return Event{Kind::Ping, payload, 0, {}};
        case 0xa:
            return Event{Kind::Pong, payload, 0, {}};
        case 0x8: {
            if (payload.size() == 1)
                return fail(kProtocolError, "Payload of close frame is too small.");
            quint16 code = 1000;
            QByteArray reason;
            if (payload.size() >= 2) {
                // Big-endian: bytes 0x03 0xE8 give 1000.
                code = quint16((quint8(payload[0]) << 8) | quint8(payload[1]));
                // The number in the text is what clients have always been sent.
                if (!validCloseCode(code))
                    return fail(kProtocolError, "Invalid close code 1002 detected.");
                reason = payload.mid(2);
                if (!validUtf8(reason))
                    return fail(kInvalidData, "Invalid UTF-8 code encountered.");
            }
            m_finished = true;
            return Event{Kind::Close, {}, code, reason};
        }
        default:
            break;
        }
        // Control frames have returned by now, so one arriving between fragments leaves the
        // message under way untouched. A continuation keeps the first frame's opcode.
        if (op != 0x0)
            m_messageOpcode = Opcode(op);
        m_message += payload;
        if (!fin)
            continue;
        Event event{m_messageOpcode == Opcode::Text ? Kind::Text : Kind::Binary,
                    std::move(m_message),
                    0,
                    {}};
        m_message = QByteArray();
        m_messageOpcode = Opcode::Continuation;
        // Text is checked only when whole, because a character may be split across two fragments.
        if (event.kind == Kind::Text && !validUtf8(event.payload))
            return fail(kInvalidData, "Invalid UTF-8 code encountered.");
        return event;
    }
    return {};
}

// The caller's buffer needs room for kMaxHeadBytes: one opcode byte, one length byte and up to
// eight more. The mask bit stays clear. A length of 300 is written as 126, 0x01, 0x2C.
qsizetype WebSocketCodec::writeHead(quint8 first, quint64 length, char* out) {
    qsizetype n = 0;
    out[n++] = char(first);
    if (length < 126) {
        out[n++] = char(length);
    } else if (length < 65536) {
        out[n++] = char(126);
        out[n++] = char(length >> 8);
        out[n++] = char(length & 0xff);
    } else {
        out[n++] = char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out[n++] = char((length >> shift) & 0xff);
    }
    return n;
}

QByteArray WebSocketCodec::encode(Opcode opcode, const QByteArray& payload) {
    QByteArray out;
    out.reserve(payload.size() + 14);
    qsizetype from = 0;
    // Runs at least once, so an empty payload still yields a frame. A payload of 1,200,000 bytes
    // gives frames of 524,288, 524,288 and 151,424; the first carries the opcode, only the last
    // the final bit 0x80.
    do {
        const qsizetype n = qMin<qsizetype>(kOutgoingFrameBytes, payload.size() - from);
        const bool last = from + n >= payload.size();
        const quint8 op = from == 0 ? quint8(opcode) : quint8(Opcode::Continuation);
        out += frameHead(quint8((last ? 0x80 : 0) | op), quint64(n));
        out.append(payload.constData() + from, n);
        from += n;
    } while (from < payload.size());
    return out;
}

QByteArray WebSocketCodec::closeFrame(quint16 code, const QByteArray& reason) {
    QByteArray payload;
    payload.append(char(code >> 8));
    payload.append(char(code & 0xff));
    // A control frame holds 125 bytes at most.
    payload += reason.left(123);
    return encode(Opcode::Close, payload);
}

QByteArray WebSocketCodec::acceptKey(const QByteArray& key) {
    // The GUID is fixed by RFC 6455. The key is hashed as the header's text, not base64-decoded
    // first.
    const QByteArray keyed = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    return QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toBase64();
}

} // namespace halvio::backend
