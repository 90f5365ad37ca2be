/*
 * Keeps one page widget per entry of the router's stack, keyed by entry id. The constructor and
 * stackChanged both run sync(), which builds missing pages, drops those whose ids have left the
 * stack and raises the last entry's page. rebuild() empties the map first, so sync() makes every
 * page anew.
 */
#include "platform/ui/router_view.h"

#include "platform/ui/freed_memory.h"
#include "platform/ui/router.h"

#include <QSet>

namespace halvio {

RouterView::RouterView(Router* router, QWidget* parent)
    : QStackedWidget(parent)
    , m_router(router) {
    setObjectName(QStringLiteral("routerView"));
    connect(router, &Router::stackChanged, this, &RouterView::sync);
    sync();
}

void RouterView::rebuild() {
    for (auto& page : m_pages) {
        if (page) {
            removeWidget(page);
            page->deleteLater();
            FreedMemory::releaseSoon();
        }
    }
    m_pages.clear();
    sync();
}

void RouterView::sync() {
    if (!m_router)
        return;
    QSet<quint64> live;
    QWidget* top = nullptr;
    for (const RouteState& state : m_router->stack()) {
        live.insert(state.entryId);
        // A new id gets a null pointer here, so new entries and pages destroyed elsewhere are both
        // built below.
        QPointer<QWidget>& page = m_pages[state.entryId];
        if (!page) {
            page = m_router->build(state, this);
            addWidget(page);
        }
        top = page;
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (!live.contains(it.key())) {
            if (it.value()) {
                removeWidget(it.value());
                // Deferred, so a handler still running inside the page, such as the click that
                // navigated, can finish.
                it.value()->deleteLater();
                FreedMemory::releaseSoon();
            }
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    if (top)
        setCurrentWidget(top);
}

} // namespace halvio
