#pragma once

#include <QByteArray>

namespace halvio::backend {

// RFC 6455 framing as a server speaks it: client frames read as they arrive (every one masked,
// each message within a size limit), server frames written unmasked. The close codes and
// reasons are the ones clients of this server have always been sent.
class WebSocketCodec {
public:
    enum class Opcode : quint8 {
        Continuation = 0x0,
        Text = 0x1,
        Binary = 0x2,
        Close = 0x8,
        Ping = 0x9,
        Pong = 0xa,
    };
    enum class Kind { None, Text, Binary, Ping, Pong, Close, Error };
    // A whole message, a control frame, or the error that ends the connection.
    struct Event {
        Kind kind = Kind::None;
        QByteArray payload;
        quint16 code = 0; // Close: the peer's code (1000 when it sent none); Error: ours
        QByteArray reason;
    };

    static constexpr qint64 kDefaultMaxMessageBytes = 4 * 1024 * 1024;
    // Outgoing messages longer than this go out in several frames.
    static constexpr qint64 kOutgoingFrameBytes = 512 * 1024;

    explicit WebSocketCodec(qint64 maxMessageBytes = kDefaultMaxMessageBytes);

    void append(const QByteArray& bytes);
    // The next event in what was appended; Kind::None until more bytes come. After a Close or
    // an Error nothing more is read.
    Event next();
    bool finished() const { return m_finished; }

    // A server message as frames: unmasked, split in kOutgoingFrameBytes pieces.
    static QByteArray encode(Opcode opcode, const QByteArray& payload);
    // The head of one frame carrying `length` bytes, written to `out`; its size.
    static constexpr qsizetype kMaxHeadBytes = 10;
    static qsizetype writeHead(quint8 first, quint64 length, char* out);
    static QByteArray closeFrame(quint16 code, const QByteArray& reason);
    // Sec-WebSocket-Accept for a Sec-WebSocket-Key.
    static QByteArray acceptKey(const QByteArray& key);

private:
    Event fail(quint16 code, const char* reason);

    qint64 m_maxMessageBytes;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    QByteArray m_message;
    Opcode m_messageOpcode = Opcode::Continuation; // Continuation: no message under way
    bool m_finished = false;
};

} // namespace halvio::backend
