#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

namespace halvio {

class Router;

// Shows the router's stack: one page per entry, built when the entry appears and deleted when it
// goes; the top entry's page is the visible one. Pages below the top keep their state.
class RouterView : public QStackedWidget {
    Q_OBJECT

public:
    explicit RouterView(Router* router, QWidget* parent = nullptr);

    Router* router() const { return m_router; }
    QWidget* currentPage() const { return currentWidget(); }

    // Drops every page and builds the stack again (e.g. after the route table changed).
    void rebuild();

private:
    void sync();

    QPointer<Router> m_router;
    QHash<quint64, QPointer<QWidget>> m_pages;
};

} // namespace halvio
