/*
 * Keeps three badge numbers current by running injected loader coroutines, once at start and then
 * on two repeating timers. Results pass through the setters, which emit countsChanged only for a
 * real change, and a loader that throws leaves its number as it was. start() creates each timer at
 * most once, while setCovered() stops and resumes them by the time elapsed since the last reload.
 * Separately, each notification list is compared by id with the one before it to decide whether to
 * request a sound.
 */
#include "app/home/home_counters.h"

#include "app/core/error_utils.h"
#include "app/home/home_api.h"
#include "app/home/home_logging.h"
#include "platform/ui/spawn.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The pointer is a parameter, so it is copied into the coroutine frame; in a coroutine lambda the
// capture would live in the lambda object, which may be gone when the load resumes.
QCoro::Task<int> unreadChatsFromBackend(HomeApi* api) {
    co_return co_await api->getUnreadChatsCount();
}

QCoro::Task<int> newVideosFromBackend(HomeApi* api) {
    co_return co_await api->getNewVideosCount();
}

} // namespace

HomeCounters::Loaders HomeCounters::backendLoaders(HomeApi& api) {
    return {
        .unreadNotifications = {},
        .unreadChats = [api = &api] { return unreadChatsFromBackend(api); },
        .newVideos = [api = &api] { return newVideosFromBackend(api); },
    };
}

HomeCounters::HomeCounters(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options)) {}

void HomeCounters::start() {
    spawn(loadAllCounters(), u"home counters"_s);
    if (m_options.signedIn && !m_countersTimer) {
        m_countersTimer = new QTimer(this);
        m_countersTimer->setInterval(m_options.period);
        connect(m_countersTimer, &QTimer::timeout, this, [this] { reloadCounters(); });
        // The first load was spawned directly above, not through reloadCounters(), so its start
        // time is noted here for setCovered().
        m_sinceCounters.start();
        if (!m_covered)
            m_countersTimer->start();
    }
    if (!m_chatTimer) {
        m_chatTimer = new QTimer(this);
        m_chatTimer->setInterval(m_options.period);
        connect(m_chatTimer, &QTimer::timeout, this, [this] { reloadChats(); });
        reloadChats();
        if (!m_covered)
            m_chatTimer->start();
    }
}

void HomeCounters::reloadCounters() {
    m_sinceCounters.start();
    spawn(loadAllCounters(), u"home counters"_s);
}

void HomeCounters::reloadChats() {
    m_sinceChats.start();
    spawn(loadUnreadChats(), u"unread chats"_s);
}

void HomeCounters::setCovered(bool covered) {
    if (covered == m_covered)
        return;
    m_covered = covered;
    const auto follow = [this, covered](QTimer* timer, const QElapsedTimer& since,
                                        void (HomeCounters::*reload)()) {
        if (!timer)
            return;
        if (covered) {
            timer->stop();
            return;
        }
        // With a period of 30000 ms, a shell uncovered 45 s after the last reload reloads at once;
        // uncovered after 20 s it does not, and the timer then runs a full new period, so the next
        // reload comes at 50 s.
        if (!since.isValid() || since.elapsed() >= m_options.period.count())
            (this->*reload)();
        timer->start();
    };
    follow(m_countersTimer, m_sinceCounters, &HomeCounters::reloadCounters);
    follow(m_chatTimer, m_sinceChats, &HomeCounters::reloadChats);
}

QCoro::Task<> HomeCounters::loadAllCounters() {
    // Started together; none waits for another.
    auto unread = loadUnread();
    auto chats = loadUnreadChats();
    auto videos = loadNewVideos();
    co_await std::move(unread);
    co_await std::move(chats);
    co_await std::move(videos);
}

QCoro::Task<> HomeCounters::loadUnread() {
    // Taken before the first suspension: the counters may be destroyed while the loader runs, and
    // the result is applied only if this pointer is still set.
    QPointer self{this};
    if (!m_options.loaders.unreadNotifications)
        co_return;
    try {
        const int count = co_await m_options.loaders.unreadNotifications();
        if (self)
            setUnreadNotifications(count);
    } catch (const std::exception& e) {
        qCDebug(lcCounters) << "unread notifications kept:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<> HomeCounters::loadUnreadChats() {
    QPointer self{this};
    if (!m_options.loaders.unreadChats)
        co_return;
    try {
        const int count = co_await m_options.loaders.unreadChats();
        if (self)
            setUnreadChats(count);
    } catch (const std::exception& e) {
        qCDebug(lcCounters).noquote()
            << u"خطأ في تحميل عدد الرسائل غير المقروءة: "_s + ErrorUtils::errorText(e);
    }
}

QCoro::Task<> HomeCounters::loadNewVideos() {
    QPointer self{this};
    if (!m_options.loaders.newVideos)
        co_return;
    try {
        const int count = co_await m_options.loaders.newVideos();
        if (self)
            setNewVideos(count);
    } catch (const std::exception& e) {
        qCDebug(lcCounters).noquote()
            << u"خطأ في تحميل عدد الفيديوهات الجديدة: "_s + ErrorUtils::errorText(e);
    }
}

void HomeCounters::setUnreadNotifications(int count) {
    // An unchanged number ends here, so a periodic reload that brings the same count causes no
    // repaint.
    if (count == m_unreadNotifications)
        return;
    m_unreadNotifications = count;
    Q_EMIT countsChanged();
}

void HomeCounters::setUnreadChats(int count) {
    if (count == m_unreadChats)
        return;
    m_unreadChats = count;
    Q_EMIT countsChanged();
}

void HomeCounters::setNewVideos(int count) {
    if (count == m_newVideos)
        return;
    m_newVideos = count;
    Q_EMIT countsChanged();
}

void HomeCounters::applyNotifications(const QList<NotificationEntry>& list) {
    trackNotifications(list);
    setUnreadNotifications(int(std::count_if(list.cbegin(), list.cend(),
                                             [](const NotificationEntry& e) { return !e.read; })));
}

void HomeCounters::trackNotifications(const QList<NotificationEntry>& list) {
    bool newUnread = false;
    QSet<QString> ids;
    for (const auto& entry : list) {
        ids.insert(entry.id);
        // With a and b in the last list and a, c and d now, unread c and d both set the flag, yet
        // the sound is requested once.
        if (!entry.read && !m_lastNotificationIds.contains(entry.id))
            newUnread = true;
    }
    if (m_notificationsPrimed && newUnread)
        Q_EMIT notificationSoundRequested();
    m_notificationsPrimed = true;
    // Only the latest ids are kept, so an unread entry that left the list and comes back counts as
    // new.
    m_lastNotificationIds = std::move(ids);
}

} // namespace halvio
