/*
 * Keeps a stack of pushed pages over an optional root page and pairs each pushed page with a
 * result its caller can await. Pushing and popping change m_routes and m_stack together, then
 * refresh the visibility and the back bar and announce the current page. Back keys and the mouse's
 * back button arrive through an application-wide event filter, which settles on one navigator.
 * That navigator's goBack() asks the page first, then pops a page or a route of the root's router.
 */
#include "platform/ui/navigator.h"

#include "platform/ui/back_handler.h"
#include "platform/ui/freed_memory.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/overlay.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/theme_data.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace halvio {

namespace {

// A dynamic property, so the mark travels with the page and can be set before the page is pushed.
constexpr const char* kOwnBackProperty = "halvioOwnBack";

// A page's own way back: marked, or a button named "…back" (the back arrow of its app bar).
bool hasOwnBack(QWidget* page) {
    if (page->property(kOwnBackProperty).toBool())
        return true;
    // The search covers nested children, and only the end of the name counts: "appBarBack"
    // matches, "backButton" does not.
    const auto buttons = page->findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) {
        return b->objectName().endsWith(QLatin1String("back"), Qt::CaseInsensitive);
    });
}

// Backspace goes back only where it does not delete text.
bool focusTakesText() {
    // Widgets that take typed text carry this attribute, so no list of editor classes is needed.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

// The colour and direction are fixed in the icon when it is made, so this runs again when the
// theme changes. In a right-to-left layout, back points right.
void styleBackButton(QToolButton* button) {
    const QColor ink = ThemeData::of(button).colors.icon;
    const bool rtl = button->isRightToLeft();
    button->setIcon(
        Icons::icon(rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"), ink, 24));
}

} // namespace

Navigator::Navigator(QWidget* root, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout)
    , m_root(root)
    , m_autoHide(root == nullptr) {
    setObjectName(QStringLiteral("navigator"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_stack->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_stack, 1);
    if (root)
        m_stack->addWidget(root);
    // Routes pushed on a routed root page go back too.
    if (Router* router = rootRouter())
        connect(router, &Router::stackChanged, this, [this] { updateBackBar(); });
    // Back keys go to the focused widget, which may lie outside this navigator, so the filter sits
    // on the application. Each navigator therefore sees the same events, and eventFilter() decides
    // which one acts.
    qApp->installEventFilter(this);
    updateVisibility();
}

Navigator::~Navigator() {
    // Pages die with us; their awaiting callers get an empty result.
    for (Route& route : m_routes) {
        // Child pages are deleted by the base destructor, when m_routes is already gone, so their
        // destroyed signal must not reach onPageDestroyed().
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
        // Taking the central widget out first keeps it alive, as setCentralWidget() deletes the
        // one it replaces. With no central widget the root is null, and the navigator hides until
        // a page is pushed.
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
    // The route and the returned PageResult share this state, which is how a later pop reaches the
    // caller.
    Route route{page, std::make_shared<PageResult::State>()};
    m_routes.push_back(route);
    connect(page, &QObject::destroyed, this, &Navigator::onPageDestroyed);
    // Adding the page to the layout also makes it a child of the navigator, which then owns it.
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    updateVisibility();
    Q_EMIT currentPageChanged(page);
    return PageResult(route.result);
}

void Navigator::pop(const QVariant& result) {
    // An open modal lies above the pages, so it takes the pop and the page stack stays as it is.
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
    // The refresh and the signal are left to push(), so listeners hear of one change, not two.
    if (!m_routes.empty())
        removeTop(resultForOld);
    return push(page);
}

void Navigator::popUntil(const std::function<bool(QWidget*)>& predicate) {
    // The loop ends because close() marks each route as closing at once, and topmost() skips such
    // routes even while they animate.
    while (ModalRoute* modal = ModalRoute::topmost(this))
        modal->close({});
    bool changed = false;
    // An empty predicate pops all pushed pages. With A, B and C pushed and a predicate that holds
    // for A, C and B go and one signal reports A.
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
    // Open modals count here but not in canGoBack(), which in turn counts the routes of the root's
    // router.
    return !m_routes.empty() || ModalRoute::topmost(const_cast<Navigator*>(this)) != nullptr;
}

QWidget* Navigator::currentPage() const {
    return m_stack->currentWidget();
}

int Navigator::depth() const {
    return int(m_routes.size()) + (m_root ? 1 : 0);
}

void Navigator::markOwnBack(QWidget* page) {
    if (page)
        page->setProperty(kOwnBackProperty, true);
}

Router* Navigator::rootRouter() const {
    auto* view = qobject_cast<RouterView*>(m_root.data());
    return view ? view->router() : nullptr;
}

bool Navigator::canGoBack() const {
    const Router* router = rootRouter();
    return !m_routes.empty() || (router && router->canPop());
}

void Navigator::goBack() {
    if (!m_routes.empty()) {
        // A page that returns true from handleBack() has used the request itself, and nothing is
        // popped.
        if (auto* handler = dynamic_cast<BackHandler*>(currentPage());
            handler && handler->handleBack())
            return;
        pop();
        return;
    }
    if (Router* router = rootRouter())
        router->pop();
}

// Most navigators never go back (the root's first page, say): the bar is made when it first
// shows.
void Navigator::makeBackBar() {
    if (m_backBar)
        return;
    m_backBar = new QWidget(this);
    m_backButton = new QToolButton(m_backBar);
    m_backBar->setObjectName(QStringLiteral("navigatorBackBar"));
    m_backBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(m_backBar);
    bar->setContentsMargins(4, 2, 4, 2);
    m_backButton->setObjectName(QStringLiteral("navigatorBack"));
    m_backButton->setToolTip(QStringLiteral("رجوع"));
    m_backButton->setAccessibleName(QStringLiteral("رجوع"));
    m_backButton->setAutoRaise(true);
    m_backButton->setIconSize(QSize(24, 24));
    ThemeData::setRole(m_backButton, ThemeData::Role::iconButton);
    styleBackButton(m_backButton);
    ThemeData::current().listen(m_backButton,
                                [this](const ThemeData&) { styleBackButton(m_backButton); });
    connect(m_backButton, &QToolButton::clicked, this, [this] { goBack(); });
    bar->addWidget(m_backButton);
    bar->addStretch(1);
    m_backBar->hide();
    // The constructor installed a QVBoxLayout, so the cast holds; index 0 puts the bar above the
    // pages.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, m_backBar);
}

bool Navigator::showsBackBar() const {
    // isHidden() reads the bar's own flag, so the answer is right even while the window is not
    // shown.
    return m_backBar && !m_backBar->isHidden();
}

bool Navigator::isBackRequest(QObject* watched, QEvent* event) {
    // The filter also sees input on its way through the window object, before a widget gets it;
    // that delivery must not count as a second request.
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad modifier, as on macOS; without this mask Alt+Left would not
    // match there.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return mods == Qt::NoModifier;
    case Qt::Key_Left:
        return mods == Qt::AltModifier;
    case Qt::Key_Backspace:
        return mods == Qt::NoModifier && !focusTakesText();
    default:
        return false;
    }
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (!isBackRequest(watched, event))
        return QWidget::eventFilter(watched, event);
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != window() || !isVisible())
        return false;
    // An open sheet or dialog handles its own keys (Esc closes it when it may be dismissed).
    if (ModalRoute::topmost(this))
        return false;
    // The innermost navigator over the target that holds a pushed page goes back; a target
    // outside every navigator (the window itself) reaches the window's navigator.
    Navigator* handler = nullptr;
    // A navigator with nothing to go back to is passed over, so a nested one at its root leaves
    // the request to an outer one.
    for (QWidget* w = target; w && !handler; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(w); nav && nav->canGoBack())
            handler = nav;
    if (!handler && target->isWindow()) {
        // Nested navigators come after their ancestors: the last one that can pop is innermost.
        for (Navigator* nav : target->findChildren<Navigator*>())
            if (nav->canGoBack() && nav->isVisible())
                handler = nav;
    }
    // The other navigators' filters make the same search, so just the chosen one acts. Returning
    // true below stops the event before another filter could search the changed stack.
    if (handler != this)
        return false;
    goBack();
    return true;
}

// Needs a non-empty stack. The route is copied and taken off before its result completes, so code
// run by the completion finds the page already gone from m_routes.
void Navigator::removeTop(const QVariant& result) {
    Route route = m_routes.back();
    m_routes.pop_back();
    route.result->complete(result);
    if (QWidget* page = route.page) {
        // Without this, the deletion below would later call onPageDestroyed() for a page already
        // handled.
        disconnect(page, nullptr, this, nullptr);
        m_stack->removeWidget(page);
        page->hide();
        // A pop often starts in a click handler of the page itself, so the page must outlive the
        // current event.
        page->deleteLater();
        FreedMemory::releaseSoon();
    }
    if (!m_routes.empty() && m_routes.back().page)
        m_stack->setCurrentWidget(m_routes.back().page);
    else if (m_root)
        m_stack->setCurrentWidget(m_root);
}

void Navigator::onPageDestroyed(QObject* page) {
    // A page deleted by someone else leaves the stack; its caller gets an empty result.
    const bool wasTop = !m_routes.empty() && m_routes.back().page.isNull();
    // A page below the top goes quietly: if B is deleted from A, B, C, its result completes empty
    // and C stays current with no signal.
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
    // Without a root, the navigator may lie over a window's own content and would cover it while
    // empty.
    if (m_autoHide)
        setVisible(!m_routes.empty());
    updateBackBar();
}

void Navigator::updateBackBar() {
    QWidget* page = currentPage();
    bool pushed = !m_routes.empty() && page && page == m_routes.back().page;
    // With no pushed pages, canGoBack() is true only through rootRouter(), so the root is a
    // RouterView and the cast below holds.
    if (m_routes.empty() && canGoBack()) {
        // A routed page pushed over another: the router view shows it.
        page = static_cast<RouterView*>(m_root.data())->currentPage();
        pushed = page != nullptr;
    }
    // The page is searched at each update, so a back button added later counts from the next stack
    // change.
    const bool shows = pushed && !hasOwnBack(page);
    if (!shows && !m_backBar)
        return;
    makeBackBar();
    m_backBar->setVisible(shows);
}

} // namespace halvio
