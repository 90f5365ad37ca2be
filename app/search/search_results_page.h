#pragma once

#include "app/search/search_history_service.h"
#include "app/search/search_page.h"
#include "app/search/search_results.h"
#include "app/search/search_suggestion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace halvio {

// Everything one query finds, in ten tabs (all, posts, videos, spaces, communities, market,
// real estate, jobs, marriage, notes), with the recent queries as chips over each list and
// the whole history in a sheet. Searches once when it opens and remembers the query.
class SearchResultsPage : public QWidget {
    Q_OBJECT
public:
    SearchResultsPage(QString query, SearchPage::Options options, QWidget* parent = nullptr);

    static constexpr int kLimit = 50;
    static QStringList tabLabels();

    const QString& query() const { return m_query; }
    bool isLoading() const { return _loading; }
    // The hits of the current tab; the All tab holds the first two of every section.
    const QList<SearchSuggestion>& shown() const { return m_shown; }
    const QList<SearchHistoryEntry>& recentEntries() const { return _recentEntries; }
    QTabBar* tabs() const { return m_tabs; }

    // The All tab's list: the first two of every section, in the sections' order.
    static QList<SearchSuggestion> allList(const SearchResults& results);

    QCoro::Task<> _performSearch();
    void _loadRecentSearches();
    void _openHistorySheet();
    void _openHistoryEntry(const SearchHistoryEntry& entry);

Q_SIGNALS:
    void loaded();

private:
    void rebuild();
    QWidget* _buildHistoryChips(QWidget* parent);
    void openHit(const SearchSuggestion& hit);
    QCoro::Task<> openHitRun(SearchSuggestion hit);
    // Takes one entry out of the history (a failure is ignored) and reloads it.
    QCoro::Task<> removeHistoryEntry(QString id);
    void openThrough(const SearchSuggestion& hit);

    QString m_query;
    SearchPage::Options m_options;
    SearchHistoryService m_history;
    bool _loading = true;
    SearchResults m_results;
    QList<SearchHistoryEntry> _recentEntries;
    QList<SearchSuggestion> m_shown;
    QTabBar* m_tabs = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace halvio
