#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// One visitor of the owner's profile, as get_profile_visitors answers it.
class ProfileVisitor {
public:
    QString id;
    QString name;      // "مستخدم" when the row has none
    QString avatarUrl; // empty when none
    bool isVerified = false;
    std::optional<QDateTime> firstVisitAt;
    std::optional<QDateTime> lastVisitAt;
    int visitCount = 1;

    // None for a row without a visitor id.
    static std::optional<ProfileVisitor> fromMap(const QJsonObject& row);

    bool operator==(const ProfileVisitor&) const = default;
};

} // namespace halvio
