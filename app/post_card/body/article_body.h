#pragma once

#include "app/post_card/body/article_block.h"

#include <QList>
#include <QWidget>

namespace halvio {

// An article post in a list: its paragraphs and pictures in the author's order, in place of
// the JSON text and the separate media grid.
class ArticleBody : public QWidget {
    Q_OBJECT

public:
    ArticleBody(QList<ArticleBlock> blocks, QWidget* parent = nullptr);

    const QList<ArticleBlock>& blocks() const { return m_blocks; }
    // Only web addresses are loaded; anything else shows the broken-picture tile.
    static bool isLoadableAddress(const QString& path);

private:
    QList<ArticleBlock> m_blocks;
};

} // namespace halvio
