/*
 * Holds one position and announces it only when it differs, storing it first so that slots reading
 * page() see the new value.
 */
#include "app/media/page_flip_controller.h"

namespace halvio {

PageFlipController::PageFlipController(int initialPage, QObject* parent)
    : QObject(parent)
    , m_initialPage(initialPage)
    , m_page(initialPage) {}

void PageFlipController::setPage(qreal page) {
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged(page);
}

} // namespace halvio
