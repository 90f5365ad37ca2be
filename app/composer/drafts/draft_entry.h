#pragma once

#include <QString>

#include <optional>

namespace halvio {

// One unfinished post text kept on the device: the main draft of the draft composer or a
// space draft of the main composer.
struct DraftEntry {
    enum class Type { Main, Space };

    Type type = Type::Main;
    QString text;
    std::optional<QString> timestamp;
    QString title;
    // The draft's key without the user suffix: "draft_post_text" or "draft_space_post_<id>".
    QString key;
    // Space drafts only.
    QString spaceId;
    QString spaceName;
};

} // namespace halvio
