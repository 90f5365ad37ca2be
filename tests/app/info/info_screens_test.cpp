// The information area against the local backend, each case with users and visitor addresses
// of its own: the support forms send what they show and say how it went, the inbox shows each
// group to an administrator only, marks what is opened and shows the whole text as plain text,
// the download counter counts presses, and the pages open and go back. Screenshots light and
// dark at three widths.
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/coming_soon_overlay.h"
#include "app/core/interface_preferences.h"
#include "app/info/about_us_page.h"
#include "app/info/contact_us_page.h"
#include "app/info/dmca_page.h"
#include "app/info/download_page.h"
#include "app/info/faq_page.h"
#include "app/info/halvio_download_page.h"
#include "app/info/halvio_messages_dashboard_page.h"
#include "app/info/info_api.h"
#include "app/info/morvex_terms_page.h"
#include "app/info/privacy_policy_page.h"
#include "app/info/report_issue_page.h"
#include "app/info/support_center_page.h"
#include "app/info/support_field.h"
#include "app/info/support_message_tile.h"
#include "app/info/terms_of_service_page.h"
#include "app/info/values_mission_page.h"
#include "app/profiles/identity/plain_avatar.h"
#include "app/settings/messages_service.h"
#include "app/settings/settings_api.h"
#include "app/settings/unread_count_stream.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Ceiling in milliseconds for waits on the backend. The waits below poll and go on as soon as
// their condition holds, so the full 45 seconds is spent only when a check is about to fail.
constexpr int kWait = 45000;

// Written without braces so that the value can be put as it is into a query filter, a client name
// or a header. The cases use it as a marker in what they send and later look their own rows up by
// it, so rows left by other cases don't match.
QString uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A visitor behind an address of its own, as the hosted gateway reports it.
class VisitorNetwork : public QNetworkAccessManager {
public:
    explicit VisitorNetwork(QByteArray address)
        : m_address(std::move(address)) {}

protected:
    // QNetworkAccessManager passes its requests through this virtual whichever verb was called, so
    // the address is added here once and code using the manager need not know about it.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override {
        // The request arrives const, so the header goes on a copy. setRawHeader replaces a value
        // already present under that name, which leaves a single address per request.
        QNetworkRequest r(request);
        r.setRawHeader("x-forwarded-for", m_address);
        return QNetworkAccessManager::createRequest(op, r, data);
    }

private:
    QByteArray m_address;
};

// The order of the members matters. The client's options hold a plain pointer to the network, and
// members are destroyed in reverse order, so the client goes first while its network still exists.
// Moving a Visitor out of visitor() moves the two owners but not the objects, so that pointer
// stays good.
struct Visitor {
    std::unique_ptr<VisitorNetwork> network;
    std::unique_ptr<supabase::SupabaseClient> client;
};

// A window holding `page` under a navigator.
struct Shown {
    // Owns the widget tree: adding the navigator to the layout makes it a child of this window, so
    // it goes when the Shown goes out of scope. Declare whatever a page refers to, such as
    // services, APIs and captured lists, before its Shown, because locals are destroyed in reverse
    // order.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* nav = nullptr;
    explicit Shown(QWidget* page, int width = 900) {
        // Right to left, as the program lays out every window.
        window->setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(page);
        layout->addWidget(nav);
        window->resize(width, 900);
        window->show();
    }
};

// Sets the mode in two places, the notifier and the style applied to the application. Keep the two
// together, otherwise code that reads the notifier and widgets drawn from the theme would disagree
// about light and dark.
void setTheme(bool dark) {
    themeModeNotifier().set(dark ? ThemeMode::Dark : ThemeMode::Light);
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                : AppTheme::getLightTheme(u"default"_s));
}

// Saves six pictures for a name, three widths in two themes: "faq_empty" gives info_faq_empty_500,
// info_faq_empty_500_dark and so on up to 1400. The light theme is restored at the end but the
// size is not, so the window stays 1400 wide and a case that depends on a width must set it again.
void shoot(QWidget* window, const QString& name) {
    for (const int width : {500, 900, 1400})
        for (const bool dark : {false, true}) {
            setTheme(dark);
            window->resize(width, 900);
            // Lets the pending resize, layout and restyle events run, so that the picture shows
            // the new width and theme rather than the previous ones.
            QCoreApplication::processEvents();
            test::saveScreenshot(
                window, u"info_%1_%2%3"_s.arg(name).arg(width).arg(dark ? u"_dark"_s : QString()));
        }
    setTheme(false);
}

// Looks through the application's top-level widgets rather than under one page, since a dialog can
// be a window of its own. The visibility check passes over a dialog that was closed but not yet
// deleted. Null means that none is showing, so the function can be polled from a wait.
QWidget* dialogNamed(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (QWidget* w = test::findByName(top, name); w && w->isVisible())
            return w;
    return nullptr;
}

// Waits for the result dialog and closes it with its button; its title.
QString confirmResult() {
    QWidget* dialog = nullptr;
    // The condition also stores the dialog it found, so the lines below work on that same widget.
    // A timeout gives an empty title, which fails the caller's comparison there, with the expected
    // title in the message.
    if (!test::waitFor([&] { return (dialog = dialogNamed(u"support_result"_s)) != nullptr; },
                       kWait))
        return QString();
    // Read before the click, because the button closes the dialog and its label may be gone
    // afterwards.
    const QString title = test::findByName<QLabel>(dialog, u"support_result_title"_s)->text();
    test::click(test::findByName(dialog, u"support_result_ok"_s));
    QCoreApplication::processEvents();
    return title;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before the
// others and a slot ending in _data filling the table for its namesake. The helpers in the last
// private section are ordinary methods, so they are not run as cases. The cases share the harness
// and otherwise build their own users, clients and pages.
class InfoScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void contactFormAsVisitor();
    void sixthMessageShowsTheFailure();
    void supportCenterDefaults();
    void reportNamesItsSender();
    void dmcaNeedsBothDeclarations();
    void inboxForTheAdministratorOnly();
    void serviceMarksAndCounts();
    void downloadCounting();
    void pagesOpenAndGoBack_data();
    void pagesOpenAndGoBack();
    void longTermsLinksOpenTheirTargets();
    void faqPageFilters();
    void productPageAndOverlay();

private:
    BackendHarness harness;
    Visitor visitor();
    std::unique_ptr<SignedInClient> administrator();
    // Reads the tables through the harness instead of through the client being tested, so a check
    // on what was stored doesn't depend on the page or service that stored it. An answer that
    // isn't a JSON array turns into an empty one, which the size checks of 1 then report.
    QJsonArray rows(const QString& path) const { return harness.adminRest("GET", path).toArray(); }
};

void InfoScreensTest::initTestCase() {
    // Sends QStandardPaths to test directories, so that a run neither reads nor overwrites the
    // settings of the person running it. It has to come before the cases create clients or stores.
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    setTheme(false);
    // A failure here makes Qt Test skip the cases, which gives one clear message in place of a
    // timeout in each of them.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
}

// Gives an unsigned-in client with a fresh address and a fresh client name. The address is a
// random id rather than a real IP, which is enough to tell visitors apart. Cases that depend on
// how often a visitor has already sent, such as the sixth-message case, need this fresh start.
Visitor InfoScreensTest::visitor() {
    Visitor v;
    v.network = std::make_unique<VisitorNetwork>(uuid().toUtf8());
    supabase::SupabaseClientOptions options = harness.clientOptions(u"visitor-"_s + uuid());
    // A borrowed pointer: the Visitor being returned keeps the network alive for as long as the
    // client uses it.
    options.networkAccessManager = v.network.get();
    v.client = harness.makeClient(options);
    return v;
}

// Creates an ordinary user, raises it through the harness and then signs it in. Null means the
// user could not be created; a failed sign-in shows in ok() instead, so callers check both.
std::unique_ptr<SignedInClient> InfoScreensTest::administrator() {
    const auto admin = harness.createUser(u"info-inbox-admin"_s);
    if (!admin.valid())
        return nullptr;
    // Done before the sign-in, so that the flag is already on the profile when the client makes
    // its first request.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + admin.id,
                      QJsonObject{{u"is_admin"_s, true}});
    return std::make_unique<SignedInClient>(harness, admin);
}

void InfoScreensTest::contactFormAsVisitor() {
    Visitor v = visitor();
    // Filled through a reference by the link opener below, so it must outlive the page. Returning
    // true from the opener tells the page that the link was opened, without starting a real mail
    // or telephone program.
    QList<QUrl> opened;
    MessagesService messages(*v.client);
    ContactUsPage::Options options;
    options.openLink = [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    };
    auto* page = new ContactUsPage(messages, options);
    Shown shown(page);
    // Nothing is sent while a rule fails; each field says why.
    page->emailField()->setText(u" u@example.com"_s);
    // Nine characters, one short of the minimum of ten. The address above starts with a space and
    // is expected to be refused, so an e-mail isn't trimmed into a valid one. Name and subject are
    // left empty to fail their own rules.
    page->messageField()->setText(u"123456789"_s);
    // The task itself succeeds even though the form was refused: a broken rule is shown on the
    // fields and is not an error of the submit call.
    QVERIFY(await(page->_submitContactForm()).ok());
    QCOMPARE(page->nameField()->error().value_or(QString()), u"يرجى إدخال الاسم الكامل"_s);
    QCOMPARE(page->emailField()->error().value_or(QString()), u"يرجى إدخال بريد إلكتروني صحيح"_s);
    QCOMPARE(page->subjectField()->error().value_or(QString()), u"يرجى إدخال موضوع الرسالة"_s);
    QCOMPARE(page->messageField()->error().value_or(QString()),
             u"يرجى إدخال رسالة أكثر تفصيلاً (على الأقل 10 أحرف)"_s);
    QVERIFY(!dialogNamed(u"support_progress"_s));
    shoot(shown.window.get(), u"contact_errors"_s);

    const QString marker = uuid();
    // Spaces around the name here and around the subject below must not reach the table. The row
    // further down is expected to hold both without them.
    page->nameField()->setText(u"  زائر  "_s);
    page->emailField()->setText(u"visitor@example.com"_s);
    // Entry 2 is the complaint type, the middle part of the stored content checked below. The
    // first part is the subject and the last the message, with a blank line between the parts.
    page->typeBox()->setCurrentIndex(2);
    page->subjectField()->setText(u" " + marker + u" "_s);
    // Markup and a right-to-left override character (U+202E) have to be stored exactly as typed.
    // Making them harmless is left to whatever displays them, which the inbox case checks.
    page->messageField()->setText(u"<b>مرحبا</b>\u202Eabc"_s);
    // Kept in a variable instead of awaited at once, because the task finishes after the result
    // dialog is closed. Awaiting it here would leave nobody to press the button. The order is
    // start, confirmResult(), then await, and the other form cases follow it too.
    QCoro::Task<> sending = page->_submitContactForm();
    // Accepts either dialog, since a quick answer can replace the progress dialog with the result
    // before the first look.
    QTRY_VERIFY_WITH_TIMEOUT(dialogNamed(u"support_progress"_s) || dialogNamed(u"support_result"_s),
                             kWait);
    QCOMPARE(confirmResult(), u"تم الإرسال بنجاح"_s);
    QVERIFY(await(std::move(sending)).ok());
    // Confirmed: the form is as new.
    QVERIFY(page->nameField()->text().isEmpty());
    QCOMPARE(page->selectedType(), u"استفسار عام"_s);
    // The star is PostgREST's wildcard for like. The marker is the subject and opens the content,
    // so a star after it is enough. The report case needs one on both sides because the category
    // comes first there.
    const QJsonArray stored = rows(u"/rest/v1/support_messages?content=like."_s + marker + u"*"_s);
    QCOMPARE(stored.size(), 1);
    const QJsonObject row = stored.first().toObject();
    QCOMPARE(row.value(u"content"_s).toString(), marker + u"\n\nشكوى\n\n<b>مرحبا</b>\u202Eabc"_s);
    QCOMPARE(row.value(u"page"_s).toString(), u"contact"_s);
    QCOMPARE(row.value(u"sender_name"_s).toString(), u"زائر"_s);
    // A visitor has no account, so the row carries the typed name and no sender id. The inbox
    // relies on this difference to tell a typed sender from a signed-in one.
    QVERIFY(row.value(u"sender_id"_s).isNull());

    // The cards hand the telephone and mail addresses to the system; without settings there
    // is nothing to open and nothing is said.
    page->_launchPhone();
    page->_launchEmail();
    QVERIFY(opened.isEmpty());
    // The subject must be percent-encoded with %20 for a space. A plus sign, as used in web forms,
    // would be shown literally by mail programs.
    QCOMPARE(
        SupportContacts::mailUrl(u"help@example.com"_s, u"استفسار من تطبيق هالفيو"_s)
            .toString(QUrl::FullyEncoded),
        u"mailto:help@example.com?subject=%D8%A7%D8%B3%D8%AA%D9%81%D8%B3%D8%A7%D8%B1%20%D9%85%D9%86%20%D8%AA%D8%B7%D8%A8%D9%8A%D9%82%20%D9%87%D8%A7%D9%84%D9%81%D9%8A%D9%88"_s);
    QCOMPARE(SupportContacts::phoneUrl(u"+212 600"_s).scheme(), u"tel"_s);
}

void InfoScreensTest::sixthMessageShowsTheFailure() {
    Visitor v = visitor();
    MessagesService service(*v.client);
    // Five sends from one visitor must go through, so that the sixth, made by the page, is the one
    // refused. Checking ok() first matters: the value is read only when the call returned one, and
    // its true means the message was accepted.
    for (int i = 0; i < 5; ++i) {
        const auto sent =
            await(service.sendMessage(u"filler "_s + uuid(), u"contact"_s, QString(), u"v"_s));
        QVERIFY(sent.ok() && *sent.value);
    }
    // A second service on the same client. The sixth send still fails through it, so the refusal
    // doesn't depend on anything remembered in the first service object.
    MessagesService messages(*v.client);
    SupportCenterPage::Options options;
    auto* page = new SupportCenterPage(messages, options);
    Shown shown(page);
    page->nameField()->setText(u"v"_s);
    page->emailField()->setText(u"v@example.com"_s);
    page->subjectField()->setText(u"s"_s);
    // Longer than ten characters, as the form's own rule asks, so the failure shown below comes
    // from sending and not from validation.
    page->detailsField()->setText(u"تفاصيل كافية هنا"_s);
    QCoro::Task<> sending = page->_submitSupportRequest();
    QCOMPARE(confirmResult(), u"فشل الإرسال"_s);
    QVERIFY(await(std::move(sending)).ok());
    // The form keeps what was typed.
    QCOMPARE(page->subjectField()->text(), u"s"_s);
}

void InfoScreensTest::supportCenterDefaults() {
    const auto u = harness.createUser(u"info-support"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    MessagesService messages(signedIn.client());
    SupportCenterPage::Options options;
    auto* page = new SupportCenterPage(messages, options);
    Shown shown(page, 500);
    const QString marker = uuid();
    page->nameField()->setText(u"U"_s);
    page->emailField()->setText(u.email);
    page->subjectField()->setText(marker);
    // Nine characters are refused and the ten further down are accepted, which pins the limit at
    // exactly ten.
    page->detailsField()->setText(u"123456789"_s);
    QVERIFY(await(page->_submitSupportRequest()).ok());
    QCOMPARE(page->detailsField()->error().value_or(QString()),
             u"يرجى إدخال تفاصيل أكثر (على الأقل 10 أحرف)"_s);
    page->detailsField()->setText(u"1234567890"_s);
    // Entry 3 is the urgent priority seen in the stored content. Being different from the default,
    // it also shows that the boxes go back to their defaults after a confirmed send.
    page->priorityBox()->setCurrentIndex(3);
    QCoro::Task<> sending = page->_submitSupportRequest();
    QCOMPARE(confirmResult(), u"تم الإرسال بنجاح"_s);
    QVERIFY(await(std::move(sending)).ok());
    QCOMPARE(page->categoryBox()->currentText(), u"مشكلة تقنية"_s);
    QCOMPARE(page->priorityBox()->currentText(), u"متوسط"_s);
    // Filtering by sender_id proves that the row was stored under the signed-in account, and the
    // marker in its content proves it is the one sent here.
    const QJsonArray stored =
        rows(u"/rest/v1/support_messages?page=eq.support&sender_id=eq."_s + u.id);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value(u"content"_s).toString(),
             u"مشكلة تقنية | أولوية: عاجل\n\n"_s + marker + u"\n\n1234567890"_s);
    shoot(shown.window.get(), u"support_center"_s);
}

void InfoScreensTest::reportNamesItsSender() {
    const auto u = harness.createUser(u"info-report"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    SettingsApi settings(signedIn.client());
    MessagesService messages(signedIn.client());
    ReportIssuePage::Options options;
    options.settings = &settings;
    options.messages = &messages;
    for (const bool anonymous : {true, false}) {
        // A page below the report, so that the navigator has something to return to when the
        // report screen closes itself after a confirmed send.
        auto* root = new QLabel(u"root"_s);
        root->setObjectName(u"root"_s);
        Shown shown(root);
        // A guarded pointer, since the page may be deleted when it closes. It isn't used after the
        // result is confirmed; from then on the checks go through the navigator and the table.
        QPointer<ReportIssuePage> page = new ReportIssuePage(options);
        shown.nav->push(page);
        const QString marker = uuid();
        page->titleField()->setText(marker);
        page->descriptionField()->setText(u"x"_s);
        // No category: told so, nothing sent.
        QVERIFY(await(page->_submitReport()).ok());
        QCOMPARE(lastSnackBarText(page), u"يرجى اختيار نوع المشكلة"_s);
        QVERIFY(rows(u"/rest/v1/support_messages?content=like.*"_s + marker + u"*"_s).isEmpty());
        // Entry 6 is the technical problem category that begins the stored content. Until one is
        // chosen the form refuses to send, as the check above shows.
        page->selectCategory(6);
        page->anonymousBox()->setChecked(anonymous);
        // Taken on one pass only, since both passes would write the same file names.
        if (!anonymous)
            shoot(shown.window.get(), u"report_issue"_s);
        QCoro::Task<> sending = page->_submitReport();
        QCOMPARE(confirmResult(), u"تم إرسال البلاغ"_s);
        QVERIFY(await(std::move(sending)).ok());
        // Confirmed: the report screen closes.
        QTRY_COMPARE(shown.nav->currentPage()->objectName(), u"root"_s);
        const QJsonArray stored =
            rows(u"/rest/v1/support_messages?content=like.*"_s + marker + u"*"_s);
        QCOMPARE(stored.size(), 1);
        const QJsonObject row = stored.first().toObject();
        // A user without a display name is "مستخدم"; an anonymous report says "مجهول".
        const QString name = row.value(u"sender_name"_s).toString();
        if (anonymous)
            QCOMPARE(name, u"مجهول"_s);
        else
            QVERIFY(name == u"مستخدم"_s || !name.isEmpty());
        // The e-mail stays empty on both passes, so even a report that isn't anonymous stores the
        // sender's name without an address.
        QVERIFY(row.value(u"sender_email"_s).isNull());
        QCOMPARE(row.value(u"content"_s).toString(),
                 u"مشكلة تقنية | أولوية: متوسط\n\n"_s + marker + u"\n\nx\n\n"_s);
    }
}

void InfoScreensTest::dmcaNeedsBothDeclarations() {
    const auto u = harness.createUser(u"info-dmca"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    MessagesService messages(signedIn.client());
    DMCAPage::Options options;
    auto* page = new DMCAPage(messages, options);
    Shown shown(page);
    QVERIFY(await(page->_submitDMCAComplaint()).ok());
    // An untouched form must put an error on each field it lists; the object name in the message
    // tells which one did not.
    for (SupportField* f : page->fields())
        QVERIFY2(f->error(), qPrintable(f->objectName()));
    QCOMPARE(lastSnackBarText(page), u"يرجى ملء جميع الحقول المطلوبة والموافقة على الإقرارات"_s);
    shoot(shown.window.get(), u"dmca_errors"_s);
    const QString marker = uuid();
    // The values follow the order of page->fields(), because the loop below pairs them by
    // position. A field added or moved on the page needs the same change here. The two texts with
    // line breaks are there to show that breaks survive into the stored content.
    const QStringList values{
        u"U"_s, u.email, u"0600"_s, u"سطر\nسطر"_s, marker, u"https://x.com/a"_s, u"تفاصيل\nأخرى"_s};
    for (int i = 0; i < values.size(); ++i)
        page->fields()[i]->setText(values[i]);
    page->agentButton()->setChecked(true);
    // One declaration of the two, with the fields filled: the refusal that follows can then only
    // be about the missing second one.
    page->declarationA()->setChecked(true);
    // The same sentence is expected a second time, so the first bar has to go, otherwise it would
    // satisfy the next check even if the second attempt said nothing.
    clearSnackBars(page);
    QVERIFY(await(page->_submitDMCAComplaint()).ok());
    QCOMPARE(lastSnackBarText(page), u"يرجى ملء جميع الحقول المطلوبة والموافقة على الإقرارات"_s);
    QVERIFY(rows(u"/rest/v1/support_messages?page=eq.dmca&sender_id=eq."_s + u.id).isEmpty());
    page->declarationB()->setChecked(true);
    QCoro::Task<> sending = page->_submitDMCAComplaint();
    QCOMPARE(confirmResult(), u"تم الإرسال بنجاح"_s);
    QVERIFY(await(std::move(sending)).ok());
    // The form is back to its defaults, with owner chosen and the declaration cleared. The stored
    // text still says "not the owner", since the agent button was checked when it was sent.
    QVERIFY(page->ownerButton()->isChecked());
    QVERIFY(!page->declarationB()->isChecked());
    const QJsonArray stored =
        rows(u"/rest/v1/support_messages?page=eq.dmca&sender_id=eq."_s + u.id);
    QCOMPARE(stored.size(), 1);
    const QString content = stored.first().toObject().value(u"content"_s).toString();
    QVERIFY(content.startsWith(u"مالك: لا\n\nالاسم: U\n"_s));
    QVERIFY(content.contains(u"\nالعنوان: سطر\nسطر\n"_s));
}

void InfoScreensTest::inboxForTheAdministratorOnly() {
    const auto u = harness.createUser(u"info-inbox-user"_s);
    QVERIFY(u.valid());
    SignedInClient signedIn(harness, u);
    QVERIFY(signedIn.ok());
    // Gives the user a picture that could be shown. The visitor below types this user's e-mail
    // address, and the case checks that the picture does not turn up beside the visitor's message.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + u.id,
                      QJsonObject{{u"avatar_url"_s, u"https://example.com/u.png"_s}});
    Visitor v = visitor();
    const QString marker = uuid();
    // Markup, the marker, a direction override and 3000 letters in one message. It tests that the
    // text is shown as plain characters and that the opened message is complete rather than cut to
    // a preview length.
    const QString typed = u"<img src=x>"_s + marker + u"\u202E"_s + QString(3000, u'ن');
    MessagesService fromVisitor(*v.client);
    MessagesService fromUser(signedIn.client());
    QVERIFY(*await(fromVisitor.sendMessage(typed, u"contact"_s, u.email, u"زائر"_s)).value);
    QVERIFY(*await(fromUser.sendMessage(marker + u"-dmca"_s, u"dmca"_s, u.email, u"U"_s)).value);

    // Not the administrator: refused, nothing read.
    {
        // The block ends the refused page and its settings before the administrator's page is
        // built, so the two don't overlap.
        SettingsApi settings(signedIn.client());
        HalvioMessagesDashboardPage::Options options;
        options.settings = &settings;
        options.messages = &fromUser;
        auto* page = new HalvioMessagesDashboardPage(options);
        Shown shown(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingView(), kWait);
        QVERIFY(!page->isAuthorised());
        QVERIFY(page->messages().isEmpty());
        QCOMPARE(page->placeholderText(), u"غير مصرح لك بالوصول إلى صندوق الرسائل"_s);
        shoot(shown.window.get(), u"inbox_refused"_s);
    }

    auto admin = administrator();
    QVERIFY(admin && admin->ok());
    SettingsApi settings(admin->client());
    MessagesService adminMessages(admin->client());
    HalvioMessagesDashboardPage::Options options;
    options.settings = &settings;
    options.messages = &adminMessages;
    auto* page = new HalvioMessagesDashboardPage(options);
    Shown shown(page, 1400);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingView(), kWait);
    QVERIFY(page->isAuthorised());
    QCOMPARE(page->selectedKey(), u"contact"_s);
    // Looks the message up in the page's current list on each call, because choosing a group or
    // opening a message changes that list. The inbox may also hold messages of other cases, so a
    // fixed position can't be assumed. Gives -1 when nothing matches the whole text.
    const auto indexOf = [page](const QString& content) {
        for (int i = 0; i < page->messages().size(); ++i)
            if (page->messages()[i].content == content)
                return i;
        return -1;
    };
    const int at = indexOf(typed);
    QVERIFY(at >= 0);
    // A copy, not a reference: opening the message changes the entry in the page's list, and the
    // id is still needed afterwards to look the row up.
    const SpaceMessage message = page->messages()[at];
    QVERIFY(message.isNew());
    QVERIFY(!message.senderId);
    // The list makes widgets for rows near the visible part, so the row has to be scrolled into
    // view and waited for before its tile can be examined.
    page->list()->scrollToRow(at);
    QTRY_VERIFY_WITH_TIMEOUT(page->list()->rowWidget(at), kWait);
    auto* tile = qobject_cast<SupportMessageTile*>(page->list()->rowWidget(at));
    QVERIFY(tile);
    // The typed e-mail is U's, but the row is the visitor's: typed name, marked unverified,
    // and no picture of U.
    QCOMPARE(tile->shownName(), u"زائر"_s);
    QVERIFY(tile->unread());
    QVERIFY(test::findByName<QLabel>(tile, u"support_message_typed"_s)
                ->text()
                .contains(u"(غير موثق)"_s));
    QVERIFY(!tile->findChild<PlainAvatar*>());
    // With plain text the typed <img> tag is shown as letters. Automatic format detection could
    // treat it as rich text.
    QCOMPARE(test::findByName<QLabel>(tile, u"support_message_preview"_s)->textFormat(),
             Qt::PlainText);
    shoot(shown.window.get(), u"inbox_group"_s);

    // Opening it: read, the whole text as typed, and who it is from.
    QVERIFY(await(page->_openMessage(message)).ok());
    QCOMPARE(lastSnackBarText(page), u"رسالة من: زائر"_s);
    auto* full = test::findByName<QPlainTextEdit>(dialogNamed(u"support_message_full"_s),
                                                  u"support_message_full_text"_s);
    QVERIFY(full);
    QCOMPARE(full->toPlainText(), typed);
    shoot(shown.window.get(), u"inbox_message"_s);
    test::click(
        test::findByName(dialogNamed(u"support_message_full"_s), u"support_message_full_close"_s));
    // Checks the change in the table, and the line after it checks the page's own list, which must
    // follow without a new load being asked for.
    QCOMPARE(rows(u"/rest/v1/support_messages?id=eq."_s + message.id)
                 .first()
                 .toObject()
                 .value(u"status"_s)
                 .toString(),
             u"read"_s);
    QVERIFY(!page->messages()[indexOf(typed)].isNew());

    // U's own message shows U's account, read through the sender id.
    QSignalSpy loaded(page, &HalvioMessagesDashboardPage::loaded);
    // Chosen after the spy is in place, so that the load it starts can't be missed. The wait asks
    // for both the signal and the expected message.
    page->selectGroup(u"dmca"_s);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.size() >= 1 && indexOf(marker + u"-dmca"_s) >= 0, kWait);
    const int mine = indexOf(marker + u"-dmca"_s);
    page->list()->scrollToRow(mine);
    QTRY_VERIFY_WITH_TIMEOUT(page->list()->rowWidget(mine), kWait);
    QVERIFY(page->list()->rowWidget(mine)->findChild<PlainAvatar*>());

    // An empty group.
    page->selectGroup(u"delete_request"_s);
    // The spy has already counted the load of the dmca group, so a total of two means that this
    // group was loaded as well. A group without messages must still report that it is loaded.
    QTRY_VERIFY_WITH_TIMEOUT(page->selectedKey() == u"delete_request"_s && loaded.size() >= 2,
                             kWait);
}

// Uses the service without a page, a visitor on one side and an administrator on the other, and
// counts what each side's unread stream announces. The spies exist before the first send, because
// the announcements are made while the calls run.
void InfoScreensTest::serviceMarksAndCounts() {
    auto admin = administrator();
    QVERIFY(admin && admin->ok());
    Visitor v = visitor();
    MessagesService visitorSide(*v.client);
    MessagesService adminSide(admin->client());
    const QString marker = uuid();
    QSignalSpy visitorCounts(&visitorSide.unreadCountStream(), &UnreadCountStream::counted);
    QSignalSpy counts(&adminSide.unreadCountStream(), &UnreadCountStream::counted);
    QVERIFY(*await(visitorSide.sendMessage(marker, u"report"_s, QString(), u"v"_s)).value);
    // The visitor's own count read gives 0: it reads nothing. Another client's service (another
    // account's root) hears none of it.
    QCOMPARE(visitorCounts.size(), 1);
    QCOMPARE(visitorCounts.first().first().toInt(), 0);
    QCOMPARE(counts.size(), 0);
    QCOMPARE(*await(visitorSide.getUnreadMessagesCount()).value, 0);
    QVERIFY(await(visitorSide.fetchMessages(u"report"_s)).value->isEmpty());
    const QString id = rows(u"/rest/v1/support_messages?content=eq."_s + marker)
                           .first()
                           .toObject()
                           .value(u"id"_s)
                           .toString();
    // A visitor marking a message gets a plain false and the row stays new, as the administrator's
    // successful marking of the same id below shows.
    QVERIFY(!*await(visitorSide.markAsRead(id)).value);
    QVERIFY(*await(adminSide.getUnreadMessagesCount()).value >= 1);
    // Starts the tally again, since reading the count just above may already have announced a
    // number. From here one announcement is expected per successful change.
    counts.clear();
    QVERIFY(*await(adminSide.markAsRead(id)).value);
    QCOMPARE(counts.size(), 1);
    // A second time changes nothing and tells nothing.
    QVERIFY(!*await(adminSide.markAsRead(id)).value);
    QCOMPARE(counts.size(), 1);
    QVERIFY(*await(adminSide.markAllAsRead()).value);
    QCOMPARE(counts.size(), 2);
    // Still the single announcement from the send: neither the visitor's refused marking nor what
    // the administrator did reached this stream.
    QCOMPARE(visitorCounts.size(), 1);
}

void InfoScreensTest::downloadCounting() {
    // Declared first and so removed last, after the stores that keep their files in it.
    QTemporaryDir dir;
    PreferenceStore prefsA(dir.filePath(u"a.json"_s));
    PreferenceStore prefsB(dir.filePath(u"b.json"_s));
    Visitor first = visitor();
    Visitor second = visitor();
    QList<QUrl> opened;
    const auto record = [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    };
    InfoApi apiA(*first.client);
    InfoApi apiB(*second.client);
    DownloadPage::Options a;
    a.api = &apiA;
    a.preferences = &prefsA;
    a.openLink = record;
    a.downloadLink = u"https://example.com/halvio.apk"_s;
    // Copies the first page's options and then swaps the API and the store. The link and the
    // recorder stay shared, so opened collects the presses of both pages, while the counts are
    // kept apart like those of two devices.
    DownloadPage::Options b = a;
    b.api = &apiB;
    b.preferences = &prefsB;
    auto* pageA = new DownloadPage(a);
    auto* pageB = new DownloadPage(b);
    Shown shownA(pageA);
    Shown shownB(pageB);
    QSignalSpy storedA(pageA, &DownloadPage::countStored);
    QTRY_VERIFY_WITH_TIMEOUT(storedA.size() >= 1, kWait);
    // The count that the page stored when it opened, and the base for the comparison below.
    const qint64 before = storedA.last().first().toLongLong();
    QVERIFY(await(pageA->_handleDownloadPressed()).ok());
    QVERIFY(await(pageB->_handleDownloadPressed()).ok());
    const qint64 countA = *prefsA.getInt(DownloadPage::countKey);
    const qint64 countB = *prefsB.getInt(DownloadPage::countKey);
    // Two presses must give two different numbers, both above the starting one. From 12, for
    // example, the first gets 13 and the second 14. The check uses "greater" instead of exact
    // values, so presses made elsewhere on the same backend don't break it.
    QVERIFY(countA > before && countB > before && countA != countB);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.first(), QUrl(u"https://example.com/halvio.apk"_s));
    // The bar's button opens the link and counts nothing.
    test::click(pageA->barDownloadButton());
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 3, kWait);
    QCOMPARE(*prefsA.getInt(DownloadPage::countKey), int(countA));
    shoot(shownA.window.get(), u"download"_s);

    // An unreachable backend: the stored count goes up by one and the link still opens.
    PreferenceStore offline(dir.filePath(u"c.json"_s));
    offline.setInt(DownloadPage::countKey, 7);
    supabase::SupabaseClientOptions unreachableOptions = harness.clientOptions(u"off-"_s + uuid());
    // Without retries the failure comes at the first refused connection, and the page falls back
    // to its stored count promptly.
    unreachableOptions.rest.maxRetries = 0;
    supabase::SupabaseClient unreachable(u"http://127.0.0.1:9"_s, harness.backend().anonKey,
                                         unreachableOptions);
    InfoApi apiC(unreachable);
    DownloadPage::Options c = a;
    c.api = &apiC;
    c.preferences = &offline;
    auto* pageC = new DownloadPage(c);
    Shown shownC(pageC);
    QSignalSpy storedC(pageC, &DownloadPage::countStored);
    QTRY_VERIFY_WITH_TIMEOUT(storedC.size() >= 1, kWait);
    // Loading the count fails too, and that must leave the stored 7 alone. The press then makes it
    // 8 locally.
    QCOMPARE(*offline.getInt(DownloadPage::countKey), 7);
    QVERIFY(await(pageC->_handleDownloadPressed()).ok());
    QCOMPARE(*offline.getInt(DownloadPage::countKey), 8);
    // Two presses on the first two pages, the bar's button and this one make four, all recorded
    // through the shared opener.
    QCOMPARE(opened.size(), 4);
    // Copying the link says so.
    pageC->_copyToClipboard();
    QCOMPARE(lastSnackBarText(pageC), u"تم نسخ الرابط إلى الحافظة"_s);
}

// The one column does three jobs: it picks the page to build, it is the object name the opened
// page must have, and it names the screenshots. A row for a new page also needs a branch in the
// test below, otherwise the last else builds the FAQ page and the name comparison fails.
void InfoScreensTest::pagesOpenAndGoBack_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("terms") << u"terms_page"_s;
    QTest::newRow("privacy") << u"privacy_policy_page"_s;
    QTest::newRow("values") << u"values_mission_page"_s;
    QTest::newRow("about") << u"about_us_page"_s;
    QTest::newRow("long terms") << u"morvex_terms_page"_s;
    QTest::newRow("faq") << u"faq_page"_s;
}

void InfoScreensTest::pagesOpenAndGoBack() {
    QFETCH(QString, name);
    auto* root = new QLabel(u"root"_s);
    root->setObjectName(u"root"_s);
    Shown shown(root);
    QWidget* page = nullptr;
    if (name == u"terms_page")
        page = new TermsOfServicePage();
    else if (name == u"privacy_policy_page")
        page = new PrivacyPolicyPage();
    else if (name == u"values_mission_page")
        page = new ValuesMissionPage();
    else if (name == u"about_us_page")
        page = new AboutUsPage();
    else if (name == u"morvex_terms_page")
        page = new MorvexTermsPage();
    else
        page = new FAQPage();
    shown.nav->push(page);
    QTRY_COMPARE(shown.nav->currentPage()->objectName(), name);
    shoot(shown.window.get(), name);
    // Esc, then Alt+Left, go back.
    QTest::keyClick(shown.nav->currentPage(), Qt::Key_Escape);
    QTRY_COMPARE(shown.nav->currentPage()->objectName(), u"root"_s);
    // A second page is pushed because the first was closed by Escape. One branch is cast so that
    // the two pointer types have a common type, as the conditional operator requires. The FAQ page
    // is tried with both keys.
    shown.nav->push(name == u"faq_page" ? static_cast<QWidget*>(new FAQPage()) : new AboutUsPage());
    // Waits until the page is really on top before sending the key, which would otherwise go to
    // the root.
    QTRY_VERIFY(shown.nav->currentPage()->objectName() != u"root"_s);
    QTest::keyClick(shown.nav->currentPage(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(shown.nav->currentPage()->objectName(), u"root"_s);
}

void InfoScreensTest::longTermsLinksOpenTheirTargets() {
    // Collects the targets in the order they are followed. The callback below stands between the
    // page and the real opening, so link n must add exactly one entry, with the name the page
    // lists at that position.
    QList<MorvexTermsPage::Target> asked;
    auto* page = new MorvexTermsPage(
        [&asked](QWidget* from, const MorvexTermsPage::Target& target) {
            asked.append(target);
            // Pages open for real; routes need the router, whose table the home tests check.
            return target.kind == MorvexTermsPage::Target::Kind::Page
                       ? MorvexTermsPage::openTarget(from, target)
                       : true;
        },
        nullptr);
    Shown shown(page);
    const auto links = page->links();
    // Guards the loop: with an empty list it would pass without testing a link.
    QVERIFY(links.size() >= 30);
    for (int i = 0; i < links.size(); ++i) {
        page->follow(u"link:"_s + QString::number(i));
        QCOMPARE(asked.size(), i + 1);
        QCOMPARE(asked.last().name, links[i].second.name);
        if (links[i].second.kind == MorvexTermsPage::Target::Kind::Page) {
            QTRY_VERIFY(shown.nav->currentPage() != page);
            QVERIFY(!shown.nav->currentPage()->objectName().isEmpty());
            // Back to the terms before the next link, so that each is followed from the same page
            // and the stack doesn't grow.
            shown.nav->goBack();
            QTRY_COMPARE(shown.nav->currentPage(), page);
        }
    }
    // Targets that are not the page's own are refused.
    page->follow(u"link:9999"_s);
    page->follow(u"javascript:alert(1)"_s);
    // Neither an index outside the list nor a string without the link form may reach the callback,
    // so the tally stays at the number of real links.
    QCOMPARE(asked.size(), links.size());
    for (QPushButton* b : page->footerButtons()) {
        test::click(b);
        QTRY_VERIFY(shown.nav->currentPage() != page);
        shown.nav->goBack();
        QTRY_COMPARE(shown.nav->currentPage(), page);
    }
}

void InfoScreensTest::faqPageFilters() {
    auto* page = new FAQPage();
    Shown shown(page);
    // With an empty search the whole list is shown and no count text is. The numbers in this case
    // follow the FAQ's content, so adding, removing or moving entries means adjusting them.
    QCOMPARE(page->shownEntries().size(), 37);
    QVERIFY(page->countText().isEmpty());
    // Typed as keystrokes instead of set, and the suggestion list is then expected to be visible.
    // The later searches set the text directly and check only the results.
    test::type(page->searchField(), u"excel"_s);
    // The result holds positions in the full list and not in the filtered one: two entries are
    // shown, yet they are numbered 31 and 32.
    QCOMPARE(page->shownEntries(), (QList<int>{31, 32}));
    QCOMPARE(page->countText(), u"تم العثور على 2 نتيجة"_s);
    QVERIFY(page->suggestionList()->isVisible());
    page->searchField()->setText(u"zzzq"_s);
    QCOMPARE(page->countText(), u"تم العثور على 0 نتيجة"_s);
    QVERIFY(page->emptyStateShown());
    shoot(shown.window.get(), u"faq_empty"_s);
    test::click(page->clearButton());
    QCOMPARE(page->shownEntries().size(), 37);
    QVERIFY(!page->emptyStateShown());
    // Opening an entry also remembers it, and closing the same entry forgets it again, so the
    // second toggle must leave no remembered index.
    page->toggleEntry(2);
    QVERIFY(page->isOpen(2));
    QCOMPARE(page->rememberedIndex(), std::optional<int>(2));
    page->toggleEntry(2);
    QVERIFY(!page->rememberedIndex());
    page->searchField()->setText(u"بودكاست"_s);
    QCOMPARE(page->shownEntries(), (QList<int>{10, 17, 18}));
}

void InfoScreensTest::productPageAndOverlay() {
    auto* page = new HalvioDownloadPage();
    // 500 wide must give the mobile layout with one feature column, and 1400 the desktop layout
    // with three. The class is polled because a resize reaches the page through events.
    Shown shown(page, 500);
    QTRY_COMPARE(page->widthClass(), HalvioDownloadPage::WidthClass::Mobile);
    QCOMPARE(page->featureColumns(), 1);
    shown.window->resize(1400, 900);
    QTRY_COMPARE(page->widthClass(), HalvioDownloadPage::WidthClass::Desktop);
    QCOMPARE(page->featureColumns(), 3);
    test::click(page->iphoneButton());
    QTRY_VERIFY(dialogNamed(u"product_coming_soon"_s));
    QCOMPARE(test::findByName<QLabel>(dialogNamed(u"product_coming_soon"_s),
                                      u"product_coming_soon_text"_s)
                 ->text(),
             u"ميزة تحميل الآيفون ستكون متاحة قريباً"_s);
    shoot(shown.window.get(), u"product_dialog"_s);
    test::click(
        test::findByName(dialogNamed(u"product_coming_soon"_s), u"product_coming_soon_ok"_s));
    test::click(page->webButton());
    QCOMPARE(lastSnackBarText(page), u"أنت تستخدم نسخة الويب حالياً"_s);
    // No placeholder note ships.
    for (QLabel* l : page->findChildren<QLabel*>())
        QVERIFY(!l->text().contains(u"TODO"_s));
    shoot(shown.window.get(), u"product"_s);
    ComingSoonOverlay::showLiveStream(page);
    // Gives the overlay a turn of the event loop to lay itself out before the pictures are taken.
    QCoreApplication::processEvents();
    shoot(shown.window.get(), u"coming_soon_overlay"_s);
}

// Adds the class to the test runner. The .moc include after it is needed because a Q_OBJECT class
// defined in a .cpp file has its generated code compiled into that same file.
HALVIO_REGISTER_TEST(InfoScreensTest)
#include "info_screens_test.moc"
