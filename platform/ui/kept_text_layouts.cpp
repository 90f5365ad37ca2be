#include "platform/ui/kept_text_layouts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace halvio {

namespace {

void keepBlocks(QTextBlock block, const QTextBlock& last) {
    for (; block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
}

} // namespace

void KeptTextLayouts::keep(QTextDocument* document) {
    keepBlocks(document->begin(), document->lastBlock());
    // Told before the document's layout hears of the change, so new paragraphs keep theirs
    // from their first layout.
    QObject::connect(document, &QTextDocument::contentsChange, document,
                     [document](int position, int, int added) {
                         keepBlocks(document->findBlock(position),
                                    document->findBlock(position + added));
                     });
}

} // namespace halvio
