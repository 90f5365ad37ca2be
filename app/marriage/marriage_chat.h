#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// The conversation two users get once a contact request between them is accepted; the last
// three fields are filled in for display.
class MarriageChat {
public:
    QString id;
    QString contact_request_id;
    QString user1_id;
    QString user2_id;
    QDateTime created_at;
    QDateTime updated_at;
    QDateTime last_message_at;
    bool is_active = true;
    std::optional<QString> last_message;
    std::optional<QString> other_user_name;
    std::optional<QString> other_user_avatar;

    // Throws std::invalid_argument for a value of the wrong kind or a missing time.
    static MarriageChat fromJson(const QJsonObject& row);
    static MarriageChat fromMap(const QJsonObject& row) { return fromJson(row); }
    // The eight stored keys.
    QJsonObject toJson() const;

    // The other member for `me`, and their name as shown.
    QString otherUserId(const QString& me) const { return me == user1_id ? user2_id : user1_id; }
    QString getOtherUserName(const QString& me) const;
    QString
    getFormattedLastMessageTime(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // "منذ 3 يوم", "منذ 2 ساعة", "منذ 5 دقيقة" or "الآن" (also for a time after `now`).
    static QString relativeTime(const QDateTime& time, const QDateTime& now);
};

} // namespace halvio
