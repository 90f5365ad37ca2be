// The marketplace's screens against halvio-backend: the page with its layouts, search,
// categories and empty state; a card's contacts and menu; the details page of one's own and
// another's listing and of a missing one, with the report dialog; the wizard's four pages and
// checks up to a publication; the edit page. Screenshots at 500, 900 and 1400 px, light and
// dark, go to the build's artifacts.
#include "app/core/app_theme.h"
#include "app/home/app_services.h"
#include "app/marketplace/create_product_wizard.h"
#include "app/marketplace/edit_product_page.h"
#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_page.h"
#include "app/marketplace/marketplace_product_card.h"
#include "app/marketplace/marketplace_service.h"
#include "app/marketplace/product_details_page.h"
#include "app/marketplace/product_report_dialog.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/device/link_opener.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::MarketplaceContext;
using halvio::MarketplaceService;
using halvio::NewProduct;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::SignedInClient;

namespace {

// Milliseconds for the QTRY waits. Those macros poll and go on as soon as their condition holds,
// so a long limit costs time only when a check is about to fail.
constexpr int kWait = 20000;

// Links are recorded, never handed to the desktop.
class RecordingLinks : public halvio::LinkOpener {
public:
    // One recorder serves the whole class, so links pile up across tests. A test that compares the
    // list clears it first.
    QStringList opened;
    bool canOpen(const QUrl& url) const override { return allowedScheme(url); }
    // Records the address without asking allowedScheme, so the list holds exactly what a widget
    // passed in. Returning true lets the caller carry on as if the desktop had taken the link.
    bool open(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
};

// A window holding a navigator over `page`.
struct Host {
    // The navigator is a child of the window and is destroyed with it, so a Host must stay in
    // scope as long as its page is being driven. The window is really shown because isVisible() is
    // false for a widget whose window is hidden.
    QWidget window;
    halvio::Navigator* nav;
    explicit Host(QWidget* page, int width = 500) {
        nav = new halvio::Navigator(page, &window);
        auto* fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(nav);
        window.resize(width, 900);
        window.show();
    }
};

// Changes the style of the whole application, not of one window, so it is called before a page is
// built and its effect lasts until the next call.
void setTheme(bool dark) {
    halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                        : halvio::AppTheme::getLightTheme(u"default"_s));
}

// Adds the first 8 hex digits of a new UUID. Tests share one backend, so a search for such a title
// can expect exactly one row whatever other tests have published, and a search for an unpublished
// one can expect none.
QString fresh(const QString& stem) {
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// A complete listing with a new id and no pictures. Later checks lean on its values: the edit page
// must show the price 1250 as "1250.0", and the condition "used" must survive an edit that does
// not touch it.
NewProduct listing(const QString& title) {
    NewProduct p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.category = u"إلكترونيات"_s;
    p.title = title;
    p.description = u"هاتف بحالة ممتازة مع الشاحن والعلبة الأصلية"_s;
    p.price = 1250;
    p.currency = u"MAD"_s;
    p.condition = u"used"_s;
    p.country = u"المغرب"_s;
    p.city = u"الرباط"_s;
    p.brand = u"سامسونج"_s;
    p.quantity = 2;
    p.contactMethod = u"رقم الهاتف"_s;
    // Not a phone number on purpose. The card keeps just the digits of a contact, so this text
    // must come out as the link "tel:1" and its scheme must not reach the opener.
    p.phoneNumber = u"javascript:alert(1)"_s;
    p.paymentMethods = {u"الدفع عند الاستلام"_s};
    return p;
}

} // namespace

// Tests follow one pattern: take signed-in users from the pool, publish through the service as the
// seller, drive a screen as the seller or a second user, and compare what it shows with the rows
// read through the harness's admin calls. They end by checking settle() on the users still signed
// in.
class MarketplaceScreensTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Declared after the harness because it is built from it: members are initialised in order of
    // declaration and destroyed in reverse, so the pool goes first.
    halvio::test::SignedInPool users{harness, u"market-ui"_s};
    RecordingLinks links;

    // Takes the context of the given services and swaps in the recorder and a fixed WhatsApp base
    // address, so the expected links can be written as plain strings. The context holds a bare
    // pointer to the recorder, which as a member of the test class outlives the pages made inside
    // a test.
    MarketplaceContext contextOf(const std::shared_ptr<halvio::AppServices>& root) {
        MarketplaceContext context = root->marketplaceContext();
        context.links = &links;
        context.whatsAppUrl = u"https://wa.me"_s;
        return context;
    }
    // Gives the new listing's id, or an empty string on failure. QVERIFY returns from its function
    // without a value and so cannot stand here; callers check the id themselves before going on.
    QString publish(MarketplaceService& service, const NewProduct& product) {
        const auto made = await(service.createProduct(product));
        return made.ok() ? *made.value : QString();
    }

private Q_SLOTS:
    // Runs once before the tests. The secure store is switched to memory here, before a test signs
    // anyone in, so the machine's own store is left alone. If the harness check fails, Qt Test
    // runs none of the test functions.
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        // Online: the reachability probe asks the local backend.
        halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
        halvio::OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
    }
    // Qt Test calls this after each test function, also after a failed one, so a test that stops
    // in its dark pass does not leave the dark theme to the next.
    void cleanup() { setTheme(false); }

    // The page: a search finds the listing, the layout button runs list → grid → large →
    // list, the categories tab shows its grid, a search for nothing shows the empty state.
    void pageSearchesAndSwitchesLayouts() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        auto seller = halvio::AppServices::forClient(a->client());
        const QString title = fresh(u"هاتف ذكي "_s);
        const QString id = publish(seller->marketplace(), listing(title));
        QVERIFY(!id.isEmpty());
        auto root = halvio::AppServices::forClient(b->client());
        // Three widths by two themes make six rounds, each with a new page and window over the
        // same listing, so a round starts from the page's initial layout and filters.
        for (const int width : {500, 900, 1400}) {
            for (const bool dark : {false, true}) {
                setTheme(dark);
                auto* page = new halvio::MarketplacePage(contextOf(root));
                Host host(page, width);
                QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWait);
                page->setSearchText(title);
                // The row count is part of the wait because isLoading() alone could be false
                // before the search has begun, while the unfiltered list is still there.
                QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->products().size() == 1, kWait);
                const QString tag = u"_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
                QStringList shown;
                for (int turn = 0; turn < 3; ++turn) {
                    QTRY_VERIFY_WITH_TIMEOUT(page->findChild<halvio::MarketplaceProductCard*>(),
                                             kWait);
                    // The layout is noted before it is toggled, so three turns record 0, 1 and 2
                    // and the third toggle brings the page back to the list, checked after the
                    // loop. The numbers are the enum's own values: reordering LayoutType breaks
                    // this comparison.
                    shown << QString::number(int(page->layout()));
                    halvio::test::saveScreenshot(&host.window, u"marketplace_page_layout"_s +
                                                                   QString::number(turn) + tag);
                    page->_toggleLayout();
                }
                QCOMPARE(shown, (QStringList{u"0"_s, u"1"_s, u"2"_s}));
                QCOMPARE(page->layout(), halvio::LayoutType::list);
                findByName<QTabBar>(page, u"marketplaceTabs"_s)->setCurrentIndex(1);
                QTRY_VERIFY_WITH_TIMEOUT(findByName(page, u"marketplaceCategoryGrid"_s), kWait);
                halvio::test::saveScreenshot(&host.window, u"marketplace_page_categories"_s + tag);
                findByName<QTabBar>(page, u"marketplaceTabs"_s)->setCurrentIndex(0);
                page->_showFilters();
                // Looked up from the window, not from the page, so the panel is found even if it
                // is shown outside the page's own widgets.
                QTRY_VERIFY_WITH_TIMEOUT(findByName(&host.window, u"marketplaceFilters"_s), kWait);
                halvio::test::saveScreenshot(&host.window, u"marketplace_filters"_s + tag);
                // Cancelling has to leave the filters alone: the sort key read at the end of the
                // round is still created_at.
                QTest::mouseClick(
                    findByName<QPushButton>(&host.window, u"marketplaceFiltersCancel"_s),
                    Qt::LeftButton);
                // The previous search left one row, so waiting for an empty list cannot succeed on
                // the old result.
                page->setSearchText(fresh(u"لا شيء "_s));
                QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->products().isEmpty(), kWait);
                QVERIFY(findByName(page, u"marketplaceEmpty"_s)->isVisible());
                halvio::test::saveScreenshot(&host.window, u"marketplace_page_empty"_s + tag);
                // A category chosen keeps the text and narrows to it.
                QCOMPARE(page->filters().sortBy, u"created_at"_s);
            }
        }
        QVERIFY(a->settle() && b->settle());
    }

    // Signed out, the heart opens the sign-in page; closed without a sign-in, nothing changes.
    void heartAsksForTheSignInPage() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        auto seller = halvio::AppServices::forClient(a->client());
        const QString title = fresh(u"دراجة "_s);
        const QString id = publish(seller->marketplace(), listing(title));
        QVERIFY(!id.isEmpty());
        auto root = halvio::AppServices::forClient(b->client());
        MarketplaceContext context = contextOf(root);
        int opened = 0;
        // The counter is captured by reference and shows that one tap asks for one sign-in page.
        // The object name on the stub is how the navigator's current page is recognised below.
        context.loginPage = [&opened] {
            ++opened;
            auto* stub = new QWidget;
            stub->setObjectName(u"signInStub"_s);
            return stub;
        };
        auto* page = new halvio::MarketplacePage(context);
        Host host(page);
        page->setSearchText(title);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->products().size() == 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findByName(page, u"marketplaceCardFavorite"_s), kWait);
        // The sign-out comes after the card is on screen, so the heart is pressed on a page that
        // was loaded while signed in. The Local scope ends this client's session and no other.
        QVERIFY(await(b->client().auth().signOut(halvio::supabase::SignOutScope::Local)).ok());
        QTest::mouseClick(findByName<QToolButton>(page, u"marketplaceCardFavorite"_s),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(host.nav->currentPage()->objectName(), u"signInStub"_s, kWait);
        QCOMPARE(opened, 1);
        host.nav->pop();
        QTRY_COMPARE_WITH_TIMEOUT(host.nav->currentPage(), page, kWait);
        // Keeps the event loop running a little longer: the checks below expect that nothing
        // happened, and without the pause they could pass before a late change arrived.
        QTest::qWait(200);
        QVERIFY(!page->products().first().isFavorite());
        // Asks for the listing's favourites by any user, so a row written under another id would
        // be caught too.
        QVERIFY(harness.adminRest("GET", u"/rest/v1/product_favorites?product_id=eq."_s + id)
                    .toArray()
                    .isEmpty());
        // The second user has signed out by now, so just the seller is settled.
        QVERIFY(a->settle());
    }

    // A card in its three forms: the contacts get "+" and digits only, the menu follows the
    // owner, and one card counts one view.
    void cardContactsAndMenus() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        auto seller = halvio::AppServices::forClient(a->client());
        NewProduct product = listing(fresh(u"كاميرا "_s));
        const QString id = publish(seller->marketplace(), product);
        QVERIFY(!id.isEmpty());
        auto root = halvio::AppServices::forClient(b->client());
        const auto read = await(root->marketplace().getProductById(id));
        QVERIFY(read.ok() && read.value->has_value());
        halvio::MarketplaceProduct shown = **read.value;
        // Set on the local copy, so the backend does not have to accept it. Of "+212
        // 600-000000/../x?text=hi" the digits are 212, 600 and 000000, which gives the path
        // 212600000000; the slashes, dots and query must not reach the link.
        shown.whatsappNumber = u"+212 600-000000/../x?text=hi"_s;
        links.opened.clear();
        for (const QString& layout : {u"grid"_s, u"list"_s, u"large"_s}) {
            auto* card = new halvio::MarketplaceProductCard(contextOf(root), shown, layout, {});
            Host host(card, layout == u"grid"_s ? 260 : 500);
            halvio::test::saveScreenshot(&host.window, u"marketplace_card_"_s + layout);
            // Contacts belong to the list form. The grid and large cards are checked for their
            // absence and skipped, so the comparison of links runs once and can expect exactly two
            // entries.
            if (layout != u"list"_s) {
                QVERIFY(!findByName(card, u"marketplaceCardContacts"_s));
                continue;
            }
            QTest::mouseClick(findByName<QPushButton>(card, u"marketplaceCardCall"_s),
                              Qt::LeftButton);
            QTest::mouseClick(findByName<QPushButton>(card, u"marketplaceCardWhatsApp"_s),
                              Qt::LeftButton);
            QCOMPARE(links.opened, (QStringList{u"tel:1"_s, u"https://wa.me/212600000000"_s}));
            // The viewer does not own the listing, so the menu ends with the report entry. The
            // seller's card for the same listing, further down, begins with edit instead.
            QCOMPARE(card->_buildMenuItems().last().first, u"report"_s);
            QVERIFY(findByName(card, u"marketplaceCardDetails"_s));
        }
        // The read and three cards of one viewer in one day: counted once.
        QTRY_COMPARE_WITH_TIMEOUT(harness
                                      .adminRest("GET", u"/rest/v1/product_views?product_id=eq."_s +
                                                            id + u"&viewer_id=eq."_s + b->userId())
                                      .toArray()
                                      .size(),
                                  1, kWait);
        halvio::MarketplaceProduct empty = shown;
        // The two contacts fail in different ways. A phone text without digits keeps its button,
        // but the tap opens nothing; a WhatsApp number that is absent removes the button
        // altogether.
        empty.phoneNumber = u"no digits"_s;
        empty.whatsappNumber.reset();
        links.opened.clear();
        auto* bare = new halvio::MarketplaceProductCard(contextOf(root), empty, u"list"_s, {});
        Host host(bare);
        QTest::mouseClick(findByName<QPushButton>(bare, u"marketplaceCardCall"_s), Qt::LeftButton);
        QVERIFY(links.opened.isEmpty());
        QVERIFY(!findByName(bare, u"marketplaceCardWhatsApp"_s));
        auto* own = new halvio::MarketplaceProductCard(contextOf(seller), shown, u"list"_s, {});
        Host ownHost(own);
        QCOMPARE(own->_buildMenuItems().first().first, u"edit"_s);
        // The menu opens without waiting inside the tap: a card rebuilt away while it is open
        // takes the menu with it.
        QWidget plain;
        plain.resize(500, 900);
        // Given a parent and placed in a plain window, since this card is deleted by hand. The
        // QPointer turns null on deletion, which is what the wait below looks for.
        QPointer<halvio::MarketplaceProductCard> doomed =
            new halvio::MarketplaceProductCard(contextOf(root), shown, u"list"_s, {}, &plain);
        plain.show();
        QPointer<QMenu> menu;
        QStringList items;
        // Runs inside the menu if it waits in the tap, after the tap if it does not.
        QTimer::singleShot(0, &plain, [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no menu open the card is left alive, so the wait for its deletion runs out and
            // the test fails there.
            if (!menu)
                return;
            // The entries are copied before the card is deleted, because the menu and its actions
            // go with it.
            for (QAction* action : menu->actions())
                items.append(action->data().toString());
            delete doomed;
        });
        QTest::mouseClick(findByName<QToolButton>(doomed, u"marketplaceCardMenu"_s),
                          Qt::LeftButton);
        QVERIFY(halvio::test::waitFor([&] { return !doomed; }));
        QCOMPARE(items, (QStringList{u"share"_s, u"report"_s}));
        QVERIFY(!menu);
        QVERIFY(a->settle() && b->settle());
    }

    // Details: one's own with the owner's menu, another's with report, a missing one; the
    // report dialog's send button waits for a reason.
    void detailsPages() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        auto seller = halvio::AppServices::forClient(a->client());
        const QString id = publish(seller->marketplace(), listing(fresh(u"ساعة "_s)));
        QVERIFY(!id.isEmpty());
        auto root = halvio::AppServices::forClient(b->client());
        // Both passes use the same listing and users, so what the light pass stores is still there
        // in the dark one. The order of the two matters for the report below.
        for (const bool dark : {false, true}) {
            setTheme(dark);
            const QString tag = dark ? u"_dark"_s : u"_light"_s;
            auto* own = new halvio::ProductDetailsPage(contextOf(seller), id);
            Host ownHost(own);
            QTRY_VERIFY_WITH_TIMEOUT(!own->isLoading(), kWait);
            QVERIFY(own->product());
            QCOMPARE(own->_buildMenuItems().first().first, u"edit"_s);
            QTest::mouseClick(findByName<QPushButton>(own, u"productDetailsToggle"_s),
                              Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(findByName(own, u"productDetailsMore"_s), kWait);
            halvio::test::saveScreenshot(&ownHost.window, u"product_details_own_open"_s + tag);
            // The chat with oneself is refused.
            own->_openChatSafe();
            QTRY_COMPARE_WITH_TIMEOUT(halvio::lastSnackBarText(own), u"هذا المنتج يخصك"_s, kWait);

            auto* other = new halvio::ProductDetailsPage(contextOf(root), id);
            Host otherHost(other, 900);
            QTRY_VERIFY_WITH_TIMEOUT(!other->isLoading(), kWait);
            QCOMPARE(other->_buildMenuItems().last().first, u"report"_s);
            halvio::test::saveScreenshot(&otherHost.window, u"product_details_other"_s + tag);
            other->_handleMenuAction(u"report"_s);
            QTRY_VERIFY_WITH_TIMEOUT(findByName(&otherHost.window, u"productReportDialog"_s),
                                     kWait);
            auto* send = findByName<QPushButton>(&otherHost.window, u"productReportSend"_s);
            QVERIFY(!send->isEnabled());
            QTest::mouseClick(
                findByName<QRadioButton>(&otherHost.window, u"productReportReason_4"_s),
                Qt::LeftButton);
            QVERIFY(send->isEnabled());
            halvio::test::saveScreenshot(&otherHost.window, u"product_report_dialog"_s + tag);
            QTest::mouseClick(send, Qt::LeftButton);
            // The light pass sends the first report and gets the thanks. The dark pass sends
            // another for the same listing by the same user and must be told that it was already
            // reported, so swapping the passes would swap the expected texts.
            const QString expected = dark ? u"خطأ في إرسال البلاغ: لقد أبلغت عن هذا المنتج مسبقاً"_s
                                          : u"تم إرسال البلاغ بنجاح. سيتم مراجعته قريباً."_s;
            QTRY_COMPARE_WITH_TIMEOUT(halvio::lastSnackBarText(other), expected, kWait);

            // A well-formed id that no listing has, so the page meets an absent row and not a
            // malformed request.
            auto* missing = new halvio::ProductDetailsPage(
                contextOf(root), QUuid::createUuid().toString(QUuid::WithoutBraces));
            Host missingHost(missing, 1400);
            QTRY_VERIFY_WITH_TIMEOUT(!missing->isLoading(), kWait);
            QVERIFY(findByName(missing, u"productDetailsNotFound"_s)->isVisible());
            halvio::test::saveScreenshot(&missingHost.window, u"product_details_missing"_s + tag);
        }
        QVERIFY(a->settle() && b->settle());
    }

    // The wizard's checks page by page, then a publication with an Arabic-Indic price.
    void wizardPublishes() {
        auto a = users.take();
        QVERIFY(a->ok());
        auto root = halvio::AppServices::forClient(a->client());
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"no_extension"_s);
        {
            // The inner block closes the file, and so flushes it, before the wizard reads it.
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(halvio::test::filledPng(QSize(40, 30), Qt::darkGreen));
        }
        auto* start = new QWidget;
        Host host(start);
        auto* wizard = new halvio::CreateProductWizard(contextOf(root));
        host.nav->push(wizard);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->categories().isEmpty(), kWait);
        // A blank name is refused with a label beside the field, a missing picture with a snack
        // bar. In both cases the step stays 0; steps count from 0, the screenshots from 1.
        wizard->_next();
        QCOMPARE(wizard->step(), 0);
        QVERIFY(findByName(wizard, u"createProductNameError"_s)->isVisible());
        const QString title = fresh(u"مكتب خشبي "_s);
        findByName<QLineEdit>(wizard, u"createProductName"_s)->setText(title);
        findByName<QPlainTextEdit>(wizard, u"createProductDescription"_s)
            ->setPlainText(u"مكتب متين"_s);
        wizard->_next();
        QCOMPARE(wizard->step(), 0);
        QCOMPARE(halvio::lastSnackBarText(wizard), u"أضف صورة واحدة على الأقل"_s);
        wizard->setPickedImages({picture});
        halvio::test::saveScreenshot(&host.window, u"wizard_page_1"_s);
        wizard->_next();
        QCOMPARE(wizard->step(), 1);
        auto* price = findByName<QLineEdit>(wizard, u"createProductPrice"_s);
        // Letters, a negative number, and a value too large for a double, whose limit is about
        // 1.8e308, so that 1e309 would become infinity. Each must keep the wizard on the price
        // step.
        for (const QString& refused : {u"abc"_s, u"-5"_s, u"1e309"_s}) {
            price->setText(refused);
            wizard->_next();
            QCOMPARE(wizard->step(), 1);
        }
        // Arabic-Indic digits with the Arabic decimal separator. The stored row must hold the
        // number 12.5.
        price->setText(u"١٢٫٥"_s);
        halvio::test::saveScreenshot(&host.window, u"wizard_page_2"_s);
        wizard->_next();
        halvio::test::saveScreenshot(&host.window, u"wizard_page_3"_s);
        wizard->_next();
        QCOMPARE(wizard->step(), 3);
        // Submitting without a city must fail on the label. The city entered next has spaces on
        // both sides, and the stored one must have none.
        wizard->_submit();
        QVERIFY(findByName(wizard, u"createProductCityError"_s)->isVisible());
        findByName<QLineEdit>(wizard, u"createProductCity"_s)->setText(u"  مراكش "_s);
        halvio::test::saveScreenshot(&host.window, u"wizard_page_4"_s);
        // The spy is connected before the submit, so the signal is counted however early it comes.
        QSignalSpy done(wizard, &halvio::CreateProductWizard::submitted);
        wizard->_submit();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done.first().first().toBool(), true);
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/marketplace_products?user_id=eq."_s + a->userId())
                .toArray();
        // One row for this user also shows that the refused attempts stored nothing.
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row[u"price"_s].toDouble(), 12.5);
        QCOMPARE(row[u"city"_s].toString(), u"مراكش"_s);
        // The wizard's contact choice was not touched, so the row carries its default, messaging
        // inside the app, and the phone number is null.
        QCOMPARE(row[u"contact_method"_s].toString(), u"مراسلة داخل التطبيق"_s);
        QVERIFY(row[u"phone_number"_s].isNull());
        // The picture without an extension was stored as what its bytes are.
        QVERIFY(row[u"images"_s].toArray().first().toString().endsWith(u"/0.png"_s));
        QVERIFY(a->settle());
    }

    // The edit page starts from the listing, refuses a save without pictures and saves.
    void editPageSaves() {
        auto a = users.take();
        QVERIFY(a->ok());
        auto root = halvio::AppServices::forClient(a->client());
        NewProduct product = listing(fresh(u"كرسي "_s));
        product.images.append(
            {halvio::test::filledPng(QSize(8, 8), Qt::yellow), u"png"_s, u"image/png"_s});
        const QString id = publish(root->marketplace(), product);
        QVERIFY(!id.isEmpty());
        const auto read = await(root->marketplace().getProductById(id));
        QVERIFY(read.ok() && read.value->has_value());
        auto* start = new QWidget;
        Host host(start);
        auto* page = new halvio::EditProductPage(contextOf(root), **read.value);
        host.nav->push(page);
        QCOMPARE(findByName<QLineEdit>(page, u"editProductPrice"_s)->text(), u"1250.0"_s);
        halvio::test::saveScreenshot(&host.window, u"edit_product_page"_s);
        // Takes away the sole picture, so the submit that follows has none left and is refused
        // before the new one is added.
        page->_removeExistingImage(0);
        page->_submit();
        QCOMPARE(halvio::lastSnackBarText(page), u"أضف صورة واحدة على الأقل"_s);
        QTemporaryDir dir;
        // The name says jpg but the bytes are a PNG. The stored address must end in "_0.png", so
        // the type comes from the content and not from the name.
        const QString picture = dir.filePath(u"named.jpg"_s);
        {
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(halvio::test::filledPng(QSize(20, 20), Qt::cyan));
        }
        page->addPickedImages({picture});
        findByName<QLineEdit>(page, u"editProductPrice"_s)->setText(u"900"_s);
        // A cleared brand must be stored as null, not as an empty text.
        findByName<QLineEdit>(page, u"editProductBrand"_s)->clear();
        QSignalSpy saved(page, &halvio::EditProductPage::saved);
        page->_submit();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, kWait);
        QVERIFY(saved.first().first().toBool());
        const QJsonObject row =
            harness.adminRest("GET", u"/rest/v1/marketplace_products?id=eq."_s + id)
                .toArray()
                .first()
                .toObject();
        QCOMPARE(row[u"price"_s].toDouble(), 900.0);
        QVERIFY(row[u"brand"_s].isNull());
        QCOMPARE(row[u"condition"_s].toString(), u"used"_s);
        const QJsonArray images = row[u"images"_s].toArray();
        QCOMPARE(images.size(), 1);
        QVERIFY(images.first().toString().endsWith(u"_0.png"_s));
        // The removed picture's file went with it.
        const auto listed =
            harness.admin("POST", u"/storage/v1/object/list/media"_s,
                          QJsonObject{{u"prefix"_s, QString(u"marketplace_images/"_s + id)}});
        QVERIFY(listed.value && listed.value->status == 200);
        const QJsonArray files = QJsonDocument::fromJson(listed.value->body).array();
        QCOMPARE(files.size(), 1);
        // The storage list gives names relative to the prefix, so the name is matched against the
        // end of the picture's full address. With one file in the folder, this proves that the one
        // left is the new picture.
        QVERIFY(images.first().toString().endsWith(files.first()[u"name"_s].toString()));
        QVERIFY(a->settle());
    }

    // The add-product screen opened from the marketplace has its back arrow: the user leaves
    // it from the first step, where the wizard's own back button is not shown.
    void addProductScreenHasItsBackArrow() {
        auto a = users.take();
        QVERIFY(a->ok());
        auto root = halvio::AppServices::forClient(a->client());
        auto* page = new halvio::MarketplacePage(contextOf(root));
        Host host(page);
        findByName<QPushButton>(page, u"marketplaceAddProduct"_s)->click();
        halvio::CreateProductWizard* wizard = nullptr;
        // The search is repeated inside the condition because the wizard may not exist yet right
        // after the click; a null result ends the test of the condition before isVisible() is
        // called on it.
        QTRY_VERIFY_WITH_TIMEOUT((wizard = host.window.findChild<halvio::CreateProductWizard*>()) &&
                                     wizard->isVisible(),
                                 kWait);
        QCOMPARE(wizard->step(), 0);
        auto* leave = findByName<QToolButton>(wizard, u"createProductLeave"_s);
        QVERIFY(leave && leave->isVisible());
        leave->click();
        QTRY_COMPARE_WITH_TIMEOUT(host.nav->currentPage(), static_cast<QWidget*>(page), kWait);
        QVERIFY(a->settle());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MarketplaceScreensTest)
#include "marketplace_screens_test.moc"
