// The marriage screens against halvio-backend, each with users of its own: the home page with
// and without an own profile, the card at the daily limit, the editor's messages, the details
// hidden and revealed, the settings, the requests and the conversation (screenshots light and
// dark at 500, 900 and 1400 px).
#include "app/core/app_theme.h"
#include "app/marriage/create_marriage_profile_page.h"
#include "app/marriage/marriage_chat_page.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_chats_list_page.h"
#include "app/marriage/marriage_page.h"
#include "app/marriage/marriage_profile_card.h"
#include "app/marriage/marriage_profile_details_page.h"
#include "app/marriage/marriage_requests_page.h"
#include "app/marriage/marriage_service.h"
#include "app/marriage/marriage_settings_page.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/offline_settings.h"
#include "platform/store/secure_store.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/app/marriage/marriage_test_profiles.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QUuid>
#include <QtTest/QTest>

#include <vector>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Upper bound in milliseconds for the waits on pages, dialogs and signals below. QSignalSpy::wait
// returns as soon as its signal arrives, so the figure costs its full length when the signal does
// not come.
constexpr int kWaitMs = 30000;

// The theme is set on the application object and so reaches every widget of the process, not one
// page. Whoever switches to dark has to switch back.
void useTheme(bool dark) {
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                : AppTheme::getLightTheme(u"default"_s));
}

// The page shown on its own navigator at each width and theme, one picture each.
template <typename Make>
void screenshots(const QString& name, Make make, const std::function<bool(QWidget*)>& ready) {
    // Two themes by three widths make six rounds. `make` has to return a new heap page on each
    // call: the navigator holding it is a local that ends with the round, and nothing here deletes
    // the page.
    for (const bool dark : {false, true}) {
        useTheme(dark);
        for (const int width : {500, 900, 1400}) {
            QWidget* page = make();
            Navigator navigator(page);
            navigator.resize(width, 820);
            navigator.show();
            // By default a failed check returns from this helper, not from the test slot that
            // called it: the test is marked as failed, yet its next lines still run.
            QVERIFY(QTest::qWaitForWindowExposed(&navigator));
            QVERIFY2(test::waitFor([&] { return ready(page); }, kWaitMs), qPrintable(name));
            // Runs the event loop a little longer, so that layout and painting still queued when
            // `ready` turned true reach the picture.
            QTest::qWait(50);
            // The file name carries theme and width: marriage_requests in the dark round at 500
            // gives marriage_requests_dark_500, so the six pictures do not overwrite one another.
            test::saveScreenshot(&navigator, name + (dark ? u"_dark_"_s : u"_light_"_s) +
                                                 QString::number(width));
        }
    }
    // The rounds end on dark, and the theme is shared by the whole process, so light is put back
    // for whatever is shown next.
    useTheme(false);
}

} // namespace

// Each test takes users from the pool, acts for them through services on their own clients, and
// drives the real pages. The harness's admin access is kept for rows that a user's own answer
// would not show. Where a test must find one certain profile among those of other tests, it gives
// it a fresh name or city instead of relying on an empty table.
class MarriagePagesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Declared after `harness` on purpose: members are built in declaration order and destroyed in
    // reverse, and the pool is built from the harness.
    halvio::test::SignedInPool users{harness, u"marriage-pages"_s};

    // Creates the profile as `who` and returns its id, or an empty string when the service fails.
    // Callers therefore check isEmpty(), since a failure is not reported here.
    QString createProfile(SignedInClient& who, MarriageProfile p) {
        MarriageService service(who.client(), {});
        const auto out = await(service.createProfile(std::move(p)));
        return out.ok() ? *out.value : QString();
    }
    // The profile a request to `who` names.
    QString profileOf(SignedInClient& who) {
        // Read as admin, because a profile that one user reads of another comes with a blank
        // user_id, as detailsRevealOnAcceptance checks, and could not be matched to an account
        // that way.
        const QJsonArray rows =
            harness
                .adminRest("GET",
                           u"/rest/v1/marriage_profiles?select=id&user_id=eq."_s + who.userId())
                .toArray();
        // Empty when the user has no profile yet, so createProfile has to come first for everyone
        // a request is sent to.
        return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
    }

private Q_SLOTS:
    void initTestCase() {
        // Set before the first user is taken, so that what the clients store stays in memory and
        // out of the system's own store.
        halvio::SecureStore::useInMemoryBackend();
        // Qt Test runs none of the tests when initTestCase fails, so a backend that did not start
        // gives this one message instead of a timeout in each test.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        // The connectivity probe asks the local backend, not the outside world.
        OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
        // The assignment replaces the whole list, so no default host is left in it.
        OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
    }

    // Without an own profile: the create button, the prompts of the other tabs and cards
    // without the contact button; with one: the own-profile button and the contact button.
    void homeFollowsTheOwnProfile() {
        auto owner = users.take(), newcomer = users.take();
        QVERIFY(owner->ok() && newcomer->ok());
        const QString city = test::freshText(u"الطائف"_s);
        // With this profile there is at least one to list. Without it, the missing contact button
        // checked below could simply mean an empty list.
        QVERIFY(!createProfile(*owner,
                               test::profileDraft(Gender::female, test::freshText(u"نورة"_s), city))
                     .isEmpty());
        // Both services outlive the two pages built on them. The second page shares them with the
        // first, so it has to notice the new profile by its own loading.
        MarriageService service(newcomer->client(), {});
        MarriageChatService chats(newcomer->client());
        {
            // The block ends this page before the newcomer's profile is created; the change of
            // state is then seen on a page opened afterwards.
            MarriagePage page(service, chats);
            page.resize(900, 800);
            page.show();
            QVERIFY(test::waitFor([&] { return !page.isLoading(); }, kWaitMs));
            QCOMPARE(page.ownState(), MarriagePage::Own::None);
            QVERIFY(test::findByName(&page, u"marriageCreateFab"_s)->isVisible());
            // The own-profile button exists but is hidden, so isVisible() is asked. The contact
            // button is not built at all without an own profile, so there the lookup itself must
            // give null.
            QVERIFY(!test::findByName(&page, u"marriageMyProfile"_s)->isVisible());
            // The prompts are checked for existence, not visibility: they belong to the other
            // tabs, which are not opened here.
            QVERIFY(test::findByName(&page, u"marriageRequestsPromptTitle"_s));
            QVERIFY(test::findByName(&page, u"marriageChatsPromptTitle"_s));
            QVERIFY(test::findByName(&page, u"marriageCardContact"_s) == nullptr);
            // A filter that keeps nothing shows the empty state.
            MarriageRules::Filter none;
            // No age is at least 60 and at most 20, so the list empties whatever profiles other
            // tests have left in the backend.
            none.minAge = 60;
            none.maxAge = 20;
            // The next line looks at the result without waiting, so setFilter has to work on the
            // loaded list at once, with no new request.
            page.setFilter(none);
            QVERIFY(test::findByName(&page, u"marriageProfilesEmptyTitle"_s)->isVisible());
            page.setFilter({});
        }
        // The one thing that changes between the two pages: the newcomer now has a profile, and
        // the state goes from None to Known.
        QVERIFY(!createProfile(*newcomer, test::profileDraft(Gender::male,
                                                             test::freshText(u"خالد"_s), u"جدة"_s))
                     .isEmpty());
        MarriagePage page(service, chats);
        page.resize(900, 800);
        page.show();
        QVERIFY(test::waitFor([&] { return !page.isLoading(); }, kWaitMs));
        QCOMPARE(page.ownState(), MarriagePage::Own::Known);
        QVERIFY(!test::findByName(&page, u"marriageCreateFab"_s)->isVisible());
        QVERIFY(test::findByName(&page, u"marriageMyProfile"_s)->isVisible());
        // The end of loading does not promise that a card is already built, so the button is
        // waited for instead of being looked up once.
        QVERIFY(test::waitFor([&] { return test::findByName(&page, u"marriageCardContact"_s); },
                              kWaitMs));
        // The answer is kept for offline use once the list is shown.
        QVERIFY(test::waitFor(
            [&] {
                // Nothing kept yet counts as not ready and the wait goes on. The kept array must
                // have as many entries as the page has profiles, so a partial or older answer does
                // not pass unless its size happens to agree.
                const auto kept = OfflineCacheService::loadJson(MarriagePage::kProfilesCacheKey);
                return kept && kept->toArray().size() == page.profiles().size();
            },
            kWaitMs));
        // Every arrival at the chats tab builds a new list.
        const int before = page.chatsGeneration();
        // Arriving at tab 2 adds one, leaving for tab 0 adds nothing, and arriving again adds one
        // more, hence `before + 2`. Counting departures too would give 3.
        page.tabs()->setCurrentIndex(2);
        page.tabs()->setCurrentIndex(0);
        page.tabs()->setCurrentIndex(2);
        QCOMPARE(page.chatsGeneration(), before + 2);
        newcomer->settle();
        owner->settle();
    }

    // The filter dialog opens on the filter in force; its clear button empties it.
    void filterDialogShowsTheFilterInForce() {
        auto reader = users.take();
        QVERIFY(reader->ok());
        MarriageService service(reader->client(), {});
        MarriageChatService chats(reader->client());
        // The page is put on a navigator because its dialog opens there: the lookups below search
        // under the navigator, not under the page.
        auto* page = new MarriagePage(service, chats);
        Navigator navigator(page);
        navigator.resize(500, 820);
        navigator.show();
        // A short window holds the page, its placeholders included.
        QVERIFY(page->minimumSizeHint().height() < 600);
        QVERIFY(test::waitFor([&] { return !page->isLoading(); }, kWaitMs));
        // Asked again after loading, since the placeholders have then made way for the real
        // content and either could push the minimum height up.
        QVERIFY(page->minimumSizeHint().height() < 600);
        // Each of the four fields set here has its own input in the dialog, and each is compared
        // below.
        MarriageRules::Filter applied;
        applied.gender = Gender::female;
        applied.minAge = 25;
        applied.maxAge = 35;
        applied.city = u"جدة"_s;
        page->setFilter(applied);
        // Spawned, not awaited: the dialog's task lasts until a button is clicked, and the click
        // comes from this same function further down.
        spawn(page->_showFilterDialog(), u"test filter"_s);
        QWidget* dialog = nullptr;
        // The single equals sign is meant: the condition stores the dialog it finds, and a null
        // keeps the wait going.
        QVERIFY(test::waitFor(
            [&] { return (dialog = test::findByName(&navigator, u"marriageFilterDialog"_s)); },
            kWaitMs));
        // The inputs are compared as the user reads them: the gender by its Arabic label, the ages
        // as plain digits.
        QCOMPARE(test::findByName<QComboBox>(dialog, u"marriageFilterGender"_s)->currentText(),
                 u"أنثى"_s);
        QCOMPARE(test::findByName<QLineEdit>(dialog, u"marriageFilterMinAge"_s)->text(), u"25"_s);
        QCOMPARE(test::findByName<QLineEdit>(dialog, u"marriageFilterMaxAge"_s)->text(), u"35"_s);
        QCOMPARE(test::findByName<QLineEdit>(dialog, u"marriageFilterCity"_s)->text(), u"جدة"_s);
        test::saveScreenshot(&navigator, u"marriage_filter_dialog_applied"_s);
        test::click(test::findByName(dialog, u"marriageFilterClear"_s));
        // The first dialog has to be gone before the next is opened, or the lookup by name could
        // return the old one with its fields.
        QVERIFY(test::waitFor(
            [&] { return !test::findByName(&navigator, u"marriageFilterDialog"_s); }, kWaitMs));
        // Opened a second time to show that clearing reached the page's own filter and not just
        // the inputs of the dialog that closed.
        spawn(page->_showFilterDialog(), u"test filter"_s);
        QVERIFY(test::waitFor(
            [&] { return (dialog = test::findByName(&navigator, u"marriageFilterDialog"_s)); },
            kWaitMs));
        QVERIFY(test::findByName<QLineEdit>(dialog, u"marriageFilterMinAge"_s)->text().isEmpty());
        QVERIFY(test::findByName<QLineEdit>(dialog, u"marriageFilterCity"_s)->text().isEmpty());
        // Applying the empty fields closes the dialog, so it is not left open when the navigator
        // is destroyed at the end of the test.
        test::click(test::findByName(dialog, u"marriageFilterApply"_s));
        QVERIFY(test::waitFor(
            [&] { return !test::findByName(&navigator, u"marriageFilterDialog"_s); }, kWaitMs));
        reader->settle();
    }

    // At the day's limit the card says so at once and opens no dialog.
    void cardAtTheDailyLimit() {
        auto a = users.take();
        QVERIFY(a->ok());
        QVERIFY(!createProfile(
                     *a, test::profileDraft(Gender::male, test::freshText(u"سامي"_s), u"جدة"_s))
                     .isEmpty());
        MarriageService service(a->client(), {});
        std::vector<std::unique_ptr<SignedInClient>> others;
        // Four profiles for a limit of three: the first three use up the day, and the fourth has
        // had no request, so the refusal cannot be taken for one about a repeated request.
        for (int i = 0; i < 4; ++i) {
            others.push_back(users.take());
            QVERIFY(others.back()->ok());
            QVERIFY(!createProfile(
                         *others.back(),
                         test::profileDraft(Gender::female, test::freshText(u"هند"_s), u"جدة"_s))
                         .isEmpty());
        }
        // Requests 0, 1 and 2 must all succeed. They go straight through the service, so the card
        // made afterwards has seen none of them.
        for (int i = 0; i < 3; ++i)
            QVERIFY(await(service.sendContactRequest(profileOf(*others[i]), std::nullopt)).ok());
        // The card's profile is put together by hand from a draft and the real ids of the fourth
        // user, which spares loading the list.
        MarriageProfile target = test::profileDraft(Gender::female, {}, u"جدة"_s);
        target.user_id = others[3]->userId();
        target.id = profileOf(*others[3]);
        auto* card = new MarriageProfileCard(target, {}, true, service);
        Navigator navigator(card);
        navigator.resize(600, 500);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        test::click(test::findByName(card, u"marriageCardContact"_s));
        // The click returns before the answer is there, so the snack bar is waited for. The search
        // for the dialog comes after it, when the card has already decided.
        QVERIFY(test::waitFor([&] { return currentSnackBar(&navigator) != nullptr; }, kWaitMs));
        // Compared with the service's own text, so a new wording needs no change here.
        QCOMPARE(currentSnackBar(&navigator)->text(), MarriageService::dailyLimitText());
        // Searched from the top window down, so that a dialog placed outside the navigator's own
        // children would be found as well.
        QVERIFY(test::findByName(navigator.window(), u"marriageContactDialog"_s) == nullptr);
        test::saveScreenshot(&navigator, u"marriage_card_limit"_s);
        a->settle();
    }

    // Saving checks every field and shows the messages under them; nothing is sent.
    void editorShowsItsMessages_data() {
        QTest::addColumn<QString>("age");
        QTest::addColumn<int>("descriptionLength");
        QTest::addColumn<QString>("ageMessage");
        QTest::addColumn<QString>("descriptionMessage");
        // One below each lower bound: 17 is under 18 and 49 characters are under 50, so both
        // messages are due.
        QTest::newRow("17, 49") << u"17"_s << 49 << u"العمر يجب أن يكون بين 18 و 100"_s
                                << u"الوصف يجب أن يكون 50 حرف على الأقل"_s;
        // One above the upper age bound, and a description of exactly 50 characters, which is
        // enough. An empty expected text means no message.
        QTest::newRow("101, 50") << u"101"_s << 50 << u"العمر يجب أن يكون بين 18 و 100"_s
                                 << QString();
        // The number is 18, but written in Arabic-Indic digits. The field answers with the range
        // message, so the digits accepted are the Western ones.
        QTest::newRow("eastern 18")
            << u"١٨"_s << 60 << u"العمر يجب أن يكون بين 18 و 100"_s << QString();
        // The 300 characters are cut to 250 by the field itself, which leaves a valid description.
        // Both fields checked by the row are then without a message.
        QTest::newRow("18, 300 typed") << u"18"_s << 300 << QString() << QString();
    }
    void editorShowsItsMessages() {
        QFETCH(QString, age);
        QFETCH(int, descriptionLength);
        auto a = users.take();
        QVERIFY(a->ok());
        MarriageService service(a->client(), {});
        CreateMarriageProfilePage editor(service);
        editor.resize(900, 1400);
        editor.show();
        test::findByName<QLineEdit>(&editor, u"marriageField_name"_s)->setText(u"أم محمد"_s);
        test::findByName<QLineEdit>(&editor, u"marriageField_age"_s)->setText(age);
        // The text is one letter repeated, so its length is exactly the row's figure, with no
        // spaces that trimming could take away.
        test::findByName<QPlainTextEdit>(&editor, u"marriageField_description"_s)
            ->setPlainText(QString(descriptionLength, u'ق'));
        // The field takes at most 250 characters.
        QVERIFY(test::findByName<QPlainTextEdit>(&editor, u"marriageField_description"_s)
                    ->toPlainText()
                    .size() <= 250);
        // False in every row, the last one included, because the city is left empty throughout.
        // That is also what keeps a row with valid age and description from being sent.
        QVERIFY(!editor.validate());
        // QTEST compares with the current row's column of the given name, so the expected text
        // needs no QFETCH of its own.
        QTEST(editor.errorOf(u"age"_s), "ageMessage");
        QTEST(editor.errorOf(u"description"_s), "descriptionMessage");
        QCOMPARE(editor.errorOf(u"city"_s), u"يرجى إدخال المدينة"_s);
        QCOMPARE(editor.errorOf(u"name"_s), QString());
        // Female wording of the statuses follows the gender at once.
        auto* gender = test::findByName<QComboBox>(&editor, u"marriageField_gender"_s);
        // Index 1 is the female entry. The status list is read on the next line without a wait, so
        // it has to be reworded within the signal of this change.
        gender->setCurrentIndex(1);
        QCOMPARE(
            test::findByName<QComboBox>(&editor, u"marriageField_marital_status"_s)->itemText(0),
            u"عزباء"_s);
        // Comparing with a QByteArray compares the characters; two plain char pointers would be
        // compared by address. This row is pictured because it shows both messages together.
        if (QTest::currentDataTag() == QByteArray("17, 49"))
            test::saveScreenshot(&editor, u"marriage_editor_messages"_s);
        // The call itself has to succeed and carry an empty optional: the user still has no
        // profile after the refused save.
        QVERIFY(!await(service.getMyProfile()).value->has_value());
    }

    // B's hidden profile shows the figure and no contacts to A until A's request is accepted;
    // then the name, photo and contacts; the owner sees all at once.
    void detailsRevealOnAcceptance() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        // Name and city are both fresh: the city finds the profile in the list, and the name is
        // what the page must hold back at first.
        const QString name = test::freshText(u"ريم"_s);
        const QString city = test::freshText(u"الدمام"_s);
        MarriageProfile mine = test::profileDraft(Gender::female, name, city);
        mine.profile_image_url = u"https://example.com/none.png"_s;
        QVERIFY(!createProfile(*b, mine).isEmpty());
        QVERIFY(!createProfile(
                     *a, test::profileDraft(Gender::male, test::freshText(u"فهد"_s), u"جدة"_s))
                     .isEmpty());
        // One service for each side, since what a profile shows depends on who is asking.
        MarriageService asA(a->client(), {}), asB(b->client(), {});
        const MarriageProfile seen = [&] {
            // Falls back to an empty profile when no city matches, which the check on the id after
            // the lambda turns into a failure.
            const auto all = await(asA.getAllProfiles());
            // Found by its city: the account behind a profile is not A's to know.
            for (const MarriageProfile& p : *all.value)
                if (p.city == city)
                    return p;
            return MarriageProfile();
        }();
        QVERIFY(!seen.id.isEmpty());
        QVERIFY(seen.user_id.isEmpty());
        // Both calls pass the same `seen`, read before the request was accepted. Whatever differs
        // between the two pages therefore comes from the page asking again, not from the profile
        // handed to it.
        const auto check = [&](bool revealed) {
            MarriageProfileDetailsPage page(seen, false, asA);
            page.resize(900, 900);
            page.show();
            // Connected right after show(), with no turn of the event loop in between, so a signal
            // that follows the backend's answer cannot have been missed.
            QSignalSpy checked(&page, &MarriageProfileDetailsPage::approvalChecked);
            QVERIFY(checked.wait(kWaitMs));
            auto* shown = test::findByName<QLabel>(&page, u"marriageDetailsName"_s);
            QTRY_VERIFY(shown);
            // While hidden, the title is made from gender and city, the word for female followed
            // by "from" and the city, in place of the name.
            QCOMPARE(shown->text(), revealed ? name : u"أنثى من "_s + city);
            // The contacts section is left out of the page while hidden, not just made invisible,
            // so its existence is what is compared with `revealed`.
            QCOMPARE(test::findByName(&page, u"marriageDetailsContacts"_s) != nullptr, revealed);
            QTest::qWait(50);
            test::saveScreenshot(&page, revealed ? u"marriage_details_revealed"_s
                                                 : u"marriage_details_hidden"_s);
        };
        check(false);
        {
            // The report dialog names the reason it stores.
            auto* page = new MarriageProfileDetailsPage(seen, false, asA);
            Navigator navigator(page);
            navigator.resize(900, 900);
            navigator.show();
            // Spawned for the same reason as the filter dialog: the task waits for the confirm
            // click made below.
            spawn(page->_reportProfile(), u"test report"_s);
            QWidget* dialog = nullptr;
            QVERIFY(test::waitFor(
                [&] { return (dialog = test::findByName(&navigator, u"marriageReportDialog"_s)); },
                kWaitMs));
            QVERIFY(test::findByText(dialog, u"سبب الإبلاغ: محتوى غير مناسب"_s));
            test::saveScreenshot(&navigator, u"marriage_report_dialog"_s);
            test::click(test::findByName(dialog, u"marriageReportConfirm"_s));
            QVERIFY(test::waitFor([&] { return lastSnackBarText(page) == u"تم الإبلاغ بنجاح"_s; },
                                  kWaitMs));
            // Filtered by profile and by reporter, so a report from anyone else would not count
            // toward the single row expected.
            const QJsonArray reports =
                harness
                    .adminRest("GET", u"/rest/v1/marriage_reports?reported_profile_id=eq."_s +
                                          seen.id + u"&reporter_id=eq."_s + a->userId())
                    .toArray();
            QCOMPARE(reports.size(), 1);
            // The dialog shows an Arabic label, while the row holds the service's own reason
            // value. The two are checked separately because they are different texts.
            QCOMPARE(reports.first()[u"reason"_s].toString(), MarriageService::reportReason());
        }
        QVERIFY(await(asA.sendContactRequest(profileOf(*b), std::nullopt)).ok());
        const auto received = await(asB.getReceivedRequests());
        // B is new to this test and has had one request, so the first entry is A's.
        QVERIFY(await(asB.respondToContactRequest(received.value->first().id,
                                                  ContactRequestStatus::accepted))
                    .ok());
        check(true);
        // The second argument is true here and false for A's pages: it marks the viewer as the
        // owner.
        const auto own = await(asB.getMyProfile());
        MarriageProfileDetailsPage page(**own.value, true, asB);
        page.resize(900, 900);
        page.show();
        // No approvalChecked is waited for, unlike in `check`: the owner's name and contacts must
        // be there as soon as the page is shown.
        QCOMPARE(test::findByName<QLabel>(&page, u"marriageDetailsName"_s)->text(), name);
        QVERIFY(test::findByName(&page, u"marriageDetailsContacts"_s));
        // An owner cannot contact themselves, so the contact button is missing and the settings
        // button stands on the page instead.
        QVERIFY(test::findByName(&page, u"marriageDetailsContact"_s) == nullptr);
        QVERIFY(test::findByName(&page, u"marriageDetailsSettings"_s));
        test::saveScreenshot(&page, u"marriage_details_own"_s);
        a->settle();
        b->settle();
    }

    // The requests, the conversation with a blank send, a very long message and a script
    // address; the chat list; the settings; and the pictures of every screen.
    void requestsChatAndSettings() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        const QString bName = test::freshText(u"لمى"_s);
        QVERIFY(!createProfile(*b, test::profileDraft(Gender::female, bName, u"أبها"_s)).isEmpty());
        QVERIFY(!createProfile(
                     *c, test::profileDraft(Gender::female, test::freshText(u"دانة"_s), u"أبها"_s))
                     .isEmpty());
        QVERIFY(!createProfile(
                     *a, test::profileDraft(Gender::male, test::freshText(u"ماجد"_s), u"أبها"_s))
                     .isEmpty());
        MarriageService asA(a->client(), {}), asB(b->client(), {}), asC(c->client(), {});
        MarriageChatService chatA(a->client());
        // The requests made here fix the figures checked below. A sends to B and to C, C sends to
        // A: two sent and one received for A. B accepts, C rejects, and C's own request is left
        // unanswered.
        QVERIFY(await(asA.sendContactRequest(profileOf(*b), u"السلام عليكم ورحمة الله"_s)).ok());
        QVERIFY(await(asA.sendContactRequest(profileOf(*c), std::nullopt)).ok());
        QVERIFY(await(asC.sendContactRequest(profileOf(*a), std::nullopt)).ok());
        const auto toB = await(asB.getReceivedRequests());
        QVERIFY(await(asB.respondToContactRequest(toB.value->first().id,
                                                  ContactRequestStatus::accepted))
                    .ok());
        const auto toC = await(asC.getReceivedRequests());
        QVERIFY(await(asC.respondToContactRequest(toC.value->first().id,
                                                  ContactRequestStatus::rejected))
                    .ok());
        // The helper hands its check a plain QWidget, so each check casts back to the type its own
        // `make` returned. The two lambdas of a call have to be changed together.
        screenshots(
            u"marriage_requests"_s, [&] { return new MarriageRequestsPage(asA, chatA); },
            [](QWidget* p) { return !static_cast<MarriageRequestsPage*>(p)->isLoading(); });
        {
            MarriageRequestsPage requests(asA, chatA);
            requests.show();
            QVERIFY(test::waitFor([&] { return !requests.isLoading(); }, kWaitMs));
            // Both requests are listed, the accepted one and the rejected one; an answer does not
            // remove a request from the sender's list.
            QCOMPARE(requests.sentRequests().size(), 2);
            QCOMPARE(requests.receivedRequests().size(), 1);
            QCOMPARE(requests.tabs()->tabText(0), u"المرسلة (2)"_s);
        }
        const auto chats = await(chatA.getUserChats());
        // Of the three requests only the accepted one opened a conversation; the rejected and the
        // unanswered one gave none.
        QCOMPARE(chats.value->size(), 1);
        const MarriageChat chat = chats.value->first();
        // The full stop directly after the address is part of the case: a sentence may end on a
        // link.
        QVERIFY(await(chatA.sendMessage(chat.id, u"تفضلي بزيارة example.com."_s)).ok());
        QVERIFY(await(chatA.sendMessage(chat.id, u"javascript:alert(1)"_s)).ok());
        // One letter 100000 times, with no space in it, so the text can be wrapped only by
        // breaking inside the word.
        QVERIFY(await(chatA.sendMessage(chat.id, QString(100000, u'ك'))).ok());
        screenshots(
            u"marriage_chats_list"_s, [&] { return new MarriageChatsListPage(chatA); },
            [](QWidget* p) { return !static_cast<MarriageChatsListPage*>(p)->isLoading(); });
        screenshots(
            u"marriage_conversation"_s,
            [&] { return new MarriageChatPage(chat.id, bName, std::nullopt, chatA); },
            [](QWidget* p) { return !static_cast<MarriageChatPage*>(p)->isLoading(); });
        {
            MarriageChatPage page(chat.id, bName, std::nullopt, chatA);
            page.resize(500, 800);
            page.show();
            QVERIFY(test::waitFor([&] { return !page.isLoading(); }, kWaitMs));
            // Three messages were sent above and four are expected: the accepted request, which
            // carried a greeting, brings one more into the conversation.
            QCOMPARE(page.messages().size(), 4);
            auto* input = test::findByName<QLineEdit>(&page, u"marriageChatInput"_s);
            // Three spaces are not a message. The call must return at once, leave the input as
            // typed and not enter the sending state.
            input->setText(u"   "_s);
            page._sendMessage();
            QCOMPARE(input->text(), u"   "_s);
            QVERIFY(!page.isSending());
            // No text of a message becomes a script link.
            for (QLabel* text : page.findChildren<QLabel*>(u"marriageMessageText"_s))
                QVERIFY(!text->text().contains(u"javascript:"_s, Qt::CaseInsensitive) ||
                        !text->text().contains(u"href=\"javascript"_s));
            // The long message wraps inside the page's width.
            QLabel* longest = nullptr;
            // The labels are told apart by the length of their text, which singles out the message
            // of 100000 letters whatever its place in the list.
            for (QLabel* text : page.findChildren<QLabel*>(u"marriageMessageText"_s))
                if (!longest || text->text().size() > longest->text().size())
                    longest = text;
            QVERIFY(longest && longest->width() <= page.width());
            input->setText(u"  شكراً لك  "_s);
            // Created before sending, so the signal cannot come unseen.
            QSignalSpy sent(&page, &MarriageChatPage::sent);
            // Called twice in a row, as by a double press. The second call finds the first still
            // running and must add nothing: four messages become five, not six.
            page._sendMessage();
            page._sendMessage();
            QVERIFY(sent.wait(kWaitMs));
            QCOMPARE(page.messages().size(), 5);
            // The spaces around the text are gone in the stored message, while those inside it
            // stay.
            QCOMPARE(page.messages().last().content, u"شكراً لك"_s);
        }
        const auto own = await(asA.getMyProfile());
        // Ready means a count above zero, which holds because A has sent two requests today. For a
        // user with none, this wait would run out.
        screenshots(
            u"marriage_settings"_s, [&] { return new MarriageSettingsPage(**own.value, asA); },
            [](QWidget* p) { return static_cast<MarriageSettingsPage*>(p)->todayCount() > 0; });
        {
            MarriageSettingsPage settings(**own.value, asA);
            settings.show();
            QSignalSpy stats(&settings, &MarriageSettingsPage::statsLoaded);
            QVERIFY(stats.wait(kWaitMs));
            QCOMPARE(settings.stats().value(u"sent_requests"_s), 2);
            QCOMPARE(settings.stats().value(u"received_requests"_s), 1);
            // The day's count is waited for apart from the statistics, because statsLoaded does
            // not say that it has arrived.
            QVERIFY(test::waitFor([&] { return settings.todayCount() == 2; }, kWaitMs));
            // Two of the day's three are used, by the requests to B and C; the one A received does
            // not count.
            QCOMPARE(test::findByName<QLabel>(&settings, u"marriageSettingsToday"_s)->text(),
                     u"استخدمت 2 من 3 طلبات تواصل اليوم"_s);
            // A second switch moved while the first save runs keeps its value.
            QSignalSpy saved(&settings, &MarriageSettingsPage::saveFinished);
            auto* active = test::findByName<QCheckBox>(&settings, u"marriageSettingsActive"_s);
            auto* hideName = test::findByName<QCheckBox>(&settings, u"marriageSettingsHideName"_s);
            // The first change starts a save. The second comes before the event loop has run, so
            // the save is still under way and the box must spring back to checked.
            active->setChecked(false);
            hideName->setChecked(false);
            QVERIFY(hideName->isChecked());
            // The line under the switch is read after the save has finished, when it has to state
            // the new condition.
            QVERIFY(saved.wait(kWaitMs));
            QCOMPARE(test::findByName<QLabel>(&settings, u"marriageSettingsActiveLine"_s)->text(),
                     u"ملفك مخفي ولن يراه أحد"_s);
            // The same change again, now with no save running, so this time it is accepted and
            // saved.
            hideName->setChecked(false);
            QVERIFY(saved.wait(kWaitMs));
            // Read from the backend once more, so that the two values are proved stored and not
            // merely shown by the boxes.
            const auto after = await(asA.getMyProfile());
            QVERIFY(!after.value->value().is_active);
            QVERIFY(!after.value->value().hide_name_until_approval);
        }
        a->settle();
        b->settle();
        c->settle();
    }

    // The home page's three states at every width and theme.
    void homeScreenshots() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        MarriageService asA(a->client(), {});
        MarriageChatService chatA(a->client());
        // Has to come before A's profile is created further down, since this is the state without
        // one.
        screenshots(
            u"marriage_home_no_profile"_s, [&] { return new MarriagePage(asA, chatA); },
            [](QWidget* p) { return !static_cast<MarriagePage*>(p)->isLoading(); });
        // B's profile gives the listed home page at least one card to picture.
        QVERIFY(!createProfile(
                     *b, test::profileDraft(Gender::female, test::freshText(u"أمل"_s), u"تبوك"_s))
                     .isEmpty());
        QVERIFY(!createProfile(
                     *a, test::profileDraft(Gender::male, test::freshText(u"علي"_s), u"تبوك"_s))
                     .isEmpty());
        screenshots(
            u"marriage_home_listed"_s, [&] { return new MarriagePage(asA, chatA); },
            [](QWidget* p) { return !static_cast<MarriagePage*>(p)->isLoading(); });
        screenshots(
            u"marriage_home_requests_empty"_s,
            [&] {
                // The tab is chosen before the page is shown. Index 1 holds the requests, and it
                // is empty because neither user has sent any in this test.
                auto* page = new MarriagePage(asA, chatA);
                page->tabs()->setCurrentIndex(1);
                return page;
            },
            [](QWidget* p) { return !static_cast<MarriagePage*>(p)->isLoading(); });
        a->settle();
        b->settle();
    }
};

// The moc file is included below the class because a Q_OBJECT class declared in a .cpp file has
// its meta-object code there and in no header's output.
HALVIO_REGISTER_TEST(MarriagePagesTest)
#include "marriage_pages_test.moc"
