/*
 * Keeps the signed-in user's presence row written and answers from an in-memory map who is online
 * and when a user was last seen. Status changes from start, stop, heartbeat and application state
 * go through writeStatus, which queues them, and end in writeRow, which upserts the row. In the
 * other direction the table stream replaces the map through applyRows, and single fetches fill its
 * gaps. A coroutine can outlive the service, so those that use members after a co_await check a
 * QPointer to it first.
 */
#include "app/presence/presence_service.h"

#include "app/presence/presence_api.h"
#include "app/presence/presence_logging.h"

#include "app/core/account_state.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings.h"
#include "platform/async/cancelled_error.h"
#include "platform/async/timeout_error.h"
#include "platform/async/with_timeout.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString presenceTable = u"user_presence"_s;

// A switch of the settings map: true when missing or not a boolean.
bool settingOn(const QJsonObject& settings, const QString& key) {
    const QJsonValue v = settings.value(key);
    return v.isBool() ? v.toBool() : true;
}

// A free function instead of a coroutine lambda: the pointer is a parameter, so it is copied into
// the coroutine frame and stays valid after the calling lambda is gone.
QCoro::Task<> stopPresenceBeforeSessionEnds(QPointer<PresenceService> service) {
    if (service)
        co_await service->stopBeforeSessionEnds();
}

} // namespace

void PresenceService::followSessionEndsOf(SupabaseService& facade) {
    QPointer<PresenceService> weak = this;
    facade.setSessionEndSteps([weak] { return stopPresenceBeforeSessionEnds(weak); },
                              [weak] {
                                  if (weak)
                                      weak->resumeAfterAccountSwitch();
                              });
}

PresenceService::PresenceService(supabase::SupabaseClient& client, Options options, QObject* parent)
    : QObject(parent)
    , m_client(&client)
    , m_options(std::move(options)) {}

PresenceService::PresenceService(supabase::SupabaseClient& client, QObject* parent)
    : PresenceService(client, Options{}, parent) {}

PresenceService::~PresenceService() = default;

// A running timer restarts with the new interval, counted from now. A stopped one stays stopped
// and takes the interval at the next startPresenceService.
void PresenceService::setHeartbeatInterval(std::chrono::milliseconds interval) {
    m_options.heartbeatInterval = interval;
    if (m_heartbeatTimer && m_heartbeatTimer->isActive())
        m_heartbeatTimer->start(interval);
}

std::optional<QString> PresenceService::currentUserId() const {
    if (!m_client)
        return std::nullopt;
    const auto session = m_client->auth().currentSession();
    // An empty id counts as no session, so the own row is not written under an empty user_id.
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

// ---- Writing the own row ----

QCoro::Task<QJsonObject> PresenceService::readSettings() {
    // An exception from this reader is not caught here: it ends in writeRow's catch and no row is
    // written. A failed read through the client, below, falls back to the defaults and the row
    // still goes out.
    if (m_options.readSettings)
        co_return co_await m_options.readSettings();
    QPointer self{this};
    QJsonObject settings = UserSettings::defaults();
    const auto uid = currentUserId();
    if (!uid)
        co_return settings;
    try {
        const auto resp = co_await m_client->from(u"user_settings"_s)
                              .select()
                              .eq(u"user_id"_s, *uid)
                              .maybeSingle();
        // A user without a settings row keeps the defaults.
        if (resp.data.isObject())
            settings = UserSettings::overlay(settings, resp.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "settings not read, presence shown:" << e.what();
    }
    co_return settings;
}

bool PresenceService::showsOnlineStatus(const QJsonObject& settings) {
    return settingOn(settings, u"show_online_status"_s);
}

QJsonObject PresenceService::_presenceRow(const QString& userId, UserStatus status,
                                          const QJsonObject& settings, const QDateTime& now) {
    // An unreadable "show_online_status" means the map cannot be trusted: both switches on.
    const QJsonValue online = settings.value(u"show_online_status"_s);
    // A missing key is not unreadable, but null or text is. With "show_online_status" as the text
    // "no" and "show_last_seen" false, both switches end up on; with the first key missing, the
    // false of the second is respected.
    const bool unreadable = !online.isUndefined() && !online.isBool();
    const bool showOnline = unreadable || settingOn(settings, u"show_online_status"_s);
    const bool showLastSeen = unreadable || settingOn(settings, u"show_last_seen"_s);
    const QString time = now.toUTC().toString(Qt::ISODateWithMs);
    // A hidden user is stored offline, not away: away would still tell that the user is around.
    const UserStatus stored = showOnline ? status : UserStatus::Offline;
    // Both "is_online" and "status" come from the stored value, so they cannot disagree; away
    // gives "is_online" false.
    QJsonObject row{{u"user_id"_s, userId},
                    {u"is_online"_s, stored == UserStatus::Online},
                    {u"status"_s, toString(stored)},
                    {u"updated_at"_s, time}};
    // The keys are left out, not sent as null. UserPresence::fromJson marks a row without either
    // time as hidden and dates it by "updated_at".
    if (showLastSeen) {
        row.insert(u"last_seen"_s, time);
        row.insert(u"last_activity"_s, time);
    }
    return row;
}

// Goes straight to writeRow, outside the queue, so it has no order relative to writes asked for
// through writeStatus.
QCoro::Task<> PresenceService::_updateUserStatus(UserStatus status) {
    co_await writeRow(status, false);
}

// Exceptions end here in the log, so writeQueuedStatus sees a failed write as finished and the
// queue moves on instead of retrying it.
QCoro::Task<> PresenceService::writeRow(UserStatus status, bool heartbeat) {
    QPointer self{this};
    try {
        const auto uid = currentUserId();
        if (!uid)
            co_return;
        // Going offline needs no settings read: the row says offline either way, and the
        // backend itself keeps a hidden last-seen time out of the row. One round trip less
        // keeps the write inside the time a sign-out or switch gives it. (No co_await inside
        // a conditional expression: GCC 12 miscompiles the temporaries around it.)
        QJsonObject settings;
        // For offline the map stays empty, which _presenceRow reads as both switches on, so that
        // row carries "last_seen" and "last_activity".
        if (status != UserStatus::Offline)
            settings = co_await readSettings();
        if (!self || !m_client)
            co_return;
        // The settings read may have outlived the session it was for.
        if (currentUserId() != uid)
            co_return;
        if (heartbeat && !showsOnlineStatus(settings))
            co_return;
        // The time is taken after the settings read, so it dates the write and not the request.
        const QJsonObject row =
            _presenceRow(*uid, status, settings, QDateTime::currentDateTimeUtc());
        co_await m_client->from(presenceTable).upsert(row);
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "presence row not written:" << e.what();
    }
}

QCoro::Task<> PresenceService::writeStatus(UserStatus status, bool heartbeat) {
    // Stored before queueing, because a step reads these two fields only when its turn comes. An
    // older request still waiting therefore sends the newest status, together with the heartbeat
    // flag that belongs to it.
    m_wantedStatus = status;
    m_wantedByHeartbeat = heartbeat;
    const quint64 ticket = ++_writesAsked;
    try {
        auto step = [this, ticket] { return writeQueuedStatus(ticket); };
        co_await m_statusWrites.run(std::move(step));
    } catch (const CancelledError&) {
        // The service went first; nothing is left to wait for.
    }
}

// Example: ticket 1 (online) is being written when away asks with ticket 2 and offline with ticket
// 3. Step 2 then finds _writesDone at 1, sends offline and sets it to 3; step 3 finds 3 >= 3 and
// returns. Away is never sent.
QCoro::Task<> PresenceService::writeQueuedStatus(quint64 ticket) {
    // A write that started after this one was asked for already sent the newest status.
    if (_writesDone >= ticket)
        co_return;
    QPointer self{this};
    // Read together with the wanted status, before the wait. A request that arrives during the
    // write gets a higher ticket, so it is not taken as done and its own step still sends it.
    const quint64 upTo = _writesAsked;
    co_await writeRow(m_wantedStatus, m_wantedByHeartbeat);
    if (!self)
        co_return;
    _writesDone = std::max(_writesDone, upTo);
    // Also emitted when writeRow returned without sending anything; a ticket skipped above emits
    // nothing.
    Q_EMIT _statusWriteSettled();
}

// Checked at each beat, since the timer keeps running while the application is inactive. Without
// the check a beat would turn a stored away or offline back into online.
QCoro::Task<> PresenceService::_sendHeartbeat() {
    if (m_started && m_isAppActive)
        co_await writeStatus(UserStatus::Online, true);
}

// ---- Start, stop, lifecycle ----

QCoro::Task<> PresenceService::startPresenceService() {
    QPointer self{this};
    try {
        if (!currentUserId())
            co_return;
        // Tells after the write below whether this start is still the current one: a stop
        // invalidates it and a later start takes its place.
        const auto start = m_starts.next();
        // Set before the first wait, because didChangeAppLifecycleState ignores calls until then
        // and a state change during the online write must count.
        m_started = true;
        // This start already does what a pending resume would do, so resumeAfterAccountSwitch must
        // not start once more.
        m_resumeAfterSwitch = false;
        m_isAppActive = true;
        // The connection is checked so that a second start does not connect again, which would
        // write each state change twice.
        if (m_options.followApplicationState && qGuiApp && !m_lifecycleConnection) {
            m_lifecycleConnection = connect(qGuiApp, &QGuiApplication::applicationStateChanged,
                                            this, [this](Qt::ApplicationState s) {
                                                didChangeAppLifecycleState(lifecycleStateFor(s));
                                            });
        }
        co_await writeStatus(UserStatus::Online);
        // A stop (or another start) came in meanwhile: it owns the timer now.
        if (!self || !start || !m_started)
            co_return;
        // Created once and kept through a stop, which only halts it, so the timeout is connected a
        // single time.
        if (!m_heartbeatTimer) {
            m_heartbeatTimer = new QTimer(this);
            connect(m_heartbeatTimer, &QTimer::timeout, this,
                    [this] { spawn(_sendHeartbeat(), u"presence heartbeat"_s); });
        }
        // Restarting the one timer: a second start never leaves another one running.
        m_heartbeatTimer->start(m_options.heartbeatInterval);
        // A stop leaves the stream open, so a restart opens a new one only when the old one is
        // gone.
        if (!m_presenceStream)
            _listenToPresenceChanges();
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "presence start failed:" << e.what();
    }
}

QCoro::Task<> PresenceService::stopPresenceService() {
    // Invalidated before the write, so a start still waiting for its online row does not start the
    // timer afterwards. A QCoro task runs at once up to its first suspension, so the timer and the
    // connection are already off when stopBeforeSessionEnds gives up waiting.
    m_starts.invalidate();
    m_started = false;
    if (m_heartbeatTimer)
        m_heartbeatTimer->stop();
    if (m_lifecycleConnection) {
        disconnect(m_lifecycleConnection);
        m_lifecycleConnection = {};
    }
    // Queued behind any write still running, so an online row on its way cannot land after the
    // offline one.
    co_await writeStatus(UserStatus::Offline);
}

QCoro::Task<> PresenceService::stopBeforeSessionEnds(std::chrono::milliseconds limit) {
    if (!m_started)
        co_return;
    // stopPresenceService clears m_started, so this flag is what remembers that the service was
    // running. A second call before the resume returns above and leaves the flag set.
    m_resumeAfterSwitch = true;
    try {
        co_await withTimeout(stopPresenceService(), limit);
    } catch (const TimeoutError&) {
        // The write goes on by itself; the session ends without its answer.
        qCDebug(lcPresence) << "offline row not confirmed in time, going on";
    }
}

void PresenceService::resumeAfterAccountSwitch() {
    // Read and cleared in one step, so one stop leads to at most one resume.
    if (!std::exchange(m_resumeAfterSwitch, false))
        return;
    spawn(startPresenceService(), u"presence after an account switch"_s);
}

PresenceService::LifecycleState PresenceService::lifecycleStateFor(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return LifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return LifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::Paused;
    }
    // Reached only for a value outside the four named ones; it counts as paused and so writes
    // offline.
    return LifecycleState::Paused;
}

void PresenceService::didChangeAppLifecycleState(LifecycleState state) {
    if (!m_started)
        return;
    UserStatus status = UserStatus::Offline;
    switch (state) {
    case LifecycleState::Resumed:
        status = UserStatus::Online;
        break;
    case LifecycleState::Inactive:
        status = UserStatus::Away;
        break;
    case LifecycleState::Hidden:
    case LifecycleState::Paused:
    case LifecycleState::Detached:
        status = UserStatus::Offline;
        break;
    }
    // Set before the write is started, so a heartbeat falling in between does not ask for online
    // again.
    m_isAppActive = status == UserStatus::Online;
    spawn(writeStatus(status), u"presence lifecycle write"_s);
}

// ---- Mirror of every row ----

void PresenceService::applyRows(const QJsonArray& rows) {
    // Built from nothing at each delivery: a user missing from the rows leaves the map, also one
    // added by _fetchUserPresenceFromDB. When two rows name the same user, the later one stays.
    QHash<QString, UserPresence> map;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue& row : rows) {
        const auto presence = UserPresence::fromJson(row.toObject(), now);
        if (!presence) {
            qCDebug(lcPresence) << "presence row skipped: no user id";
            continue;
        }
        map.insert(presence->userId, *presence);
    }
    m_presences.set(std::move(map));
}

void PresenceService::_listenToPresenceChanges() {
    if (!m_client)
        return;
    // A stream error is only logged, so the map keeps the rows last delivered.
    m_presenceStream = m_client->from(presenceTable)
                           .stream({u"user_id"_s})
                           .listen(
                               this, [this](const QJsonArray& rows) { applyRows(rows); },
                               [](const supabase::BackendError& e) {
                                   qCDebug(lcPresence) << "presence stream failed:" << e.what();
                               });
}

// The id is taken by value because the coroutine goes on after its caller returned, when a
// reference could dangle.
QCoro::Task<> PresenceService::_fetchUserPresenceFromDB(QString userId) {
    QPointer self{this};
    // formatLastSeen runs for every painted row: one read per user at a time.
    if (!m_client || m_fetchesInFlight.contains(userId))
        co_return;
    m_fetchesInFlight.insert(userId);
    try {
        const auto resp = co_await m_client->from(presenceTable)
                              .select()
                              .eq(u"user_id"_s, userId)
                              .limit(1)
                              .maybeSingle();
        if (!self)
            co_return;
        if (resp.data.isObject()) {
            QJsonObject row = resp.data.toObject();
            // Only "is_online" counts for a fetched row.
            row.remove(u"status"_s);
            // Puts the presence under the id that was asked for, so the map key and its userId
            // agree.
            row.insert(u"user_id"_s, userId);
            if (const auto presence = UserPresence::fromJson(row)) {
                // Copied after the wait, so rows the stream delivered meanwhile are kept.
                auto copy = m_presences.value();
                copy.insert(userId, *presence);
                m_presences.set(std::move(copy));
            }
        }
    } catch (const std::exception& e) {
        qCDebug(lcPresence) << "presence row of a user not read:" << e.what();
    }
    // Removed after success and failure alike. A user whose row is absent or could not be read is
    // therefore asked for again at the next formatLastSeen.
    if (self)
        m_fetchesInFlight.remove(userId);
}

// ---- Lookups ----

std::optional<UserPresence> PresenceService::getUserPresence(const QString& userId) const {
    const auto& map = m_presences.value();
    const auto it = map.constFind(userId);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QDateTime> PresenceService::getLastSeen(const QString& userId) const {
    const auto presence = getUserPresence(userId);
    if (!presence)
        return std::nullopt;
    return presence->lastSeen;
}

bool PresenceService::isUserOnline(const QString& userId) const {
    // A mirrored row decides alone: a ping does not show a user online whose row says offline. The
    // row is weighed against the current time, so the answer can change without a new delivery.
    if (const auto presence = getUserPresence(userId))
        return presence->isOnline();
    return m_options.pingedUserIds && m_options.pingedUserIds->value().contains(userId);
}

QString PresenceService::formatLastSeen(const QString& userId) {
    if (isUserOnline(userId))
        return u"نشط الآن"_s;
    const auto presence = getUserPresence(userId);
    if (!presence) {
        // Not waited for: the caller gets the loading text now and must ask again once m_presences
        // changes.
        spawn(_fetchUserPresenceFromDB(userId), u"presence row fetch"_s);
        return u"جاري التحميل..."_s;
    }
    // The user hides the time: no text rather than one the row cannot back.
    if (!presence->lastSeenShown)
        return {};
    return lastSeenText(presence->lastSeen, QDateTime::currentDateTimeUtc());
}

QString PresenceService::lastSeenText(const QDateTime& lastSeen, const QDateTime& now) {
    const qint64 ms = lastSeen.msecsTo(now);
    // Each unit is cut to whole numbers and the checks go from the smallest up. For 5400000 ms the
    // minutes are 90, which fails the check below 60, and the hours are 1, so the text says 1
    // hour.
    const qint64 seconds = ms / 1000;
    const qint64 minutes = ms / 60000;
    const qint64 hours = ms / 3600000;
    const qint64 days = ms / 86400000;
    // A time ahead of `now` gives a negative difference and lands here too.
    if (ms < 30000)
        return u"نشط منذ لحظات"_s;
    if (seconds < 60)
        return u"نشط منذ "_s + QString::number(seconds) + u" ثانية"_s;
    if (minutes < 60)
        return u"نشط منذ "_s + QString::number(minutes) + u" دقيقة"_s;
    if (hours < 24)
        return u"نشط منذ "_s + QString::number(hours) + u" ساعة"_s;
    // Elapsed time, from 24 up to 48 hours, not the calendar day.
    if (days == 1)
        return u"نشط أمس"_s;
    if (days < 7)
        return u"نشط منذ "_s + QString::number(days) + u" أيام"_s;

    // QDate::month() counts from 1 and gives 0 for an invalid date, so lastSeen must be valid
    // here; fromJson falls back to `now` when a row has no readable time.
    static const QStringList months{u"يناير"_s,  u"فبراير"_s, u"مارس"_s,   u"أبريل"_s,
                                    u"مايو"_s,   u"يونيو"_s,  u"يوليو"_s,  u"أغسطس"_s,
                                    u"سبتمبر"_s, u"أكتوبر"_s, u"نوفمبر"_s, u"ديسمبر"_s};
    // Shown on the reader's clock, whatever zone the backend wrote.
    const QDateTime local = lastSeen.toLocalTime();
    const QDate date = local.date();
    const QString head =
        u"آخر ظهور "_s + QString::number(date.day()) + u" "_s + months.at(date.month() - 1);
    // Another year shows the year in place of the time of day. Both years are taken in local time,
    // so they match the date printed.
    if (date.year() != now.toLocalTime().date().year())
        return head + u" "_s + QString::number(date.year());
    const int hour = local.time().hour();
    // Hour 0 becomes 12 and 15 becomes 3, while 12 stays. With minutes padded to two digits, 00:05
    // reads 12:05 with the morning mark and 15:07 reads 3:07 with the afternoon one.
    const int hour12 = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    return head + u" "_s + QString::number(hour12) + u":"_s +
           u"%1"_s.arg(local.time().minute(), 2, 10, QChar(u'0')) + u" "_s +
           (hour < 12 ? u"ص"_s : u"م"_s);
}

} // namespace halvio
