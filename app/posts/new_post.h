#pragma once

#include "app/posts/post.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The fields of a new post as the composers give them.
struct NewPost {
    QString content;
    PostType type = PostType::Text;
    PostPrivacy privacy = PostPrivacy::Everyone;
    std::optional<QString> commentPermission{};
    bool isAiContent = false;
    std::optional<QString> mediaUrl{};
    std::optional<QStringList> mediaUrls{};
    std::optional<QString> linkUrl{};
    std::optional<QJsonObject> linkMeta{};
    std::optional<QString> bgColor{};
    std::optional<QString> gradientColors{};
    std::optional<QString> sharedPostId{};
    std::optional<QString> beforeImage{};
    std::optional<QString> afterImage{};
    bool isBeforeAfter = false;
    std::optional<QStringList> sliderImages{};
    bool isSlider = false;
    bool isAnonymous = false;
    std::optional<QString> anonymousName{};
    std::optional<QString> communityId{};
    std::optional<QString> spaceId{};
    // Drawn once per publish and sent with every try: a try whose answer was lost finds the
    // post of the first one instead of making a second.
    std::optional<QString> publishKey{};
};

} // namespace halvio
