#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;

namespace halvio {

class HomeApi;

// The home shell's three badge counts and the two periodic reloads that keep them fresh while
// the shell lives. The timers are children of this object, which the shell owns: they stop with
// the shell, and a reload still in flight when it goes drops its result.
class HomeCounters : public QObject {
    Q_OBJECT

public:
    using Loader = std::function<QCoro::Task<int>()>;
    struct Loaders {
        Loader unreadNotifications; // throws on failure: the badge keeps its value
        Loader unreadChats;
        Loader newVideos;
    };
    // The chat and video counts of the root's shell calls; the notifications count is the
    // notifications area's, which the shell's services set.
    static Loaders backendLoaders(HomeApi& api);

    struct Options {
        Loaders loaders = {}; // empty: no counts
        // Whether a user was signed in when the shell started; only then is there a timer
        // reloading every count (the unread-chat timer runs in any case).
        bool signedIn = false;
        std::chrono::milliseconds period = std::chrono::seconds(30);
    };

    explicit HomeCounters(Options options, QObject* parent = nullptr);

    // The first loads and both timers.
    void start();
    // Covered (a page pushed over the shell), nothing shows the counts: the timers rest, and
    // once uncovered a reload that fell due meanwhile runs at once.
    void setCovered(bool covered);
    bool isCovered() const { return m_covered; }

    QCoro::Task<> loadAllCounters();
    QCoro::Task<> loadUnread();
    QCoro::Task<> loadUnreadChats();
    QCoro::Task<> loadNewVideos();

    int unreadNotifications() const { return m_unreadNotifications; }
    int unreadChats() const { return m_unreadChats; }
    int newVideos() const { return m_newVideos; }
    void setUnreadNotifications(int count);
    void setUnreadChats(int count);
    void setNewVideos(int count);

    bool hasCountersTimer() const { return m_countersTimer != nullptr; }
    bool hasChatTimer() const { return m_chatTimer != nullptr; }

    // One list of the notification stream (id and read flag of each entry). The first list
    // only primes; a later one asks for the sound once when it brings a new unread entry.
    struct NotificationEntry {
        QString id;
        bool read = false;
    };
    void applyNotifications(const QList<NotificationEntry>& list);
    // The same without the count: only the sound of a new unread entry.
    void trackNotifications(const QList<NotificationEntry>& list);
    // The stream's first list came: a later new unread entry sounds.
    bool notificationsPrimed() const { return m_notificationsPrimed; }

Q_SIGNALS:
    void countsChanged();
    void notificationSoundRequested();

private:
    void reloadCounters();
    void reloadChats();

    Options m_options;
    QTimer* m_countersTimer = nullptr;
    QTimer* m_chatTimer = nullptr;
    bool m_covered = false;
    // Since each timer's reload last began.
    QElapsedTimer m_sinceCounters;
    QElapsedTimer m_sinceChats;
    int m_unreadNotifications = 0;
    int m_unreadChats = 0;
    int m_newVideos = 0;
    bool m_notificationsPrimed = false;
    QSet<QString> m_lastNotificationIds;
};

} // namespace halvio
