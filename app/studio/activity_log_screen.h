#pragma once

#include "app/studio/activity_log_entry.h"
#include "platform/async/generation.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace halvio {

class ActivityLogApi;
class StudioChip;

// The signed-in user's own activity log, newest first in pages of 50, filtered by target kind;
// an entry opens its post and can be deleted. The list holds the last chosen filter only.
class ActivityLogScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ActivityLogApi* api = nullptr; // required
        // Opens the post with that id over `from` when it exists; nothing otherwise.
        std::function<QCoro::Task<>(QWidget* from, QString postId)> openPost;
    };
    explicit ActivityLogScreen(Options options, QWidget* parent = nullptr);

    const QList<ActivityLogEntry>& entries() const { return m_entries; }
    bool isLoading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> filter() const { return m_filter; }

    QCoro::Task<> _loadInitial();
    QCoro::Task<> _loadMore();
    void setFilter(std::optional<QString> filter);
    QCoro::Task<> _deleteEntry(QString id);
    QCoro::Task<> _confirmAndDelete(QString id);
    void _openTarget(const ActivityLogEntry& entry);

Q_SIGNALS:
    void loaded();
    void deleted(QString id);

private:
    QCoro::Task<> fetchMore();
    void _onScroll(int value);
    void showState();
    QWidget* _buildHeader();
    QWidget* _filters();
    QWidget* entryCard(const ActivityLogEntry& entry, QWidget* parent);

    Options m_options;
    Generation m_generation;
    QList<ActivityLogEntry> m_entries;
    bool m_loading = true;
    // The further page in flight, one at a time.
    SingleFlight<> m_more;
    bool m_hasMore = true;
    std::optional<QString> m_error;
    std::optional<QString> m_filter;

    QLabel* m_count = nullptr;
    QLabel* m_statePill = nullptr;
    QList<StudioChip*> m_chips;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_shown = nullptr;
    QScrollArea* m_list = nullptr;
};

} // namespace halvio
