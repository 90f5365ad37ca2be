#include "platform/ui/navigator.h"

#include "platform/ui/modal_route.h"
#include "platform/ui/overlay.h"

#include <QMainWindow>
#include <QStackedLayout>

namespace halvio {

Navigator::Navigator(QWidget* root, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_root(root)
    , m_autoHide(root == nullptr) {
    setObjectName(QStringLiteral("navigator"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (root)
        m_stack->addWidget(root);
    updateVisibility();
}

Navigator::~Navigator() {
    // Pages die with us; their awaiting callers get an empty result.
    for (Route& route : m_routes) {
        if (route.page)
            disconnect(route.page, nullptr, this, nullptr);
        route.result->complete({});
    }
}

Navigator* Navigator::maybeOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w))
            return nav;
    }
    if (!widget)
        return nullptr;
    return widget->window()->findChild<Navigator*>();
}

Navigator& Navigator::of(QWidget* widget) {
    Q_ASSERT(widget);
    if (Navigator* nav = maybeOf(widget))
        return *nav;
    QWidget* window = widget->window();
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        auto* nav = new Navigator(main->takeCentralWidget());
        main->setCentralWidget(nav);
        return *nav;
    }
    auto* nav = new Navigator(nullptr);
    Overlay::insert(window, nav, Overlay::fill());
    return *nav;
}

PageResult Navigator::push(QWidget* page) {
    if (!page)
        return PageResult::completed();
    Route route{page, std::make_shared<PageResult::State>()};
    m_routes.push_back(route);
    connect(page, &QObject::destroyed, this, &Navigator::onPageDestroyed);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    updateVisibility();
    Q_EMIT currentPageChanged(page);
    return PageResult(route.result);
}

void Navigator::pop(const QVariant& result) {
    if (ModalRoute* modal = ModalRoute::topmost(this)) {
        modal->close(result);
        return;
    }
    if (m_routes.empty())
        return;
    removeTop(result);
    updateVisibility();
    Q_EMIT currentPageChanged(currentPage());
}

PageResult Navigator::replace(QWidget* page, const QVariant& resultForOld) {
    if (!m_routes.empty())
        removeTop(resultForOld);
    return push(page);
}

void Navigator::popUntil(const std::function<bool(QWidget*)>& predicate) {
    while (ModalRoute* modal = ModalRoute::topmost(this))
        modal->close({});
    bool changed = false;
    while (!m_routes.empty() && !(predicate && predicate(m_routes.back().page))) {
        removeTop({});
        changed = true;
    }
    if (changed) {
        updateVisibility();
        Q_EMIT currentPageChanged(currentPage());
    }
}

bool Navigator::canPop() const {
    return !m_routes.empty() || ModalRoute::topmost(const_cast<Navigator*>(this)) != nullptr;
}

QWidget* Navigator::currentPage() const {
    return m_stack->currentWidget();
}

int Navigator::depth() const {
    return int(m_routes.size()) + (m_root ? 1 : 0);
}

void Navigator::removeTop(const QVariant& result) {
    Route route = m_routes.back();
    m_routes.pop_back();
    route.result->complete(result);
    if (QWidget* page = route.page) {
        disconnect(page, nullptr, this, nullptr);
        m_stack->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    if (!m_routes.empty() && m_routes.back().page)
        m_stack->setCurrentWidget(m_routes.back().page);
    else if (m_root)
        m_stack->setCurrentWidget(m_root);
}

void Navigator::onPageDestroyed(QObject* page) {
    // A page deleted by someone else leaves the stack; its caller gets an empty result.
    const bool wasTop = !m_routes.empty() && m_routes.back().page.isNull();
    for (auto it = m_routes.begin(); it != m_routes.end();) {
        if (it->page.isNull() || it->page == page) {
            it->result->complete({});
            it = m_routes.erase(it);
        } else {
            ++it;
        }
    }
    if (wasTop) {
        if (!m_routes.empty() && m_routes.back().page)
            m_stack->setCurrentWidget(m_routes.back().page);
        updateVisibility();
        Q_EMIT currentPageChanged(currentPage());
    }
}

void Navigator::updateVisibility() {
    if (m_autoHide)
        setVisible(!m_routes.empty());
}

} // namespace halvio
