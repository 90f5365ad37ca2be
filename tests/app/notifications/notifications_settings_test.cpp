// The screens that work on the process's own signed-in client: the notification switches
// (loaded over the defaults, saved once on two quick presses, kept on the backend) and the
// tab's cached copy of the user (joined with the live list, a damaged copy adding nothing).
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings.h"
#include "app/core/user_settings_api.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_page.h"
#include "app/notifications/notifications_settings_page.h"
#include "app/offline/offline_cache_service.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;

namespace {

// The settings calls of the process's client, as the root hands them over.
UserSettingsApi& processSettings() {
    // Created on the first call and bound to the client of that moment, so it must not be called
    // before initTestCase() has set the client up. It is kept until the process ends, and all
    // cases share it.
    static auto* api = new UserSettingsApi(SupabaseService::instance().client());
    return *api;
}
constexpr int settingsWaitMs = 45000;
} // namespace

class NotificationsSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void switchesLoadAndSave();
    void cachedCopyOfTheUser_data();
    void cachedCopyOfTheUser();
    void creatorNotifications_data();
    void creatorNotifications();
    void cleanupTestCase();

private:
    BackendHarness harness;
    BackendHarness::User signIn(const QString& tag);
};

// Test mode comes first so that paths looked up through QStandardPaths from here on are test ones.
// The client comes last, since it needs the address and key of a running backend.
void NotificationsSettingsTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // Sets up the process-wide client that signIn(), processSettings() and the cached-list case
    // use, so it has to finish before the first of them runs.
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
}

void NotificationsSettingsTest::cleanupTestCase() {
    test::settleProcessClient();
}

// Creates a new user and signs the process's shared client in as that user, so each call changes
// whose session later requests use. Callers must check valid(): it is how a failure of either step
// shows.
BackendHarness::User NotificationsSettingsTest::signIn(const QString& tag) {
    const BackendHarness::User user = harness.createUser(tag);
    // signInClient() answers with an error text, and an empty one means success. On an error, an
    // empty user is returned in place of one that exists but is not signed in.
    if (user.valid() && !test::signInClient(SupabaseService::instance().client(), user).isEmpty())
        return {};
    return user;
}

void NotificationsSettingsTest::switchesLoadAndSave() {
    const auto user = signIn(u"notify-switches"_s);
    QVERIFY(user.valid());
    // Likes off on the backend; the other eight keep their defaults.
    const QJsonObject row{{u"user_id"_s, user.id}, {u"notify_like"_s, false}};
    // With on_conflict and merge-duplicates, the request updates the user's settings row if there
    // is one and inserts it otherwise, so it works whether or not creating the user already made a
    // row.
    QVERIFY(harness
                .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s, row,
                       {{"Prefer", "resolution=merge-duplicates"}})
                .ok());
    auto page = std::make_unique<NotificationsSettingsPage>(
        NotificationsSettingsPage::Options{.settings = &processSettings()});
    page->resize(500, 900);
    page->show();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), settingsWaitMs);
    // Every switch must be on except likes, which shows that the stored value replaced its default
    // and that the keys absent from the row kept theirs.
    for (const auto& s : NotificationsSettingsPage::switches())
        QCOMPARE(page->value(s.key), s.key != u"notify_like");
    for (int width : {500, 900, 1400})
        for (bool dark : {false, true}) {
            page->resize(width, 900);
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            QCoreApplication::processEvents();
            test::saveScreenshot(page.get(), u"notifications_settings_%1%2"_s.arg(width).arg(
                                                 dark ? u"_dark"_s : QString()));
        }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));

    page->switchFor(u"notify_comment"_s)->setChecked(false);
    // Attached after loading and right before the two calls, so it counts only what they cause.
    QSignalSpy saved(page.get(), &NotificationsSettingsPage::saved);
    auto first = page->save();
    // Called while the first save is still open. Both tasks must end well, yet the signal may come
    // only once, so the second call must not start a save of its own.
    auto second = page->save();
    QVERIFY(page->isSaving());
    QVERIFY(await(std::move(first)).ok());
    QVERIFY(await(std::move(second)).ok());
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, settingsWaitMs);
    const QJsonObject stored =
        harness.adminRest("GET", u"/rest/v1/user_settings?user_id=eq."_s + user.id)
            .toArray()
            .first()
            .toObject();
    // The three values cover the three origins: comments were switched off on the page, likes were
    // loaded as off and must survive the save, and chat was on by default.
    QCOMPARE(stored.value(u"notify_comment"_s), QJsonValue(false));
    QCOMPARE(stored.value(u"notify_like"_s), QJsonValue(false));
    QCOMPARE(stored.value(u"notify_chat"_s), QJsonValue(true));
}

void NotificationsSettingsTest::cachedCopyOfTheUser_data() {
    QTest::addColumn<QString>("copy"); // "good", "not a list", "damaged member"
    QTest::newRow("a copy joins the live list once") << "good";
    QTest::newRow("a copy that is no list adds nothing") << "not a list";
    QTest::newRow("a damaged member adds nothing") << "damaged member";
}

void NotificationsSettingsTest::cachedCopyOfTheUser() {
    QFETCH(QString, copy);
    const auto user = signIn(u"notify-cache"_s);
    QVERIFY(user.valid());
    const QString sender = harness.createUser(u"notify-cache-sender"_s).id;
    // The one row the backend really holds. Its id is read from the reply, so that the good copy
    // can contain the same notification.
    const QString live = harness
                             .adminRest("POST", u"/rest/v1/notifications"_s,
                                        QJsonObject{{u"receiver_id"_s, user.id},
                                                    {u"sender_id"_s, sender},
                                                    {u"type"_s, u"mention"_s},
                                                    {u"ref_id"_s, u"p-live"_s}})
                             .toArray()
                             .first()
                             .toObject()
                             .value(u"id"_s)
                             .toString();
    // Builds a member in the form the device copy uses, where ids lists the rows an item stands
    // for, here just its own.
    auto cached = [&](const QString& id, const QString& ref) {
        return QJsonObject{{u"id"_s, id},
                           {u"sender_id"_s, sender},
                           {u"type"_s, u"mention"_s},
                           {u"ref_id"_s, ref},
                           {u"created_at"_s, u"2026-01-01T10:00:00.000Z"_s},
                           {u"ids"_s, QJsonArray{id}}};
    };
    // An id the backend has never stored, so a row that carries it can only come from the device
    // copy.
    const QString old = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // None of these copies counts as a list of one: the good and the damaged one have 2 members,
    // and the text reads as an empty array. The closing wait for size 1 therefore ends only after
    // the page has written the live list back.
    if (copy == u"good")
        OfflineCacheService::saveJson(
            u"notifications_cache"_s,
            QJsonArray{cached(live, u"p-live"_s), cached(old, u"p-old"_s)});
    else if (copy == u"not a list")
        OfflineCacheService::saveJson(u"notifications_cache"_s, QJsonValue(u"[oops"_s));
    else
        OfflineCacheService::saveJson(u"notifications_cache"_s,
                                      QJsonArray{cached(old, u"p-old"_s), u"x"_s});

    // The process's session, whose list the device keeps.
    NotificationsApi api(SupabaseService::instance().client());
    auto page = std::make_unique<NotificationsPage>(
        NotificationsPage::Options{.api = &api, .spaces = {}, .deviceCopy = true});
    page->resize(500, 800);
    page->show();
    // The good copy holds the live row and an old one; the live row is shown once, which gives 2.
    // A damaged copy is dropped whole: its intact member does not appear either, so only the live
    // row is left.
    const int expected = copy == u"good" ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(page->shownRows().size(), expected, settingsWaitMs);
    QCOMPARE(page->shownRows().first().id, live);
    // The live list is what the next visit starts from.
    QTRY_VERIFY_WITH_TIMEOUT(OfflineCacheService::loadJson(u"notifications_cache"_s)
                                     .value_or(QJsonValue())
                                     .toArray()
                                     .size() == 1,
                             settingsWaitMs);
}

void NotificationsSettingsTest::creatorNotifications_data() {
    QTest::addColumn<QString>("stored"); // the backend's list: "none", "creator", "other"
    QTest::addColumn<QString>("device"); // the device copy's: "none", "creator", "text"
    QTest::addColumn<bool>("expected");
    QTest::newRow("listed nowhere") << "none"
                                    << "none" << false;
    QTest::newRow("listed on the backend") << "creator"
                                           << "none" << true;
    QTest::newRow("listed only on the device") << "none"
                                               << "creator" << true;
    // A list that is not empty is not enough; the creator's own id has to be in it.
    QTest::newRow("another creator listed") << "other"
                                            << "none" << false;
    QTest::newRow("a device copy that is no list asks the backend") << "creator"
                                                                    << "text" << true;
}

// The creator's id is looked up in the device copy first, then in the stored settings.
void NotificationsSettingsTest::creatorNotifications() {
    QFETCH(QString, stored);
    QFETCH(QString, device);
    QFETCH(bool, expected);
    const auto user = signIn(u"notify-creator"_s);
    QVERIFY(user.valid());
    const QString creator = harness.createUser(u"notify-creator-author"_s).id;
    const QString other = harness.createUser(u"notify-creator-other"_s).id;
    if (stored != u"none") {
        const QJsonObject row{
            {u"user_id"_s, user.id},
            {u"notify_creators"_s, QJsonArray{stored == u"creator" ? creator : other}}};
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s, row,
                           {{"Prefer", "resolution=merge-duplicates"}})
                    .ok());
    }
    // The local copy is stored per device under one key, so one left by an earlier row would
    // answer before the backend is asked.
    PreferenceStore::instance().remove(UserSettings::localKey);
    if (device != u"none") {
        // The "text" case stores the right id as a bare string. Since that is no list, the answer
        // has to come from the backend's settings.
        const QJsonValue listed =
            device == u"creator" ? QJsonValue(QJsonArray{creator}) : QJsonValue(creator);
        // The empty first argument means there is no earlier copy to merge with. The user's id
        // goes in along with the list, so the copy is tied to the signed-in user.
        PreferenceStore::instance().setString(
            UserSettings::localKey,
            UserSettings::mergeLocalCopy(QString(), user.id, {{u"notify_creators"_s, listed}}));
    }
    const auto answer = await(processSettings().isNotifyEnabledForCreator(creator));
    // Removed before the checks, because a failing check leaves the function at once and would
    // keep the copy for the next row.
    PreferenceStore::instance().remove(UserSettings::localKey);
    QVERIFY(answer.ok());
    QCOMPARE(*answer.value, expected);
}

HALVIO_REGISTER_TEST(NotificationsSettingsTest)
#include "notifications_settings_test.moc"
