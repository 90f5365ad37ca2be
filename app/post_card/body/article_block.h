#pragma once

#include <QString>

#include <optional>

namespace halvio {

enum class ArticleBlockType { Text, Image };

// One block of an article: a paragraph, or a picture by its address (a local file's path only
// while the article is being written).
struct ArticleBlock {
    ArticleBlockType type = ArticleBlockType::Text;
    std::optional<QString> text{};
    std::optional<QString> path{};

    bool operator==(const ArticleBlock&) const = default;
};

} // namespace halvio
