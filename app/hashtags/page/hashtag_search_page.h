#pragma once

#include "app/hashtags/hashtag_summary.h"
#include "app/hashtags/page/hashtag_page.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLineEdit;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace halvio {

// Finds hashtags: before anything is typed the followed and the popular ones, while text is in
// the field the ones whose name holds it. A tile opens the hashtag's page. Typing waits 300 ms
// for a pause, and only the newest search fills the results.
class HashtagSearchPage : public QWidget {
    Q_OBJECT
public:
    explicit HashtagSearchPage(HashtagPageOptions options, QWidget* parent = nullptr);
    ~HashtagSearchPage() override;

    static constexpr int kTypingPauseMs = 300;

    QLineEdit* field() const { return m_field; }
    const QList<HashtagSummary>& results() const { return _searchResults; }
    const QList<HashtagSummary>& popular() const { return _popularHashtags; }
    const QList<HashtagSummary>& followed() const { return _followedHashtags; }
    bool isSearching() const { return _isSearching; }
    bool isLoadingDefaults() const { return _isLoadingPopular || _isLoadingFollowed; }

    QCoro::Task<> _loadFollowedHashtags();
    QCoro::Task<> _loadPopularHashtags();
    QCoro::Task<> _searchHashtags(QString query);
    void _navigateToHashtag(const QString& name);

    // "1.5 ألف منشور · 12 متابع".
    static QString tileCounts(qint64 posts, qint64 followers);

Q_SIGNALS:
    void resultsShown();

private:
    void _onSearchChanged();
    void rebuild();
    QWidget* _buildHashtagTile(const HashtagSummary& tag, bool showFollowedBadge, QWidget* parent);

    HashtagPageOptions m_options;
    QList<HashtagSummary> _searchResults;
    QList<HashtagSummary> _popularHashtags;
    QList<HashtagSummary> _followedHashtags;
    bool _isSearching = false;
    bool _isLoadingPopular = true;
    bool _isLoadingFollowed = true;
    Generation m_searches;
    QLineEdit* m_field = nullptr;
    QTimer* m_pause = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace halvio
