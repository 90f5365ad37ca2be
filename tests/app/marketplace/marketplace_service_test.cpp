// The marketplace service against halvio-backend, three users on clients of their own: the
// seller A, a buyer B and A's follower C. A listing with pictures, its followers' notice, the
// search with every filter and a hostile text, favourites with the seller's notice, views once
// a day, reports once, the owner's edits and deletion, and what another user's writes give.
#include "app/core/user_facing_error.h"
#include "app/marketplace/marketplace_service.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::MarketplaceProduct;
using halvio::MarketplaceService;
using halvio::NewProduct;
using halvio::ProductFilters;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

QString fresh(const QString& stem) {
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// A user's service with its own notifications and uploads.
struct Seat {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<halvio::MediaApi> media;
    std::unique_ptr<MarketplaceService> service;

    explicit Seat(std::unique_ptr<SignedInClient> who)
        : user(std::move(who))
        , notifications(std::make_unique<halvio::NotificationsApi>(user->client()))
        , media(std::make_unique<halvio::MediaApi>(user->client()))
        , service(std::make_unique<MarketplaceService>(
              user->client(), MarketplaceService::Options{notifications.get(), media.get()})) {}
    MarketplaceService& operator*() { return *service; }
    MarketplaceService* operator->() { return service.get(); }
};

NewProduct listing(const QString& title, int images = 0) {
    NewProduct p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.category = u"إلكترونيات"_s;
    p.title = title;
    p.description = u"بحالة جيدة"_s;
    p.price = 450;
    p.currency = u"MAD"_s;
    p.condition = u"used"_s;
    p.country = u"المغرب"_s;
    p.city = u"فاس"_s;
    p.contactMethod = u"رقم الهاتف"_s;
    p.phoneNumber = u"+212600000000"_s;
    p.paymentMethods = {u"الدفع عند الاستلام"_s};
    for (int i = 0; i < images; ++i)
        p.images.append(
            {halvio::test::filledPng(QSize(8, 8), QColor(40 * i, 0, 0)), u"png"_s, u"image/png"_s});
    return p;
}

QStringList ids(const QList<MarketplaceProduct>& list) {
    QStringList out;
    for (const MarketplaceProduct& p : list)
        out << p.id;
    return out;
}

} // namespace

class MarketplaceServiceTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"market"_s};

    QJsonArray notificationsOf(const QString& receiver, const QString& type) {
        return harness
            .adminRest("GET", u"/rest/v1/notifications?receiver_id=eq."_s + receiver +
                                  u"&type=eq."_s + type)
            .toArray();
    }
    QJsonObject row(const QString& id) {
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/marketplace_products?id=eq."_s + id).toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // The names of the files in a listing's folder.
    QStringList storedNames(const QString& id) {
        const auto listed =
            harness.admin("POST", u"/storage/v1/object/list/media"_s,
                          QJsonObject{{u"prefix"_s, QString(u"marketplace_images/"_s + id)}});
        QStringList names;
        if (!listed.value || listed.value->status != 200)
            return {u"the listing failed"_s};
        for (const QJsonValue& entry : QJsonDocument::fromJson(listed.value->body).array())
            names << entry[u"name"_s].toString();
        return names;
    }
    int storedFiles(const QString& id) { return int(storedNames(id).size()); }
    template <typename T> static QString failureText(const halvio::test::Outcome<T>& o) {
        try {
            if (o.exception)
                std::rethrow_exception(o.exception);
        } catch (const halvio::UserFacingError& e) {
            return e.message();
        } catch (...) {
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // A lists, C hears of it, B finds, favourites, views, reports and loses it.
    void aListingFromStartToEnd() {
        Seat a(users.take()), b(users.take()), c(users.take());
        QVERIFY(a.user->ok() && b.user->ok() && c.user->ok());
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, c.user->userId()},
                                            {u"following_id"_s, a.user->userId()},
                                            {u"status"_s, u"accepted"_s}})
                     .isNull());
        const QString title = fresh(u"هاتف "_s);
        NewProduct product = listing(title, 3);
        HALVIO_AWAIT_OK(made, a->createProduct(product));
        const QString id = *made.value;
        QCOMPARE(id, product.id);
        const QJsonObject stored = row(id);
        const QJsonArray images = stored[u"images"_s].toArray();
        QCOMPARE(images.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(images[i].toString().endsWith(u"marketplace_images/"_s + id + u'/' +
                                                  QString::number(i) + u".png"_s));
        QCOMPARE(stored[u"contact_method"_s].toString(), u"رقم الهاتف"_s);
        QCOMPARE(stored[u"payment_methods"_s].toArray().first().toString(),
                 u"الدفع عند الاستلام"_s);
        QCOMPARE(stored[u"condition"_s].toString(), u"used"_s);
        // A retry of the same form makes no second listing.
        HALVIO_AWAIT_OK(again, a->createProduct(product));
        QCOMPARE(*again.value, id);
        QCOMPARE(row(id)[u"images"_s].toArray().size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(
            notificationsOf(c.user->userId(), u"new_marketplace_product"_s).size(), 1, 15000);

        // B finds it by text, category, city, price range and the cheapest first.
        HALVIO_AWAIT_OK(categories, b->activeCategoryChoices());
        QString electronics;
        for (const halvio::CategoryChoice& choice : *categories.value)
            if (choice.nameAr == u"إلكترونيات"_s)
                electronics = choice.id;
        QVERIFY(!electronics.isEmpty());
        ProductFilters filters;
        filters.categoryId = electronics;
        filters.city = u"فاس"_s;
        filters.minPrice = 450;
        filters.maxPrice = 450;
        filters.sortBy = u"price"_s;
        HALVIO_AWAIT_OK(found, b->searchProducts(title, 20, filters, 0));
        QCOMPARE(ids(*found.value), QStringList{id});
        filters.maxPrice = 449;
        HALVIO_AWAIT_OK(cheaper, b->searchProducts(title, 20, filters, 0));
        QVERIFY(cheaper.value->isEmpty());

        // The favourite, A's notice and the counter.
        HALVIO_AWAIT_OK(liked, b->toggleFavorite(id, a.user->userId(), title));
        QVERIFY(*liked.value);
        QTRY_COMPARE_WITH_TIMEOUT(
            notificationsOf(a.user->userId(), u"marketplace_favorite"_s).size(), 1, 15000);
        QCOMPARE(row(id)[u"favorites_count"_s].toInt(), 1);
        // Opened often: one view a day, the favourite mark, the seller by name.
        for (int i = 0; i < 3; ++i) {
            HALVIO_AWAIT_OK(opened, b->getProductById(id));
            QVERIFY(opened.value->has_value());
            QVERIFY((*opened.value)->isFavorite());
            QVERIFY((*opened.value)->userName.has_value());
        }
        // Other suites' pages may show the listing too: B's own view is counted once, and the
        // counter is the number of viewers.
        const auto viewsOf = [&](const QString& viewer) {
            return harness
                .adminRest("GET", u"/rest/v1/product_views?product_id=eq."_s + id +
                                      u"&viewer_id=eq."_s + viewer)
                .toArray()
                .size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(viewsOf(b.user->userId()), 1, 15000);
        // A view and its count land together, but another suite's may land between two reads:
        // the counter read between two equal readings of the rows is a true match.
        const auto allViews = [&] {
            return harness.adminRest("GET", u"/rest/v1/product_views?product_id=eq."_s + id)
                .toArray()
                .size();
        };
        const auto counterMatchesViews = [&] {
            const qsizetype before = allViews();
            const int counted = row(id)[u"views_count"_s].toInt();
            return before == allViews() && counted == before;
        };
        QVERIFY(halvio::test::waitFor(counterMatchesViews, 15000));
        HALVIO_AWAIT_OK(unliked, b->toggleFavorite(id, a.user->userId(), title));
        QVERIFY(!*unliked.value);
        QCOMPARE(row(id)[u"favorites_count"_s].toInt(), 0);

        // One report; the second is told it was made.
        HALVIO_AWAIT_OK(reported, b->submitReport(id, u"منتج مزيف"_s, QString()));
        const auto twice = await(b->submitReport(id, u"منتج مزيف"_s, QString()));
        QVERIFY(!twice.ok());
        QCOMPARE(failureText(twice), u"لقد أبلغت عن هذا المنتج مسبقاً"_s);

        // B's writes on A's listing fail with their messages and change nothing.
        const auto bEdits = await(b->updateProduct(id, QJsonObject{{u"price"_s, 1}}));
        QCOMPARE(failureText(bEdits), u"حدث خطأ أثناء تحديث المنتج. حاول لاحقاً"_s);
        const auto bDeletes = await(b->deleteProduct(id));
        QCOMPARE(failureText(bDeletes), u"حدث خطأ أثناء حذف المنتج. حاول لاحقاً"_s);
        QCOMPARE(row(id)[u"price"_s].toDouble(), 450.0);

        // A edits the price and the pictures; B's next read shows them.
        HALVIO_AWAIT_OK(added, a->uploadListingImages(id, listing(title, 1).images));
        QCOMPARE(added.value->size(), 1);
        QVERIFY(added.value->first().contains(u"_0.png"_s));
        HALVIO_AWAIT_OK(
            edited, a->updateProduct(
                        id, QJsonObject{{u"price"_s, 399.5},
                                        {u"images"_s, QJsonArray::fromStringList(*added.value)}}));
        HALVIO_AWAIT_OK(reread, b->getProductById(id));
        QCOMPARE((*reread.value)->price, 399.5);
        QCOMPARE((*reread.value)->images, *added.value);

        // A deletes it: B finds nothing.
        HALVIO_AWAIT_OK(deleted, a->deleteProduct(id));
        HALVIO_AWAIT_OK(gone, b->getProductById(id));
        QVERIFY(!gone.value->has_value());
        QVERIFY(a.user->settle() && b.user->settle() && c.user->settle());
    }

    // The search text matches only as text; an unknown sort value orders by creation.
    void searchTakesTextLiterally_data() {
        QTest::addColumn<QString>("needle");
        QTest::newRow("every sign") << u"%_*\\,()\""_s;
        QTest::newRow("percent") << u"%"_s;
        QTest::newRow("star") << u"*"_s;
        QTest::newRow("or clause") << u"x),status.eq.sold,(title.ilike.x"_s;
    }
    void searchTakesTextLiterally() {
        QFETCH(QString, needle);
        Seat a(users.take());
        QVERIFY(a.user->ok());
        const QString stem = fresh(u"حرفي"_s);
        HALVIO_AWAIT_OK(literal, a->createProduct(listing(stem + needle + u"ب"_s)));
        HALVIO_AWAIT_OK(other, a->createProduct(listing(stem + u"ABCDEFGHIJKLMNOPب"_s)));
        ProductFilters filters;
        filters.sortBy = u"id;drop"_s;
        HALVIO_AWAIT_OK(found, a->searchProducts(stem + needle, 20, filters, 0));
        QCOMPARE(ids(*found.value), QStringList{*literal.value});
    }

    // Categories: the main ones with their subcategories; names resolve to ids, the fallback
    // is the migration's and is never made by a client.
    void categoriesAndTheirIds() {
        Seat a(users.take());
        QVERIFY(a.user->ok());
        HALVIO_AWAIT_OK(mains, a->getMainCategoriesWithSubs());
        bool withSubs = false;
        for (const halvio::ProductCategory& c : *mains.value) {
            QVERIFY(!c.parentId);
            withSubs = withSubs || c.hasSubcategories();
        }
        QVERIFY(withSubs);
        HALVIO_AWAIT_OK(other, a->_getCategoryId(u"أخرى"_s));
        HALVIO_AWAIT_OK(byDefault, a->_getCategoryId(u"default"_s));
        HALVIO_AWAIT_OK(unknown, a->_getCategoryId(fresh(u"فئة"_s)));
        QCOMPARE(*byDefault.value, *other.value);
        QCOMPARE(*unknown.value, *other.value);
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        HALVIO_AWAIT_OK(asIs, a->_getCategoryId(uuid));
        QCOMPARE(*asIs.value, uuid);
        const QJsonArray fallbacks =
            harness.adminRest("GET", u"/rest/v1/product_categories?name_ar=eq.أخرى"_s).toArray();
        QCOMPARE(fallbacks.size(), 1);
    }

    // An edit's pictures: a refused save takes back the files it sent, a saved one removes the
    // files of the pictures it dropped. The folder holds what the row names, no more.
    void anEditLeavesNoStrayPictures() {
        Seat a(users.take());
        QVERIFY(a.user->ok());
        const NewProduct product = listing(fresh(u"صور "_s), 2);
        HALVIO_AWAIT_OK(made, a->createProduct(product));
        const QStringList before = row(product.id)[u"images"_s].toVariant().toStringList();
        QCOMPARE(before.size(), 2);
        QCOMPARE(storedFiles(product.id), 2);
        const QList<NewProduct::Image> more = listing(QString(), 1).images;

        const auto refused = await(
            a->saveProductEdit(product.id, QJsonObject{{u"price"_s, -5}}, before, before, more));
        QVERIFY(!refused.ok());
        QCOMPARE(storedFiles(product.id), 2);
        QCOMPARE(row(product.id)[u"images"_s].toVariant().toStringList(), before);

        HALVIO_AWAIT_OK(saved, a->saveProductEdit(product.id, QJsonObject{{u"price"_s, 10}}, before,
                                                  {before.first()}, more));
        QCOMPARE(saved.value->size(), 2);
        QCOMPARE(saved.value->first(), before.first());
        QCOMPARE(row(product.id)[u"images"_s].toVariant().toStringList(), *saved.value);
        QCOMPARE(storedFiles(product.id), 2);
        const QStringList paths = MarketplaceService::storagePathsIn(product.id, {before.last()});
        QCOMPARE(paths.size(), 1);
        QVERIFY(!storedNames(product.id).contains(paths.first().section(u'/', -1)));
    }

    // Only files of the listing's own folder are taken from addresses, without their query.
    void storagePathsStayInTheFolder_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("paths");
        const QString id = u"0b7d6a52-0f3c-4bb5-9a57-3c1e4a0e7f10"_s;
        const QString base = u"http://h/storage/v1/object/public/media/marketplace_images/"_s;
        QTest::newRow("own") << base + id + u"/0.png"_s
                             << QStringList{u"marketplace_images/"_s + id + u"/0.png"_s};
        QTest::newRow("query") << base + id + u"/1_0.jpg?v=3"_s
                               << QStringList{u"marketplace_images/"_s + id + u"/1_0.jpg"_s};
        QTest::newRow("another listing") << base + u"x/0.png"_s << QStringList{};
        QTest::newRow("way out") << base + id + u"/../y/0.png"_s << QStringList{};
        QTest::newRow("folder only") << base + id + u"/"_s << QStringList{};
    }
    void storagePathsStayInTheFolder() {
        QFETCH(QString, address);
        QFETCH(QStringList, paths);
        QCOMPARE(MarketplaceService::storagePathsIn(u"0b7d6a52-0f3c-4bb5-9a57-3c1e4a0e7f10"_s,
                                                    {address}),
                 paths);
    }

    // A failure after the insert leaves neither the row nor its pictures.
    void aFailedCreationLeavesNothing() {
        Seat a(users.take());
        QVERIFY(a.user->ok());
        NewProduct product = listing(fresh(u"فاشل "_s), 2);
        // The second picture's type is refused by the folder's rules.
        product.images[1].contentType = u"text/html"_s;
        const auto failed = await(a->createProduct(product));
        QVERIFY(!failed.ok());
        QVERIFY(row(product.id).isEmpty());
        const QJsonArray left =
            harness.adminRest("GET", u"/rest/v1/notifications?ref_id=eq."_s + product.id).toArray();
        QVERIFY(left.isEmpty());
        // The same form again publishes once.
        product.images[1].contentType = u"image/png"_s;
        HALVIO_AWAIT_OK(made, a->createProduct(product));
        QCOMPARE(row(product.id)[u"images"_s].toArray().size(), 2);
    }
};

QTEST_MAIN(MarketplaceServiceTest)
#include "marketplace_service_test.moc"
