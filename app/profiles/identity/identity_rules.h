#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// The pure rules behind the identity views: which name, initials and gender an avatar shows.
namespace IdentityRules {

// `full_name`, else `name` (trimmed), else `username`.
QString displayName(const QJsonObject& row);
// The first user-perceived character of each of the first two pieces of the trimmed name split
// at single spaces, upper-cased; "" for an empty name.
QString initials(const QString& name);
// "male", "female" or "" from a stored gender text ("ذكر", "أنثى", "F", ...).
QString genderFromText(const QString& gender);
// A guess from the end of the name when no gender is stored: "female", "male" or "".
QString genderFromName(const QString& name);
// The stored gender, else the guess from the name.
QString gender(const QString& storedGender, const QString& name);

} // namespace IdentityRules

} // namespace halvio
