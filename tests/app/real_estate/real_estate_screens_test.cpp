// The real-estate screens in real windows against halvio-backend: browsing with the quick
// filters, the sheet and the search; details for a visitor and for the owner with their links;
// the property chat live on both sides; the eight steps of the wizard; the owner's settings and
// lists. Screenshots at 500, 900 and 1400 pixels, light and dark.
#include "app/core/app_theme.h"
#include "app/home/app_services.h"
#include "app/real_estate/create_property_wizard.h"
#include "app/real_estate/edit_property_page.h"
#include "app/real_estate/favorite_properties_page.h"
#include "app/real_estate/my_properties_page.h"
#include "app/real_estate/property_card.h"
#include "app/real_estate/property_chat_page.h"
#include "app/real_estate/property_chat_service.h"
#include "app/real_estate/property_details_page.h"
#include "app/real_estate/property_list_view.h"
#include "app/real_estate/property_settings_page.h"
#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_page.h"
#include "app/real_estate/real_estate_service.h"
#include "platform/store/secure_store.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// One user's root, with the outside links and shares recorded.
struct Session {
    // Declared before root because members are destroyed in reverse order: the services go first,
    // while the client they were built on still exists.
    std::unique_ptr<SignedInClient> user;
    std::shared_ptr<AppServices> root;
    QList<QUrl> links;
    QStringList shares;

    // Builds a new context on each call, with the outward actions replaced by recorders. The
    // lambdas capture this, so the Session must stay at one address and outlive the pages that use
    // the context. That is why session() hands it out in a unique_ptr and the tests declare it
    // before their windows.
    RealEstateContext context() {
        RealEstateContext c = root->realEstateContext();
        // Returning true tells the page that the link opened, so its normal path is followed
        // although nothing leaves the process.
        c.openLink = [this](const QUrl& url) {
            links.append(url);
            return true;
        };
        c.shareText = [this](QString text, QString) {
            shares.append(text);
            return true;
        };
        // Fixed hosts make the recorded links comparable as whole strings, as
        // detailsForVisitorAndOwner does.
        c.whatsappBase = u"https://wa.example"_s;
        c.mapHost = u"maps.example"_s;
        c.useSafeCalls = false;
        return c;
    }
};

// A window whose root page is `page`, at a given width.
std::unique_ptr<Navigator> windowWith(QWidget* page, int width = 900) {
    // Callers make pages with new and do not delete them, so the page's lifetime is tied to the
    // returned Navigator. Keep that pointer for as long as the page is used.
    auto nav = std::make_unique<Navigator>(page);
    nav->resize(width, 900);
    nav->show();
    return nav;
}

// Takes six screenshots, three widths in two themes. The light theme is put back at the end but
// the width is not, so the window stays 1400 wide for the steps that follow.
void shoot(QWidget* w, const QString& shot) {
    for (int width : {500, 900, 1400}) {
        w->resize(width, w->height());
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            // Posted events are delivered first and the rest of the queue after them, so the new
            // size and theme have reached the widgets before the picture is taken.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // Shot "page" at width 500 gives real_estate_page_500 in light and
            // real_estate_page_500_dark in dark; the empty third argument leaves no suffix.
            test::saveScreenshot(w, u"real_estate_%1_%2%3"_s.arg(shot).arg(width).arg(
                                        dark ? u"_dark"_s : QString()));
        }
    }
    // The theme belongs to the whole application, so without this line the last dark pass would
    // carry over into later steps and tests.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

// Encodes a real one-colour JPEG in memory, so uploads work on a valid image without a fixture
// file on disk.
QByteArray jpeg(const QColor& colour) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Gives null while the top page is of another type. Tests can therefore poll it until navigation
// has brought the expected page up.
template <typename T> T* current(Navigator& nav) {
    return qobject_cast<T*>(nav.currentPage());
}

} // namespace

// The slots share the backend, the user pool and the photo folder, but each makes its own listings
// and takes its own users. Several checks expect exact counts, such as one listing in the owner's
// list, so a user taken here must start without listings or favourites.
class RealEstateScreensTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Must stay below harness: it is initialised from it, and members are constructed in
    // declaration order.
    test::SignedInPool users{harness, u"re-screens"_s};
    QTemporaryDir files;

    // Takes a user from the pool and builds a separate set of services on that user's client, so
    // two sessions in one test act as two independent people.
    std::unique_ptr<Session> session() {
        auto s = std::make_unique<Session>();
        s->user = users.take();
        s->root = AppServices::forClient(s->user->client());
        return s;
    }
    // Blocks until the backend answers and returns the new id, or an empty string when creation
    // failed. An empty id is therefore the sign of failure for callers.
    QString create(Session& s, RealEstateProperty p) {
        return await(s.root->realEstate().createProperty(p)).valueOr(QString());
    }
    // A fully filled listing. Later checks depend on these values: the price 4500 reappears as
    // "4500.0" in the edit form, the phone number in the recorded links, and the single amenity
    // after an edit. Change them together with those checks.
    static RealEstateProperty listing(const QString& title, PropertyType type,
                                      PropertyPurpose purpose) {
        RealEstateProperty p;
        p.title = title;
        p.description = u"شقة واسعة قريبة من الخدمات"_s;
        p.city = u"الرياض"_s;
        p.district = u"العليا"_s;
        p.propertyType = type;
        p.purpose = purpose;
        p.price = 4500;
        p.currency = Currency::sar;
        p.area = 140;
        p.bedrooms = 3;
        p.bathrooms = 2;
        p.floors = 2;
        p.parkingSpaces = 1;
        p.features = {u"مكيف"_s, u"مسبح"_s};
        p.amenities = {u"انترنت"_s};
        p.contactPhone = u"+966501234567"_s;
        p.contactWhatsapp = u"+966501234567"_s;
        return p;
    }
    // Writes the picture into the temporary folder and returns its path, which is what addImages
    // takes. The file object closes and flushes as the function returns, so the content is
    // complete before the wizard reads it.
    QString photo(const QString& name, const QColor& colour) {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg(colour));
        return path;
    }
    // Keeps the order of the page's listings, so an index found here also fits page->listings() as
    // long as the list has not changed.
    static QStringList shownIds(RealEstatePage* page) {
        QStringList ids;
        for (const RealEstateProperty& p : page->listings())
            ids.append(p.id);
        return ids;
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them if a check here fails. Test mode for
    // paths and the in-memory store are set first, so the tests stay away from the user's real
    // settings and stored credentials.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        QVERIFY(files.isValid());
    }

    // Browsing: the quick chips and the sheet filter on the backend, the search matches by
    // text, and a hidden listing leaves the list.
    void browseFilterAndSearch() {
        // The first user owns the listings and the second one browses, so everything found on the
        // page comes through another person's view.
        auto a = session();
        auto b = session();
        // The random number sets this run's two listings apart from others in the same backend.
        // The later search for the token can then expect exactly two results.
        const QString token =
            u"ق"_s + QString::number(QRandomGenerator::global()->bounded(1u << 30));
        const QString rent = create(
            *a, listing(u"شقة مفروشة "_s + token, PropertyType::apartment, PropertyPurpose::rent));
        const QString sale =
            create(*a, listing(u"أرض "_s + token, PropertyType::land, PropertyPurpose::sale));
        QVERIFY(!rent.isEmpty() && !sale.isEmpty());
        auto* page = new RealEstatePage(b->context());
        auto nav = windowWith(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        // The land listing is not checked here; it matters only after the rent filter, where it
        // has to be missing.
        QVERIFY(shownIds(page).contains(rent));

        test::click(test::findByName(page, u"realEstateQuickFilter5"_s)); // للإيجار
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        QVERIFY(page->selectedPurpose() == PropertyPurpose::rent);
        QVERIFY(shownIds(page).contains(rent));
        QVERIFY(!shownIds(page).contains(sale));
        // Checks every row the page holds, not just the two made here, so a listing from another
        // test with the wrong purpose would also be caught.
        for (const RealEstateProperty& p : page->listings())
            QCOMPARE(int(p.purpose), int(PropertyPurpose::rent));

        // The sheet: apartments together with rent; no quick chip stands for both.
        page->_showFilters();
        QWidget* sheet = nullptr;
        // The assignment sits inside the retried condition, so each attempt searches again and the
        // pointer is set once the sheet has appeared.
        QTRY_VERIFY((sheet = test::findByName(nav.get(), u"realEstateFilterSheet"_s)));
        test::click(test::findByName(sheet, u"realEstateSheetType_apartment"_s));
        // The choice reaches the page as soon as the chip is pressed, before the apply button is
        // used.
        QVERIFY(page->selectedType() == PropertyType::apartment);
        // All six chips, 0 to 5, must be unchecked, including number 5, which was pressed earlier
        // for rent alone.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!test::findByName<QPushButton>(page,
                                                   u"realEstateQuickFilter"_s + QString::number(i))
                         ->isChecked());
        test::saveScreenshot(nav.get(), u"real_estate_filter_sheet"_s);
        // Becomes null when the sheet is deleted. The wait below thus proves that the sheet is
        // gone, not merely hidden, without touching a dangling pointer.
        const QPointer<QWidget> openSheet(sheet);
        test::click(test::findByName(sheet, u"realEstateFilterApply"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        // The rented flat satisfies both conditions, so it has to survive the combined filter.
        QVERIFY(shownIds(page).contains(rent));
        for (const RealEstateProperty& p : page->listings())
            QCOMPARE(int(p.propertyType), int(PropertyType::apartment));

        auto* search = test::findByName<QLineEdit>(page, u"realEstateSearch"_s);
        search->setText(token);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        // Both listings are expected although apartment and rent were chosen in the sheet: the
        // land for sale matches the token too, so the search result is not narrowed by those
        // filters.
        QCOMPARE(page->listings().size(), 2);
        shoot(nav.get(), u"page"_s);

        // The heart takes the stored state: the card fills, the search's answer stays.
        const int at = int(shownIds(page).indexOf(rent));
        // The heart must start empty, otherwise the click would remove a favourite instead of
        // adding one. The index stays usable below because the search result is expected to remain
        // unchanged.
        QVERIFY(at >= 0 && !page->listings()[at].isFavorite);
        QList<PropertyCard*> cards;
        // Cards may be built after the data has arrived, so the search for them is repeated until
        // both exist.
        QTRY_VERIFY((cards = page->findChildren<PropertyCard*>()).size() == 2);
        PropertyCard* rentCard = nullptr;
        for (PropertyCard* card : cards) {
            // Cards are told apart by the first word of the title, which differs between the flat
            // and the land.
            if (card->findChild<QLabel*>(u"propertyCardTitle"_s)->text().startsWith(u"شقة"_s))
                rentCard = card;
        }
        QVERIFY(rentCard);
        test::click(rentCard->heart());
        // Waits for the page's data to change, not only for the button to look pressed.
        QTRY_VERIFY_WITH_TIMEOUT(page->listings()[at].isFavorite, 20000);
        QCOMPARE(page->listings().size(), 2);
        QTRY_VERIFY(test::findByName<QToolButton>(page, u"propertyCardFavorite"_s));
        bool filled = false;
        // The cards are looked up again because the old pointers may not outlive an update of the
        // list. One checked heart is enough, as both were empty before.
        for (PropertyCard* card : page->findChildren<PropertyCard*>())
            filled = filled || card->heart()->isChecked();
        QVERIFY(filled);
        // Reads the table directly with admin access. Exactly one row shows that the favourite was
        // stored for this user and not merely drawn.
        QCOMPARE(harness
                     .adminRest("GET", u"/rest/v1/property_favorites?property_id=eq."_s + rent +
                                           u"&user_id=eq."_s + b->user->userId())
                     .toArray()
                     .size(),
                 1);

        // The owner hides the flat through the service while the visitor's page is open. Repeating
        // the same search must then bring back the land alone.
        QVERIFY(await(a->root->realEstate().updatePropertyActiveStatus(rent, false)).ok());
        search->setText(token);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        QCOMPARE(shownIds(page), QStringList{sale});
    }

    // An empty list, and a failed load that falls back to this filter's copy, not another's.
    void emptyStateAndCacheFallback() {
        auto b = session();
        RealEstateContext context = b->context();
        auto* page = new RealEstatePage(context);
        auto nav = windowWith(page, 500);
        // The first load must finish before the search, so that the end of the wrong request is
        // not taken for the search's answer.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        // A search that matches nothing shows the empty state and its way to the wizard.
        auto* search = test::findByName<QLineEdit>(page, u"realEstateSearch"_s);
        search->setText(u"لا يوجد شيء بهذا الاسم ١٢٣٤٥"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        QWidget* empty = test::findByName(page, u"realEstateEmpty"_s);
        // The widget can already be found while it is hidden, so its visibility is what shows the
        // empty state.
        QTRY_VERIFY(empty->isVisible());
        shoot(nav.get(), u"page_empty"_s);
        test::click(test::findByName(page, u"realEstateEmptyAdd"_s));
        // The tab changes during the click itself, while the wizard inside it may take longer to
        // appear and is therefore waited for.
        QCOMPARE(page->currentTab(), int(RealEstatePage::AddTab));
        QTRY_VERIFY(qobject_cast<CreatePropertyWizard*>(page->currentTabPage()));
        shoot(nav.get(), u"wizard_tab"_s);
    }

    // Details: the visitor's heart, view, share, report and message; the owner's settings
    // entry, and the links through the recorded opener.
    void detailsForVisitorAndOwner() {
        auto a = session();
        auto b = session();
        RealEstateProperty p =
            listing(u"فيلا مع حديقة"_s, PropertyType::villa, PropertyPurpose::sale);
        const QString id = create(*a, p);
        QVERIFY(!id.isEmpty());
        // Coordinates come only with seeded listings.
        harness.adminRest("PATCH", u"/rest/v1/real_estate_properties?id=eq."_s + id,
                          QJsonObject{{u"latitude"_s, 24.7136}, {u"longitude"_s, 46.6753}});
        // The visitor reads the listing after the coordinates were written, so the page receives
        // them and can offer the map.
        HALVIO_AWAIT_OK(read, b->root->realEstate().getProperty(id));
        // Two steps are needed: the first star takes the value out of the outcome, the second
        // takes the listing it holds.
        const RealEstateProperty shown = **read.value;

        auto* visitor = new PropertyDetailsPage(b->context(), shown);
        auto nav = windowWith(visitor);
        // A spy records only signals sent after it is attached. This works because the view is
        // counted once the event loop runs, which first happens in the wait below.
        QSignalSpy viewed(visitor, &PropertyDetailsPage::viewsCounted);
        QTRY_COMPARE_WITH_TIMEOUT(viewed.count(), 1, 20000);
        // The listing is new, so the first visit takes the counter from 0 to 1.
        QCOMPARE(visitor->property().viewsCount, 1);
        QVERIFY(!visitor->isOwner());
        QVERIFY(test::findByName(visitor, u"propertyDetailsFavorite"_s));
        test::click(test::findByName(visitor, u"propertyDetailsFavorite"_s));
        QTRY_VERIFY_WITH_TIMEOUT(visitor->isFavorite(), 20000);
        // The order of these three presses fixes the order of the recorded links: call, WhatsApp,
        // map.
        test::click(test::findByName(visitor, u"propertyDetailsCall"_s));
        test::click(test::findByName(visitor, u"propertyDetailsWhatsapp"_s));
        test::click(test::findByName(visitor, u"propertyDetailsMap"_s));
        // Checked without waiting, because the recorder runs during the click.
        QCOMPARE(b->links.size(), 3);
        QCOMPARE(b->links[0].toString(), u"tel:+966501234567"_s);
        // The WhatsApp link carries the number without its plus sign, while the tel link above
        // keeps it.
        QCOMPARE(b->links[1].toString(), u"https://wa.example/966501234567"_s);
        // Latitude comes first in the query, then longitude, in the digits that were written to
        // the backend.
        QCOMPARE(b->links[2].toString(),
                 u"https://maps.example/maps/search/?api=1&query=24.7136,46.6753"_s);
        test::click(test::findByName(visitor, u"propertyDetailsShare"_s));
        QCOMPARE(b->shares.size(), 1);
        QVERIFY(b->shares.first().startsWith(u"🏠 فيلا مع حديقة"_s));
        shoot(nav.get(), u"details_visitor"_s);

        test::click(test::findByName(visitor, u"propertyDetailsMessage"_s));
        PropertyChatPage* chat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chat = current<PropertyChatPage>(*nav)), 20000);
        // Opening the chat from the listing leaves one message, the greeting, without the visitor
        // typing anything.
        QTRY_COMPARE_WITH_TIMEOUT(chat->messages().size(), 1, 20000);
        QCOMPARE(chat->messages().first().content, PropertyChatService::greeting());
        shoot(nav.get(), u"chat"_s);
        nav->pop();

        // A second view the same day counts nothing more; the owner's none.
        HALVIO_AWAIT_OK(own, a->root->realEstate().refreshOwnProperty(id));
        QCOMPARE((*own.value)->viewsCount, 1);
        auto* owner = new PropertyDetailsPage(a->context(), **own.value);
        auto ownerNav = windowWith(owner);
        // Ownership is known from the listing and the signed-in user at once, so there is no wait.
        QVERIFY(owner->isOwner());
        QVERIFY(!test::findByName(owner, u"propertyDetailsFavorite"_s));
        // The owner does have the message button, but pressing it gives only a notice.
        test::click(test::findByName(owner, u"propertyDetailsMessage"_s));
        QTRY_COMPARE(lastSnackBarText(owner), u"لا يمكنك مراسلة نفسك"_s);
        shoot(ownerNav.get(), u"details_owner"_s);
        HALVIO_AWAIT_OK(after, a->root->realEstate().refreshOwnProperty(id));
        // Read again after the owner's page has been open and has processed events: the count is
        // still 1, so the owner's visit added nothing.
        QCOMPARE((*after.value)->viewsCount, 1);

        // No photos, no numbers, messages off: the primary contact does nothing.
        RealEstateProperty bare =
            listing(u"بدون صور"_s, PropertyType::office, PropertyPurpose::rent);
        bare.contactPhone.reset();
        bare.contactWhatsapp.reset();
        bare.allowAppMessages = false;
        // This listing exists only in memory and is not sent to the backend; the id is made up so
        // that the page has one to work with.
        bare.id = u"00000000-0000-0000-0000-000000000001"_s;
        bare.createdAt = QDateTime::currentDateTimeUtc();
        auto* noPhotos = new PropertyDetailsPage(b->context(), bare);
        auto bareNav = windowWith(noPhotos);
        QVERIFY(test::findByName(noPhotos, u"propertyDetailsNoPhotos"_s));
        // The earlier presses already recorded links, so the check compares with the count just
        // before this press instead of zero.
        const qsizetype before = b->links.size();
        test::click(test::findByName(noPhotos, u"propertyDetailsContactNow"_s));
        QCOMPARE(b->links.size(), before);
        // Without coordinates the map button is not there at all.
        QVERIFY(!test::findByName(noPhotos, u"propertyDetailsMap"_s));
        shoot(bareNav.get(), u"details_no_photos"_s);
        QVERIFY(a->user->settle());
        QVERIFY(b->user->settle());
    }

    // The owner reaches the buyer's chat from the listing's settings; both open chats show
    // the other's messages as they arrive.
    void chatLiveOnBothSides() {
        auto a = session();
        auto b = session();
        const QString id =
            create(*a, listing(u"شقة للنقاش"_s, PropertyType::apartment, PropertyPurpose::rent));
        HALVIO_AWAIT_OK(chatId, b->root->realEstate().getProperty(id));
        // Made from the buyer's side before either page opens, and it already contains one
        // message. The counts below build on that: 1 at the start, 2 after the question, 3 after
        // the answer.
        HALVIO_AWAIT_OK(made, b->context().chats->createOrGetPropertyChat(id, a->user->userId()));
        HALVIO_AWAIT_OK(own, a->root->realEstate().refreshOwnProperty(id));

        auto* settings = new PropertySettingsPage(a->context(), **own.value);
        auto aNav = windowWith(settings);
        QTRY_COMPARE_WITH_TIMEOUT(settings->chats().size(), 1, 20000);
        QTRY_VERIFY(test::findByName(settings, u"propertySettingsChat"_s));
        shoot(aNav.get(), u"settings"_s);
        test::click(test::findByName(settings, u"propertySettingsChat"_s));
        PropertyChatPage* ownerChat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ownerChat = current<PropertyChatPage>(*aNav)), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ownerChat->messages().size(), 1, 20000);

        // Opened with the id returned above, so both windows show the same conversation, each
        // through its own user's client.
        auto* buyerChat = new PropertyChatPage(b->context(), *made.value, u"شقة للنقاش"_s,
                                               u"مالك العقار"_s, QString());
        auto bNav = windowWith(buyerChat);
        QTRY_COMPARE_WITH_TIMEOUT(buyerChat->messages().size(), 1, 20000);
        buyerChat->input()->setText(u"هل السعر قابل للتفاوض؟"_s);
        QTest::keyClick(buyerChat->input(), Qt::Key_Return);
        // The wait is on the other side's page, and nothing here asks it to reload. The message
        // can only get there by live delivery.
        QTRY_COMPARE_WITH_TIMEOUT(ownerChat->messages().size(), 2, 20000);
        QCOMPARE(ownerChat->messages().last().content, u"هل السعر قابل للتفاوض؟"_s);
        ownerChat->input()->setText(u"نعم"_s);
        // The answer goes out through the button and the question went out through the Return key,
        // so both ways of sending are covered.
        test::click(test::findByName(ownerChat, u"propertyChatSend"_s));
        QTRY_COMPARE_WITH_TIMEOUT(buyerChat->messages().size(), 3, 20000);
        QCOMPARE(buyerChat->messages().last().content, u"نعم"_s);

        // Blank text sends nothing; an over-long one stays in the field with a message.
        buyerChat->input()->setText(u"    "_s);
        QTest::keyClick(buyerChat->input(), Qt::Key_Return);
        const QString tooLong(20001, u'x');
        buyerChat->input()->setText(tooLong);
        QTest::keyClick(buyerChat->input(), Qt::Key_Return);
        // The refused text is still in the field right after the key press, so the user can
        // shorten it instead of typing it again.
        QCOMPARE(buyerChat->input()->text(), tooLong);
        QTRY_VERIFY(lastSnackBarText(buyerChat).contains(u"الرسالة طويلة جداً"_s));
        // Still the greeting, the question and the answer: neither the blank text nor the long one
        // was added.
        QCOMPARE(buyerChat->messages().size(), 3);
        QVERIFY(a->user->settle());
        QVERIFY(b->user->settle());
    }

    // The eight steps: a blank title and a price that is no number stop their step; three
    // photos go up after the listing and the first is main; the follower is told.
    void wizardPublishesInEightSteps() {
        auto a = session();
        auto b = session();
        // The follow is written straight into the table as accepted, so the second user counts as
        // a follower when the listing is published.
        harness.adminRest("POST", u"/rest/v1/follows"_s,
                          QJsonObject{{u"follower_id"_s, b->user->userId()},
                                      {u"following_id"_s, a->user->userId()},
                                      {u"status"_s, u"accepted"_s}});
        // An empty root page gives the wizard something to be pushed on and to return to when it
        // closes.
        auto* host = new QWidget;
        auto nav = windowWith(host);
        auto* wizard =
            new CreatePropertyWizard(a->context(), CreatePropertyWizard::Placement::Screen);
        // Keeps the result of the pushed page: it is done when the wizard closes and holds true
        // after a successful publish.
        const PageResult closed = nav->push(wizard);
        QSignalSpy published(wizard, &CreatePropertyWizard::published);
        // The form is filled only after the warm-up, so that nothing is typed into a wizard that
        // is still preparing itself.
        QTRY_VERIFY(!wizard->isWarmingUp());
        auto next = [&] { test::click(test::findByName(wizard, u"wizardNext"_s)); };

        test::findByName<QLineEdit>(wizard, u"wizardTitle"_s)->setText(u"   "_s);
        next();
        // Steps count from 0. Three spaces are treated as no title, so the wizard stays on the
        // first step.
        QCOMPARE(wizard->currentStep(), 0);
        QCOMPARE(test::findByName<QLabel>(wizard, u"wizardTitleError"_s)->text(),
                 u"العنوان مطلوب"_s);
        test::findByName<QLineEdit>(wizard, u"wizardTitle"_s)->setText(u"شقة بثلاث صور"_s);
        shoot(nav.get(), u"wizard_step1"_s);
        next();
        QCOMPARE(wizard->currentStep(), 1);
        test::findByName<QComboBox>(wizard, u"wizardPurpose"_s)->setCurrentIndex(1); // rent
        shoot(nav.get(), u"wizard_step2"_s);
        next();
        // Each value fails in its own way: letters, digits outside ASCII, a negative number, and
        // 1e400, which exceeds the largest double of about 1.8e308. All of them must hold the
        // wizard at index 2, the price step.
        for (const QString& bad : {u"abc"_s, u"١٢٣"_s, u"-5"_s, u"1e400"_s}) {
            test::findByName<QLineEdit>(wizard, u"wizardPrice"_s)->setText(bad);
            next();
            QCOMPARE(wizard->currentStep(), 2);
            QVERIFY(!test::findByName<QLabel>(wizard, u"wizardPriceError"_s)->text().isEmpty());
        }
        test::findByName<QLineEdit>(wizard, u"wizardPrice"_s)->setText(u"3200"_s);
        shoot(nav.get(), u"wizard_step3"_s);
        next();
        // One press on plus gives the stored value 2 checked below, so bedrooms start at 1.
        // Parking ends at 0 after one press on minus.
        test::click(test::findByName(wizard, u"wizardBedroomsPlus"_s));
        test::click(test::findByName(wizard, u"wizardParkingMinus"_s));
        shoot(nav.get(), u"wizard_step4"_s);
        next();
        // Only the city is filled in. The district stays empty on purpose and is expected to be
        // stored as absent.
        test::findByName<QLineEdit>(wizard, u"wizardCity"_s)->setText(u"جدة"_s);
        shoot(nav.get(), u"wizard_step5"_s);
        next();
        // The indexes count from 0 and correspond to the one feature and one amenity expected in
        // the stored listing.
        test::click(test::findByName(wizard, u"wizardFeature1"_s));
        test::click(test::findByName(wizard, u"wizardAmenity0"_s));
        shoot(nav.get(), u"wizard_step6"_s);
        next();
        test::findByName<QLineEdit>(wizard, u"wizardPhone"_s)->setText(u"+966555000111"_s);
        shoot(nav.get(), u"wizard_step7"_s);
        next();
        QCOMPARE(wizard->currentStep(), 7);
        wizard->addImages({photo(u"w1.jpg"_s, Qt::red), photo(u"w2.jpg"_s, Qt::blue),
                           photo(u"w3.jpg"_s, Qt::darkGreen)});
        shoot(nav.get(), u"wizard_step8"_s);
        test::click(test::findByName(wizard, u"wizardPublish"_s));
        // The longer limit covers creating the listing and uploading three photos. The photos are
        // checked right after this signal, so it has to come once they are in place.
        QTRY_COMPARE_WITH_TIMEOUT(published.count(), 1, 40000);
        QTRY_VERIFY(closed.isDone());
        QCOMPARE(closed.value().toBool(), true);
        // The signal's first argument is the id of the new listing, which the checks below use to
        // read it back.
        const QString id = published.first().first().toString();

        HALVIO_AWAIT_OK(own, a->root->realEstate().refreshOwnProperty(id));
        const RealEstateProperty stored = **own.value;
        QCOMPARE(stored.title, u"شقة بثلاث صور"_s);
        QCOMPARE(int(stored.purpose), int(PropertyPurpose::rent));
        QCOMPARE(stored.price, 3200.0);
        QCOMPARE(stored.bedrooms, 2);
        QCOMPARE(stored.parkingSpaces, 0);
        QCOMPARE(stored.city, u"جدة"_s);
        QCOMPARE(stored.features, QStringList{u"مسبح"_s});
        QCOMPARE(stored.amenities, QStringList{u"انترنت"_s});
        QCOMPARE(stored.images.size(), 3);
        // The first photo added becomes the main one; the order given to addImages matters.
        QVERIFY(stored.images[0].isMain);
        QVERIFY(!stored.district);
        // Read with admin access for the follower. One row pointing at this listing shows that the
        // follower was told once, not once per photo.
        const QJsonValue told = harness.adminRest(
            "GET", u"/rest/v1/notifications?select=ref_id&type=eq.new_property&receiver_id=eq."_s +
                       b->user->userId());
        QCOMPARE(told.toArray().size(), 1);
        QCOMPARE(told.toArray().first()[u"ref_id"_s].toString(), id);
        QVERIFY(a->user->settle());
    }

    // The user leaves the wizard right after pressing publish: the listing still gets its
    // photos.
    void leavingWhilePublishingKeepsThePhotos() {
        auto a = session();
        auto* host = new QWidget;
        auto nav = windowWith(host);
        // The wizard is deleted when its page is popped, so a guarded pointer is needed to observe
        // that without reading freed memory.
        QPointer<CreatePropertyWizard> wizard =
            new CreatePropertyWizard(a->context(), CreatePropertyWizard::Placement::Screen);
        nav->push(wizard);
        QTRY_VERIFY(!wizard->isWarmingUp());
        // The title is the only way to find the listing later, since the wizard that knows its id
        // will be gone. The first eight characters of the UUID text, a brace and seven hex digits,
        // make it distinct.
        const QString title = u"عقار غادره صاحبه "_s + QUuid::createUuid().toString().left(8);
        test::findByName<QLineEdit>(wizard, u"wizardTitle"_s)->setText(title);
        // Seven presses lead from index 0 to 7. Index 2 needs a price; the other steps pass with
        // the title set above and their defaults.
        for (int step = 0; step < 7; ++step) {
            if (step == 2)
                test::findByName<QLineEdit>(wizard, u"wizardPrice"_s)->setText(u"900"_s);
            test::click(test::findByName(wizard, u"wizardNext"_s));
        }
        QCOMPARE(wizard->currentStep(), 7);
        wizard->addImages({photo(u"left1.jpg"_s, Qt::red), photo(u"left2.jpg"_s, Qt::blue)});
        test::click(test::findByName(wizard, u"wizardPublish"_s));
        // Follows the click directly, with no wait for the backend in between, so the page is left
        // while publishing is still under way.
        nav->pop();
        // Once this holds, the widget cannot finish the work, so the photos below must have been
        // stored without it.
        QTRY_VERIFY(wizard.isNull());

        std::optional<RealEstateProperty> mine;
        // The listing can exist before its photos, so the list is read afresh until both are
        // there. The services used for the reads stay alive through the session.
        QVERIFY(test::waitFor(
            [&] {
                const auto own = await(a->root->realEstate().getUserProperties());
                // Clears the result of the previous attempt, so that success rests on the latest
                // read alone.
                mine.reset();
                for (const RealEstateProperty& p : own.valueOr({}))
                    if (p.title == title)
                        mine = p;
                return mine && mine->images.size() == 2;
            },
            40000));
        QVERIFY(mine->images[0].isMain);
        QVERIFY(a->user->settle());
    }

    // The owner's lists: hide and show keep the listing with its status; favourites follow the
    // heart; edit saves and the statistics count what the backend holds.
    void ownerListsEditAndStatistics() {
        auto a = session();
        auto b = session();
        const QString id =
            create(*a, listing(u"مكتب للإيجار"_s, PropertyType::office, PropertyPurpose::rent));
        auto* mine = new MyPropertiesPage(a->context());
        auto nav = windowWith(mine);
        QTRY_VERIFY_WITH_TIMEOUT(!mine->isBusy(), 20000);
        QCOMPARE(mine->listings().size(), 1);
        QTRY_VERIFY(test::findByName(mine, u"myPropertyVisibility"_s));
        test::click(test::findByName(mine, u"myPropertyVisibility"_s));
        // Waits for the changed listing as well as for the end of the work, because not being busy
        // could also be true before the change has arrived. The listing stays in the list, only
        // inactive.
        QTRY_VERIFY_WITH_TIMEOUT(!mine->isBusy() && !mine->listings().first().isActive, 20000);
        QTRY_VERIFY(test::findByName(mine, u"myPropertyVisibility"_s));
        // The button names the action it offers: for a hidden listing that is showing it again.
        QCOMPARE(test::findByName(mine, u"myPropertyVisibility"_s)->toolTip(), u"إظهار"_s);
        shoot(nav.get(), u"my_list"_s);
        // Made active again through the service, so the second user deals with a visible listing
        // in the steps that follow.
        QVERIFY(await(a->root->realEstate().updatePropertyActiveStatus(id, true)).ok());

        auto* favourites = new FavoritePropertiesPage(b->context());
        auto favNav = windowWith(favourites);
        QTRY_VERIFY_WITH_TIMEOUT(!favourites->isBusy(), 20000);
        QVERIFY(favourites->listings().isEmpty());
        shoot(favNav.get(), u"favorites_empty"_s);
        QVERIFY(await(b->root->realEstate().toggleFavorite(id)).ok());
        // The first favourites page was loaded before the heart was set, so a new page is opened
        // to read the list as it is now.
        auto* again = new FavoritePropertiesPage(b->context());
        auto againNav = windowWith(again);
        QTRY_VERIFY_WITH_TIMEOUT(!again->isBusy(), 20000);
        QCOMPARE(again->listings().size(), 1);
        QVERIFY(again->listings().first().isFavorite);
        QTRY_VERIFY(test::findByName(again, u"propertyCardFavorite"_s));
        QVERIFY(test::findByName<QToolButton>(again, u"propertyCardFavorite"_s)->isChecked());
        shoot(againNav.get(), u"favorites"_s);
        test::click(test::findByName(again, u"propertyCardFavorite"_s));
        // Emptying the heart removes the listing from this page without a new page being opened.
        // It also brings the likes back to 0 for the statistics below.
        QTRY_VERIFY_WITH_TIMEOUT(!again->isBusy() && again->listings().isEmpty(), 20000);

        // Read afresh because the visibility was changed twice since the listing was created.
        HALVIO_AWAIT_OK(own, a->root->realEstate().refreshOwnProperty(id));
        auto* edit = new EditPropertyPage(a->context(), **own.value);
        auto editNav = windowWith(new QWidget);
        const PageResult edited = editNav->push(edit);
        // The form shows a whole price with one decimal, so 4500 becomes "4500.0".
        QCOMPARE(test::findByName<QLineEdit>(edit, u"editPropertyPrice"_s)->text(), u"4500.0"_s);
        test::findByName<QLineEdit>(edit, u"editPropertyTitle"_s)->setText(u"  "_s);
        test::click(test::findByName(edit, u"editPropertySave"_s));
        // Visible immediately after the press, so a blank title is refused in the form itself.
        QVERIFY(test::findByName(edit, u"editPropertyTitleError"_s)->isVisible());
        test::findByName<QLineEdit>(edit, u"editPropertyTitle"_s)->setText(u"مكتب مجدد"_s);
        test::findByName<QLineEdit>(edit, u"editPropertyPrice"_s)->setText(u"abc"_s);
        test::click(test::findByName(edit, u"editPropertySave"_s));
        // Unlike the title, a bad price is reported in a snack bar. Only the fixed beginning is
        // compared, since the details follow the colon.
        QTRY_VERIFY(lastSnackBarText(edit).startsWith(u"خطأ في تحديث العقار: "_s));
        test::findByName<QLineEdit>(edit, u"editPropertyPrice"_s)->setText(u"5000"_s);
        test::findByName<QLineEdit>(edit, u"editPropertyWhatsapp"_s)->clear();
        shoot(editNav.get(), u"edit"_s);
        test::click(test::findByName(edit, u"editPropertySave"_s));
        QTRY_VERIFY_WITH_TIMEOUT(edited.isDone(), 20000);
        QCOMPARE(edited.value().toBool(), true);
        HALVIO_AWAIT_OK(saved, a->root->realEstate().refreshOwnProperty(id));
        QCOMPARE((*saved.value)->title, u"مكتب مجدد"_s);
        QCOMPARE((*saved.value)->price, 5000.0);
        // Clearing the field removes the number: it is stored as absent, not as an empty string.
        QVERIFY(!(*saved.value)->contactWhatsapp);
        // The amenities were not touched in the form and must come through the save unchanged.
        QCOMPARE((*saved.value)->amenities, QStringList{u"انترنت"_s});

        auto* settings = new PropertySettingsPage(a->context(), **saved.value);
        auto setNav = windowWith(settings);
        QSignalSpy refreshed(settings, &PropertySettingsPage::refreshed);
        // The page refreshes itself once after opening. Waiting for that keeps its first load from
        // overlapping with the writes below.
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 20000);
        // An emptied number clears the stored one; only that column is written.
        QVERIFY(await(settings->_saveContact(u"phone"_s, u"  "_s)).ok());
        HALVIO_AWAIT_OK(cleared, a->root->realEstate().refreshOwnProperty(id));
        QVERIFY(!(*cleared.value)->contactPhone);
        // The title is compared again to show that clearing the phone did not disturb other
        // columns.
        QCOMPARE((*cleared.value)->title, u"مكتب مجدد"_s);
        // Removes older notices, so the text read below can come only from the next save.
        clearSnackBars(settings);
        // The outcome is ok even though the number is refused: the failure is reported through the
        // snack bar. An ok here therefore does not mean that something was saved.
        QVERIFY(await(settings->_saveContact(u"whatsapp"_s, u"+966/../x?#@"_s)).ok());
        QVERIFY(lastSnackBarText(settings).startsWith(u"خطأ في التحديث: "_s));
        HALVIO_AWAIT_OK(stats, settings->_fetchPropertyStats());
        // Nobody opened the details page for this listing, so it has no views; the one favourite
        // was taken back, so it has no likes.
        QCOMPARE(stats.value->views, 0);
        QCOMPARE(stats.value->likes, 0);
        test::click(test::findByName(settings, u"propertySettingsStats"_s));
        // Searched from the window, not from the settings page, because the statistics may open
        // above that page.
        QTRY_VERIFY_WITH_TIMEOUT(test::findByName(setNav.get(), u"propertyStatValue"_s), 20000);
        shoot(setNav.get(), u"statistics"_s);
        QVERIFY(a->user->settle());
        QVERIFY(b->user->settle());
    }

    // "عقاراتي" reads a page at a time: the next comes as the end of the list nears, none
    // repeats or skips a listing (all 45 share one time, inserted together), the last ends the
    // reading; a page that fails says so under the list and its retry reads it; a reload
    // starts again from the first page.
    void ownListComesInPages() {
        // Declared first so that it is destroyed last: the client keeps using it through the plain
        // pointer in the options.
        test::UnreachableNetwork network;
        supabase::SupabaseClientOptions options = harness.clientOptions(
            u"re-pages-"_s + QString::number(QRandomGenerator::global()->bounded(1u << 30)));
        options.networkAccessManager = &network;
        // Uses a user of its own instead of one from the pool, because the client has to be built
        // with the switchable network.
        const BackendHarness::User owner = harness.createUser(u"re-pages"_s);
        QVERIFY(owner.valid());
        std::unique_ptr<supabase::SupabaseClient> client = harness.makeClient(options);
        HALVIO_SIGN_IN(*client, owner);
        // All rows go in with one request and so share one creation time. That makes the order
        // depend on the ids, the case where paging could repeat or skip a row. Every third row
        // from 0 to 42 is inactive, 15 in all.
        QJsonArray rows;
        for (int i = 0; i < 45; ++i)
            rows.append(QJsonObject{{u"user_id"_s, owner.id},
                                    {u"title"_s, u"عقار رقم %1"_s.arg(i)},
                                    {u"city"_s, u"جدة"_s},
                                    {u"price"_s, 1000 + i},
                                    {u"is_active"_s, i % 3 != 0}});
        QStringList seeded;
        for (const QJsonValue& row :
             harness.adminRest("POST", u"/rest/v1/real_estate_properties"_s, rows).toArray())
            seeded.append(row[u"id"_s].toString());
        QCOMPARE(seeded.size(), 45);
        // Newest first; the one shared time leaves the order to the ids.
        std::sort(seeded.begin(), seeded.end(), std::greater<>());

        const std::shared_ptr<AppServices> root = AppServices::forClient(*client);
        RealEstateContext context = root->realEstateContext();
        auto* mine = new MyPropertiesPage(context);
        auto nav = windowWith(mine);
        QSignalSpy pages(mine, &MyPropertiesPage::moreLoaded);
        QTRY_VERIFY_WITH_TIMEOUT(!mine->isBusy(), 20000);
        QCOMPARE(mine->listings().size(), RealEstateService::kOwnPageSize);
        QVERIFY(mine->hasMore());
        LazyList* list = mine->view()->list();
        // Events are processed before scrolling so that the extent includes rows that have just
        // arrived, and afterwards so that the list can react to its new position.
        const auto toEnd = [&] {
            QCoreApplication::processEvents();
            list->setScrollOffset(list->contentExtent());
            QCoreApplication::processEvents();
        };
        // Keeps the order shown, so a comparison with the sorted ids reveals a repeated, a missing
        // and a misplaced listing alike.
        const auto ids = [&] {
            QStringList out;
            for (const RealEstateProperty& p : mine->listings())
                out.append(p.id);
            return out;
        };

        // The second page fails: its error and retry end the list, the first page stays.
        network.setMode(test::UnreachableNetwork::Mode::Refused,
                        u"/rest/v1/real_estate_properties"_s);
        // The comma expression scrolls to the end on every attempt and then tests the count. The
        // signal is counted for a failed page too, which is why 1 is expected here.
        QTRY_VERIFY_WITH_TIMEOUT((toEnd(), pages.count() == 1), 20000);
        QCOMPARE(mine->view()->footer(), PropertyListView::Footer::Failed);
        QCOMPARE(mine->listings().size(), RealEstateService::kOwnPageSize);
        // Scrolls again on each attempt, because the retry button sits at the end of the list and
        // may be built only when that end is in view.
        QTRY_VERIFY((toEnd(), test::findByName(mine, u"propertyListRetry"_s)));
        QVERIFY(test::findByName<QLabel>(mine, u"propertyListMoreError"_s)
                    ->text()
                    .startsWith(u"خطأ في تحميل العقارات: "_s));
        shoot(nav.get(), u"my_list_page_failed"_s);
        network.setMode(test::UnreachableNetwork::Mode::Answering);
        test::click(test::findByName(mine, u"propertyListRetry"_s));
        // Still at the end, the list goes on to the third page at once (it may be there already).
        QTRY_VERIFY_WITH_TIMEOUT(mine->listings().size() >= 2 * RealEstateService::kOwnPageSize,
                                 20000);
        QVERIFY(mine->view()->footer() != PropertyListView::Footer::Failed);

        // The third page is the last; at the end nothing more is asked.
        QTRY_VERIFY_WITH_TIMEOUT((toEnd(), mine->listings().size() == 45), 20000);
        QVERIFY(!mine->hasMore());
        QCOMPARE(mine->view()->footer(), PropertyListView::Footer::None);
        QCOMPARE(ids(), seeded);
        // The count is remembered, not fixed, since it includes the failed attempt and depends on
        // how the pages came in.
        const int read = int(pages.count());
        toEnd();
        // An absent request cannot be waited for, so the test leaves 200 ms in which an unwanted
        // one would show itself.
        QTest::qWait(200);
        QCOMPARE(pages.count(), read);
        QVERIFY(!mine->isLoadingMore());
        // Hidden listings are there with their status.
        QCOMPARE(std::count_if(mine->listings().cbegin(), mine->listings().cend(),
                               [](const RealEstateProperty& p) { return !p.isActive; }),
                 15);

        // A reload shows the first page again, from the top.
        QVERIFY(await(mine->_loadMyProperties()).ok());
        // The reload drops the later pages instead of adding to them, and hasMore becomes true
        // again so that paging can restart.
        QCOMPARE(ids(), seeded.mid(0, RealEstateService::kOwnPageSize));
        QVERIFY(mine->hasMore());
        QCOMPARE(list->scrollOffset(), 0);
        QVERIFY(test::settleClient(*client));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so the .moc include has to stay below it;
// without it the meta-object code would be missing at link time.
HALVIO_REGISTER_TEST(RealEstateScreensTest)
#include "real_estate_screens_test.moc"
