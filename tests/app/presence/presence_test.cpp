// Presence: the row model and last-seen text, the row a write sends, and two signed-in clients
// through halvio-backend (row mirror, application states, heartbeat, pings, hidden status,
// repeated starts).
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/presence/presence_api.h"
#include "app/presence/presence_service.h"
#include "app/presence/user_presence.h"
#include "platform/async/one_shot.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::test::waitFor;

namespace halvio {

namespace {

QCoro::Task<> broadcast(supabase::RealtimeChannel* channel, QString event, QJsonObject payload) {
    co_await channel->sendBroadcast(event, payload);
}

// A settings read held until the gate opens.
QCoro::Task<QJsonObject> settingsBehind(OneShot<> gate) {
    co_await gate;
    co_return QJsonObject{};
}

// The user's settings map through the settings calls.
QCoro::Task<QJsonObject> settingsMap(UserSettingsApi* settings) {
    const JsonRow row = co_await settings->fetchSettings();
    co_return row.map();
}

// A service driven alone whose every settings read waits on `gate`.
PresenceService::Options gatedOptions(OneShot<> gate) {
    PresenceService::Options options;
    options.followApplicationState = false;
    options.readSettings = [gate] { return settingsBehind(gate); };
    return options;
}

QDateTime utc(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

} // namespace

class PresenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // The model and texts.
    void rowConversion_data();
    void rowConversion();
    void onlineWindow_data();
    void onlineWindow();
    void lastSeenText_data();
    void lastSeenText();
    void writtenRow_data();
    void writtenRow();
    void pingAges();
    void pingSender_data();
    void pingSender();

    // Two clients through the backend.
    void onlineAwayOfflineBetweenClients();
    void applicationStateDrivesTheRow();
    void heartbeatWritesOnlyWhileActive();
    void pingsBetweenClients();
    void hiddenOnlineStatus();
    void secondStartLeaksNothing();
    void unmirroredUserIsFetched();

    // Leaving the session.
    void offlineBeforeSignOut_data();
    void offlineBeforeSignOut();
    void switchHandsPresenceOver();
    void sessionEndStopIsCapped();
    void serviceGoneWhileItWrites();

private:
    test::BackendHarness harness;
    test::BackendHarness::User userA;
    QString aId, bId;
    std::unique_ptr<test::SignedInClient> signedInB;
    supabase::SupabaseClient* clientB = nullptr;
    std::unique_ptr<PresenceService> presenceB;

    SupabaseService& facade() { return SupabaseService::instance(); }
    AccountsApi& accounts() { return test::processAccounts(); }
    // A's presence as the composition root builds it on the process's client.
    std::unique_ptr<UserSettingsApi> settingsA;
    std::unique_ptr<PresenceApi> pingsA;
    std::unique_ptr<PresenceService> serviceA;
    PresenceService& presenceA() { return *serviceA; }

    // The stored row of a user, read with the service key.
    QJsonObject storedRow(const QString& userId);
    void setSettingsA(const QJsonObject& values);
    // B's view of A (and A's of B) once the mirror shows the given status.
    static bool shows(PresenceService& viewer, const QString& userId, UserStatus status) {
        const auto p = viewer.getUserPresence(userId);
        return p && p->status == status;
    }
};

QJsonObject PresenceTest::storedRow(const QString& userId) {
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/user_presence?user_id=eq."_s + userId).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

void PresenceTest::setSettingsA(const QJsonObject& values) {
    UserSettingsApi settings(facade().client());
    QVERIFY(test::await(settings.updateSettings(values)).ok());
}

void PresenceTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    QVERIFY2(harness.valid(), "the backend fixture did not start");

    userA = harness.createUser(u"presence-a"_s);
    const auto userB = harness.createUser(u"presence-b"_s);
    QVERIFY(userA.valid() && userB.valid());
    aId = userA.id;
    bId = userB.id;

    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    QVERIFY(test::await(SupabaseService::initializeClient(settings)).ok());
    HALVIO_SIGN_IN(facade().client(), userA);
    QCOMPARE(facade().getCurrentUserId().value_or(QString()), aId);

    // The second account: its own client, driven through its lifecycle callback only.
    signedInB = std::make_unique<test::SignedInClient>(harness, userB);
    QVERIFY2(signedInB->ok(), qPrintable(signedInB->error()));
    clientB = &signedInB->client();
    PresenceService::Options options;
    options.followApplicationState = false;
    options.heartbeatInterval = 200ms;
    presenceB = std::make_unique<PresenceService>(*clientB, options);

    settingsA = std::make_unique<UserSettingsApi>(facade().client());
    pingsA = std::make_unique<PresenceApi>(facade().client(),
                                           PresenceApi::Options{.settings = settingsA.get()});
    PresenceService::Options optionsA;
    optionsA.readSettings = [settings = settingsA.get()] { return settingsMap(settings); };
    optionsA.pingedUserIds = &pingsA->onlineUserIdsNotifier();
    serviceA = std::make_unique<PresenceService>(facade().client(), optionsA);
    serviceA->followSessionEndsOf(facade());
    presenceA().setHeartbeatInterval(200ms);
}

void PresenceTest::cleanup() {
    if (presenceB && presenceB->isStarted())
        QVERIFY(test::await(presenceB->stopPresenceService()).ok());
    if (presenceA().isStarted())
        QVERIFY(test::await(presenceA().stopPresenceService()).ok());
    presenceA().setHeartbeatInterval(200ms);
}

// ---- Model ----

void PresenceTest::rowConversion_data() {
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<UserStatus>("status");
    QTest::addColumn<QDateTime>("lastSeen");

    const QDateTime now = utc(u"2026-12-15T10:00:00Z"_s);
    const QDateTime seen = utc(u"2026-12-15T09:58:00Z"_s);
    const QDateTime active = utc(u"2026-12-15T09:50:00Z"_s);
    QTest::newRow("status decides over is_online")
        << QJsonObject{{u"user_id"_s, u"u1"_s},
                       {u"status"_s, u"away"_s},
                       {u"is_online"_s, true},
                       {u"last_seen"_s, u"2026-12-15T09:58:00+00:00"_s}}
        << true << UserStatus::Away << seen;
    QTest::newRow("unknown status name is offline")
        << QJsonObject{{u"user_id"_s, u"u1"_s}, {u"status"_s, u"busy"_s}, {u"is_online"_s, true}}
        << true << UserStatus::Offline << now;
    QTest::newRow("no status, is_online true")
        << QJsonObject{{u"user_id"_s, u"u1"_s},
                       {u"status"_s, QJsonValue::Null},
                       {u"is_online"_s, true},
                       {u"last_activity"_s, u"2026-12-15 09:50:00.123456+00"_s}}
        << true << UserStatus::Online << active.addMSecs(123);
    QTest::newRow("no status, is_online as text is offline")
        << QJsonObject{{u"user_id"_s, u"u1"_s}, {u"is_online"_s, u"true"_s}} << true
        << UserStatus::Offline << now;
    QTest::newRow("server time with a zone offset")
        << QJsonObject{{u"user_id"_s, u"u1"_s},
                       {u"status"_s, u"online"_s},
                       {u"last_seen"_s, u"2026-12-15T12:58:00+03:00"_s}}
        << true << UserStatus::Online << seen;
    QTest::newRow("unreadable last_seen falls back to last_activity")
        << QJsonObject{{u"user_id"_s, u"u1"_s},
                       {u"status"_s, u"offline"_s},
                       {u"last_seen"_s, u"yesterday"_s},
                       {u"last_activity"_s, u"2026-12-15T09:50:00Z"_s}}
        << true << UserStatus::Offline << active;
    QTest::newRow("hidden time: the write time dates the status")
        << QJsonObject{{u"user_id"_s, u"u1"_s},
                       {u"status"_s, u"online"_s},
                       {u"last_seen"_s, QJsonValue::Null},
                       {u"last_activity"_s, QJsonValue::Null},
                       {u"updated_at"_s, u"2026-12-15T09:50:00Z"_s}}
        << true << UserStatus::Online << active;
    QTest::newRow("no user id") << QJsonObject{{u"status"_s, u"online"_s}} << false
                                << UserStatus::Offline << QDateTime();
    QTest::newRow("user id not text")
        << QJsonObject{{u"user_id"_s, 7}} << false << UserStatus::Offline << QDateTime();
}

void PresenceTest::rowConversion() {
    QFETCH(QJsonObject, row);
    QFETCH(bool, converts);
    QFETCH(UserStatus, status);
    QFETCH(QDateTime, lastSeen);
    const auto p = UserPresence::fromJson(row, utc(u"2026-12-15T10:00:00Z"_s));
    QCOMPARE(p.has_value(), converts);
    if (!p)
        return;
    QCOMPARE(p->userId, u"u1"_s);
    QCOMPARE(toString(p->status), toString(status));
    QCOMPARE(p->lastSeen.toUTC(), lastSeen);
    // The written form reads back as the same record, in UTC with Z.
    const QJsonObject json = p->toJson();
    QVERIFY(json.value(u"last_seen"_s).toString().endsWith(u'Z'));
    QCOMPARE(toString(UserPresence::fromJson(json)->status), toString(status));
    QCOMPARE(UserPresence::fromJson(json)->lastSeen, p->lastSeen.toUTC());
}

void PresenceTest::onlineWindow_data() {
    QTest::addColumn<UserStatus>("status");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<bool>("online");
    QTest::newRow("online 119 s ago") << UserStatus::Online << 119 << true;
    QTest::newRow("online 120 s ago") << UserStatus::Online << 120 << false;
    QTest::newRow("online, time ahead of the clock") << UserStatus::Online << -300 << true;
    QTest::newRow("away just now") << UserStatus::Away << 0 << false;
    QTest::newRow("offline just now") << UserStatus::Offline << 0 << false;
}

void PresenceTest::onlineWindow() {
    QFETCH(UserStatus, status);
    QFETCH(int, secondsAgo);
    QFETCH(bool, online);
    const QDateTime now = utc(u"2026-12-15T10:00:00Z"_s);
    UserPresence p;
    p.userId = u"u1"_s;
    p.status = status;
    p.lastSeen = now.addSecs(-secondsAgo);
    QCOMPARE(p.isOnline(now), online);
}

void PresenceTest::lastSeenText_data() {
    QTest::addColumn<QDateTime>("lastSeen");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");

    // Local times: the text is on the reader's clock.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::LocalTime);
    QTest::newRow("moments") << now.addSecs(-29) << now << u"نشط منذ لحظات"_s;
    QTest::newRow("ahead of the clock") << now.addSecs(90) << now << u"نشط منذ لحظات"_s;
    QTest::newRow("45 seconds") << now.addSecs(-45) << now << u"نشط منذ 45 ثانية"_s;
    QTest::newRow("59.9 seconds is seconds")
        << now.addMSecs(-59900) << now << u"نشط منذ 59 ثانية"_s;
    QTest::newRow("minutes") << now.addSecs(-(7 * 60 + 59)) << now << u"نشط منذ 7 دقيقة"_s;
    QTest::newRow("hours") << now.addSecs(-(23 * 3600 + 3599)) << now << u"نشط منذ 23 ساعة"_s;
    QTest::newRow("36 hours is yesterday") << now.addSecs(-36 * 3600) << now << u"نشط أمس"_s;
    QTest::newRow("days") << now.addDays(-6) << now << u"نشط منذ 6 أيام"_s;
    QTest::newRow("00:05 ten days ago") << QDateTime(QDate(2026, 12, 5), QTime(0, 5), Qt::LocalTime)
                                        << now << u"آخر ظهور 5 ديسمبر 12:05 ص"_s;
    QTest::newRow("noon is afternoon") << QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::LocalTime)
                                       << now << u"آخر ظهور 1 مارس 12:30 م"_s;
    QTest::newRow("evening") << QDateTime(QDate(2026, 1, 20), QTime(23, 7), Qt::LocalTime) << now
                             << u"آخر ظهور 20 يناير 11:07 م"_s;
    QTest::newRow("another year") << QDateTime(QDate(2025, 12, 31), QTime(22, 0), Qt::LocalTime)
                                  << QDateTime(QDate(2026, 1, 9), QTime(10, 0), Qt::LocalTime)
                                  << u"آخر ظهور 31 ديسمبر 2025"_s;
    // A time the backend wrote in UTC is shown on the local clock.
    const QDateTime utcSeen(QDate(2026, 6, 1), QTime(21, 45), Qt::UTC);
    const QDateTime local = utcSeen.toLocalTime();
    const int h = local.time().hour();
    QTest::newRow("UTC time shown locally")
        << utcSeen << now
        << u"آخر ظهور %1 %2 %3:%4 %5"_s.arg(local.date().day())
               .arg(local.date().month() == 6 ? u"يونيو"_s : u"يوليو"_s)
               .arg(h == 0 ? 12 : (h > 12 ? h - 12 : h))
               .arg(local.time().minute(), 2, 10, QChar(u'0'))
               .arg(h < 12 ? u"ص"_s : u"م"_s);
}

void PresenceTest::lastSeenText() {
    QFETCH(QDateTime, lastSeen);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(PresenceService::lastSeenText(lastSeen, now), text);
}

void PresenceTest::writtenRow_data() {
    QTest::addColumn<UserStatus>("status");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<bool>("isOnline");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("timed");

    const QJsonObject shown{{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}};
    QTest::newRow("online, all shown")
        << UserStatus::Online << shown << true << u"online"_s << true;
    QTest::newRow("away is not online") << UserStatus::Away << shown << false << u"away"_s << true;
    QTest::newRow("hidden online status, still timed")
        << UserStatus::Online
        << QJsonObject{{u"show_online_status"_s, false}, {u"show_last_seen"_s, true}} << false
        << u"offline"_s << true;
    QTest::newRow("hidden status hides away too")
        << UserStatus::Away << QJsonObject{{u"show_online_status"_s, false}} << false
        << u"offline"_s << true;
    QTest::newRow("hidden last seen")
        << UserStatus::Online
        << QJsonObject{{u"show_online_status"_s, true}, {u"show_last_seen"_s, false}} << true
        << u"online"_s << false;
    QTest::newRow("unreadable switch: both on")
        << UserStatus::Online
        << QJsonObject{{u"show_online_status"_s, u"no"_s}, {u"show_last_seen"_s, false}} << true
        << u"online"_s << true;
    QTest::newRow("missing switches: both on")
        << UserStatus::Online << QJsonObject{} << true << u"online"_s << true;
}

void PresenceTest::writtenRow() {
    QFETCH(UserStatus, status);
    QFETCH(QJsonObject, settings);
    QFETCH(bool, isOnline);
    QFETCH(QString, stored);
    QFETCH(bool, timed);
    const QDateTime now(QDate(2026, 12, 15), QTime(13, 0), Qt::LocalTime);
    const QJsonObject row = PresenceService::_presenceRow(u"u1"_s, status, settings, now);
    QCOMPARE(row.value(u"user_id"_s).toString(), u"u1"_s);
    QCOMPARE(row.value(u"is_online"_s).toBool(), isOnline);
    QCOMPARE(row.value(u"status"_s).toString(), stored);
    const QString sent = now.toUTC().toString(Qt::ISODateWithMs);
    QVERIFY(sent.endsWith(u'Z'));
    QCOMPARE(row.value(u"updated_at"_s).toString(), sent);
    QCOMPARE(row.contains(u"last_seen"_s), timed);
    QCOMPARE(row.contains(u"last_activity"_s), timed);
    if (timed)
        QCOMPARE(row.value(u"last_seen"_s).toString(), sent);
}

// Only the sender the backend stamped counts, and only when the ping speaks for it.
void PresenceTest::pingSender_data() {
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("sender"); // "" for none

    auto ping = [](const QJsonValue& sender, const QJsonValue& uid) {
        QJsonObject m{{u"type"_s, u"broadcast"_s},
                      {u"event"_s, u"ping"_s},
                      {u"payload"_s, QJsonObject{{u"uid"_s, uid}}}};
        if (!sender.isUndefined())
            m.insert(u"sender_id"_s, sender);
        return m;
    };
    QTest::newRow("verified") << ping(u"u1"_s, u"u1"_s) << u"u1"_s;
    QTest::newRow("speaks for someone else") << ping(u"u2"_s, u"u1"_s) << QString();
    QTest::newRow("no stamped sender") << ping(QJsonValue::Undefined, u"u1"_s) << QString();
    QTest::newRow("anonymous sender") << ping(QJsonValue::Null, u"u1"_s) << QString();
    QTest::newRow("uid not text") << ping(u"42"_s, 42) << QString();
    QTest::newRow("empty sender") << ping(u""_s, u""_s) << QString();
}

void PresenceTest::pingSender() {
    QFETCH(QJsonObject, message);
    QFETCH(QString, sender);
    QCOMPARE(PresenceApi::_pingSender(message).value_or(QString()), sender);
}

// The ping set: entries up to the maximum age stay; a held row overrides it.
void PresenceTest::pingAges() {
    PresenceApi& s = *pingsA;
    const auto savedAge = s.presencePingMaxAge();
    s.setPresencePingMaxAge(120s);
    s.clearPings();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    s._registerPing(u"p100"_s, now.addSecs(-100));
    s._registerPing(u"p120"_s, now.addSecs(-120));
    s._registerPing(u"p121"_s, now.addSecs(-121));
    s._cleanupPings(now);
    QCOMPARE(s.onlineUserIdsNotifier().value(), (QSet<QString>{u"p100"_s, u"p120"_s}));

    // p100 has no row: the ping answers. p120 holds an away row: never online.
    auto map = presenceA().m_presences.value();
    UserPresence away;
    away.userId = u"p120"_s;
    away.status = UserStatus::Away;
    away.lastSeen = now;
    map.insert(away.userId, away);
    presenceA().m_presences.set(map);
    QVERIFY(presenceA().isUserOnline(u"p100"_s));
    QCOMPARE(presenceA().formatLastSeen(u"p100"_s), u"نشط الآن"_s);
    QVERIFY(!presenceA().isUserOnline(u"p120"_s));
    QVERIFY(!presenceA().isUserOnline(u"p121"_s));

    s.clearPings();
    s._cleanupPings();
    s.setPresencePingMaxAge(savedAge);
}

// ---- Two clients through the backend ----

void PresenceTest::onlineAwayOfflineBetweenClients() {
    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    QVERIFY(presenceA().isStarted() && presenceB->isStarted());

    // Each mirror sees the other online.
    QVERIFY2(waitFor([&] { return presenceA().isUserOnline(bId); }, 10000), "A never saw B");
    QVERIFY2(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000), "B never saw A");
    QCOMPARE(presenceA().formatLastSeen(bId), u"نشط الآن"_s);

    // B's window loses focus: away, no longer online.
    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Inactive);
    QVERIFY2(waitFor([&] { return shows(presenceA(), bId, UserStatus::Away); }, 10000),
             "B did not turn away");
    QVERIFY(!presenceA().isUserOnline(bId));
    QCOMPARE(presenceA().formatLastSeen(bId), u"نشط منذ لحظات"_s);

    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);
    QVERIFY(waitFor([&] { return presenceA().isUserOnline(bId); }, 10000));

    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Hidden);
    QVERIFY(waitFor([&] { return shows(presenceA(), bId, UserStatus::Offline); }, 10000));
    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);
    QVERIFY(waitFor([&] { return presenceA().isUserOnline(bId); }, 10000));

    // B stops (its shell is gone): offline for A; the stored row says so too.
    QVERIFY(test::await(presenceB->stopPresenceService()).ok());
    QVERIFY(waitFor([&] { return shows(presenceA(), bId, UserStatus::Offline); }, 10000));
    const QJsonObject row = storedRow(bId);
    QCOMPARE(row.value(u"is_online"_s).toBool(true), false);
    QCOMPARE(row.value(u"status"_s).toString(), u"offline"_s);

    // A stopped service ignores lifecycle changes.
    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);
    QVERIFY(test::staysTrue(
        [&] { return storedRow(bId).value(u"status"_s).toString() == u"offline"_s; }, 600ms));
}

// The process's service follows QGuiApplication's state; a service made to be driven alone
// does not.
void PresenceTest::applicationStateDrivesTheRow() {
    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
    QVERIFY(waitFor([&] { return presenceA().isUserOnline(bId); }, 10000));

    // The desktop reports a window without focus as inactive.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY2(waitFor([&] { return shows(*presenceB, aId, UserStatus::Away); }, 10000),
             "A did not turn away when the application went inactive");
    QVERIFY(test::staysTrue([&] { return presenceA().isUserOnline(bId); }, 400ms));

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    QVERIFY(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    // Stopped, the service no longer follows the application.
    QVERIFY(test::await(presenceA().stopPresenceService()).ok());
    QVERIFY(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(test::staysTrue(
        [&] { return storedRow(aId).value(u"status"_s).toString() == u"offline"_s; }, 600ms));
}

void PresenceTest::heartbeatWritesOnlyWhileActive() {
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    auto updatedAt = [&] { return storedRow(bId).value(u"updated_at"_s).toString(); };

    // Active: every tick (200 ms) writes again.
    const QString first = updatedAt();
    QVERIFY(!first.isEmpty());
    QVERIFY2(waitFor([&] { return updatedAt() != first; }, 5000), "no heartbeat write");

    // Inactive: one away write, then ticks write nothing.
    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Inactive);
    QVERIFY(waitFor([&] { return storedRow(bId).value(u"status"_s) == u"away"_s; }, 5000));
    // A write already in flight may still land; then six heartbeat intervals write nothing.
    QVERIFY2(test::settles(updatedAt, 1200ms, 10s), "heartbeat kept writing while inactive");
    QCOMPARE(storedRow(bId).value(u"status"_s).toString(), u"away"_s);

    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);
    QVERIFY(waitFor([&] { return storedRow(bId).value(u"status"_s) == u"online"_s; }, 5000));
    const QString back = updatedAt();
    QVERIFY2(waitFor([&] { return updatedAt() != back; }, 5000), "heartbeat did not resume");
}

void PresenceTest::pingsBetweenClients() {
    PresenceApi& s = *pingsA;
    s.setPresencePingInterval(300ms);
    s.setPresencePingMaxAge(1500ms);

    // B listens on the same private channel as a plain client and pings as B.
    QList<QJsonObject> fromA;
    QStringList statuses;
    supabase::RealtimeChannelConfig config;
    config.broadcastSelf = false;
    config.isPrivate = true;
    supabase::RealtimeChannel* channel = clientB->channel(u"presence"_s, config);
    channel
        ->onBroadcast(u"ping"_s,
                      [&](const QJsonObject& m) {
                          const QJsonObject payload = m.value(u"payload"_s).toObject();
                          if (payload.value(u"uid"_s) == aId)
                              fromA.append(payload);
                      })
        .subscribe([&](supabase::RealtimeSubscribeStatus st, const QString&) {
            statuses.append(supabase::toString(st));
        });
    // The listeners above hold this frame: a failed check must not leave them to a later case.
    const auto removeChannel = qScopeGuard([&] { clientB->removeChannel(channel); });
    QVERIFY(waitFor([&] { return statuses.contains(u"SUBSCRIBED"_s); }, 10000));

    // Someone without an account hears no ping, on the public topic or the private one.
    supabase::SupabaseClientOptions noSession;
    noSession.auth.persistSession = false; // the process's stored session is not theirs
    supabase::SupabaseClient anonymous(harness.backend().url, harness.backend().anonKey, noSession);
    supabase::SupabaseClient anonymousPrivately(harness.backend().url, harness.backend().anonKey,
                                                noSession);
    int heardByAnonymous = 0;
    QStringList anonymousPrivate;
    anonymous.channel(u"presence"_s)
        ->onBroadcast(u"ping"_s, [&](const QJsonObject&) { ++heardByAnonymous; })
        .subscribe();
    supabase::RealtimeChannelConfig privateConfig;
    privateConfig.isPrivate = true;
    anonymousPrivately.channel(u"presence"_s, privateConfig)
        ->onBroadcast(u"ping"_s, [&](const QJsonObject&) { ++heardByAnonymous; })
        .subscribe([&](supabase::RealtimeSubscribeStatus st, const QString&) {
            anonymousPrivate.append(supabase::toString(st));
        });

    s.initPresence();
    QVERIFY(s.presenceChannel());
    const QPointer<supabase::RealtimeChannel> first = s.presenceChannel();
    s.initPresence(); // already running: nothing new
    QVERIFY(s.presenceChannel() == first);

    QVERIFY2(waitFor([&] { return fromA.size() >= 2; }, 10000), "no pings from A");
    const QString ts = fromA.last().value(u"ts"_s).toString();
    QVERIFY2(ts.endsWith(u'Z'), qPrintable(ts));
    QVERIFY(
        qAbs(QDateTime::fromString(ts, Qt::ISODateWithMs).secsTo(QDateTime::currentDateTimeUtc())) <
        30);
    QVERIFY(s.onlineUserIdsNotifier().value().contains(aId));
    QCOMPARE(heardByAnonymous, 0);
    QVERIFY(!anonymousPrivate.contains(u"SUBSCRIBED"_s));

    // Pings heard from A may have gone over REST before A's own join: B's single ping below
    // needs A listening.
    QVERIFY(waitFor(
        [&] {
            return s.presenceChannel() &&
                   s.presenceChannel()->state() == supabase::RealtimeChannel::State::Joined;
        },
        10000));

    // B pings: A counts B online while pings come, and drops B once they stop.
    auto ping = [&] {
        const QJsonObject payload{{u"uid"_s, bId},
                                  {u"ts"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        return test::await(broadcast(channel, u"ping"_s, payload)).ok();
    };
    QVERIFY(ping());
    QVERIFY(waitFor([&] { return s.onlineUserIdsNotifier().value().contains(bId); }, 5000));
    // A ping without a text uid is ignored, and one speaking for another user counts for nobody.
    QVERIFY(test::await(broadcast(channel, u"ping"_s, QJsonObject{{u"uid"_s, 42}})).ok());
    const QString forged = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(test::await(broadcast(channel, u"ping"_s, QJsonObject{{u"uid"_s, forged}})).ok());
    QVERIFY(test::staysTrue([&] { return !s.onlineUserIdsNotifier().value().contains(forged); },
                            300ms));
    QVERIFY2(waitFor([&] { return !s.onlineUserIdsNotifier().value().contains(bId); }, 5000),
             "a silent user stayed online");
    // Clients of other tests ping on the same channel: only A's and B's own ids are checked.
    QVERIFY(!s.onlineUserIdsNotifier().value().contains(forged));
    QVERIFY(waitFor([&] { return s.onlineUserIdsNotifier().value().contains(aId); }, 5000));

    // A hides the online status: A's pings stop and A leaves A's own set.
    setSettingsA({{u"show_online_status"_s, false}});
    QVERIFY(waitFor([&] { return !s.onlineUserIdsNotifier().value().contains(aId); }, 5000));
    // A ping sent before the change may still be on its way; then none comes.
    QVERIFY2(test::settles([&] { return fromA.size(); }, 1200ms, 10s), "A kept pinging");
    const qsizetype seen = fromA.size();

    setSettingsA({{u"show_online_status"_s, true}});
    QVERIFY(waitFor([&] { return fromA.size() > seen; }, 5000));
}

void PresenceTest::hiddenOnlineStatus() {
    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    // Hidden while the heartbeat runs: B sees A offline, and nothing in A's row ticks any more
    // (a refreshed row would tell that A is around).
    setSettingsA({{u"show_online_status"_s, false}, {u"show_last_seen"_s, true}});
    QVERIFY2(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000),
             "A still shown while hiding the online status");
    // A heartbeat that read the settings before the change may still land; then six heartbeat
    // intervals change nothing.
    QVERIFY2(test::settles([&] { return storedRow(aId); }, 1200ms, 10s), "A's row kept ticking");
    const QJsonObject hidden = storedRow(aId);
    QCOMPARE(hidden.value(u"is_online"_s).toBool(true), false);
    QVERIFY(!presenceB->isUserOnline(aId));

    // A state change still writes: last_seen moves (the user shows it), updated_at does not.
    presenceA().didChangeAppLifecycleState(PresenceService::LifecycleState::Inactive);
    QVERIFY(waitFor(
        [&] { return storedRow(aId).value(u"last_seen"_s) != hidden.value(u"last_seen"_s); },
        5000));
    QCOMPARE(storedRow(aId).value(u"updated_at"_s), hidden.value(u"updated_at"_s));
    // Away while hidden stays offline too.
    QCOMPARE(storedRow(aId).value(u"status"_s).toString(), u"offline"_s);
    presenceA().didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);

    // The online report of the chats list does not reveal A either.
    QVERIFY(test::await(pingsA->updateUserPresence()).ok());
    QCOMPARE(storedRow(aId).value(u"is_online"_s).toBool(true), false);
    QCOMPARE(storedRow(aId).value(u"status"_s).toString(), u"offline"_s);
    QCOMPARE(storedRow(aId).value(u"updated_at"_s), hidden.value(u"updated_at"_s));

    // Last seen hidden as well: no time is left in the row, even against a client that sends
    // one, and B shows none.
    setSettingsA({{u"show_last_seen"_s, false}});
    QVERIFY(waitFor([&] { return storedRow(aId).value(u"last_seen"_s).isNull(); }, 5000));
    QVERIFY2(waitFor([&] { return presenceB->formatLastSeen(aId).isEmpty(); }, 10000),
             qPrintable(presenceB->formatLastSeen(aId)));
    const QJsonObject frozen = storedRow(aId);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QVERIFY(test::await([](supabase::SupabaseClient& c, QJsonObject row) -> QCoro::Task<> {
                co_await c.from(u"user_presence"_s).upsert(row);
            }(facade().client(), QJsonObject{{u"user_id"_s, aId},
                                             {u"is_online"_s, true},
                                             {u"status"_s, u"online"_s},
                                             {u"last_seen"_s, now},
                                             {u"last_activity"_s, now},
                                             {u"updated_at"_s, now}}))
                .ok());
    const QJsonObject forced = storedRow(aId);
    QVERIFY(forced.value(u"last_seen"_s).isNull());
    QVERIFY(forced.value(u"last_activity"_s).isNull());
    QCOMPARE(forced.value(u"updated_at"_s), frozen.value(u"updated_at"_s));
    QCOMPARE(forced.value(u"is_online"_s).toBool(true), false);

    // Shown again: A is online for B at the next write.
    setSettingsA({{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}});
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
    QVERIFY(test::await(pingsA->updateUserPresence()).ok());
    QCOMPARE(storedRow(aId).value(u"status"_s).toString(), u"online"_s);
}

// Starting again without a stop (a second shell) must not leave a timer writing "online" after
// the stop, nor open a second mirror.
void PresenceTest::secondStartLeaksNothing() {
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    // Two starts racing each other.
    bool a = false, b = false;
    QCoro::connect(presenceB->startPresenceService(), this, [&] { a = true; });
    QCoro::connect(presenceB->startPresenceService(), this, [&] { b = true; });
    QVERIFY(waitFor([&] { return a && b; }, 10000));

    QCOMPARE(presenceB->findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(presenceB->findChildren<supabase::RealtimeTableStream*>().size(), 1);

    QVERIFY(test::await(presenceB->stopPresenceService()).ok());
    // Six heartbeat intervals after the stop's own write change nothing.
    QVERIFY2(test::settles([&] { return storedRow(bId); }, 1200ms, 10s), "B kept writing");
    const QJsonObject stopped = storedRow(bId);
    QCOMPARE(stopped.value(u"status"_s).toString(), u"offline"_s);

    // The mirror keeps running after the stop and still follows others.
    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
}

// A viewer without the mirror reads a user's row on first ask; only "is_online" counts there.
void PresenceTest::unmirroredUserIsFetched() {
    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    presenceA().didChangeAppLifecycleState(PresenceService::LifecycleState::Inactive);
    QVERIFY(waitFor([&] { return storedRow(aId).value(u"status"_s) == u"away"_s; }, 5000));

    PresenceService::Options options;
    options.followApplicationState = false;
    PresenceService viewer(*clientB, options);
    QCOMPARE(viewer.formatLastSeen(aId), u"جاري التحميل..."_s);
    QVERIFY(waitFor([&] { return viewer.getUserPresence(aId).has_value(); }, 5000));
    QCOMPARE(toString(viewer.getUserPresence(aId)->status), u"offline"_s);
    QCOMPARE(viewer.formatLastSeen(aId), u"نشط منذ لحظات"_s);
    QVERIFY(viewer.getLastSeen(aId).has_value());

    // Nobody by that id: nothing is held, the next ask reads again.
    const QString nobody = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QCOMPARE(viewer.formatLastSeen(nobody), u"جاري التحميل..."_s);
    QVERIFY(test::staysTrue([&] { return !viewer.getUserPresence(nobody); }, 500ms));
    QVERIFY(!viewer.isUserOnline(nobody));
    QCOMPARE(viewer.formatLastSeen(nobody), u"جاري التحميل..."_s);
}

// ---- Leaving the session ----

void PresenceTest::offlineBeforeSignOut_data() {
    QTest::addColumn<bool>("addAnother");
    QTest::newRow("sign-out") << false;
    QTest::newRow("sign-out to add another account") << true;
}

// The row is written offline while the session can still write it: afterwards the client has
// no right to touch it any more.
void PresenceTest::offlineBeforeSignOut() {
    QFETCH(bool, addAnother);
    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    const auto out =
        test::await(addAnother ? accounts().logoutAndAddNewAccount() : accounts().signOut());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    QVERIFY(!facade().getCurrentUserId());
    QVERIFY(!presenceA().isStarted());
    QVERIFY2(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000),
             "B still sees A after A signed out");
    const QJsonObject row = storedRow(aId);
    QCOMPARE(row.value(u"is_online"_s).toBool(true), false);
    QCOMPARE(row.value(u"status"_s).toString(), u"offline"_s);

    HALVIO_SIGN_IN(facade().client(), userA);
}

// A switch leaves the earlier account offline and brings the new one online, both ways.
void PresenceTest::switchHandsPresenceOver() {
    const auto userC = harness.createUser(u"presence-c"_s);
    QVERIFY(userC.valid());
    HALVIO_SIGN_IN(facade().client(), userC);
    QVERIFY(test::await(accounts().saveCurrentUserAsLinkedAccount()).ok());
    HALVIO_SIGN_IN(facade().client(), userA);

    QVERIFY(test::await(presenceA().startPresenceService()).ok());
    QVERIFY(test::await(presenceB->startPresenceService()).ok());
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    // The call holds the id, a local, by reference: a late end is waited out.
    const auto switched = test::awaitLocal(accounts().switchToAccount(userC.id), 30s);
    QVERIFY2(switched.ok(), qPrintable(switched.describe()));
    QCOMPARE(facade().getCurrentUserId().value_or(QString()), userC.id);
    QVERIFY2(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000),
             "the account switched away from stayed online");
    QVERIFY2(waitFor([&] { return presenceB->isUserOnline(userC.id); }, 10000),
             "the account switched to did not come online");
    QVERIFY(presenceA().isStarted());

    const auto back = test::await(accounts().switchToAccount(aId), 30s);
    QVERIFY2(back.ok(), qPrintable(back.describe()));
    QCOMPARE(facade().getCurrentUserId().value_or(QString()), aId);
    QVERIFY(waitFor([&] { return shows(*presenceB, userC.id, UserStatus::Offline); }, 10000));
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
}

// A write that does not come back never holds the sign-out up; it still lands afterwards, in
// order, so the row ends offline.
void PresenceTest::sessionEndStopIsCapped() {
    test::SignedInClient d(harness, harness.createUser(u"presence-d"_s));
    QVERIFY2(d.ok(), qPrintable(d.error()));
    OneShot<> gate;
    const PresenceService::Options options = gatedOptions(gate);
    PresenceService service(d.client(), options);

    const auto started = test::start(service.startPresenceService());
    QVERIFY(service.isStarted());
    // Without the cap this would wait on the gate for ever.
    const auto stopped = test::await(service.stopBeforeSessionEnds(300ms), 5s);
    QVERIFY2(stopped.ok(), qPrintable(stopped.describe()));
    QVERIFY(!service.isStarted());

    gate.resolve();
    QVERIFY(started->wait(10s));
    QVERIFY(
        waitFor([&] { return storedRow(d.userId()).value(u"status"_s).toString() == u"offline"_s; },
                10000));
}

// The service destroyed with one write running and one waiting: the waiting caller is let go,
// the running one ends without touching the service.
void PresenceTest::serviceGoneWhileItWrites() {
    test::SignedInClient d(harness, harness.createUser(u"presence-e"_s));
    QVERIFY2(d.ok(), qPrintable(d.error()));
    OneShot<> gate;
    const PresenceService::Options options = gatedOptions(gate);
    auto service = std::make_unique<PresenceService>(d.client(), options);

    const auto started = test::start(service->startPresenceService());
    const auto stopped = test::start(service->stopPresenceService());
    service.reset();
    QVERIFY2(stopped->wait(5s), "a waiting write was left suspended");
    QVERIFY(stopped->ok());
    gate.resolve();
    QVERIFY(started->wait(5s));
    QVERIFY(started->ok());
}

} // namespace halvio

HALVIO_TEST_MAIN(halvio::PresenceTest)
#include "presence_test.moc"
