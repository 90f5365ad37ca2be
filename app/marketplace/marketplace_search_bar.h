#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QLabel;
class QToolButton;

namespace halvio {

// The search field over the listings: a submit or the clear button hands the text to the page,
// the filter button asks for the filters sheet. It runs no query itself.
class MarketplaceSearchBar : public QWidget {
    Q_OBJECT
public:
    MarketplaceSearchBar(std::function<void(QString)> onSearch, std::function<void()> onFilter,
                         QWidget* parent = nullptr);

    bool isSearching() const { return m_searching; }
    QLineEdit* field() const { return _controller; }

    void _performSearch();
    void _clearSearch();

private:
    void redraw();

    std::function<void(QString)> m_onSearch;
    std::function<void()> m_onFilter;
    QLineEdit* _controller = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_ring = nullptr;
    QToolButton* m_clear = nullptr;
    bool m_searching = false;
};

} // namespace halvio
