#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace halvio {

enum class Gender { male, female };
enum class MaritalStatus { single, divorced, widowed };
enum class MarriageGoal { marriage, engagement, seriousRelationship };

// The stored names, exactly as the rows hold them; an unknown name reads as the first value.
QString genderName(Gender g);
Gender genderFromName(const QString& name);
QString maritalStatusName(MaritalStatus s);
MaritalStatus maritalStatusFromName(const QString& name);
QString marriageGoalName(MarriageGoal g);
MarriageGoal marriageGoalFromName(const QString& name);
// "ذكر" / "أنثى", and the goal's label.
QString genderText(Gender g);
QString marriageGoalText(MarriageGoal g);

// One user's marriage profile. Read from another user, the backend leaves the hidden name,
// photo and contact methods out (empty name, no photo, no contacts).
class MarriageProfile {
public:
    QString id;
    QString user_id;
    QString name;
    Gender gender = Gender::male;
    int age = 0;
    QString city;
    QString country;
    QString profession;
    MaritalStatus marital_status = MaritalStatus::single;
    QString description;
    MarriageGoal goal = MarriageGoal::marriage;
    QString desired_partner_specs;
    std::optional<QString> profile_image_url;
    bool hide_image_until_approval = true;
    bool hide_name_until_approval = true;
    QMap<QString, QString> contact_methods;
    QDateTime created_at;
    std::optional<QDateTime> updated_at;
    bool is_active = true;
    bool is_verified = false;
    int received_requests_count = 0;
    int sent_requests_count = 0;

    // Throws std::invalid_argument for a value of the wrong kind or a missing created_at.
    static MarriageProfile fromJson(const QJsonObject& row);
    static MarriageProfile fromMap(const QJsonObject& row) { return fromJson(row); }
    // All 22 keys, in declaration order.
    QJsonObject toJson() const;

    // The same profile with new privacy flags (and activation), updated now.
    MarriageProfile copyWith(bool hideImageUntilApproval, bool hideNameUntilApproval,
                             std::optional<bool> isActive = std::nullopt) const;
    // The marital status in the profile's grammatical gender.
    QString maritalStatusText() const;
    // The name, or "<gender> من <city>" while it is hidden from an unapproved viewer.
    QString getDisplayName(bool isApproved) const;
    // Whether the photo may be shown to a viewer who is (or is not) approved.
    bool showsPhoto(bool isApproved) const;
};

} // namespace halvio
