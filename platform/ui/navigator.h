#pragma once

#include "platform/ui/page_result.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedLayout;
class QToolButton;

namespace halvio {
class Router;
}

namespace halvio {

// The stack of pages of a window. The root page stays; pushed pages are owned by the navigator
// and deleted when popped. Every pushed page has a PageResult that completes once: with the value
// given to pop/replace, or empty when the page goes otherwise (deleted by its owner, popped past
// by popUntil, the navigator or window destroyed).
//
// Every pushed page has a way back: a page without a back control of its own (a button whose
// object name ends in "back", or one marked with `markOwnBack`) shows the navigator's back bar
// above it; and Esc, Alt+Left, Backspace outside a text field and the mouse's back button pop
// the innermost navigator that can pop, as desktop programs do.
class Navigator : public QWidget {
    Q_OBJECT
public:
    // `root` may be null: the navigator then shows only while it holds pushed pages.
    explicit Navigator(QWidget* root = nullptr, QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator of `widget`: the nearest ancestor, else the one in its window. A window
    // without one gets one: a main window's central widget becomes its root page, any other
    // window gets an empty navigator over its content.
    static Navigator& of(QWidget* widget);
    // Like `of` but never creates one.
    static Navigator* maybeOf(QWidget* widget);

    PageResult push(QWidget* page);
    // Closes the top modal sheet or dialog of the window when one is open, else the top page,
    // with `result`. Does nothing at the root.
    void pop(const QVariant& result = {});
    // Puts `page` in place of the top page, which completes with `resultForOld`.
    PageResult replace(QWidget* page, const QVariant& resultForOld = {});
    // Closes open modals, then pops pages until `predicate(top page)` holds or the root is
    // reached; the popped pages complete empty.
    void popUntil(const std::function<bool(QWidget* page)>& predicate);
    bool canPop() const;
    // Whether a back key or the back bar would go anywhere: a pushed page, or a route pushed on
    // the router of a routed root page (a RouterView).
    bool canGoBack() const;
    // Pops the top page, else the top route of the root's router.
    void goBack();

    QWidget* currentPage() const;
    QWidget* rootPage() const { return m_root; }
    // Pages counting the root.
    int depth() const;

    // `page` brings its own back control: the navigator's back bar stays hidden over it.
    static void markOwnBack(QWidget* page);
    // Whether the back bar shows over the current page.
    bool showsBackBar() const;

Q_SIGNALS:
    void currentPageChanged(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Route {
        QPointer<QWidget> page;
        std::shared_ptr<PageResult::State> result;
    };

    void removeTop(const QVariant& result);
    void onPageDestroyed(QObject* page);
    void updateVisibility();
    void updateBackBar();
    void makeBackBar();
    Router* rootRouter() const;
    // Whether `event` on `watched` asks to go back (a key or the mouse's back button).
    static bool isBackRequest(QObject* watched, QEvent* event);

    QWidget* m_backBar = nullptr;
    QToolButton* m_backButton = nullptr;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_root;
    std::vector<Route> m_routes;
    bool m_autoHide;
};

} // namespace halvio
