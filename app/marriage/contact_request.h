#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

enum class ContactRequestStatus { pending, accepted, rejected };

QString contactRequestStatusName(ContactRequestStatus s);
ContactRequestStatus contactRequestStatusFromName(const QString& name);

// One marriage contact request between two accounts.
class ContactRequest {
public:
    QString id;
    QString sender_id;
    QString receiver_id;
    std::optional<QString> message;
    QDateTime sent_at;
    ContactRequestStatus status = ContactRequestStatus::pending;
    std::optional<QDateTime> responded_at;

    // Throws std::invalid_argument for a value of the wrong kind or a missing sent_at.
    static ContactRequest fromJson(const QJsonObject& row);
    static ContactRequest fromMap(const QJsonObject& row) { return fromJson(row); }
    QJsonObject toJson() const;
};

} // namespace halvio
