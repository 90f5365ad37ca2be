#include "platform/ui/layout_clearing.h"

#include <QLayout>
#include <QWidget>

namespace halvio {

void LayoutClearing::clearLater(QLayout* layout) {
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Out of the tree at once: lookups and layouts see only the new rows.
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLater(inner);
        }
        delete item;
    }
}

} // namespace halvio
