#pragma once

#include <QString>

#include <optional>

namespace halvio {

// The community vocabularies: the seven normalised member roles with their labels, and the
// membership statuses.
class CommunityRoles {
public:
    // Trimmed and lower-cased; the five assignable roles stay, "admin" and "owner" become
    // "admin", anything else (absent and empty included) "member".
    static QString normalize(const std::optional<QString>& role);
    // The Arabic label of a role ("owner" included); "عضو" for any other text.
    static QString label(const QString& role);
    // "approved", "active" and an absent status are a complete membership.
    static bool isComplete(const std::optional<QString>& status);
};

} // namespace halvio
