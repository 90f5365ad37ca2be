#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// What another user lets others know of their settings: what their profile shows and who may
// reach them. Every switch is unset when unknown; an empty map stands for nothing known.
struct PrivacySettings {
    std::optional<bool> profileLocked;
    std::optional<bool> showEmail;
    std::optional<bool> showPhoneNumber;
    std::optional<bool> showLastSeen;
    std::optional<bool> showOnlineStatus;
    std::optional<QString> privacyStories;
    std::optional<QString> privacyComments;
    std::optional<QString> privacyReactions;
    std::optional<QString> privacyMessages;
    std::optional<bool> notifyMentions;
    std::optional<bool> notifyFollowAccept;

    bool isEmpty() const;
    // Who may message the user: "everyone" when the user did not say.
    QString messagesAudience() const;

    static PrivacySettings fromMap(const QJsonObject& map);
    static PrivacySettings lockedOnly(bool locked);
};

} // namespace halvio
