#pragma once

#include "app/search/search_history_service.h"
#include "app/search/search_results.h"
#include "app/search/search_suggestion.h"
#include "app/social_graph/directory_user.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace halvio {

class SearchApi;
class SocialGraphApi;

// The global search of the home shell: the recent searches while the box is empty; while the
// user types, the users directory filtered on the device and, after a pause, suggestions from
// every section. Opening a hit remembers it; submitting remembers the text.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        SearchApi* search = nullptr;         // required
        SocialGraphApi* directory = nullptr; // null: no local users list
        SearchHistoryService::Options history;
    };

    explicit SearchPage(Options options, QWidget* parent = nullptr);
    ~SearchPage() override;

    static constexpr int kTypingPauseMs = 300;
    static constexpr int kDirectoryLimit = 500;

    QLineEdit* field() const { return m_field; }
    const QList<SearchSuggestion>& suggestions() const { return _suggestions; }
    const QList<SearchHistoryEntry>& recentSearches() const { return _recentSearches; }
    const QList<DirectoryUser>& shownUsers() const { return _shownUsers; }
    bool isLoadingUsers() const { return _loadingUsers; }

    // The cards for one answer, section by section (at most 44).
    static QList<SearchSuggestion> suggestionsFor(const SearchResults& results);
    // The users whose name or user name holds the text, those whose name starts with it
    // first, each group by name.
    static QList<DirectoryUser> rankUsers(const QList<DirectoryUser>& users, const QString& text);
    static QString typeLabel(const QString& type);

    QCoro::Task<> _loadAllUsers();
    void _loadRecentSearches();
    QCoro::Task<> _performSuggestions(QString text);
    QCoro::Task<> _addToRecentSearches(QString text);
    QCoro::Task<> _addHitToHistory(QString refId, QString title, QString kind,
                                   QString subtitle = {});
    void openSuggestion(const SearchSuggestion& s);
    void openHistoryEntry(const SearchHistoryEntry& e);

Q_SIGNALS:
    void suggestionsShown();

protected:
    // Back from a pushed page: the history may have grown there.
    void showEvent(QShowEvent* event) override;

private:
    void _onSearchChanged();
    void rebuild();
    QWidget* card(const QString& title, const QString& subtitle, const QString& icon,
                  const QString& label, const QString& objectName);
    // One user of the local list: picture, name with level, handle, bio and a message button.
    QWidget* userTile(const DirectoryUser& u);

    Options m_options;
    SearchHistoryService m_history;
    QList<DirectoryUser> _allUsers;
    QList<DirectoryUser> _shownUsers;
    QList<SearchHistoryEntry> _recentSearches;
    QList<SearchSuggestion> _suggestions;
    QString m_suggestedFor; // the text `_suggestions` answer
    bool _loadingUsers = false;
    Generation m_suggestionLoads;
    QLineEdit* m_field = nullptr;
    QTimer* m_pause = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace halvio
