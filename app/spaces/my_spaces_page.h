#pragma once

#include "app/spaces/space.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// The hub of spaces: the user's own, suggested, followed and an explore view, with a search of
// public spaces by text and category. The three lists are kept in the user's offline cache and
// shown from it when the backend gives nothing.
class MySpacesPage : public QWidget {
    Q_OBJECT
public:
    explicit MySpacesPage(SpaceServices& services, QWidget* parent = nullptr);
    ~MySpacesPage() override;

    // The cache keys, each holding its list as Space::toJson maps (per user, 24 hours).
    static const QString kMySpacesKey;
    static const QString kSuggestedKey;
    static const QString kFollowedKey;

    const QList<Space>& mySpaces() const { return _mySpaces; }
    const QList<Space>& suggestedSpaces() const { return _suggestedSpaces; }
    const QList<Space>& followedSpaces() const { return _followedSpaces; }
    bool isLoading() const { return _isLoading; }
    bool isSearching() const { return _isSearching; }
    std::optional<SpaceCategory> selectedCategory() const;
    // Whether pulling the tab's list past its top reloads the hub.
    bool isRefreshable(int tab) const;
    // A list, or the cached one when it is empty (and the cache is written when it is not).
    static QList<Space> withCache(const QList<Space>& loaded, const QString& key);

    QCoro::Task<> _loadData();
    QCoro::Task<> _searchSpaces(QString text);
    void _openSpaceDetails(const Space& space);
    void _createNewSpace();

private:
    void showTabs();
    void fill(QVBoxLayout* into, const QList<Space>& spaces, bool mine, bool loading,
              QWidget* empty);
    void showResults();
    void refreshTabs();
    void markCategory();

    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    QList<Space> _mySpaces;
    QList<Space> _suggestedSpaces;
    QList<Space> _followedSpaces;
    QList<Space> _searchResults;
    bool _isLoading = true;
    bool _isSearching = false;
    Generation m_searches;
    std::optional<SpaceCategory> _selectedCategory;
    QLineEdit* m_search = nullptr;
    QWidget* m_category = nullptr;
    QList<QPushButton*> m_chips; // "all" first, then each category in its order
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QVBoxLayout*> m_lists;
    QVBoxLayout* m_results = nullptr;
};

} // namespace halvio
