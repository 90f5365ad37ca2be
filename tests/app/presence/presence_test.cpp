// Presence: the row model and last-seen text, the row a write sends, and two signed-in clients
// through halvio-backend (row mirror, application states, heartbeat, pings, hidden status,
// repeated starts).
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/presence/presence_api.h"
#include "app/presence/presence_service.h"
#include "app/presence/user_presence.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/test_backend.h"
#include "tests/support/test_support.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::test::waitFor;

namespace halvio {

namespace {

const QString password = u"halvio-demo-2026"_s;

// Runs a task to its end with a bounded wait; false when it did not finish or threw.
bool run(QCoro::Task<> task, int timeoutMs = 15000) {
    auto done = std::make_shared<int>(0); // 1 finished, 2 threw
    auto wrap = [](QCoro::Task<> t, std::shared_ptr<int> d) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            *d = 1;
        } catch (...) {
            *d = 2;
        }
    };
    QCoro::connect(wrap(std::move(task), done), qApp, [] {});
    waitFor([&] { return *done != 0; }, timeoutMs);
    return *done == 1;
}

QCoro::Task<> signIn(supabase::AuthClient& auth, QString email) {
    co_await auth.signInWithPassword(email, password);
}

QCoro::Task<> broadcast(supabase::RealtimeChannel* channel, QString event, QJsonObject payload) {
    co_await channel->sendBroadcast(event, payload);
}

QCoro::Task<> send(supabase::HttpTransport& transport, supabase::HttpRequest request,
                   QByteArray& answer) {
    answer = (co_await transport.send(request)).body;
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

private:
    test::TestBackend backend;
    QString aId, bId;
    std::unique_ptr<supabase::SupabaseClient> clientB;
    std::unique_ptr<PresenceService> presenceB;

    SupabaseService& facade() { return SupabaseService::instance(); }
    PresenceService& presenceA() { return PresenceService::instance(); }

    QJsonValue admin(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    QString createUser(const QString& email);
    // The stored row of a user, read with the service key.
    QJsonObject storedRow(const QString& userId);
    void setSettingsA(const QJsonObject& values);
    // B's view of A (and A's of B) once the mirror shows the given status.
    static bool shows(PresenceService& viewer, const QString& userId, UserStatus status) {
        const auto p = viewer.getUserPresence(userId);
        return p && p->status == status;
    }
};

QJsonValue PresenceTest::admin(const QByteArray& method, const QString& path,
                               const QJsonObject& body) {
    supabase::HttpTransport transport(backend.anonKey, nullptr);
    supabase::HttpRequest request;
    request.method = method;
    request.url = backend.url.toUtf8() + path.toUtf8();
    request.bearer = backend.serviceKey;
    request.setHeader("apikey", backend.serviceKey.toUtf8());
    request.setHeader("Content-Type", "application/json");
    if (!body.isEmpty())
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray answer;
    run(send(transport, request, answer));
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QString PresenceTest::createUser(const QString& email) {
    return admin("POST", u"/auth/v1/admin/users"_s,
                 {{u"email"_s, email}, {u"password"_s, password}, {u"email_confirm"_s, true}})
        .toObject()
        .value(u"id"_s)
        .toString();
}

QJsonObject PresenceTest::storedRow(const QString& userId) {
    const QJsonArray rows =
        admin("GET", u"/rest/v1/user_presence?user_id=eq."_s + userId).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

void PresenceTest::setSettingsA(const QJsonObject& values) {
    QVERIFY(run(facade().updateSettings(values)));
}

void PresenceTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    backend = test::testBackend();
    QVERIFY2(backend.valid(), "the backend fixture did not start");

    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString aEmail = u"presence-a-"_s + tag + u"@example.com"_s;
    const QString bEmail = u"presence-b-"_s + tag + u"@example.com"_s;
    aId = createUser(aEmail);
    bId = createUser(bEmail);
    QVERIFY(!aId.isEmpty() && !bId.isEmpty());

    BackendSettings settings;
    settings.url = backend.url;
    settings.anonKey = backend.anonKey;
    settings.local = true;
    QVERIFY(run(SupabaseService::initializeClient(settings)));
    QVERIFY(run(signIn(facade().client().auth(), aEmail)));
    QCOMPARE(facade().getCurrentUserId().value_or(QString()), aId);

    // The second account: its own client, driven through its lifecycle callback only.
    clientB = std::make_unique<supabase::SupabaseClient>(backend.url, backend.anonKey);
    waitFor([&] { return clientB->auth().isInitialized(); }, 5000);
    QVERIFY(run(signIn(clientB->auth(), bEmail)));
    PresenceService::Options options;
    options.followApplicationState = false;
    options.heartbeatInterval = 200ms;
    presenceB = std::make_unique<PresenceService>(*clientB, options);
    presenceA().setHeartbeatInterval(200ms);
}

void PresenceTest::cleanup() {
    if (presenceB && presenceB->isStarted())
        QVERIFY(run(presenceB->stopPresenceService()));
    if (presenceA().isStarted())
        QVERIFY(run(presenceA().stopPresenceService()));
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
    PresenceApi& s = PresenceApi::instance();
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
    auto map = presenceA()._presences.value();
    UserPresence away;
    away.userId = u"p120"_s;
    away.status = UserStatus::Away;
    away.lastSeen = now;
    map.insert(away.userId, away);
    presenceA()._presences.set(map);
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
    QVERIFY(run(presenceA().startPresenceService()));
    QVERIFY(run(presenceB->startPresenceService()));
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
    QVERIFY(run(presenceB->stopPresenceService()));
    QVERIFY(waitFor([&] { return shows(presenceA(), bId, UserStatus::Offline); }, 10000));
    const QJsonObject row = storedRow(bId);
    QCOMPARE(row.value(u"is_online"_s).toBool(true), false);
    QCOMPARE(row.value(u"status"_s).toString(), u"offline"_s);

    // A stopped service ignores lifecycle changes.
    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);
    QTest::qWait(600);
    QCOMPARE(storedRow(bId).value(u"status"_s).toString(), u"offline"_s);
}

// The process's service follows QGuiApplication's state; a service made to be driven alone
// does not.
void PresenceTest::applicationStateDrivesTheRow() {
    QVERIFY(run(presenceA().startPresenceService()));
    QVERIFY(run(presenceB->startPresenceService()));
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
    QVERIFY(waitFor([&] { return presenceA().isUserOnline(bId); }, 10000));

    // The desktop reports a window without focus as inactive.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY2(waitFor([&] { return shows(*presenceB, aId, UserStatus::Away); }, 10000),
             "A did not turn away when the application went inactive");
    QTest::qWait(400);
    QVERIFY(presenceA().isUserOnline(bId));

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    QVERIFY(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    // Stopped, the service no longer follows the application.
    QVERIFY(run(presenceA().stopPresenceService()));
    QVERIFY(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(600);
    QCOMPARE(storedRow(aId).value(u"status"_s).toString(), u"offline"_s);
}

void PresenceTest::heartbeatWritesOnlyWhileActive() {
    QVERIFY(run(presenceB->startPresenceService()));
    auto updatedAt = [&] { return storedRow(bId).value(u"updated_at"_s).toString(); };

    // Active: every tick (200 ms) writes again.
    const QString first = updatedAt();
    QVERIFY(!first.isEmpty());
    QVERIFY2(waitFor([&] { return updatedAt() != first; }, 5000), "no heartbeat write");

    // Inactive: one away write, then ticks write nothing.
    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Inactive);
    QVERIFY(waitFor([&] { return storedRow(bId).value(u"status"_s) == u"away"_s; }, 5000));
    QTest::qWait(300); // a write already in flight may still land
    const QString away = updatedAt();
    QTest::qWait(1200);
    QCOMPARE(updatedAt(), away);
    QCOMPARE(storedRow(bId).value(u"status"_s).toString(), u"away"_s);

    presenceB->didChangeAppLifecycleState(PresenceService::LifecycleState::Resumed);
    QVERIFY(waitFor([&] { return storedRow(bId).value(u"status"_s) == u"online"_s; }, 5000));
    const QString back = updatedAt();
    QVERIFY2(waitFor([&] { return updatedAt() != back; }, 5000), "heartbeat did not resume");
}

void PresenceTest::pingsBetweenClients() {
    PresenceApi& s = PresenceApi::instance();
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
    QVERIFY(waitFor([&] { return statuses.contains(u"SUBSCRIBED"_s); }, 10000));

    // Someone without an account hears no ping, on the public topic or the private one.
    supabase::SupabaseClientOptions noSession;
    noSession.auth.persistSession = false; // the process's stored session is not theirs
    supabase::SupabaseClient anonymous(backend.url, backend.anonKey, noSession);
    supabase::SupabaseClient anonymousPrivately(backend.url, backend.anonKey, noSession);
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

    // B pings: A counts B online while pings come, and drops B once they stop.
    auto ping = [&] {
        const QJsonObject payload{{u"uid"_s, bId},
                                  {u"ts"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        return run(broadcast(channel, u"ping"_s, payload));
    };
    QVERIFY(ping());
    QVERIFY(waitFor([&] { return s.onlineUserIdsNotifier().value().contains(bId); }, 5000));
    // A ping without a text uid is ignored, and one speaking for another user counts for nobody.
    QVERIFY(run(broadcast(channel, u"ping"_s, QJsonObject{{u"uid"_s, 42}})));
    const QString forged = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(run(broadcast(channel, u"ping"_s, QJsonObject{{u"uid"_s, forged}})));
    QTest::qWait(300);
    QVERIFY(!s.onlineUserIdsNotifier().value().contains(forged));
    QVERIFY2(waitFor([&] { return !s.onlineUserIdsNotifier().value().contains(bId); }, 5000),
             "a silent user stayed online");
    QCOMPARE(s.onlineUserIdsNotifier().value(), QSet<QString>{aId});

    // A hides the online status: A's pings stop and A leaves A's own set.
    setSettingsA({{u"show_online_status"_s, false}});
    QVERIFY(waitFor([&] { return !s.onlineUserIdsNotifier().value().contains(aId); }, 5000));
    QTest::qWait(400); // a ping sent before the change may still be on its way
    const qsizetype seen = fromA.size();
    QTest::qWait(1200);
    QCOMPARE(fromA.size(), seen);

    setSettingsA({{u"show_online_status"_s, true}});
    QVERIFY(waitFor([&] { return fromA.size() > seen; }, 5000));
    clientB->removeChannel(channel);
}

void PresenceTest::hiddenOnlineStatus() {
    QVERIFY(run(presenceA().startPresenceService()));
    QVERIFY(run(presenceB->startPresenceService()));
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));

    // Hidden while the heartbeat runs: B sees A offline, and nothing in A's row ticks any more
    // (a refreshed row would tell that A is around).
    setSettingsA({{u"show_online_status"_s, false}, {u"show_last_seen"_s, true}});
    QVERIFY2(waitFor([&] { return shows(*presenceB, aId, UserStatus::Offline); }, 10000),
             "A still shown while hiding the online status");
    QTest::qWait(400); // a heartbeat that read the settings before the change
    const QJsonObject hidden = storedRow(aId);
    QTest::qWait(1200); // six heartbeat intervals
    QCOMPARE(storedRow(aId), hidden);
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
    QVERIFY(run(PresenceApi::instance().updateUserPresence()));
    QCOMPARE(storedRow(aId).value(u"is_online"_s).toBool(true), false);
    QCOMPARE(storedRow(aId).value(u"status"_s).toString(), u"offline"_s);
    QCOMPARE(storedRow(aId).value(u"updated_at"_s), hidden.value(u"updated_at"_s));

    // Last seen hidden as well: the stored times stay as they were, even against a client that
    // sends them.
    setSettingsA({{u"show_last_seen"_s, false}});
    QTest::qWait(300);
    const QJsonObject frozen = storedRow(aId);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QVERIFY(run([](supabase::SupabaseClient& c, QJsonObject row) -> QCoro::Task<> {
        co_await c.from(u"user_presence"_s).upsert(row);
    }(facade().client(), QJsonObject{{u"user_id"_s, aId},
                                     {u"is_online"_s, true},
                                     {u"status"_s, u"online"_s},
                                     {u"last_seen"_s, now},
                                     {u"last_activity"_s, now},
                                     {u"updated_at"_s, now}})));
    const QJsonObject forced = storedRow(aId);
    QCOMPARE(forced.value(u"last_seen"_s), frozen.value(u"last_seen"_s));
    QCOMPARE(forced.value(u"last_activity"_s), frozen.value(u"last_activity"_s));
    QCOMPARE(forced.value(u"updated_at"_s), frozen.value(u"updated_at"_s));
    QCOMPARE(forced.value(u"is_online"_s).toBool(true), false);

    // Shown again: A is online for B at the next write.
    setSettingsA({{u"show_online_status"_s, true}, {u"show_last_seen"_s, true}});
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
    QVERIFY(run(PresenceApi::instance().updateUserPresence()));
    QCOMPARE(storedRow(aId).value(u"status"_s).toString(), u"online"_s);
}

// Starting again without a stop (a second shell) must not leave a timer writing "online" after
// the stop, nor open a second mirror.
void PresenceTest::secondStartLeaksNothing() {
    QVERIFY(run(presenceB->startPresenceService()));
    QVERIFY(run(presenceB->startPresenceService()));
    // Two starts racing each other.
    bool a = false, b = false;
    QCoro::connect(presenceB->startPresenceService(), this, [&] { a = true; });
    QCoro::connect(presenceB->startPresenceService(), this, [&] { b = true; });
    QVERIFY(waitFor([&] { return a && b; }, 10000));

    QCOMPARE(presenceB->findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(presenceB->findChildren<supabase::RealtimeTableStream*>().size(), 1);

    QVERIFY(run(presenceB->stopPresenceService()));
    QTest::qWait(300);
    const QJsonObject stopped = storedRow(bId);
    QCOMPARE(stopped.value(u"status"_s).toString(), u"offline"_s);
    QTest::qWait(1200); // six heartbeat intervals
    QCOMPARE(storedRow(bId), stopped);

    // The mirror keeps running after the stop and still follows others.
    QVERIFY(run(presenceA().startPresenceService()));
    QVERIFY(waitFor([&] { return presenceB->isUserOnline(aId); }, 10000));
}

// A viewer without the mirror reads a user's row on first ask; only "is_online" counts there.
void PresenceTest::unmirroredUserIsFetched() {
    QVERIFY(run(presenceA().startPresenceService()));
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
    QTest::qWait(500);
    QVERIFY(!viewer.getUserPresence(nobody));
    QVERIFY(!viewer.isUserOnline(nobody));
    QCOMPARE(viewer.formatLastSeen(nobody), u"جاري التحميل..."_s);
}

} // namespace halvio

QTEST_MAIN(halvio::PresenceTest)
#include "presence_test.moc"
