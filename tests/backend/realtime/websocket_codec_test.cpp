/*
 * Checks the server's WebSocket codec without a socket, by comparing byte strings. The small
 * builders at the top make client frames, well formed or deliberately broken, and drain() turns
 * what the codec reports into one line of text per event. The table pairs the bytes with those
 * lines, and the reading test feeds each row to two fresh codecs, since a codec keeps its state
 * between appends. The writing test goes the other way and compares the static encoders with
 * literal bytes.
 */
#include "backend/server/websocket_codec.h"

#include <QTest>

using namespace Qt::StringLiterals;
using halvio::backend::WebSocketCodec;

namespace {

using Op = WebSocketCodec::Opcode;

// A client frame: masked unless told otherwise, the length in its shortest form unless given.
QByteArray clientFrame(quint8 first, const QByteArray& payload, bool masked = true,
                       int lengthForm = 0) {
    // `lengthForm` is the number of length bytes: 0 picks the shortest form, while 2 or 8 forces a
    // longer one so that the codec's refusal of it can be tested. For "{}" in form 2 the frame
    // starts 81 fe 00 02.
    QByteArray f;
    f.append(char(first));
    const quint8 maskBit = masked ? 0x80 : 0;
    const qsizetype n = payload.size();
    const int form = lengthForm ? lengthForm : n < 126 ? 1 : n < 65536 ? 2 : 8;
    if (form == 1) {
        f.append(char(maskBit | n));
    } else if (form == 2) {
        f.append(char(maskBit | 126));
        f.append(char(n >> 8));
        f.append(char(n & 0xff));
    } else {
        // The 64-bit length goes out high byte first, from shift 56 down to 0. A payload of 70000
        // bytes gives 00 00 00 00 00 01 11 70.
        f.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            f.append(char((quint64(n) >> shift) & 0xff));
    }
    if (!masked)
        return f + payload;
    // The key is fixed so that a row has the same bytes on every run. Payload byte i is XORed with
    // key byte i % 4, counted from the start of this frame's payload.
    const QByteArray mask("\x37\xfa\x21\x3d", 4);
    f += mask;
    for (qsizetype i = 0; i < n; ++i)
        f.append(char(payload.at(i) ^ mask.at(i % 4)));
    return f;
}

// The high bit of the first byte marks the last frame of a message, so Text (1) becomes 0x81.
// part() leaves it clear, which means that more fragments follow.
QByteArray fin(Op op, const QByteArray& payload) {
    return clientFrame(quint8(0x80 | quint8(op)), payload);
}

QByteArray part(Op op, const QByteArray& payload) {
    return clientFrame(quint8(op), payload);
}

// The events, one a line: "text <payload>", "binary <hex>", "ping <payload>", "pong",
// "close <code> <reason>", "error <code> <reason>".
QStringList drain(WebSocketCodec& codec) {
    using Kind = WebSocketCodec::Kind;
    QStringList out;
    // The loop ends when next() reports None, which also has to happen while a frame is incomplete
    // and after an error. The caller appends bytes first and may drain as often as it likes.
    for (auto e = codec.next(); e.kind != Kind::None; e = codec.next()) {
        switch (e.kind) {
        case Kind::Text:
            out << QStringLiteral("text ") + QString::fromUtf8(e.payload);
            break;
        case Kind::Binary:
            out << QStringLiteral("binary ") + QString::fromLatin1(e.payload.toHex());
            break;
        case Kind::Ping:
            out << QStringLiteral("ping ") + QString::fromUtf8(e.payload);
            break;
        case Kind::Pong:
            out << QStringLiteral("pong");
            break;
        case Kind::Close:
        case Kind::Error:
            // The space after the code is there even with an empty reason, so the expected lines
            // of such rows end in a blank, as in "close 1000 ".
            out << (e.kind == Kind::Close ? QStringLiteral("close ") : QStringLiteral("error ")) +
                       QString::number(e.code) + QLatin1Char(' ') + QString::fromUtf8(e.reason);
            break;
        case Kind::None:
            break;
        }
    }
    return out;
}

} // namespace

// The server's framing against a table of client frames, read whole and a byte at a time.
class WebSocketCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsClientFrames_data();
    void readsClientFrames();
    void writesServerFrames();
};

void WebSocketCodecTest::readsClientFrames_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("events");
    // Longer than 65535, so clientFrame() has to use the 64-bit length form.
    const QByteArray big(70000, 'x');
    const QByteArray limit(4 * 1024 * 1024, 'y');

    QTest::newRow("masked text") << fin(Op::Text, "hello") << QStringList{u"text hello"_s};
    // The payload's size is given because a plain literal would end at its zero byte.
    QTest::newRow("two in one read")
        << fin(Op::Text, "a") + fin(Op::Binary, QByteArray("\x03\x00", 2))
        << QStringList{u"text a"_s, u"binary 0300"_s};
    QTest::newRow("16-bit length")
        << fin(Op::Text, QByteArray(300, 'z')) << QStringList{u"text "_s + QString(300, u'z')};
    QTest::newRow("64-bit length")
        << fin(Op::Binary, big) << QStringList{u"binary "_s + QString::fromLatin1(big.toHex())};
    // Control frames may arrive inside a fragmented message. They are reported at once, and the
    // text comes as a single event when its last fragment is in.
    QTest::newRow("fragmented, ping and pong between the fragments")
        << part(Op::Text, "he") + fin(Op::Ping, "p1") + part(Op::Continuation, "ll") +
               fin(Op::Pong, "") + fin(Op::Continuation, "o")
        << QStringList{u"ping p1"_s, u"pong"_s, u"text hello"_s};
    // The euro sign is e2 82 ac, so the first fragment alone is incomplete UTF-8. The text must be
    // judged over the whole message, not per fragment.
    QTest::newRow("a character split over fragments")
        << part(Op::Text, "\xe2\x82") + fin(Op::Continuation, "\xac")
        << QStringList{QStringLiteral("text €")};
    QTest::newRow("message of exactly the limit")
        << part(Op::Text, limit.left(100)) + fin(Op::Continuation, limit.mid(100))
        << QStringList{u"text "_s + QString::fromLatin1(limit)};
    // The code is 0x03e8 = 1000. The literal is split because the "b" of "bye" would otherwise be
    // read as part of the hex escape. The text frame behind the close must produce no event.
    QTest::newRow("close with code and reason") << fin(Op::Close, "\x03\xe8"
                                                                  "bye") +
                                                       fin(Op::Text, "after")
                                                << QStringList{u"close 1000 bye"_s};
    // A close without a payload is valid and is reported with code 1000.
    QTest::newRow("empty close") << fin(Op::Close, "") << QStringList{u"close 1000 "_s};
    QTest::newRow("close code of the application range")
        << fin(Op::Close, "\x0b\xb8") << QStringList{u"close 3000 "_s};

    QTest::newRow("unmasked") << clientFrame(0x81, "hello", false)
                              << QStringList{u"error 1002 unmasked client frame"_s};
    QTest::newRow("unmasked after a good one")
        << fin(Op::Text, "a") + clientFrame(0x81, "b", false)
        << QStringList{u"text a"_s, u"error 1002 unmasked client frame"_s};
    QTest::newRow("length beyond 2^62")
        << QByteArray("\x81\xff\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14)
        << QStringList{u"error 1002 unmasked client frame"_s};
    // 0xc1 is a final text frame (0x81) with the reserved bit 0x40 set as well.
    QTest::newRow("reserved bit") << clientFrame(0xc1, "x")
                                  << QStringList{u"error 1002 Rsv field is non-zero"_s};
    QTest::newRow("reserved data opcode")
        << clientFrame(0x83, "x") << QStringList{u"error 1002 Used reserved opcode"_s};
    QTest::newRow("reserved control opcode")
        << clientFrame(0x8b, "") << QStringList{u"error 1002 Used reserved opcode"_s};
    // 126 is the first size a control frame may not have; 125 is the largest that fits the
    // one-byte length.
    QTest::newRow("control frame over 125 bytes")
        << fin(Op::Ping, QByteArray(126, 'p'))
        << QStringList{u"error 1002 Control frame is larger than 125 bytes"_s};
    QTest::newRow("fragmented control frame")
        << part(Op::Ping, "p") << QStringList{u"error 1002 Control frames cannot be fragmented"_s};
    QTest::newRow("short length in the 16-bit form")
        << clientFrame(0x81, "{}", true, 2)
        << QStringList{u"error 1002 Lengths smaller than 126 must be expressed as one byte."_s};
    QTest::newRow("short length in the 64-bit form")
        << clientFrame(0x81, "{}", true, 8)
        << QStringList{
               u"error 1002 Lengths smaller than 65536 (2^16) must be expressed as 2 bytes."_s};
    QTest::newRow("continuation of nothing")
        << fin(Op::Continuation, "x")
        << QStringList{
               u"error 1002 Received Continuation frame, while there is nothing to continue."_s};
    QTest::newRow("new message inside a fragmented one")
        << part(Op::Text, "a") + fin(Op::Text, "b")
        << QStringList{u"error 1002 All data frames after the initial data frame must have "
                       u"opcode 0 (continuation)."_s};
    QTest::newRow("one frame over the limit")
        << fin(Op::Text, limit + 'y') << QStringList{u"error 1009 Received message is too big."_s};
    // The first fragment is exactly at the limit, so it is the sum over the fragments that must be
    // checked: one more byte has to be refused.
    QTest::newRow("fragments over the limit")
        << part(Op::Binary, limit) + fin(Op::Continuation, "y")
        << QStringList{u"error 1009 Received message is too big."_s};
    QTest::newRow("text that is no UTF-8")
        << fin(Op::Text, "\xff\xfe")
        << QStringList{u"error 1007 Invalid UTF-8 code encountered."_s};
    // A close payload is either empty or starts with a two-byte code, so a single byte is
    // malformed.
    QTest::newRow("close of one byte")
        << fin(Op::Close, "\x03")
        << QStringList{u"error 1002 Payload of close frame is too small."_s};
    QTest::newRow("close code never sent")
        << fin(Op::Close, "\x03\xed")
        << QStringList{u"error 1002 Invalid close code 1002 detected."_s};
    QTest::newRow("close code out of range")
        << fin(Op::Close, "\x13\x88")
        << QStringList{u"error 1002 Invalid close code 1002 detected."_s};
    QTest::newRow("close reason that is no UTF-8")
        << fin(Op::Close, "\x03\xe8\xff")
        << QStringList{u"error 1007 Invalid UTF-8 code encountered."_s};
    // An error is final: the valid frame behind it must not be reported.
    QTest::newRow("nothing after an error") << clientFrame(0x83, "x") + fin(Op::Text, "later")
                                            << QStringList{u"error 1002 Used reserved opcode"_s};
}

void WebSocketCodecTest::readsClientFrames() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, events);
    WebSocketCodec whole;
    whole.append(bytes);
    QCOMPARE(drain(whole), events);
    // The same events however the bytes are cut up on the way.
    WebSocketCodec pieces;
    QStringList got;
    // Small rows go in byte by byte, so every header and payload is cut at each possible place.
    // The rows of about 4 MiB use steps of 65521 bytes, some 65 appends instead of four million.
    const qsizetype step = bytes.size() > 100000 ? 65521 : 1;
    for (qsizetype i = 0; i < bytes.size(); i += step) {
        pieces.append(bytes.mid(i, step));
        // Draining after each piece also shows that an event is reported once, and not again when
        // more bytes arrive.
        got += drain(pieces);
    }
    QCOMPARE(got, events);
}

void WebSocketCodecTest::writesServerFrames() {
    // Unmasked, in the shortest length form.
    QCOMPARE(WebSocketCodec::encode(Op::Text, "hi"), QByteArray("\x81\x02hi"));
    QCOMPARE(WebSocketCodec::encode(Op::Pong, ""), QByteArray("\x8a\x00", 2));
    // 125 (0x7d) is the last length that fits the one-byte form. The next two checks take the
    // first lengths that need 16 bits (126) and 64 bits (65536).
    QCOMPARE(WebSocketCodec::encode(Op::Binary, QByteArray(125, 'b')).left(2),
             QByteArray("\x82\x7d"));
    QCOMPARE(WebSocketCodec::encode(Op::Binary, QByteArray(126, 'b')).left(4),
             QByteArray("\x82\x7e\x00\x7e", 4));
    QCOMPARE(WebSocketCodec::encode(Op::Binary, QByteArray(65536, 'b')).left(10),
             QByteArray("\x82\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10));
    // A long message in 512 KiB frames: the first of its kind, the rest continuations.
    const QByteArray long1(1024 * 1024 + 5, 'l');
    const QByteArray frames = WebSocketCodec::encode(Op::Text, long1);
    // 512 KiB is 0x80000, written as the marker 127 and eight length bytes.
    const QByteArray head512("\x7f\x00\x00\x00\x00\x00\x08\x00\x00", 9);
    // Two full frames carry a 10-byte head each, and the last one, with 5 bytes, a 2-byte head.
    QCOMPARE(frames.size(), long1.size() + 10 + 10 + 2);
    QCOMPARE(frames.left(10), QByteArray(1, '\x01') + head512);
    // 0x01 before it is text without the final bit, 0x00 here a continuation, and 0x80 below the
    // final continuation.
    QCOMPARE(frames.mid(10 + 512 * 1024, 10), QByteArray(1, '\x00') + head512);
    QCOMPARE(frames.mid(20 + 1024 * 1024, 2), QByteArray("\x80\x05"));
    // Close: code, then the reason cut to fit a control frame.
    QCOMPARE(WebSocketCodec::closeFrame(1008, "invalid api key"),
             QByteArray("\x88\x11\x03\xf0invalid api key"));
    // Two bytes of head and a payload of at most 125, so 123 of the 200 reason bytes remain after
    // the code.
    QCOMPARE(WebSocketCodec::closeFrame(1000, QByteArray(200, 'r')).size(), 2 + 125);
    // The handshake's example key.
    QCOMPARE(WebSocketCodec::acceptKey("dGhlIHNhbXBsZSBub25jZQ=="),
             QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

// The class exists only in this source, so this function is how other code gets an instance. The
// object has no parent, and the caller owns it.
QObject* makeWebSocketCodecTest() {
    return new WebSocketCodecTest;
}

#include "websocket_codec_test.moc"
