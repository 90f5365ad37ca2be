#pragma once

#include "backend/server/realtime_message.h"

#include <QJsonArray>

#include <optional>

namespace halvio::backend {

// The two wire forms of the channel protocol: vsn 1.0.0 sends JSON objects, vsn 2.0.0 JSON
// arrays [join_ref, ref, topic, event, payload] plus binary frames for user broadcasts
// (kind 3 from the client, kind 4 from the server).
class RealtimeSerializer {
public:
    enum class Version { V1, V2 };

    // Version from the socket's `vsn` query value; nullopt for an unknown one.
    static std::optional<Version> versionFrom(const QString& vsn);

    explicit RealtimeSerializer(Version version)
        : m_version(version) {}
    Version version() const { return m_version; }

    std::optional<RealtimeMessage> decodeText(const QByteArray& text) const;
    // Only vsn 2.0.0 has binary frames; a kind-3 push becomes a `broadcast` message.
    std::optional<RealtimeMessage> decodeBinary(const QByteArray& frame) const;

    QByteArray encodeText(const RealtimeMessage& message) const;
    // The postgres_changes message of these bindings with `data` already encoded (compact
    // JSON): the text encodeText gives the whole message, without encoding the data again for
    // every subscriber that is sent it.
    QByteArray encodeChange(const QString& topic, const QJsonArray& ids,
                            const QByteArray& data) const;
    // The postgres_changes message of one topic cut where the bindings' ids and the data go:
    // filled, the same text as encodeChange, without encoding a message for every subscriber.
    struct ChangeFrame {
        QByteArray head;   // up to the data
        QByteArray middle; // between the data and the ids
        QByteArray tail;   // after the ids
    };
    // Empty when the message cannot be cut (encodeChange then).
    std::optional<ChangeFrame> changeFrame(const QString& topic) const;
    static QByteArray fillChange(const ChangeFrame& frame, const QList<qint64>& ids,
                                 const QByteArray& data);
    // Kind-4 server broadcast; nullopt when a field is too long for the frame.
    static std::optional<QByteArray> encodeBroadcast(const QString& topic, const QString& event,
                                                     const QByteArray& payload, bool json);

private:
    Version m_version;
};

} // namespace halvio::backend
