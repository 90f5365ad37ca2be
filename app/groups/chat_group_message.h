#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One message of a group as stored in `group_messages`. For every type but "text" the content
// names the file: a stored group file ("groups/<group id>/<name>") or a web address (stickers).
class ChatGroupMessage {
public:
    QString id;
    QString groupId;
    QString senderId;
    QString content;
    QString messageType = QStringLiteral("text");
    // The file's own name, kept beside the id-based stored name; empty when none.
    QString fileName;
    QDateTime createdAt;

    // None for a row without a creation time text, or whose content or type is no text.
    static std::optional<ChatGroupMessage> fromMap(const QJsonObject& row);
    // The offline copy's six keys; the time as read, not converted.
    QJsonObject toCacheMap() const;
};

} // namespace halvio
