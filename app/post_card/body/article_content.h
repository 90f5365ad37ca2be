#pragma once

#include "app/post_card/body/article_block.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// The stored form of an article: a text post whose content is {"article": [blocks]}, each
// block {"type": "text", "text": ...} or {"type": "image", "path": ...}, compact, keys in that
// order, non-ASCII written as it is.
class ArticleContent {
public:
    static QString toJson(const QList<ArticleBlock>& blocks);
    // The blocks of a post's content; none when the content is not an article. Blocks of an
    // unknown type are skipped.
    static std::optional<QList<ArticleBlock>> parse(const QString& content);
    static bool isArticle(const QString& content) { return parse(content).has_value(); }
};

} // namespace halvio
