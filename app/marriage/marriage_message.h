#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

enum class MessageType { text, image, file };

QString messageTypeName(MessageType t);
MessageType messageTypeFromName(const QString& name);

// One message of a marriage chat.
class MarriageMessage {
public:
    QString id;
    QString chat_id;
    QString sender_id;
    QString content;
    MessageType message_type = MessageType::text;
    std::optional<QString> file_url;
    QDateTime created_at;
    bool is_read = false;
    bool is_deleted = false;

    // Throws std::invalid_argument for a value of the wrong kind or a missing created_at.
    static MarriageMessage fromJson(const QJsonObject& row);
    static MarriageMessage fromMap(const QJsonObject& row) { return fromJson(row); }
    QJsonObject toJson() const;

    bool isFromCurrentUser(const QString& me) const { return sender_id == me; }
    // "9:15 م": the clock time of created_at in the device's zone, 12-hour with ص / م.
    QString getFormattedTime() const;
    static QString clockTime(const QTime& time);
};

} // namespace halvio
