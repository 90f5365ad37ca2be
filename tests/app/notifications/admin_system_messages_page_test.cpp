// The administrators' screen of messages from the staff against halvio-backend: an ordinary
// user gets none of it, the send form's checks, a message to one user with its kind, the
// list and counts, and a delete after confirmation (screenshots of the three tabs light and
// dark at 500, 900 and 1400 px).
#include "app/core/app_theme.h"
#include "app/notifications/admin_system_messages_page.h"
#include "app/notifications/system_messages_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QUrl>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;

namespace {
// Upper limit in milliseconds for each backend-dependent wait; the polling macros return as soon
// as their condition holds, so a high limit costs time only when a test fails.
constexpr int adminWaitMs = 45000;
}

// Both tests drive the page through its widgets and methods, then read the database with the
// harness's administrator access, so what was stored is judged apart from what the page shows.
class AdminSystemMessagesPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ordinaryUserGetsNothing();
    void sendListAndDelete();

private:
    // Must stay declared before `users`, which is constructed from it; members are built in
    // declaration order and destroyed in reverse.
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"system-admin"_s};
    // The messages stored for `user` under `title` (not its own welcome message).
    QJsonArray storedFor(const QString& user, const QString& title) {
        // The title is percent-encoded because Arabic letters and spaces cannot stand raw in a
        // query string. Both filters must match, so rows of other users or with other titles do
        // not count.
        return harness
            .adminRest("GET", u"/rest/v1/system_messages?target_user_id=eq."_s + user +
                                  u"&title=eq."_s +
                                  QString::fromUtf8(QUrl::toPercentEncoding(title)))
            .toArray();
    }
};

void AdminSystemMessagesPageTest::initTestCase() {
    // Chosen before the tests take their first user, so that no client starts on another store.
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    // A failure here makes Qt Test skip the test functions, so they can rely on a running backend.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

void AdminSystemMessagesPageTest::ordinaryUserGetsNothing() {
    auto plain = users.take();
    QVERIFY(plain->ok());
    // The page keeps a pointer to this service, so the service is declared first and the page is
    // destroyed before it.
    SystemMessagesService service(plain->client());
    auto page = std::make_unique<AdminSystemMessagesPage>(
        AdminSystemMessagesPage::Options{.service = &service});
    page->resize(500, 800);
    page->show();
    // The check runs asynchronously. Without this wait, a false isAdministrator() could just mean
    // that no answer has arrived yet.
    QTRY_VERIFY_WITH_TIMEOUT(page->isChecked(), adminWaitMs);
    QVERIFY(!page->isAdministrator());
    QVERIFY(!test::findByName(page.get(), u"admin_system_messages_tabs"_s)->isVisible());
    QVERIFY(test::findByName(page.get(), u"admin_system_messages_refused"_s)->isVisible());
    QVERIFY(page->messages().isEmpty());
    // The fields can be found although their tabs are hidden. Filling both means that an empty
    // field cannot be the reason nothing is sent.
    test::findByName<QLineEdit>(page.get(), u"admin_message_title"_s)->setText(u"ع"_s);
    test::findByName<QPlainTextEdit>(page.get(), u"admin_message_content"_s)->setPlainText(u"ن"_s);
    // Calling the method directly goes past the hidden form. The outcome is ok even though nothing
    // is sent, so only the stored rows can show the refusal.
    QVERIFY(await(page->_sendMessage()).ok());
    QVERIFY(storedFor(plain->userId(), u"ع"_s).isEmpty());
    page.reset();
    QVERIFY(plain->settle());
}

void AdminSystemMessagesPageTest::sendListAndDelete() {
    auto admin = users.take();
    auto target = users.take();
    QVERIFY(admin->ok() && target->ok());
    // The flag is set through the harness before the page exists, so the page's own check already
    // finds an administrator. A null reply counts as failure.
    QVERIFY(!harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + admin->userId(),
                            QJsonObject{{u"is_admin"_s, true}})
                 .isNull());
    SystemMessagesService service(admin->client());
    auto page = std::make_unique<AdminSystemMessagesPage>(
        AdminSystemMessagesPage::Options{.service = &service});
    // Attached before show(), so an early signal cannot be missed.
    QSignalSpy ready(page.get(), &AdminSystemMessagesPage::ready);
    page->resize(500, 900);
    page->show();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, adminWaitMs);
    QVERIFY(page->isAdministrator());
    const int totalBefore = page->stats().value(u"total"_s);

    auto* title = test::findByName<QLineEdit>(page.get(), u"admin_message_title"_s);
    auto* content = test::findByName<QPlainTextEdit>(page.get(), u"admin_message_content"_s);
    auto* userId = test::findByName<QLineEdit>(page.get(), u"admin_user_id"_s);
    auto* type = test::findByName<QComboBox>(page.get(), u"admin_message_type"_s);
    auto* send = test::findByName<QPushButton>(page.get(), u"admin_send"_s);
    // A title of spaces sends nothing; one user without an id sends nothing either.
    title->setText(u"   "_s);
    content->setPlainText(u"نص"_s);
    // The content is valid here, so the blank title alone stops the send; that too ends with an ok
    // outcome.
    QVERIFY(await(page->_sendMessage()).ok());
    // Now the title is valid and the id field is still empty, which leaves the missing id as the
    // only reason to send nothing.
    test::findByName<QRadioButton>(page.get(), u"admin_target_one"_s)->setChecked(true);
    title->setText(u"مرحباً مجدداً"_s);
    QVERIFY(await(page->_sendMessage()).ok());
    QVERIFY(send->isEnabled());
    QVERIFY(storedFor(target->userId(), u"مرحباً مجدداً"_s).isEmpty());

    // The spaces around the id check that it is trimmed; otherwise no row would be found under the
    // target's id.
    userId->setText(u"  "_s + target->userId() + u" "_s);
    // The index is a position in the combo box, so reordering its entries breaks the stored type
    // expected below.
    type->setCurrentIndex(3); // welcome
    QVERIFY(await(page->_sendMessage()).ok());
    const QJsonArray stored = storedFor(target->userId(), u"مرحباً مجدداً"_s);
    // Exactly one row also shows that the earlier attempt with this same title left nothing
    // behind.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value(u"type"_s).toString(), u"welcome"_s);
    QCOMPARE(stored.first().toObject().value(u"sender_name"_s).toString(), u"فريق هالفيو"_s);
    // Sending must also notify the receiver. The query has no title filter, so the count of one
    // relies on the fresh user having no other notification of this type.
    const QJsonArray told =
        harness
            .adminRest("GET", u"/rest/v1/notifications?type=eq.system_message&receiver_id=eq."_s +
                                  target->userId())
            .toArray();
    QCOMPARE(told.size(), 1);
    // The fields empty, the choices kept.
    QVERIFY(title->text().isEmpty() && content->toPlainText().isEmpty() &&
            userId->text().isEmpty());
    QCOMPARE(type->currentIndex(), 3);
    // Other programs may add messages meanwhile.
    QVERIFY(page->stats().value(u"total"_s) >= totalBefore + 1);

    auto* tabs = test::findByName<QTabWidget>(page.get(), u"admin_system_messages_tabs"_s);
    // Three tabs, three widths and two themes give 18 images. Tab 1 at 900 px in dark is saved as
    // admin_system_messages_tab1_900_dark; light names have no suffix.
    for (int tab = 0; tab < 3; ++tab) {
        tabs->setCurrentIndex(tab);
        for (int width : {500, 900, 1400})
            for (bool dark : {false, true}) {
                page->resize(width, 900);
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                // Lets the pending resize and style events run before the page is captured.
                QCoreApplication::processEvents();
                test::saveScreenshot(page.get(),
                                     u"admin_system_messages_tab%1_%2%3"_s.arg(tab).arg(width).arg(
                                         dark ? u"_dark"_s : QString()));
            }
    }
    // The theme belongs to the whole application and the loop ends on dark, so light is put back
    // for what follows.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));

    // Delete: cancelled first, then confirmed.
    const QString id = stored.first().toObject().value(u"id"_s).toString();
    // Keeps its default id if the page's list lacks the new message, and the comparison after the
    // loop then fails.
    SystemMessage chosen;
    for (const SystemMessage& m : page->messages())
        if (m.id == id)
            chosen = m;
    QCOMPARE(chosen.id, id);
    // The order matters: cancelling must leave the row in place (1), so that confirming still has
    // something to delete (0).
    for (const QString& answer : {u"admin_delete_no"_s, u"admin_delete_yes"_s}) {
        // Started without waiting, because the deletion finishes only after the dialog is
        // answered; awaiting it here would never reach the click.
        auto pending = test::start(page->_deleteMessage(chosen));
        QWidget* button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = test::findByName(page.get(), answer)) != nullptr,
                                 adminWaitMs);
        test::click(button);
        QVERIFY(pending->wait(std::chrono::milliseconds(adminWaitMs)));
        // The old dialog must be gone before the next pass, or its buttons could be found in place
        // of the new one's.
        QTRY_VERIFY_WITH_TIMEOUT(!test::findByName(page.get(), answer), adminWaitMs);
        QCOMPARE(storedFor(target->userId(), u"مرحباً مجدداً"_s).size(),
                 answer == u"admin_delete_no" ? 1 : 0);
    }
    // The page goes first, while the service and the client it works through still exist.
    page.reset();
    QVERIFY(admin->settle() && target->settle());
}

HALVIO_REGISTER_TEST(AdminSystemMessagesPageTest)
#include "admin_system_messages_page_test.moc"
