#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// Why a reader hides a post. The name of each value is its text form in a post's hideReason.
enum class HideReason {
    NotInterested,
    Spam,
    Inappropriate,
    Misleading,
    Repetitive,
    HideUser,
    HideUserTemporary,
};

// The names and wording of the reasons.
class HideReasons {
public:
    static const QList<HideReason>& all();
    static QString name(HideReason reason);
    static std::optional<HideReason> fromName(const QString& name);
    // The reason's sentence with every "{userName}" replaced by `userName`.
    static QString getDisplayName(HideReason reason, const QString& userName);
    // The line and the benefit a hidden card shows for a post's stored reason (none, a name,
    // or any other text such as "user_choice").
    static QString reasonText(const std::optional<QString>& hideReason, const QString& userName);
    static QString benefitText(const std::optional<QString>& hideReason, const QString& userName);
    // How long hideUserTemporary hides the author's posts.
    static constexpr int temporaryDays = 30;
};

} // namespace halvio
