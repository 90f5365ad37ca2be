#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace halvio {

// What the post settings page hands back: who comments, who sees, the target and the AI flag.
struct PostPublishOptions {
    QString commentPermission = QStringLiteral("everyone"); // everyone | followers | none
    QString visibility = QStringLiteral("everyone");        // everyone | followers
    std::optional<QString> spaceId;
    std::optional<QString> communityId;
    bool isAiContent = false;
    bool operator==(const PostPublishOptions&) const = default;
};

} // namespace halvio

Q_DECLARE_METATYPE(halvio::PostPublishOptions)
