/*
 * Builds an article's widget in one pass over its blocks, in the constructor, adding one child per
 * shown block to a vertical layout. Text goes through an encoding repair and is dropped when
 * blank; a picture's address goes through isLoadableAddress, which decides between a network image
 * and a placeholder icon. Nothing is rebuilt later, so a changed article needs a new widget.
 */
#include "app/post_card/body/article_body.h"

#include "app/post_card/body/text_encoding_utils.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/network_image.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ArticleBody::ArticleBody(QList<ArticleBlock> blocks, QWidget* parent)
    : QWidget(parent)
    , m_blocks(std::move(blocks)) {
    setObjectName(u"articleBody"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Walks the member, because the parameter has been moved from by now.
    for (const ArticleBlock& block : m_blocks) {
        if (block.type == ArticleBlockType::Text) {
            // Trimming serves the blank test alone; the label keeps the text's own outer spaces.
            const QString text = TextEncodingUtils::fixUtf8Mojibake(block.text.value_or(QString()));
            if (text.trimmed().isEmpty())
                continue;
            auto* paragraph = new QLabel(text, this);
            paragraph->setObjectName(u"articleParagraph"_s);
            // Markup typed by the author stays literal instead of being detected as rich text.
            paragraph->setTextFormat(Qt::PlainText);
            paragraph->setWordWrap(true);
            paragraph->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont font = paragraph->font();
            font.setPixelSize(15);
            paragraph->setFont(font);
            column->addWidget(paragraph);
            continue;
        }
        const QString path = block.path.value_or(QString());
        if (!isLoadableAddress(path)) {
            auto* broken = new IconLabel(u"broken_image"_s, 40, QColor(0x9E9E9E), this);
            broken->setObjectName(u"articleImageMissing"_s);
            column->addWidget(broken, 0, Qt::AlignCenter);
            continue;
        }
        auto* image = new NetworkImage(QUrl(path), this);
        image->setObjectName(u"articleImage"_s);
        image->setFit(NetworkImage::Fit::Cover);
        image->setCornerRadius(8);
        // A fixed box: a list sizes its cards without waiting for the pictures.
        image->setFixedHeight(220);
        column->addWidget(image);
    }
}

// "/tmp/p.png" has no scheme and "C:/p.png" parses with the scheme "c", so both are refused.
bool ArticleBody::isLoadableAddress(const QString& path) {
    const QUrl url(path);
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s) &&
           !url.host().isEmpty();
}

} // namespace halvio
