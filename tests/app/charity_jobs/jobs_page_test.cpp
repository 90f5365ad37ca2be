// The jobs screen against halvio-backend, each user on a client of its own: the search with
// its pause, newest answer and pages, the chips, tiles and filter sheet, the details sheet with
// its counted view and its two ways of contact, the own profile with its job offers, the
// editor's five steps and the job settings; pictures at three widths in both themes.
#include "app/charity_jobs/jobs/create_professional_profile_page.h"
#include "app/charity_jobs/jobs/job_settings_page.h"
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/chats/chats_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/notifications/notifications_api.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/charity_jobs/jobs_fixture.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QUrlQuery>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Navigator;
using halvio::jobs::NewJobSeekersPage;
using halvio::jobs::ProfessionalService;
using halvio::test::await;
using halvio::test::findByName;
using halvio::test::waitFor;
using namespace halvio::test::jobs;

namespace {

// One user's jobs screen in a window of its own.
struct Screen {
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<ProfessionalService> service;
    std::unique_ptr<halvio::ChatsApi> chats;
    // The settings calls of the process's client, as the root hands them over.
    halvio::UserSettingsApi settings{halvio::SupabaseService::instance().client()};
    std::unique_ptr<Navigator> window;
    NewJobSeekersPage* page = nullptr;
    QList<QUrl> opened;    // what the mail opener was handed
    QStringList chatPages; // chat ids of the pushed chat pages

    Screen(halvio::test::SignedInClient& who, int width = 900) {
        notifications = std::make_unique<halvio::NotificationsApi>(who.client());
        service = std::make_unique<ProfessionalService>(
            who.client(), ProfessionalService::Options{.notifications = notifications.get()});
        chats = std::make_unique<halvio::ChatsApi>(who.client(), notifications.get());
        NewJobSeekersPage::Options options;
        options.service = service.get();
        options.settings = &settings;
        halvio::ChatsApi* chatsApi = chats.get();
        options.getOrCreateChat = [chatsApi](QString id) { return chatsApi->getOrCreateChat(id); };
        options.chatPage = [this](QString chatId, QString, QString name, QString) {
            chatPages.append(chatId);
            auto* stand = new QWidget;
            stand->setObjectName(u"chatPage_"_s + name);
            return stand;
        };
        options.openLink = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        options.searchDelayMs = 50;
        page = new NewJobSeekersPage(std::move(options));
        window = std::make_unique<Navigator>(page);
        window->resize(width, 860);
        window->show();
    }
    bool loaded() const {
        return waitFor([this] { return !page->isLoading() && !page->isLoadingMore(); });
    }
    void search(const QString& text) const {
        findByName<QLineEdit>(page, u"jobsSearchField"_s)->setText(text);
    }
};

QStringList titles(const QList<halvio::jobs::ProfessionalProfile>& list) {
    QStringList out;
    for (const auto& p : list)
        out.append(p.jobTitle);
    return out;
}

} // namespace

class JobsPageTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"jobs-page"_s};

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        halvio::PreferenceStore::instance().clear();
        // Online, as the probe of the local backend says.
        halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        halvio::BackendSettings settings;
        settings.url = harness.backend().url;
        settings.anonKey = harness.backend().anonKey;
        settings.local = true;
        QVERIFY(await(halvio::SupabaseService::initializeClient(settings)).ok());
    }

    // Typing waits for a pause, the newest search's answer is the one kept, and pages of 20
    // follow as the list reaches its end until the last short page; then no placeholder.
    void searchWaitsPagesAndKeepsTheNewest() {
        auto b = users.take();
        QVERIFY(b->ok());
        const QString mark = token();
        const auto owners = harness.createUsers(u"jobs-page-rows"_s, 45);
        QJsonArray rows;
        for (int i = 0; i < owners.size(); ++i)
            rows.append(QJsonObject{{u"user_id"_s, owners.at(i).id},
                                    {u"full_name"_s, u"مرشح"_s},
                                    {u"job_title"_s, QString(mark + u" "_s + QString::number(i))}});
        QVERIFY(!harness.adminRest("POST", u"/rest/v1/professional_profiles"_s, rows).isNull());
        Screen screen(*b);
        QVERIFY(screen.loaded());

        // Two keystrokes within the pause make one search for the whole text.
        screen.search(mark.left(6));
        screen.search(mark);
        QVERIFY(waitFor([&] {
            return screen.page->pageCounter() == 1 && screen.loaded() &&
                   screen.page->profiles().size() == 20 &&
                   titles(screen.page->profiles()).filter(mark).size() == 20;
        }));
        auto* list = findByName<halvio::LazyList>(screen.page, u"jobsResultsList"_s);
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 21); // the trailing placeholder
        for (const int pages : {2, 3}) {
            // Rows measured on the way move the end: scroll until it is reached.
            QVERIFY(waitFor([&] {
                list->setScrollOffset(list->contentExtent());
                return screen.page->pageCounter() == pages && screen.loaded();
            }));
        }
        QCOMPARE(screen.page->profiles().size(), 45);
        QVERIFY(!screen.page->hasMore());
        QCOMPARE(list->rowCount(), 45);

        // An older search answering last changes nothing.
        screen.page->editableFilters().searchText = mark;
        auto older = halvio::test::start(screen.page->_loadProfiles(true));
        screen.page->editableFilters().searchText = u"لا شيء يطابق "_s + token();
        auto newer = halvio::test::start(screen.page->_loadProfiles(true));
        QVERIFY(older->wait() && newer->wait());
        QVERIFY(screen.page->profiles().isEmpty());
        QCOMPARE(screen.page->pageCounter(), 1);
        QVERIFY(b->settle());
    }

    // A chip, a tile and the sheet narrow the search; "إعادة تعيين" clears all but the text.
    void chipsTilesAndTheFilterSheet() {
        auto a = users.take(), b = users.take(), c = users.take(), reader = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok() && reader->ok());
        const QString mark = token();
        const QString tech = categoryId(harness, u"تكنولوجيا المعلومات"_s);
        const QString health = categoryId(harness, u"الصحة"_s);
        QVERIFY(!saveProfile(*a, {{u"job_title"_s, QString(u"مطور "_s + mark)},
                                  {u"category_id"_s, tech},
                                  {u"location_city"_s, u"الرباط"_s},
                                  {u"experience_years"_s, 3}})
                     .isEmpty());
        QVERIFY(!saveProfile(*b, {{u"job_title"_s, QString(u"ممرض "_s + mark)},
                                  {u"category_id"_s, health},
                                  {u"location_city"_s, u"الرباط"_s},
                                  {u"experience_years"_s, 4},
                                  {u"is_available"_s, false}})
                     .isEmpty());
        QVERIFY(!saveProfile(*c, {{u"job_title"_s, QString(u"مطور "_s + mark)},
                                  {u"category_id"_s, tech},
                                  {u"location_city"_s, u"فاس"_s},
                                  {u"experience_years"_s, 9}})
                     .isEmpty());
        Screen screen(*reader);
        QVERIFY(screen.loaded());
        screen.search(mark);
        QVERIFY(waitFor([&] { return screen.page->profiles().size() == 3 && screen.loaded(); }));

        QWidget* chip = findByName(screen.page, u"jobsChip_"_s + tech);
        QVERIFY2(chip, qPrintable(QString::number(screen.page->categories().size())));
        halvio::test::click(chip);
        QVERIFY(waitFor([&] { return screen.page->profiles().size() == 2 && screen.loaded(); }));
        // The tile of another category selects it and returns to the search.
        screen.page->setCurrentTab(NewJobSeekersPage::CategoriesTab);
        auto* tile = findByName(screen.page, u"jobsCategoryCard_"_s + health);
        QVERIFY(tile);
        halvio::test::click(tile);
        QCOMPARE(screen.page->currentTab(), int(NewJobSeekersPage::SearchTab));
        QVERIFY(waitFor([&] { return screen.page->profiles().size() == 1 && screen.loaded(); }));
        QVERIFY(screen.page->profiles().first().jobTitle.startsWith(u"ممرض"_s));

        // The sheet: all categories, a city, 2 to 5 years, available only.
        halvio::test::click(findByName(screen.page, u"jobsFiltersButton"_s));
        QWidget* sheet = nullptr;
        QVERIFY(waitFor(
            [&] { return (sheet = findByName(screen.window.get(), u"jobsFilterSheet"_s)); }));
        findByName<QComboBox>(sheet, u"jobsFilterCategory"_s)->setCurrentIndex(0);
        findByName<QLineEdit>(sheet, u"jobsFilterCity"_s)->setText(u"الرباط"_s);
        findByName<QLineEdit>(sheet, u"jobsFilterFrom"_s)->setText(u"2"_s);
        findByName<QLineEdit>(sheet, u"jobsFilterTo"_s)->setText(u"٥"_s); // not a number: none
        findByName<QCheckBox>(sheet, u"jobsFilterAvailable"_s)->setChecked(true);
        halvio::test::click(findByName(sheet, u"jobsFiltersApply"_s));
        QVERIFY(waitFor([&] { return screen.page->profiles().size() == 1 && screen.loaded(); }));
        QVERIFY(screen.page->profiles().first().jobTitle.startsWith(u"مطور"_s));
        QVERIFY(!screen.page->filters().maxExperience);

        halvio::test::click(findByName(screen.page, u"jobsFiltersButton"_s));
        QVERIFY(waitFor(
            [&] { return (sheet = findByName(screen.window.get(), u"jobsFilterSheet"_s)); }));
        halvio::test::click(findByName(sheet, u"jobsFiltersReset"_s));
        QVERIFY(waitFor([&] { return screen.page->profiles().size() == 3 && screen.loaded(); }));
        QCOMPARE(screen.page->filters().searchText, mark);
        QVERIFY(!screen.page->filters().isAvailable && !screen.page->filters().city);
        QVERIFY(reader->settle());
    }

    // The details sheet counts one view a day (none for the owner); "إرسال رسالة" opens the
    // chat and counts a contact, "تواصل مهني" hands the encoded mail link to the opener; a user
    // who accepts no messages is refused in Arabic.
    void detailsCountAndContact() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString mark = token();
        const QString id = saveProfile(*a, {{u"job_title"_s, QString(u"كاتب "_s + mark)},
                                            {u"full_name"_s, u"هدى & co"_s},
                                            {u"email"_s, u"huda@example.com"_s}});
        QVERIFY(!id.isEmpty());
        Screen screen(*b);
        QVERIFY(screen.loaded());
        screen.search(mark);
        QVERIFY(waitFor([&] { return screen.page->profiles().size() == 1 && screen.loaded(); }));
        const auto profile = screen.page->profiles().first();
        screen.page->_showProfileDetails(profile);
        QWidget* details = nullptr;
        QVERIFY(waitFor(
            [&] { return (details = findByName(screen.window.get(), u"jobsProfileDetails"_s)); }));
        QVERIFY(waitFor([&] {
            return adminRows(harness, u"professional_profiles?id=eq."_s + id)
                       .first()[u"profile_views"_s]
                       .toInt() == 1;
        }));
        halvio::test::click(findByName(details, u"jobsSendEmail"_s));
        QVERIFY(waitFor([&] { return !screen.opened.isEmpty(); }));
        const QUrl mail = screen.opened.first();
        QCOMPARE(mail.scheme(), u"mailto"_s);
        QCOMPARE(mail.path(), u"huda@example.com"_s);
        QVERIFY(
            QUrlQuery(mail).queryItemValue(u"body"_s, QUrl::FullyDecoded).contains(u"هدى & co"_s));
        halvio::test::click(findByName(details, u"jobsSendMessage"_s));
        QVERIFY(waitFor([&] { return screen.chatPages.size() == 1; }));
        QVERIFY(waitFor([&] { return findByName(screen.window.get(), u"chatPage_هدى & co"_s); }));
        QCOMPARE(adminRows(harness, u"professional_profiles?id=eq."_s + id)
                     .first()[u"contact_count"_s]
                     .toInt(),
                 1);

        // A second opening the same day counts nothing more; the owner's opening never counts.
        screen.window->pop();
        screen.page->_showProfileDetails(profile);
        Screen own(*a);
        QVERIFY(own.loaded());
        QVERIFY(own.page->ownProfile());
        own.page->_showProfileDetails(*own.page->ownProfile());
        auto self = halvio::test::start(own.page->_startChatWithProfile(*own.page->ownProfile()));
        QVERIFY(self->wait());
        QVERIFY(waitFor(
            [&] { return halvio::lastSnackBarText(own.page) == u"لا يمكنك مراسلة نفسك"_s; }));
        QVERIFY(a->settle() && b->settle());
        QCOMPARE(adminRows(harness, u"professional_profiles?id=eq."_s + id)
                     .first()[u"profile_views"_s]
                     .toInt(),
                 1);

        // No direct messages: a new chat is refused with the chats area's Arabic reason.
        auto c = users.take();
        QVERIFY(c->ok());
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings"_s,
                           QJsonObject{{u"user_id"_s, a->userId()},
                                       {u"allow_direct_messages"_s, false}},
                           {{"Prefer", "resolution=merge-duplicates"}})
                    .ok());
        Screen stranger(*c);
        QVERIFY(stranger.loaded());
        auto refused = halvio::test::start(stranger.page->_startChatWithProfile(profile));
        QVERIFY(refused->wait());
        QVERIFY(stranger.chatPages.isEmpty());
        QVERIFY(halvio::lastSnackBarText(stranger.page).startsWith(u"فشل في فتح المحادثة: "_s));
        QVERIFY(!halvio::lastSnackBarText(stranger.page).contains(u"Exception"_s));
        QVERIFY(c->settle());
    }

    // The owner's side: offers of the job kind only, an answer that reloads the tab, the
    // availability and visibility that the search follows, and the deletion.
    void ownProfileAndItsOffers() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString mark = token();
        const QString id = saveProfile(*a, {{u"job_title"_s, QString(u"محاسب "_s + mark)}});
        QVERIFY(!id.isEmpty());
        const QString pending = seedRequest(harness, {{u"profile_id"_s, id},
                                                      {u"requester_id"_s, b->userId()},
                                                      {u"company_name"_s, u"شركة الأمل"_s},
                                                      {u"salary_offer"_s, 5000}});
        QVERIFY(!seedRequest(harness, {{u"profile_id"_s, id},
                                       {u"requester_id"_s, b->userId()},
                                       {u"status"_s, u"expired"_s}})
                     .isEmpty());
        const QString marriage =
            seedRequest(harness, {{u"sender_id"_s, b->userId()}, {u"receiver_id"_s, a->userId()}});
        Screen screen(*a);
        QVERIFY(screen.loaded());
        QCOMPARE(screen.page->incomingRequests().size(), 2);
        QCOMPARE(screen.page->pendingRequestCount(), 1);
        screen.page->setCurrentTab(NewJobSeekersPage::RequestsTab);
        QWidget* card = findByName(screen.page, u"jobsRequestCard_"_s + pending);
        QVERIFY(card);
        QVERIFY(findByName(card, u"jobsRequestOffer"_s));
        // An answer reads the own side again; the results and their page stay as they were.
        bool reloadedAll = false;
        const QMetaObject::Connection watch =
            QObject::connect(screen.page, &NewJobSeekersPage::stateChanged, screen.page,
                             [&] { reloadedAll = reloadedAll || screen.page->isLoading(); });
        const int pageBefore = screen.page->pageCounter();
        halvio::test::click(findByName(card, u"jobsAccept"_s));
        QVERIFY(
            waitFor([&] { return screen.page->pendingRequestCount() == 0 && screen.loaded(); }));
        QObject::disconnect(watch);
        QVERIFY(!reloadedAll);
        QCOMPARE(screen.page->pageCounter(), pageBefore);
        card = findByName(screen.page, u"jobsRequestCard_"_s + pending);
        QVERIFY(card && !findByName(card, u"jobsAccept"_s));
        QVERIFY(halvio::test::findByText(card, u"مقبول"_s) || findByName(card, u"مقبول"_s));

        // Paused and hidden: the search stops finding the profile.
        auto toggled = halvio::test::start(screen.page->_toggleAvailability());
        QVERIFY(toggled->wait());
        QVERIFY(!screen.page->ownProfile()->isAvailable);
        ProfessionalService reader(b->client(), {});
        halvio::jobs::ProfileSearch onlyAvailable;
        onlyAvailable.searchQuery = mark;
        onlyAvailable.isAvailable = true;
        QVERIFY(await(reader.searchProfiles(onlyAvailable)).value->isEmpty());
        auto hidden = halvio::test::start(screen.page->_togglePrivacy());
        QVERIFY(hidden->wait());
        halvio::jobs::ProfileSearch any;
        any.searchQuery = mark;
        QVERIFY(await(reader.searchProfiles(any)).value->isEmpty());

        auto removed = halvio::test::start(screen.page->_deleteProfile());
        QVERIFY(removed->wait());
        QVERIFY(!screen.page->ownProfile());
        QVERIFY(adminRows(harness, u"contact_requests?profile_id=eq."_s + id).isEmpty());
        QCOMPARE(adminRows(harness, u"contact_requests?id=eq."_s + marriage).size(), 1);
        screen.page->setCurrentTab(NewJobSeekersPage::MyProfileTab);
        QVERIFY(findByName(screen.page, u"jobsCreatePrompt"_s));
        QCOMPARE(findByName<QPushButton>(screen.page, u"jobsProfileFab"_s)->text(),
                 u"إنشاء ملف مهني"_s);
        QVERIFY(a->settle() && b->settle());
    }

    // The editor: "التالي" holds on a blank name and a missing category; a bad salary stops
    // the save with the editor's message and keeps what was typed; the fifth step publishes.
    void editorWalksFiveSteps() {
        auto a = users.take();
        QVERIFY(a->ok());
        ProfessionalService service(a->client(), {});
        auto* editor = new halvio::jobs::CreateProfessionalProfilePage(service, std::nullopt);
        Navigator window(editor);
        window.resize(500, 860);
        window.show();
        QVERIFY(waitFor([&] { return !editor->isLoadingCategories(); }));
        auto* next = findByName<QPushButton>(editor, u"jobsEditorNext"_s);
        findByName<QLineEdit>(editor, u"jobsFullName"_s)->setText(u"   "_s);
        findByName<QLineEdit>(editor, u"jobsJobTitle"_s)->setText(u"نجار"_s);
        halvio::clearSnackBars(editor);
        halvio::test::click(next);
        QCOMPARE(editor->currentStep(), 0);
        QCOMPARE(halvio::lastSnackBarText(editor), u"يرجى ملء الحقول الأساسية المطلوبة"_s);
        findByName<QLineEdit>(editor, u"jobsFullName"_s)->setText(u"يوسف"_s);
        halvio::test::click(next);
        QCOMPARE(editor->currentStep(), 1);
        halvio::clearSnackBars(editor);
        halvio::test::click(next);
        QCOMPARE(editor->currentStep(), 1);
        QCOMPARE(halvio::lastSnackBarText(editor), u"يرجى اختيار فئة الوظيفة"_s);
        findByName<QComboBox>(editor, u"jobsEditorCategory"_s)->setCurrentIndex(0);
        for (int step = 2; step <= 4; ++step) {
            halvio::test::click(next);
            QCOMPARE(editor->currentStep(), step);
        }
        QCOMPARE(next->text(), u"نشر"_s);
        findByName<QLineEdit>(editor, u"jobsSalaryMin"_s)->setText(u"abc"_s);
        halvio::clearSnackBars(editor);
        halvio::test::click(next);
        QVERIFY(waitFor(
            [&] { return halvio::lastSnackBarText(editor) == u"خطأ في حفظ الملف المهني"_s; }));
        QVERIFY(!editor->isSaving());
        QCOMPARE(editor->draft().fullName, u"يوسف"_s);
        findByName<QLineEdit>(editor, u"jobsSalaryMin"_s)->setText(u"4000"_s);
        halvio::test::saveScreenshot(&window, u"jobs_editor_step5_500"_s);
        halvio::test::click(next);
        QVERIFY(waitFor([&] {
            return !adminRows(harness, u"professional_profiles?user_id=eq."_s + a->userId())
                        .isEmpty();
        }));
        const QJsonObject row =
            adminRows(harness, u"professional_profiles?user_id=eq."_s + a->userId())
                .first()
                .toObject();
        QCOMPARE(row[u"expected_salary_min"_s].toDouble(), 4000.0);
        QCOMPARE(row[u"education_level"_s].toString(), u"بكالوريوس"_s);
        QVERIFY(row[u"bio"_s].isNull());
        QVERIFY(a->settle());
    }

    // The settings screen saves only through its button, and the page says it was stored only
    // once it was; the privacy screen reads the same value.
    void jobSettingsAreStoredOnce() {
        auto a = users.take();
        QVERIFY(a->ok());
        const QString failure =
            halvio::test::signInClient(halvio::SupabaseService::instance().client(), a->user());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        Screen screen(*a);
        QVERIFY(screen.loaded());
        QVERIFY(waitFor([&] { return screen.page->jobSettings().allowDirectMessages; }));
        auto* settings = new halvio::jobs::JobSettingsPage(screen.page->jobSettings());
        QVariantMap result = settings->result();
        QCOMPARE(result.value(u"notifyProfileViews"_s).toBool(), true);
        delete settings;
        result.insert(u"allowDirectMessages"_s, false);
        screen.page->applySettingsResult(result);
        auto saved = halvio::test::start(screen.page->_saveJobSeekerSettings());
        QVERIFY(saved->wait());
        QCOMPARE(halvio::lastSnackBarText(screen.page), u"تم حفظ الإعدادات بنجاح"_s);
        const QJsonObject stored =
            adminRows(harness, u"user_settings?user_id=eq."_s + a->userId()).first().toObject();
        QCOMPARE(stored[u"allow_direct_messages"_s].toBool(true), false);
        const auto read = await(screen.settings.fetchSettings());
        QVERIFY(read.ok());
        QCOMPARE(read.value->flag(u"allow_direct_messages"_s, true), false);
        QVERIFY(a->settle());
    }

    // Pictures of the four tabs, the sheets, the editor and the settings screen at three widths
    // in both themes.
    void screenshots() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString mark = token();
        const QString id =
            saveProfile(*a, {{u"job_title"_s, QString(u"مهندس برمجيات "_s + mark)},
                             {u"full_name"_s, u"رشيد العلوي"_s},
                             {u"bio"_s, u"خبرة في تطوير تطبيقات سطح المكتب بلغة C++ "
                                        u"وواجهات Qt، وأبحث عن فرصة في فريق صغير."_s},
                             {u"location_city"_s, u"الدار البيضاء"_s},
                             {u"experience_years"_s, 6},
                             {u"expected_salary_min"_s, 9000},
                             {u"expected_salary_max"_s, 14000},
                             {u"category_id"_s, categoryId(harness, u"تكنولوجيا المعلومات"_s)}});
        QVERIFY(!id.isEmpty());
        for (const QString& status :
             {u"pending"_s, u"accepted"_s, u"declined"_s, u"expired"_s, u"on_hold"_s})
            seedRequest(harness, {{u"profile_id"_s, id},
                                  {u"requester_id"_s, b->userId()},
                                  {u"status"_s, status},
                                  {u"company_name"_s, u"شركة المستقبل"_s},
                                  {u"job_title"_s, u"مطور رئيسي"_s},
                                  {u"salary_offer"_s, 12000},
                                  {u"message"_s, u"نود التحدث معك حول فرصة عمل."_s}});
        for (const bool dark : {false, true}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            const QString theme = dark ? u"dark"_s : u"light"_s;
            for (const int width : {500, 900, 1400}) {
                const QString tag = theme + u"_"_s + QString::number(width);
                Screen screen(*a, width);
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_placeholders_"_s + tag);
                QVERIFY(screen.loaded());
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_results_"_s + tag);
                const auto settled = [&](const QString& name) {
                    QWidget* sheet = nullptr;
                    return waitFor([&] {
                               return (sheet = findByName(screen.window.get(), name)) != nullptr;
                           }) &&
                           halvio::test::settles(
                               [&] { return sheet->mapTo(screen.window.get(), QPoint()).y(); },
                               std::chrono::milliseconds(150), std::chrono::seconds(5));
                };
                screen.page->_showProfileDetails(screen.page->profiles().first());
                QVERIFY(settled(u"jobsProfileDetails"_s));
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_details_"_s + tag);
                halvio::closeSheet(findByName(screen.window.get(), u"jobsProfileDetails"_s));
                QVERIFY(waitFor(
                    [&] { return !findByName(screen.window.get(), u"jobsProfileDetails"_s); }));
                screen.search(u"لا يوجد "_s + token());
                QVERIFY(waitFor([&] {
                    return screen.page->profiles().isEmpty() && screen.page->pageCounter() == 1 &&
                           screen.loaded();
                }));
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_empty_"_s + tag);
                screen.page->setCurrentTab(NewJobSeekersPage::CategoriesTab);
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_categories_"_s + tag);
                screen.page->setCurrentTab(NewJobSeekersPage::MyProfileTab);
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_my_profile_"_s + tag);
                screen.page->setCurrentTab(NewJobSeekersPage::RequestsTab);
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_requests_"_s + tag);
                screen.page->setCurrentTab(NewJobSeekersPage::SearchTab);
                screen.page->_showAdvancedFilters();
                QVERIFY(settled(u"jobsFilterSheet"_s));
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_filters_"_s + tag);
                halvio::closeSheet(findByName(screen.window.get(), u"jobsFilterSheet"_s));
                screen.window->push(new halvio::jobs::JobSettingsPage(screen.page->jobSettings()));
                QVERIFY(
                    waitFor([&] { return findByName(screen.window.get(), u"jobSettingsPage"_s); }));
                halvio::test::saveScreenshot(screen.window.get(), u"jobs_settings_"_s + tag);
                halvio::clearSnackBars(screen.page);
                screen.window.reset();
            }
        }
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        QVERIFY(a->settle() && b->settle());
    }
};

HALVIO_REGISTER_TEST(JobsPageTest)
#include "jobs_page_test.moc"
