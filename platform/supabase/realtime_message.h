#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio::supabase {

// One realtime message and its two wire forms: vsn 1.0.0 JSON objects and vsn 2.0.0 JSON
// arrays plus binary user broadcasts (kind 3 client -> server, kind 4 server -> client).
struct RealtimeMessage {
    QString joinRef; // empty: null on the wire
    QString ref;
    QString topic;
    QString event;
    QJsonValue payload;
    QByteArray binaryPayload; // raw bytes of a binary broadcast (encoding 0)

    // A frame, text or binary, as the given serializer writes it.
    struct Frame {
        bool binary = false;
        QByteArray data;
    };
    Frame encode(const QString& vsn) const;
    static std::optional<RealtimeMessage> decodeText(const QString& vsn, const QString& text);
    static std::optional<RealtimeMessage> decodeBinary(const QByteArray& data);
};

} // namespace halvio::supabase
