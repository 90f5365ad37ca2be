/*
 * Switches a stacked layout between a fixed offline placeholder and content made on demand. The
 * constructor and the connectivity listener both go through rebuild(), which reads the current
 * state itself.
 */
#include "app/offline/network_aware.h"

#include "app/offline/offline_service.h"

#include <QStackedLayout>

namespace halvio {

NetworkAware::NetworkAware(std::function<QWidget*()> builder, QWidget* offlineChild,
                           QWidget* parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
    , m_offlineChild(offlineChild) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (m_offlineChild)
        m_stack->addWidget(m_offlineChild);
    m_listener = OfflineService::instance().isOffline.listen(this, [this] { rebuild(); });
    rebuild();
}

NetworkAware::~NetworkAware() {
    OfflineService::instance().isOffline.unlisten(m_listener);
}

bool NetworkAware::showingOffline() const {
    return m_offlineChild && m_stack->currentWidget() == m_offlineChild;
}

void NetworkAware::rebuild() {
    if (OfflineService::instance().isOffline.value()) {
        // The content is kept in the stack while offline, and stays in view when there is no
        // placeholder. A widget created offline has not called its builder yet.
        if (m_offlineChild)
            m_stack->setCurrentWidget(m_offlineChild);
        return;
    }
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Deleted from the event loop, so that code of the old content still on the call stack can
        // finish.
        m_content->deleteLater();
    }
    m_content = m_builder ? m_builder() : nullptr;
    if (m_content) {
        m_stack->addWidget(m_content);
        m_stack->setCurrentWidget(m_content);
    }
}

} // namespace halvio
