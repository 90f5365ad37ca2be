// The inbox of messages from the staff against halvio-backend: text with a link, a picture
// signed from the private bucket (and signed again before a short expiry), a picture by full
// address, a video, the unread banner and count, search, marking one and all read
// (screenshots light and dark at 500, 900 and 1400 px).
#include "app/core/app_theme.h"
#include "app/notifications/system_messages_page.h"
#include "app/notifications/system_messages_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;

namespace {
// Drives the inbox page as a reader meets it on a live backend, and checks separately how one
// message's metadata turns into media. An administrator uploads two files and sends three
// messages, then a second user's page loads them, signs the picture's address, searches, plays the
// video and marks messages read. The steps share one page, so the counts lean on one another: four
// unread at the start, three after one is marked, none at the end. Answers from the backend are
// polled for up to 45 seconds.
constexpr int inboxWaitMs = 45000;
}

class SystemMessagesPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void inboxShowsReadsAndRenews();
    void mediaOfMessages_data();
    void mediaOfMessages();

private:
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"system-inbox"_s};
};

void SystemMessagesPageTest::initTestCase() {
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

void SystemMessagesPageTest::inboxShowsReadsAndRenews() {
    auto admin = users.take();
    auto reader = users.take();
    QVERIFY(admin->ok() && reader->ok());
    // The profile is changed through the harness's administrator access before this user's own
    // client uploads and sends. A null reply counts as failure.
    QVERIFY(!harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + admin->userId(),
                            QJsonObject{{u"is_admin"_s, true}})
                 .isNull());
    // A random name keeps runs from colliding in the bucket, and the same path later finds the
    // signed address.
    const QString path =
        u"updates/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".png"_s;
    supabase::FileOptions png;
    png.contentType = u"image/png"_s;
    QVERIFY(await((*admin)
                      ->storage()
                      .from(u"official_updates"_s)
                      .upload(path, test::filledPng({64, 40}, Qt::darkCyan), png))
                .ok());

    const QString video =
        u"updates/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    supabase::FileOptions mp4;
    mp4.contentType = u"video/mp4"_s;
    // The bytes need not play, since the page's video hook below records the address and opens
    // nothing.
    QVERIFY(await((*admin)
                      ->storage()
                      .from(u"official_updates"_s)
                      .upload(video, QByteArray("not a real clip"), mp4))
                .ok());

    SystemMessagesService staff(admin->client());
    const QString to = reader->userId();
    QVERIFY(*await(staff.sendMessageToUser(
                       u"اقرأ المزيد على https://example.com/news أو راسلنا على team@example.com"_s,
                       u"إعلان مهم"_s, u"announcement"_s, to))
                 .value);
    // The metadata names a path but no bucket: the page fills in official_updates, which is why
    // the key below begins with it.
    QVERIFY(*await(staff.sendSystemMessage(
                       u"صورة التحديث"_s, u"x"_s, to, u"تحديث بصورة"_s, u"update"_s, std::nullopt,
                       QJsonObject{{u"media_type"_s, u"image"_s}, {u"media_path"_s, path}}))
                 .value);
    QVERIFY(*await(staff.sendSystemMessage(
                       u"فيديو التحديث"_s, u"x"_s, to, u"تحديث بفيديو"_s, u"update"_s, std::nullopt,
                       QJsonObject{{u"media_type"_s, u"video"_s}, {u"media_path"_s, video}}))
                 .value);

    SystemMessagesService service(reader->client());
    QStringList played;
    // Three seconds of validity bring the renewal within the test's reach. The page borrows the
    // service and the hook borrows the list, so both are declared before it.
    auto page = std::make_unique<SystemMessagesPage>(SystemMessagesPage::Options{
        .service = &service, .signedSeconds = 3, .openVideo = [&played](QWidget*, QString url) {
            played << url;
        }});
    page->resize(500, 1000);
    page->show();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), inboxWaitMs);
    // The three and the welcome, all unread.
    QCOMPARE(page->shownMessages().size(), 4);
    QCOMPARE(page->unreadCount(), 4);
    QVERIFY(test::findByName(page.get(), u"system_messages_banner"_s)->isVisible());
    const QString key = u"official_updates/"_s + path;
    // Signing may end after the list has loaded, so it gets a wait of its own. The first address
    // is kept to tell a renewed one from it.
    QTRY_VERIFY_WITH_TIMEOUT(!page->signedAddress(key).isEmpty(), inboxWaitMs);
    const QString first = page->signedAddress(key);
    // An update always shows as from the official account. The address's arrival rebuilds the
    // list, whose new rows show on the loop's next pass.
    QTRY_VERIFY_WITH_TIMEOUT(test::findByText(page.get(), u"Halvio Official"_s), inboxWaitMs);
    for (int width : {500, 900, 1400})
        for (bool dark : {false, true}) {
            page->resize(width, 1000);
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            // Lets the resize and the new theme reach the widgets before the picture is taken,
            // under a name such as system_messages_900_dark.
            QCoreApplication::processEvents();
            test::saveScreenshot(page.get(), u"system_messages_%1%2"_s.arg(width).arg(
                                                 dark ? u"_dark"_s : QString()));
        }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    // Signed again before it runs out, while the page stays.
    QTRY_VERIFY_WITH_TIMEOUT(page->signedAddress(key) != first, inboxWaitMs);

    // Search by the sender name an update shows, case aside, then back to all.
    page->toggleSearch();
    auto* search = test::findByName<QLineEdit>(page.get(), u"system_messages_search"_s);
    QVERIFY(search && search->isVisible());
    // The word stands in the title and text of the video message, so four rows become one. The
    // filter must act at once, since the count is compared without waiting.
    search->setText(u"فيديو"_s);
    QCOMPARE(page->shownMessages().size(), 1);
    // An empty field already counts as not searching, with no second toggle.
    search->clear();
    QVERIFY(!page->isSearching());
    QCOMPARE(page->shownMessages().size(), 4);

    // The video's button plays it.
    QWidget* play = nullptr;
    // The lookup runs again on each try, so play is set once the rebuilt list has its button.
    QTRY_VERIFY_WITH_TIMEOUT((play = test::findByName(page.get(), u"system_message_play"_s)),
                             inboxWaitMs);
    test::click(play);
    QCOMPARE(played.size(), 1);
    // A signed address keeps the object's path, so the random name proves which file was opened.
    QVERIFY2(played.first().contains(video), qPrintable(played.first()));

    // One read by a tap, then all.
    QVERIFY(await(page->_markAsRead(page->shownMessages().first())).ok());
    QCOMPARE(page->unreadCount(), 3);
    QVERIFY(await(page->_markAllAsRead()).ok());
    QCOMPARE(page->unreadCount(), 0);
    QVERIFY(!test::findByName(page.get(), u"system_messages_banner"_s)->isVisible());
    // The page borrows the service and may still be renewing addresses, so it goes before the
    // users settle.
    page.reset();
    QVERIFY(admin->settle() && reader->settle());
}

void SystemMessagesPageTest::mediaOfMessages_data() {
    QTest::addColumn<QJsonObject>("metadata");
    QTest::addColumn<QString>("expected"); // "none", or "<type> <bucket> signed|direct"
    QTest::newRow("path without a bucket")
        << QJsonObject{{u"media_type"_s, u"image"_s}, {u"media_path"_s, u"updates/a.png"_s}}
        << u"image official_updates signed"_s;
    // Spaces around a full address do not stop it from being taken as one. It needs no signing,
    // yet the bucket still gets its default.
    QTest::newRow("full address") << QJsonObject{{u"media_type"_s, u"video"_s},
                                                 {u"media_url"_s, u" https://cdn.example/v.mp4 "_s}}
                                  << u"video official_updates direct"_s;
    QTest::newRow("audio shows nothing")
        << QJsonObject{{u"media_type"_s, u"audio"_s}, {u"media_path"_s, u"updates/a.mp3"_s}}
        << u"none"_s;
    QTest::newRow("no address") << QJsonObject{{u"media_type"_s, u"image"_s}} << u"none"_s;
    QTest::newRow("no metadata") << QJsonObject() << u"none"_s;
}

void SystemMessagesPageTest::mediaOfMessages() {
    QFETCH(QJsonObject, metadata);
    QFETCH(QString, expected);
    SystemMessage m;
    // An empty object leaves the field unset, so the last row tests a message with no metadata at
    // all.
    if (!metadata.isEmpty())
        m.metadata = metadata;
    const auto media = SystemMessagesPage::mediaOf(m);
    const QString seen = media ? media->type + u' ' + media->bucket + u' ' +
                                     (media->signedNeeded ? u"signed"_s : u"direct"_s)
                               : u"none"_s;
    QCOMPARE(seen, expected);
}

HALVIO_REGISTER_TEST(SystemMessagesPageTest)
#include "system_messages_page_test.moc"
