// The charity screens in a window against halvio-backend, on the process's client signed in as
// the owner: the page with its tabs, statistics and filters; the cards (anonymous, verified,
// urgent, a broken picture, the call link, the mark); the add page's rules and pictures; the
// edit page with a cleared phone; the settings page's switches and dialogs; and the lists kept
// for an offline start. Screenshots at 500, 900 and 1400 px, light and dark.
#include "app/charity_jobs/charity/add_charity_page.h"
#include "app/charity_jobs/charity/charity_card.h"
#include "app/charity_jobs/charity/charity_form_fields.h"
#include "app/charity_jobs/charity/charity_page.h"
#include "app/charity_jobs/charity/charity_rules.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/charity_jobs/charity/charity_settings_page.h"
#include "app/charity_jobs/charity/edit_charity_item_page.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/home/app_services.h"
#include "app/home/home_page.h"
#include "app/home/home_slot.h"
#include "app/media/media_api.h"
#include "app/notifications/app_notification.h"
#include "app/notifications/notification_tap_router.h"
#include "app/notifications/notifications_api.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_settings.h"
#include "app/sound/sound_service.h"
#include "platform/device/connectivity.h"
#include "platform/media/media_picker.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::waitFor;

namespace {

// Picks the files it is given, as the file dialog would.
class ScriptedPicker : public media::MediaPicker {
public:
    // The answer to every pick until a test replaces it; picking does not empty it.
    QStringList next;
    // An empty list answers with no value, as a cancelled dialog would; otherwise only the first
    // file is given.
    QCoro::Task<std::optional<QString>> pickFile(QWidget*, Kind) override {
        co_return next.isEmpty() ? std::nullopt : std::optional<QString>(next.first());
    }
    QCoro::Task<QStringList> pickFiles(QWidget*, Kind) override { co_return next; }
};

// Writes a small one-coloured JPEG that passes the picture checks. An empty path comes back when
// the file can't be opened.
QString picture(const QTemporaryDir& dir, const QString& name, const QColor& colour) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(halvio::test::encodedImage(image, "JPEG", 85));
    return path;
}

// An item whose texts satisfy the form's rules, so tests can send it as it is. It has no id and no
// owner; the phone is filled in so that tests can call it or clear it.
CharityItem draft(CharityType type, const QString& title, const QString& city = u"جدة"_s,
                  CharityCategory category = CharityCategory::books) {
    CharityItem item;
    item.title = title;
    item.description = u"وصف مفصل يكفي لنشر هذا العنصر"_s;
    item.type = type;
    item.category = category;
    item.city = city;
    item.country = u"السعودية"_s;
    item.phoneNumber = u"0551234567"_s;
    return item;
}

// Looks only through the rows the page has loaded so far, so false does not mean that the server
// lacks the item.
bool cardsHold(CharityPage* page, CharityPage::Tab tab, const QString& id) {
    for (const CharityItem& item : page->items(tab))
        if (item.id == id)
            return true;
    return false;
}

// `cardsHold` after reading on while the tab has more: other tests' newer rows, made at the
// same time on the same server, can fill the tab's first page.
bool cardsReach(CharityPage* page, CharityPage::Tab tab, const QString& id) {
    // Stops when the item appears, when the tab has no more pages or after ten reads, so a crowded
    // server can't keep the test running for ever. A read that fails ends the search at once.
    for (int pages = 0; !cardsHold(page, tab, id) && page->hasMore(tab) && pages < 10; ++pages)
        if (!await(page->loadMore(tab)).ok())
            return false;
    // Asked again because the loop may have ended on the page limit or on the last page without
    // finding the item.
    return cardsHold(page, tab, id);
}

} // namespace

// One backend and one signed-in owner serve the whole class. Qt Test runs the slots in the order
// they are declared, so rows made by one slot are still there for the next until settingsPage
// deletes the owner's data.
class CharityScreensTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    BackendHarness::User owner;
    // Declared before the charity service, which is given bare pointers to this and to the media
    // API. Members are destroyed in reverse order, so the service goes first.
    std::unique_ptr<NotificationsApi> notifications;
    std::unique_ptr<MediaApi> media;
    std::unique_ptr<CharityService> charity;
    ScriptedPicker picker;
    // Links the pages and cards asked to open, recorded instead of handed to the system. It is not
    // cleared between slots, and cards() expects it to be empty at its start.
    QList<QUrl> opened;
    // The settings calls of the process's client.
    std::unique_ptr<UserSettingsApi> userSettings;

    // Bundles the fixture's own objects for a page. The pointers and the captured "this" belong to
    // the fixture, so a page must not outlive it.
    CharityServices services() {
        CharityServices s;
        s.charity = charity.get();
        s.settings = userSettings.get();
        s.picker = &picker;
        // Returning true reports the link as opened, so the page takes the path of a successful
        // call.
        s.openLink = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        // A plain label takes the place of the profile page, which keeps these tests to the
        // charity screens.
        s.profileInfoPage = [] { return new QLabel(u"الملف الشخصي"_s); };
        return s;
    }
    // The caller owns the window and it closes at the end of the caller's scope. The right-to-left
    // direction is set here so that the Arabic screens are laid out as users see them.
    std::unique_ptr<Navigator> window(int width) {
        auto navigator = std::make_unique<Navigator>(nullptr);
        navigator->setLayoutDirection(Qt::RightToLeft);
        navigator->resize(width, 900);
        navigator->show();
        return navigator;
    }
    // Leaves the window 1400 px wide, whatever width it was opened with.
    void shoot(QWidget* w, const QString& name) {
        for (int width : {500, 900, 1400}) {
            w->window()->resize(width, 900);
            // The resize only posts layout and paint work. The events have to run before the
            // picture is taken, or it would show the previous width.
            QTest::qWait(1);
            QCoreApplication::processEvents();
            halvio::test::saveScreenshot(w->window(), name + u"_"_s + QString::number(width));
        }
    }
    // The message appears when a call to the server has finished, so it is waited for and not read
    // at once.
    bool lastSnack(QWidget* context, const QString& text) {
        return waitFor([&] { return lastSnackBarText(context) == text; });
    }

private Q_SLOTS:
    void initTestCase() {
        // Comes before any store is touched, so that files go to Qt's test locations and not to
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Preferences left by an earlier run would otherwise carry over into this one.
        PreferenceStore::instance().clear();
        // Keeps the session out of the system's key store, which may ask for permission or not
        // exist on a test machine.
        SecureStore::useInMemoryBackend();
        SoundService::instance().setSoundEnabled(false);
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        // A failure in this slot makes Qt Test skip all the others, so they need not check for the
        // backend themselves.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        BackendSettings settings;
        settings.url = harness.backend().url;
        settings.anonKey = harness.backend().anonKey;
        settings.local = true;
        // Fixes the reported network, so the result does not depend on the machine's own
        // connection. offlineStart changes it for a while and sets it back.
        Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        // The check for a working connection asks the local backend, so the tests need no
        // internet.
        OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
        OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
        // The process-wide client must exist before instance().client() is used below.
        QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
        owner = harness.createUser(u"charity-screens"_s, {{u"name"_s, u"أم خالد"_s}});
        QVERIFY(owner.valid());
        supabase::SupabaseClient& client = SupabaseService::instance().client();
        // Requests through this client act as the owner from here on; items are added and marks
        // are set under this account.
        HALVIO_SIGN_IN(client, owner);
        notifications = std::make_unique<NotificationsApi>(client);
        userSettings = std::make_unique<UserSettingsApi>(client);
        media = std::make_unique<MediaApi>(client);
        // Built last because it takes the two APIs made above: the media one is needed to publish
        // pictures.
        charity = std::make_unique<CharityService>(
            client, CharityService::Options{
                        .notifications = notifications.get(), .media = media.get(), .nowMs = {}});
    }
    void cleanupTestCase() {
        halvio::test::settleProcessClient();
        // The charity service goes before the media and notification objects it was given pointers
        // to.
        charity.reset();
        media.reset();
        userSettings.reset();
        notifications.reset();
    }

    // The page: three tabs, the statistics of the server, a filter that narrows every tab, the
    // add sheet; light and dark at three widths.
    void pageListsFiltersAndSheet() {
        // Three rows with different roles: a donation with a picture, an anonymous urgent request,
        // and furniture in another city that the filter must later remove.
        QTemporaryDir dir;
        const QString verifiedId =
            await(charity->publishCharityItem(draft(CharityType::donation, u"كتب جامعية للتبرع"_s),
                                              {picture(dir, u"a.jpg"_s, Qt::darkCyan)}))
                .value.value_or(QString());
        // A request that is also urgent, so one row has to show up in two tabs, Requests and
        // Urgent.
        CharityItem urgent = draft(CharityType::request, u"أحتاج كتباً عاجلاً"_s);
        urgent.isUrgent = true;
        urgent.isAnonymous = true;
        const QString urgentId = await(charity->addCharityItem(urgent)).value.value_or(QString());
        const QString elsewhere =
            await(charity->addCharityItem(draft(CharityType::donation, u"أثاث مكتبي مستعمل"_s,
                                                u"الرياض"_s, CharityCategory::furniture)))
                .value.value_or(QString());
        // A failed call was turned into an empty id above, so this one line catches a failure of
        // any of the three.
        QVERIFY(!verifiedId.isEmpty() && !urgentId.isEmpty() && !elsewhere.isEmpty());

        // Each round opens a new window and page on the same three rows; only the theme differs.
        for (const bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            auto navigator = window(900);
            auto* page = new CharityPage(services());
            navigator->push(page);
            QVERIFY(waitFor([&] { return !page->isLoading(); }));
            QVERIFY(cardsReach(page, CharityPage::Donations, verifiedId));
            QVERIFY(cardsReach(page, CharityPage::Donations, elsewhere));
            QVERIFY(cardsReach(page, CharityPage::Requests, urgentId));
            QVERIFY(cardsReach(page, CharityPage::Urgent, urgentId));
            // The label is compared with the page's own figure, since other tests on the same
            // server can change the total at any time.
            QCOMPARE(findByName<QLabel>(page, u"charityStatThisWeek"_s)->text(),
                     QString::number(page->stats().thisWeek));
            // At least the three rows just added; an exact number would break as soon as another
            // test adds its own.
            QVERIFY(page->stats().thisWeek >= 3);
            const QString mode = dark ? u"dark"_s : u"light"_s;
            shoot(page, u"charity_page_"_s + mode);

            // Two choices follow each other without a wait between them, so the second can arrive
            // while the list for the first is still being read.
            page->selectCity(u"جدة"_s);
            page->selectCategory(u"كتب"_s);
            QVERIFY(waitFor(
                [&] { return !page->isLoading() && page->selectedCategory() == u"كتب"_s; }));
            // Waits for the outcome and not only for the end of loading: the furniture item
            // leaving the list shows that the filtered rows have arrived.
            QVERIFY(waitFor([&] {
                return !page->isLoading() && !cardsHold(page, CharityPage::Donations, elsewhere);
            }));
            // All three tabs are checked, not only the visible one, because the filter belongs to
            // the page as a whole.
            for (int tab = 0; tab < 3; ++tab)
                for (const CharityItem& item : page->items(CharityPage::Tab(tab))) {
                    QCOMPARE(item.city, u"جدة"_s);
                    QCOMPARE(item.category, CharityCategory::books);
                }
            // The urgent request is in Jeddah and under books, so the filter must keep it; an
            // empty tab would pass the loop above.
            QVERIFY(cardsReach(page, CharityPage::Urgent, urgentId));
            page->setCurrentTab(CharityPage::Urgent);
            shoot(page, u"charity_page_filtered_"_s + mode);

            page->_showAddCharityDialog();
            QVERIFY(waitFor([&] { return findByName(navigator.get(), u"charityAddSheet"_s); }));
            shoot(page, u"charity_add_sheet_"_s + mode);
            QTest::mouseClick(findByName<QPushButton>(navigator.get(), u"charityAddRequest"_s),
                              Qt::LeftButton);
            // The add page must open with the type of the button that was pressed and not with a
            // default.
            QVERIFY(waitFor([&] {
                auto* add = findByName<AddCharityPage>(navigator.get(), u"addCharityPage"_s);
                return add && add->isVisible() && add->type() == CharityType::request;
            }));
            // Coming back may start a new read. Waiting for its end keeps the window from closing
            // in the middle of it.
            navigator->pop();
            QVERIFY(waitFor([&] { return page->isVisible() && !page->isLoading(); }));
        }
        // The theme belongs to the whole application; without this the later slots would take
        // their screenshots in the dark one.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }

    // Cards: what an anonymous, a verified and an urgent item show, a picture that does not
    // load, the call link, and the mark that starts from the stored interest.
    void cards() {
        CharityItem item = draft(CharityType::donation, u"مكيف بحالة جيدة"_s);
        // Only the local copy gets the bad number. The row on the server comes from an unchanged
        // draft.
        item.phoneNumber = u"05/../?#x"_s;
        const QString id =
            await(charity->addCharityItem(draft(CharityType::donation, u"مكيف بحالة جيدة"_s)))
                .value.value_or(QString());
        QVERIFY(!id.isEmpty());
        auto navigator = window(500);
        auto* column = new QWidget;
        auto* v = new QVBoxLayout(column);
        CharityItem shown = item;
        // The stored row's id lets the mark work against the server, while the other values are
        // set here to decide what the card displays.
        shown.id = id;
        shown.userName = u"أم خالد"_s;
        shown.isVerified = true;
        // An address on the local server with no file behind it, so the picture fails to load
        // without leaving the machine.
        shown.images = {harness.backend().url +
                        u"/storage/v1/object/public/media/none/missing.jpg"_s};
        CharityCard::Options options;
        options.service = charity.get();
        options.openLink = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        auto* verified = new CharityCard(shown, options);
        v->addWidget(verified);
        // A copy of the verified item, so isVerified is still true: the missing badge below is due
        // to the anonymous flag alone.
        CharityItem anonymous = shown;
        anonymous.isAnonymous = true;
        anonymous.isUrgent = true;
        // The type decides the button's text: an urgent item offers help, while the donation card
        // says that the user is interested.
        anonymous.type = CharityType::urgent;
        anonymous.phoneNumber = u"+966551234567"_s;
        // Set by hand, as the service's mapping would do for an anonymous row; the card is given
        // the final name.
        anonymous.userName = charity::anonymousName();
        auto* hidden = new CharityCard(anonymous, options);
        v->addWidget(hidden);
        navigator->push(column);
        QVERIFY(findByName(verified, u"charityCardBadge"_s));
        QVERIFY(!findByName(hidden, u"charityCardBadge"_s));
        QVERIFY(findByName(hidden, u"charityCardAnonymousMark"_s));
        QCOMPARE(findByName<QLabel>(hidden, u"charityCardName"_s)->text(), u"متبرع كريم"_s);
        QCOMPARE(findByName<QLabel>(hidden, u"charityCardAvatarIcon"_s)->accessibleName(),
                 u"person_outline"_s);
        QVERIFY(findByName(hidden, u"charityCardUrgent"_s));
        QCOMPARE(findByName<QPushButton>(hidden, u"charityInterestButton"_s)->text(),
                 u"أريد المساعدة"_s);
        // The picture fails after a round trip to the server, so the switch to the broken-image
        // view has to be waited for.
        QVERIFY(waitFor([&] {
            auto* stack = findByName<QStackedWidget>(verified, u"charityCardPicture"_s);
            return stack && stack->currentWidget()->objectName() == u"charityCardBrokenImage"_s;
        }));
        // A number with a path opens nothing; digits with "+" open "tel:".
        QTest::mouseClick(findByName<QPushButton>(verified, u"charityCallButton"_s),
                          Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(findByName<QPushButton>(hidden, u"charityCallButton"_s), Qt::LeftButton);
        // Compared with the complete list, so the refused number of the first card must not have
        // added a link either.
        QCOMPARE(opened, QList<QUrl>{QUrl(u"tel:+966551234567"_s)});
        shoot(column, u"charity_cards"_s);

        // The mark: 0 → 1 with "مهتم", a second tap while it runs does nothing, then back to 0.
        auto* button = findByName<QPushButton>(verified, u"charityInterestButton"_s);
        QCOMPARE(button->text(), u"أنا مهتم"_s);
        // Both calls run before the event loop turns, so the second finds the first still in
        // progress. If it also went through, the mark would be set and removed again and the count
        // would not reach 1.
        verified->_toggleInterest();
        verified->_toggleInterest();
        QVERIFY(verified->isBusy());
        QVERIFY(waitFor([&] { return !verified->isBusy() && verified->isInterested(); }));
        QCOMPARE(verified->item().interestCount, 1);
        QVERIFY(lastSnack(verified, u"تم تسجيل اهتمامك"_s));
        QCOMPARE(findByName<QPushButton>(verified, u"charityInterestButton"_s)->text(), u"مهتم"_s);
        // The button is disabled for a while after a toggle; the next one waits until it can be
        // used again.
        QVERIFY(waitFor([&] {
            return findByName<QPushButton>(verified, u"charityInterestButton"_s)->isEnabled();
        }));
        verified->_toggleInterest();
        QVERIFY(waitFor([&] { return !verified->isBusy() && !verified->isInterested(); }));
        QCOMPARE(verified->item().interestCount, 0);
        QVERIFY(lastSnack(verified, u"تم إلغاء الاهتمام"_s));
        // A card that starts from a stored mark takes it back on the first tap.
        QCOMPARE(await(charity->toggleInterest(id)).value, std::optional<bool>(true));
        // The call above went straight to the service, so the count of 1 is set here to agree with
        // the mark on the server.
        CharityItem counted = shown.withInterestCount(1);
        // Tells the new card that its mark is already set. Started as unmarked, it would treat the
        // first tap as a new mark.
        options.interested = true;
        auto* stored = new CharityCard(counted, options);
        v->addWidget(stored);
        stored->_toggleInterest();
        QVERIFY(waitFor([&] { return !stored->isBusy(); }));
        // From a count of 1 with a stored mark, one tap gives no mark and a count of 0.
        QVERIFY(!stored->isInterested());
        QCOMPARE(stored->item().interestCount, 0);
    }

    // The add page: the type's texts and options, the messages, five pictures at most, refused
    // files with a reason, and a publication that closes the page.
    void addPage() {
        QTemporaryDir dir;
        auto navigator = window(900);
        QWidget root;
        for (CharityType type : {CharityType::donation, CharityType::urgent}) {
            auto* page = new AddCharityPage(type, services());
            navigator->push(page);
            // The pointer turns into a bool: a donation's page has no urgent box at all, it is not
            // just unchecked.
            const bool hasUrgent = findByName<QCheckBox>(page, u"charityUrgentOption"_s);
            QCOMPARE(hasUrgent, type != CharityType::donation);
            if (hasUrgent)
                QVERIFY(findByName<QCheckBox>(page, u"charityUrgentOption"_s)->isChecked());
            shoot(page, u"charity_add_"_s + charity::toString(type));
            navigator->pop();
        }
        auto* page = new AddCharityPage(CharityType::donation, services());
        navigator->push(page);
        // Four fields are wrong at once, so one attempt to save has to report each of them and not
        // stop at the first.
        findByName<QLineEdit>(page, u"charityTitleField"_s)->setText(u"   عنوا   "_s);
        findByName<QPlainTextEdit>(page, u"charityDescriptionField"_s)
            ->setPlainText(u"123456789"_s);
        findByName<QLineEdit>(page, u"charityCityField"_s)->setText(u"    "_s);
        findByName<QLineEdit>(page, u"charityPhoneField"_s)->setText(u"05/../?#x"_s);
        page->_saveCharity();
        // Read without turning the event loop: the rules are checked before any request starts, so
        // the page is not saving here.
        QVERIFY(!page->isSaving());
        QCOMPARE(findByName<QLabel>(page, u"charityTitleError"_s)->text(), u"العنوان قصير جداً"_s);
        QCOMPARE(findByName<QLabel>(page, u"charityDescriptionError"_s)->text(),
                 u"الوصف قصير جداً"_s);
        QCOMPARE(findByName<QLabel>(page, u"charityCityError"_s)->text(), u"يرجى إدخال المدينة"_s);
        // Only its presence is checked here; the wording is covered by the form rules in the model
        // test.
        QVERIFY(findByName<QLabel>(page, u"charityPhoneError"_s)->isVisible());
        shoot(page, u"charity_add_errors"_s);

        QStringList six;
        // Hues from 0 to 250 in steps of 50 make six different pictures that can be told apart in
        // the screenshot.
        for (int i = 0; i < 6; ++i)
            six.append(
                picture(dir, QString::number(i) + u".jpg"_s, QColor::fromHsv(i * 50, 200, 200)));
        picker.next = six;
        QVERIFY(await(page->_pickImages()).ok());
        // Six were offered and the first five are kept in the order they were picked.
        QCOMPARE(page->pickedImages(), six.mid(0, 5));
        // Frees one of the five places. With the list full, the HTML file below could be turned
        // away for the limit and its contents would go untested.
        page->_removeImage(0);
        QFile html(dir.filePath(u"page.jpg"_s));
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<html><body>not a picture</body></html>");
        html.close();
        // What comes back are the refusals, one for the HTML file; the four good pictures stay as
        // they were.
        QCOMPARE(page->addPicked({html.fileName()}).size(), 1);
        QCOMPARE(page->pickedImages().size(), 4);
        shoot(page, u"charity_add_pictures"_s);

        auto* title = findByName<QLineEdit>(page, u"charityTitleField"_s);
        title->setText(u"كتب أطفال ملونة"_s);
        findByName<QPlainTextEdit>(page, u"charityDescriptionField"_s)
            ->setPlainText(u"قصص مصورة للأطفال بحالة ممتازة"_s);
        findByName<QLineEdit>(page, u"charityCityField"_s)->setText(u"جدة"_s);
        // The phone is optional, so clearing the bad number is enough to make the form acceptable.
        findByName<QLineEdit>(page, u"charityPhoneField"_s)->clear();
        QSignalSpy published(page, &AddCharityPage::published);
        // The page goes away by itself after publishing; the guarded pointer turns null then,
        // where a plain one would dangle.
        QPointer<AddCharityPage> guard(page);
        page->_saveCharity();
        // Four pictures are uploaded before the signal comes, so this wait is given up to 60
        // seconds.
        QVERIFY(waitFor([&] { return !published.isEmpty(); }, 60000));
        QVERIFY(waitFor([&] { return !guard; }));
        // The spy keeps the signal's arguments after the page is gone, so the new id can still be
        // read here.
        const QString id = published.first().first().toString();
        // Reads the owner's items back from the server, so the checks below see what was stored
        // and not what the form held.
        const auto mine =
            await(charity->getUserCharityItems()).value.value_or(QList<CharityItem>());
        const auto it = std::find_if(mine.begin(), mine.end(),
                                     [&](const CharityItem& i) { return i.id == id; });
        QVERIFY(it != mine.end());
        QCOMPARE(it->images.size(), 4);
        // The empty field must arrive as no number, not as an empty text.
        QVERIFY(!it->phoneNumber);
        QVERIFY(!it->isUrgent);
    }

    // The edit page: the item's values, the donation's hidden urgent flag kept, a cleared
    // phone cleared, and the page gone after the save.
    void editPage() {
        CharityItem item = draft(CharityType::donation, u"دراجة أطفال صغيرة"_s);
        const QString id = await(charity->addCharityItem(item)).value.value_or(QString());
        QVERIFY(!id.isEmpty());
        // The edit page is given the item as the server returns it, with its id and owner, which
        // the local draft lacks.
        const auto mine =
            await(charity->getUserCharityItems()).value.value_or(QList<CharityItem>());
        const auto it = std::find_if(mine.begin(), mine.end(),
                                     [&](const CharityItem& i) { return i.id == id; });
        QVERIFY(it != mine.end());
        auto navigator = window(900);
        auto* page = new EditCharityItemPage(*it, services());
        navigator->push(page);
        QVERIFY(!findByName(page, u"charityUrgentOption"_s));
        QCOMPARE(findByName<QLineEdit>(page, u"charityPhoneField"_s)->text(), u"0551234567"_s);
        shoot(page, u"charity_edit"_s);
        // Four letters between spaces: too short once trimmed, although six characters were typed.
        findByName<QLineEdit>(page, u"charityTitleField"_s)->setText(u" دراج "_s);
        page->_saveChanges();
        QVERIFY(!page->isSaving());
        QCOMPARE(findByName<QLabel>(page, u"charityTitleError"_s)->text(), u"العنوان قصير جداً"_s);
        findByName<QLineEdit>(page, u"charityTitleField"_s)->setText(u"دراجة أطفال زرقاء"_s);
        findByName<QLineEdit>(page, u"charityPhoneField"_s)->clear();
        // As on the add page, a null pointer tells that the page has closed after saving.
        QPointer<EditCharityItemPage> guard(page);
        page->_saveChanges();
        QVERIFY(waitFor([&] { return !guard; }));
        // Looked up through the window, since the page that caused the message no longer exists.
        QVERIFY(lastSnack(navigator.get(), u"تم حفظ التغييرات بنجاح"_s));
        // Reads the row through the administrator's access, so the result does not depend on the
        // service's own mapping.
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/charity_items?id=eq."_s + id).toArray();
        QCOMPARE(rows.first()[u"title"_s].toString(), u"دراجة أطفال زرقاء"_s);
        // The cleared field must be written as null. A save that sent only filled fields would
        // leave 0551234567 in place, and an empty text would fail here too.
        QVERIFY(rows.first()[u"phone_number"_s].isNull());
    }

    // A tab reads a page of items at a time and the next as its end scrolls near.
    void tabsReadAPageAtATime() {
        // Five rows more than a page, so a second page exists even on an empty server.
        for (int i = 0; i < CharityPage::kPageSize + 5; ++i)
            QVERIFY(!await(charity->addCharityItem(draft(
                               CharityType::donation, u"ملابس للتبرع رقم "_s + QString::number(i))))
                         .value.value_or(QString())
                         .isEmpty());
        auto navigator = window(500);
        auto* page = new CharityPage(services());
        navigator->push(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }));
        // Exactly one page, although more rows exist: nothing further is read until the list is
        // scrolled.
        QCOMPARE(page->items(CharityPage::Donations).size(), CharityPage::kPageSize);
        QVERIFY(page->hasMore(CharityPage::Donations));
        auto* list = findByName<LazyList>(page, u"charityCards_0"_s);
        QVERIFY(list);
        // The list is scrolled again on every try, because its extent changes as rows arrive and
        // an offset set once may no longer be at the end.
        QVERIFY(waitFor([&] {
            list->setScrollOffset(list->contentExtent());
            return page->items(CharityPage::Donations).size() > CharityPage::kPageSize;
        }));
        // A set drops repeated ids, so equal sizes prove that no item was added twice when the
        // pages were joined.
        QSet<QString> ids;
        for (const CharityItem& item : page->items(CharityPage::Donations))
            ids.insert(item.id);
        QCOMPARE(ids.size(), page->items(CharityPage::Donations).size());
        // The list widget must have grown together with the page's items, or the new rows would be
        // loaded but not shown.
        QCOMPARE(list->rowCount(), int(page->items(CharityPage::Donations).size()));
    }

    // Items added after the first page shift the server's order: the next page can be rows
    // already shown, and the tab still reads on to the older ones at its end.
    void aPageOfRowsAlreadyShownReadsOn() {
        const auto add = [&](const QString& title) {
            return !await(charity->addCharityItem(draft(CharityType::donation, title)))
                        .value.value_or(QString())
                        .isEmpty();
        };
        // These are the older rows: the page on screen will hold the newest of them, and five stay
        // behind it.
        for (int i = 0; i < CharityPage::kPageSize + 5; ++i)
            QVERIFY(add(u"كتب مدرسية قديمة رقم "_s + QString::number(i)));
        auto navigator = window(500);
        auto* page = new CharityPage(services());
        navigator->push(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->items(CharityPage::Donations).size(), CharityPage::kPageSize);
        // Exactly a page more: the next page at the old offset is the page on screen.
        for (int i = 0; i < CharityPage::kPageSize; ++i)
            QVERIFY(add(u"كتب مدرسية جديدة رقم "_s + QString::number(i)));
        auto* list = findByName<LazyList>(page, u"charityCards_0"_s);
        QVERIFY(list);
        // With a whole page of newer rows in front, the next read returns only rows already shown
        // and adds nothing. The tab must not take that for the end. A count above kPageSize + 5
        // can't come from this test's older rows alone, so the reading has to go on past them.
        QVERIFY(waitFor([&] {
            list->setScrollOffset(list->contentExtent());
            return page->items(CharityPage::Donations).size() > CharityPage::kPageSize + 5;
        }));
        QSet<QString> ids;
        for (const CharityItem& item : page->items(CharityPage::Donations))
            ids.insert(item.id);
        // The repeated page must have been dropped by id; rows added twice would make the list
        // longer than the set.
        QCOMPARE(ids.size(), page->items(CharityPage::Donations).size());
    }

    // The settings page: the owner's items and marks, a switch stored before it says so, the
    // delete dialog, and all data gone after the last dialog.
    void settingsPage() {
        const QString id =
            await(charity->addCharityItem(draft(CharityType::request, u"أحتاج أدوية للضغط"_s)))
                .value.value_or(QString());
        QVERIFY(!id.isEmpty());
        auto navigator = window(900);
        auto* page = new CharitySettingsPage(services());
        navigator->push(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }));
        QVERIFY(std::any_of(page->myItems().begin(), page->myItems().end(),
                            [&](const CharityItem& i) { return i.id == id; }));
        shoot(page, u"charity_settings_items"_s);
        page->setCurrentTab(CharitySettingsPage::MyInterests);
        shoot(page, u"charity_settings_interests"_s);
        page->setCurrentTab(CharitySettingsPage::Settings);
        // The phone switch must be locked at this point, before any setting has been touched.
        QVERIFY(!findByName<QCheckBox>(page, u"charityPhoneSwitch"_s)->isEnabled());
        // The spy is in place before the click, so that a quick save can't slip past it.
        QSignalSpy saved(page, &CharitySettingsPage::settingsSaved);
        page->directSwitch()->click();
        QVERIFY(waitFor([&] { return !saved.isEmpty(); }));
        QCOMPARE(saved.first().first().toBool(), true);
        QVERIFY(lastSnack(page, u"تم حفظ إعدادات الصدقات"_s));
        const QJsonArray settings =
            harness.adminRest("GET", u"/rest/v1/user_settings?user_id=eq."_s + owner.id).toArray();
        // Each default is the opposite of the expected value, so a key that was never stored fails
        // the check and does not pass by chance.
        QCOMPARE(settings.first()[u"allow_direct_messages"_s].toBool(true), false);
        QCOMPARE(settings.first()[u"notify_charity_interest"_s].toBool(false), true);
        shoot(page, u"charity_settings_tab"_s);

        page->setCurrentTab(CharitySettingsPage::MyItems);
        // The task waits for the user's answer in the dialog. Awaiting it here would block the
        // test before it could press a button, so it is left to run by itself.
        spawn(page->_deleteAllData(), u"test"_s);
        QVERIFY(waitFor([&] { return findByName(navigator.get(), u"charityDeleteAllDialog"_s); }));
        shoot(page, u"charity_settings_delete_dialog"_s);
        QTest::mouseClick(findByName<QPushButton>(navigator.get(), u"charityDeleteAllCancel"_s),
                          Qt::LeftButton);
        QVERIFY(waitFor([&] { return !findByName(navigator.get(), u"charityDeleteAllDialog"_s); }));
        // Cancelling must leave the row on the server; the administrator's access shows that
        // without trusting the page.
        QCOMPARE(harness.adminRest("GET", u"/rest/v1/charity_items?id=eq."_s + id).toArray().size(),
                 1);
        // A second run from the start, this time confirmed. It removes all of the owner's items,
        // those of the earlier slots too.
        spawn(page->_deleteAllData(), u"test"_s);
        QVERIFY(waitFor([&] { return findByName(navigator.get(), u"charityDeleteAllConfirm"_s); }));
        QTest::mouseClick(findByName<QPushButton>(navigator.get(), u"charityDeleteAllConfirm"_s),
                          Qt::LeftButton);
        QVERIFY(lastSnack(page, u"تم حذف جميع البيانات بنجاح"_s));
        // Waits for the page to read its lists again, so the empty text below reflects the server
        // and not just a cleared screen.
        QVERIFY(waitFor([&] { return !page->isLoading() && page->myItems().isEmpty(); }));
        QVERIFY(findByName<QLabel>(page, u"charityMyItemsEmpty"_s)->isVisible());
        shoot(page, u"charity_settings_empty"_s);
    }

    // "اهتماماتي": a card's button takes the mark back and the item leaves the tab; a mark that
    // went elsewhere after the tab was read is put back by the toggle and taken back again.
    void interestsTabTakesMarksBack() {
        // A second account with a client of its own, so the items belong to someone else while the
        // owner stays signed in on the process's client.
        halvio::test::SignedInClient giver(harness, harness.createUser(u"charity-giver"_s));
        QVERIFY(giver.ok());
        // Works without notifications and media, which plain items with no pictures do not need
        // here.
        CharityService theirs(
            giver.client(),
            CharityService::Options{.notifications = nullptr, .media = nullptr, .nowMs = {}});
        QStringList ids;
        for (const QString& title : {u"معطف شتوي للتبرع"_s, u"حقيبة مدرسية للتبرع"_s}) {
            const auto made = await(theirs.addCharityItem(draft(CharityType::donation, title)));
            QVERIFY(made.ok());
            ids << *made.value;
            // The toggle answers with the new state. A failed call is read as false, so it can't
            // pass for a mark that was set.
            QCOMPARE(await(charity->toggleInterest(ids.last())).valueOr(false), true);
        }
        // Counts the owner's marks for one item in the table itself: 1 while marked, 0 after it is
        // taken back.
        const auto marksOf = [&](const QString& id) {
            return harness
                .adminRest("GET", u"/rest/v1/charity_interests?item_id=eq."_s + id +
                                      u"&user_id=eq."_s + owner.id)
                .toArray()
                .size();
        };
        auto navigator = window(900);
        auto* page = new CharitySettingsPage(services());
        navigator->push(page);
        page->setCurrentTab(CharitySettingsPage::MyInterests);
        // Exactly two, so the earlier slots must leave no marks of the owner behind.
        QVERIFY(waitFor([&] { return !page->isLoading() && page->myInterests().size() == 2; }));
        // The second mark goes elsewhere while the tab shows it.
        QCOMPARE(await(charity->toggleInterest(ids[1])).valueOr(true), false);
        // The harder case comes first. The server has no mark for ids[1] any more, so one toggle
        // would set it anew; the tab has to take it back again. ids[0] is the ordinary case.
        for (const QString& id : {ids[1], ids[0]}) {
            CharityCard* card = nullptr;
            // Searched again on each try, because the tab may rebuild its cards after a read and
            // an older pointer could be gone. A busy card is passed over, as it would ignore the
            // press.
            QVERIFY(waitFor([&] {
                for (CharityCard* c : page->findChildren<CharityCard*>())
                    if (c->item().id == id && !c->isBusy())
                        card = c;
                return card != nullptr;
            }));
            QTest::mouseClick(findByName<QPushButton>(card, u"charityInterestButton"_s),
                              Qt::LeftButton);
            QVERIFY(lastSnack(page, u"تم إلغاء الاهتمام بنجاح"_s));
            QVERIFY(waitFor([&] {
                return !page->isLoading() &&
                       std::none_of(page->myInterests().begin(), page->myInterests().end(),
                                    [&](const CharityItem& i) { return i.id == id; });
            }));
            // The item leaving the tab is not enough: for ids[1] a mark set anew by the toggle
            // would remain on the server and give 1 here.
            QCOMPARE(marksOf(id), 0);
        }
        QVERIFY(findByName<QLabel>(page, u"charityMyInterestsEmpty"_s)->isVisible());
    }

    // The shell's charity slot holds the page, and both charity notifications open it.
    void shellAndTaps() {
        HomePage home(halvio::test::processRoot());
        home.resize(1400, 800);
        home.show();
        QWidget* slot = home.pageSlot(HomeSlot::Charity);
        // The first check stops the expression when there is no slot, so the search never runs on
        // a null widget.
        QVERIFY(slot && findByName<CharityPage>(slot, u"charityPage"_s));
        // The slot must hold the real page alone, with no placeholder left beside it.
        QVERIFY(!findByName(slot, u"home_placeholder_10"_s));
        for (const QString& type : {u"new_charity_post"_s, u"charity_interest"_s}) {
            auto navigator = window(900);
            auto* tab = new QWidget;
            // The router is given this widget to start from, so it has to be inside the window
            // before the tap.
            navigator->push(tab);
            halvio::test::processRoot().attachTo(navigator.get());
            NotificationTapRouter router(halvio::test::processRoot().notifications(), tab);
            AppNotification n;
            n.type = type;
            // A random id that matches no item: the page has to open whether or not the item still
            // exists.
            n.refId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            QVERIFY(await(router._handleTap(n)).ok());
            QVERIFY(waitFor([&] {
                auto* page = findByName<CharityPage>(navigator.get(), u"charityPage"_s);
                return page && page->isVisible();
            }));
            // The tap must not end on the page that says a screen is not available.
            QVERIFY(!findByName(navigator.get(), u"notAvailablePage"_s));
        }
    }

    // Offline: the lists kept for this user and filter show; a cache that does not read back
    // (a corrupted entry, a count of 2.5) shows the empty text; nothing crashes.
    void offlineStart_data() {
        QTest::addColumn<QString>("cache"); // "good", "corrupt", "fraction", "none"
        QTest::addColumn<bool>("shows");
        QTest::newRow("a good copy") << u"good"_s << true;
        QTest::newRow("a corrupted copy") << u"corrupt"_s << false;
        QTest::newRow("a count of 2.5") << u"fraction"_s << false;
        QTest::newRow("no copy") << u"none"_s << false;
    }
    void offlineStart() {
        QFETCH(QString, cache);
        QFETCH(bool, shows);
        // Has to be put together exactly as the page does it: the base name, unchanged for an
        // empty filter, then an underscore and the user's id. With another key the good copy would
        // not be found, and the bad ones would pass without being read.
        const QString key =
            CharityRules::cacheKey(CharityPage::cacheBase(CharityPage::Donations), {}) + u'_' +
            charity->currentUserId();
        CharityItem kept = draft(CharityType::donation, u"بطانيات شتوية"_s);
        // An id the server has never seen, so finding it on the page proves that the row came from
        // the kept copy.
        kept.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        kept.userId = owner.id;
        kept.createdAt = QDateTime::currentDateTimeUtc();
        // "fraction" changes one value of an otherwise complete row, so the count of 2.5 is the
        // only reason for the parser to refuse it.
        QJsonObject map = kept.toJson();
        if (cache == u"fraction")
            map.insert(u"interest_count"_s, 2.5);
        // Removes whatever an earlier slot or row has kept under this key; the "none" case depends
        // on it.
        OfflineCacheService::saveJson(key, std::nullopt);
        if (cache == u"good" || cache == u"fraction")
            OfflineCacheService::saveJson(key, QJsonValue(QJsonArray{map}));
        else if (cache == u"corrupt")
            OfflineCacheService::saveJson(key, QJsonValue(u"{not json"_s));
        // Set after the copy is written and before the page is built, so the page's first read
        // already finds no network.
        Connectivity::instance().setOverride(QStringList{u"none"_s});
        auto navigator = window(500);
        auto* page = new CharityPage(services());
        navigator->push(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }));
        // Put back before the comparisons: a failed one leaves the function at once, and the
        // following slots would then run offline.
        Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        QCOMPARE(cardsHold(page, CharityPage::Donations, kept.id), shows);
        // Even a copy that can't be read must lead to an empty list and not to the error state.
        QVERIFY(!page->loadFailed());
        if (!shows)
            QVERIFY(findByName<QLabel>(page, u"charityEmpty_0"_s)->isVisible());
        // The statistics are not part of the kept list, so the completed count stays 0 offline,
        // with a good copy too.
        QCOMPARE(page->stats().completed, 0);
        if (cache == u"good")
            shoot(page, u"charity_page_offline"_s);
        // Leaves nothing under the key for a later run to pick up.
        OfflineCacheService::saveJson(key, std::nullopt);
    }
};

HALVIO_TEST_MAIN(CharityScreensTest)
#include "charity_screens_test.moc"
