#pragma once

#include "app/notifications/space_openers.h"

#include "app/notifications/app_notification.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace halvio {

class LazyList;
class NotificationTapRouter;
class NotificationsApi;
class NotificationsStream;

// The notifications tab: the live list of the last 30 days joined with the rows cached from
// the last visit and the older pages asked for, a filter between all and unread, cleaning
// repeats, marking everything read, and a row's tap (mark read, then open what it is about)
// and swipe (toggle read).
class NotificationsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotificationsApi* api = nullptr; // required
        SpaceOpeners spaces{};           // empty hooks: not available yet
        // The device keeps one copy of the list, the process's session's: only its page reads
        // and writes it.
        bool deviceCopy = false;
    };
    explicit NotificationsPage(Options options, QWidget* parent = nullptr);
    ~NotificationsPage() override;

    // What the list shows now, in order.
    const QList<AppNotification>& shownRows() const { return m_rows; }
    bool isLoadingOlder() const { return m_older.isRunning(); }
    const QList<AppNotification>& olderNotifications() const { return _olderNotifications; }
    NotificationTapRouter& router() const { return *m_router; }

    QCoro::Task<> _loadOlderNotifications();
    // The pull to refresh: forgets the cached rows and older pages.
    void refreshList();
    void setUnreadOnly(bool unreadOnly);
    QCoro::Task<> cleanDuplicates();
    QCoro::Task<> markAllRead();

Q_SIGNALS:
    // After each redraw of the list.
    void listShown();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool cacheIsMine() const;
    void _loadCachedNotifications();
    void onList(const QList<AppNotification>& list);
    void redraw();
    QList<AppNotification> joinedRows() const;
    QWidget* buildRow(int index);
    QCoro::Task<> tap(AppNotification row);
    QCoro::Task<> loadOlderPage();
    void applyTheme();

    Options m_options;
    NotificationsStream* m_stream = nullptr;
    bool _unreadOnly = false;
    bool m_failed = false;
    QList<AppNotification> _olderNotifications;
    std::optional<QDateTime> _oldestLoadedAt;
    SingleFlight<> m_older;
    QList<AppNotification> m_rows;

    NotificationTapRouter* m_router;
    QLabel* m_title;
    QToolButton* m_cleanup;
    QToolButton* m_markAll;
    QPushButton* m_all;
    QPushButton* m_unread;
    QStackedWidget* m_body;
    QLabel* m_empty;
    QWidget* m_error;
    LazyList* m_list;
};

} // namespace halvio
