#pragma once

#include "app/social_graph/directory_user.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace halvio {

class FollowRequestService;

// The users directory: other users newest first, members of the last 48 hours apart, more
// pages as the list is scrolled (a cursor on the rows read, so no user repeats or is skipped
// when some are left out or others join), a local name filter with recent filters, and the
// profile, follow and message actions. Cards are built once per user; filtering only hides.
class UsersPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageSize = 30;

    struct Options {
        SocialGraphApi* api = nullptr;           // required: the root's
        FollowRequestService* follows = nullptr; // required: the root's
    };

    explicit UsersPage(Options options, QWidget* parent = nullptr);

    const QList<DirectoryUser>& loadedUsers() const { return m_users; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    const QStringList& recentFilters() const { return m_recentFilters; }
    // The ids of the cards shown now, in screen order.
    QStringList visibleUserIds() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    // Starts over from the first page (pull to refresh).
    void reload();
    // Loads the next page when there is one and none is loading.
    void loadMore();

Q_SIGNALS:
    void profileRequested(const QString& userId, const QString& name);

private:
    QCoro::Task<> _loadUsers();
    QCoro::Task<> _loadMoreUsers();
    QCoro::Task<> _message(DirectoryUser user);
    void _onScroll();
    void append(const QList<DirectoryUser>& users);
    void applyFilter();
    void addRecentFilter();
    void rebuildChips();
    void mergeIntoProfileCache(const QList<DirectoryUser>& users);
    QWidget* buildCard(const DirectoryUser& user);
    SocialGraphApi& api() const;
    FollowRequestService& follows() const;

    Options m_options;
    QLineEdit* m_filter = nullptr;
    QWidget* m_chips = nullptr;
    QHBoxLayout* m_chipsLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_loadingBox = nullptr;
    QWidget* m_newHeader = nullptr;
    QWidget* m_newBox = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_oldHeader = nullptr;
    QWidget* m_oldBox = nullptr;
    QWidget* m_moreBox = nullptr;
    QHash<QString, QWidget*> m_cards;

    QList<DirectoryUser> m_users;
    DirectoryCursor m_cursor;
    QStringList m_recentFilters;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    Generation m_generation;
};

} // namespace halvio
