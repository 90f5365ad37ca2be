// The marketplace through REST and storage, each user on a client of its own: the seller A,
// a buyer B and a third user C. Categories are the migration's and read-only; a listing is
// written in one's own name, starts active, takes the server's times and keeps its counters;
// only its seller changes or removes it; favourites and reports are the caller's own, once;
// views count once per viewer and day; pictures go only into the listing's own folder.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

class MarketplacePoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"market-rules"_s};

    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // A's listing, as the client writes it; its id.
    QString listing(SignedInClient& who, QJsonObject extra = {}) {
        QJsonObject row{{u"id"_s, newId()},
                        {u"user_id"_s, who.userId()},
                        {u"title"_s, u"دراجة"_s},
                        {u"price"_s, 300},
                        {u"status"_s, u"active"_s}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        const auto out = await(who->from(u"marketplace_products"_s).insert(row).execute());
        return out.ok() ? row[u"id"_s].toString() : QString();
    }
    QJsonObject adminRow(const QString& id) {
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/marketplace_products?id=eq."_s + id).toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // Rows an update or delete of `who` reported changed; -1 when it was refused.
    int changed(SignedInClient& who, const QString& id, const QJsonObject& change) {
        const auto out = await(who->from(u"marketplace_products"_s)
                                   .update(change)
                                   .eq(u"id"_s, id)
                                   .select(u"id"_s)
                                   .execute());
        return out.ok() ? int(out.value->data.toArray().size()) : -1;
    }
    bool upload(SignedInClient& who, const QString& path, const QByteArray& bytes,
                const QString& type, bool upsert = false) {
        halvio::supabase::FileOptions options;
        options.contentType = type;
        options.upsert = upsert;
        return await(who->storage().from(u"media"_s).upload(path, bytes, options)).ok();
    }

private Q_SLOTS:
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // The migration's categories, with the fallback in real Arabic; clients change none.
    void categoriesAreTheMigrations() {
        auto a = users.take();
        QVERIFY(a->ok());
        const auto read = await(
            (*a)->from(u"product_categories"_s).select(u"id,name_ar,icon,parent_id"_s).execute());
        QVERIFY(read.ok());
        QStringList names;
        QStringList icons;
        QString subParent;
        for (const QJsonValue& row : read.value->data.toArray()) {
            names << row[u"name_ar"_s].toString();
            icons << row[u"icon"_s].toString();
            if (!row[u"parent_id"_s].isNull())
                subParent = row[u"parent_id"_s].toString();
        }
        QVERIFY(names.contains(u"أخرى"_s));
        QVERIFY(!names.join(u'|').contains(QChar(0x00D8)));
        for (const QString& icon : {u"smartphone"_s, u"checkroom"_s, u"directions_car"_s})
            QVERIFY2(icons.contains(icon), qPrintable(icon));
        QVERIFY(!subParent.isEmpty());
        const QString someId = read.value->data.toArray().first()[u"id"_s].toString();
        QVERIFY(await((*a)->from(u"product_categories"_s)
                          .insert(QJsonObject{{u"name_ar"_s, u"فئتي"_s}})
                          .execute())
                    .backendError);
        const auto renamed = await((*a)->from(u"product_categories"_s)
                                       .update(QJsonObject{{u"name_ar"_s, u"غيرها"_s}})
                                       .eq(u"id"_s, someId)
                                       .select(u"id"_s)
                                       .execute());
        QVERIFY(!renamed.ok() || renamed.value->data.toArray().isEmpty());
    }

    // The seller writes in their own name only, the listing starts active, and the times and
    // counters are the server's.
    void listingsAreWrittenInOnesOwnName_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("stored");
        QTest::newRow("plain") << QJsonObject{} << true;
        QTest::newRow("as someone else") << QJsonObject{{u"user_id"_s, newId()}} << false;
        QTest::newRow("sold at once") << QJsonObject{{u"status"_s, u"sold"_s}} << false;
        QTest::newRow("own views") << QJsonObject{{u"views_count"_s, 500}} << false;
        QTest::newRow("own favourites") << QJsonObject{{u"favorites_count"_s, 9}} << false;
        QTest::newRow("own expiry")
            << QJsonObject{{u"expires_at"_s, u"2099-01-01T00:00:00Z"_s}} << false;
        QTest::newRow("negative price") << QJsonObject{{u"price"_s, -5}} << false;
        QTest::newRow("title too long") << QJsonObject{{u"title"_s, QString(10000, u'ع')}} << false;
        QTest::newRow("unknown condition") << QJsonObject{{u"condition"_s, u"mint"_s}} << false;
    }
    void listingsAreWrittenInOnesOwnName() {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, stored);
        auto a = users.take();
        QVERIFY(a->ok());
        const QString id = listing(*a, extra);
        QCOMPARE(!id.isEmpty(), stored);
        if (!stored)
            return;
        const QJsonObject row = adminRow(id);
        QCOMPARE(row[u"user_id"_s].toString(), a->userId());
        QCOMPARE(row[u"views_count"_s].toInt(), 0);
        const QDateTime created =
            QDateTime::fromString(row[u"created_at"_s].toString(), Qt::ISODateWithMs);
        const QDateTime expires =
            QDateTime::fromString(row[u"expires_at"_s].toString(), Qt::ISODateWithMs);
        QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) < 600);
        QCOMPARE(created.daysTo(expires), 30);
    }

    // Nobody but the seller changes or removes a listing; the seller never writes its counters
    // nor gives it away; an inactive listing is the seller's to see.
    void onlyTheSellerChangesAListing() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString id = listing(*a);
        QVERIFY(!id.isEmpty());
        for (const QJsonObject& change :
             {QJsonObject{{u"price"_s, 1}}, QJsonObject{{u"title"_s, u"لي"_s}},
              QJsonObject{{u"status"_s, u"inactive"_s}}})
            QVERIFY(changed(*b, id, change) <= 0);
        QCOMPARE(changed(*b, id, QJsonObject{{u"user_id"_s, b->userId()}}), -1);
        const auto removed = await((*b)->from(u"marketplace_products"_s)
                                       .remove()
                                       .eq(u"id"_s, id)
                                       .select(u"id"_s)
                                       .execute());
        QVERIFY(removed.ok() && removed.value->data.toArray().isEmpty());
        QCOMPARE(changed(*a, id, QJsonObject{{u"views_count"_s, 99}}), -1);
        QCOMPARE(changed(*a, id, QJsonObject{{u"favorites_count"_s, 99}}), -1);
        QCOMPARE(changed(*a, id, QJsonObject{{u"user_id"_s, b->userId()}}), -1);
        QCOMPARE(changed(*a, id, QJsonObject{{u"price"_s, 250}}), 1);
        const QJsonObject row = adminRow(id);
        QCOMPARE(row[u"price"_s].toDouble(), 250.0);
        QCOMPARE(row[u"user_id"_s].toString(), a->userId());
        // Not the refused 99: the marketplace screens of other suites running at once may
        // count real views of this new listing.
        QVERIFY(row[u"views_count"_s].toInt() < 99);
        QCOMPARE(changed(*a, id, QJsonObject{{u"status"_s, u"inactive"_s}}), 1);
        const auto hidden =
            await((*b)->from(u"marketplace_products"_s).select(u"id"_s).eq(u"id"_s, id).execute());
        QVERIFY(hidden.ok() && hidden.value->data.toArray().isEmpty());
        const auto own =
            await((*a)->from(u"marketplace_products"_s).select(u"id"_s).eq(u"id"_s, id).execute());
        QVERIFY(own.ok() && own.value->data.toArray().size() == 1);
    }

    // A favourite is the caller's own, once, and the counter follows the rows.
    void favouritesAreOwnAndCounted() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString id = listing(*a);
        const QJsonObject mine{{u"user_id"_s, b->userId()}, {u"product_id"_s, id}};
        QVERIFY(await((*b)->from(u"product_favorites"_s).insert(mine).execute()).ok());
        QVERIFY(await((*b)->from(u"product_favorites"_s).insert(mine).execute()).backendError);
        const QJsonObject asA{{u"user_id"_s, a->userId()}, {u"product_id"_s, id}};
        QVERIFY(await((*b)->from(u"product_favorites"_s).insert(asA).execute()).backendError);
        QCOMPARE(adminRow(id)[u"favorites_count"_s].toInt(), 1);
        const auto seen = await((*a)->from(u"product_favorites"_s)
                                    .select(u"user_id"_s)
                                    .eq(u"product_id"_s, id)
                                    .execute());
        QVERIFY(seen.ok() && seen.value->data.toArray().isEmpty());
        QVERIFY(await((*b)->from(u"product_favorites"_s)
                          .remove()
                          .eq(u"user_id"_s, b->userId())
                          .eq(u"product_id"_s, id)
                          .execute())
                    .ok());
        QCOMPARE(adminRow(id)[u"favorites_count"_s].toInt(), 0);
    }

    // One view per viewer and day, through the procedure only.
    void viewsCountOncePerViewerAndDay() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        const QString id = listing(*a);
        const halvio::supabase::RpcArguments args =
            halvio::supabase::RpcArguments().add(u"product_uuid"_s, id);
        for (int i = 0; i < 3; ++i)
            QVERIFY(await((*b)->rpc(u"increment_product_views"_s, args).execute()).ok());
        QVERIFY(await((*c)->rpc(u"increment_product_views"_s, args).execute()).ok());
        // Other tests' market screens count the active listings they show, this one too: the
        // check is on this test's viewers, and on the counter following the rows (read between
        // two reads of them, in case a stranger's view lands meanwhile).
        const auto viewRows = [&] {
            return harness
                .adminRest("GET", u"/rest/v1/product_views?select=viewer_id&product_id=eq."_s + id)
                .toArray();
        };
        const QJsonArray before = viewRows();
        const int counted = adminRow(id)[u"views_count"_s].toInt();
        const QJsonArray after = viewRows();
        QStringList viewers;
        for (const auto& v : after)
            viewers.append(v.toObject()[u"viewer_id"_s].toString());
        QCOMPARE(viewers.count(b->userId()), 1);
        QCOMPARE(viewers.count(c->userId()), 1);
        QVERIFY2(
            counted >= before.size() && counted <= after.size(),
            qPrintable(
                u"%1 counted, %2 to %3 rows"_s.arg(counted).arg(before.size()).arg(after.size())));
        auto anon = harness.makeClient();
        QVERIFY(await(anon->rpc(u"increment_product_views"_s, args).execute()).backendError);
        QVERIFY(await((*b)->from(u"product_views"_s).select(u"*"_s).execute()).backendError);
    }

    // One report per reporter and listing, of the six reasons; read by the reporter alone.
    void reportsAreOncePerReporter() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString id = listing(*a);
        const QJsonObject report{{u"product_id"_s, id},
                                 {u"reporter_id"_s, b->userId()},
                                 {u"reason"_s, u"احتيال"_s},
                                 {u"details"_s, u""_s}};
        QVERIFY(await((*b)->from(u"product_reports"_s).insert(report).execute()).ok());
        const auto again = await((*b)->from(u"product_reports"_s).insert(report).execute());
        QVERIFY(again.backendError);
        QCOMPARE(again.backendError->code, u"23505"_s);
        QJsonObject odd = report;
        odd.insert(u"reason"_s, u"spam"_s);
        QVERIFY(await((*a)->from(u"product_reports"_s).insert(odd).execute()).backendError);
        QJsonObject longer = report;
        longer.insert(u"reporter_id"_s, a->userId());
        longer.insert(u"details"_s, QString(1001, u'x'));
        QVERIFY(await((*a)->from(u"product_reports"_s).insert(longer).execute()).backendError);
        QJsonObject asB = report;
        asB.insert(u"product_id"_s, listing(*a));
        QVERIFY(await((*a)->from(u"product_reports"_s).insert(asB).execute()).backendError);
        const auto seller = await(
            (*a)->from(u"product_reports"_s).select(u"id"_s).eq(u"product_id"_s, id).execute());
        QVERIFY(seller.ok() && seller.value->data.toArray().isEmpty());
        const auto reporter = await(
            (*b)->from(u"product_reports"_s).select(u"status"_s).eq(u"product_id"_s, id).execute());
        QVERIFY(reporter.ok());
        QCOMPARE(reporter.value->data.toArray().first()[u"status"_s].toString(), u"pending"_s);
    }

    // Only the seller puts pictures, of the picture types and the size cap, under the listing's
    // folder, each once.
    void picturesGoIntoTheSellersFolderOnly() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString id = listing(*a);
        const QString folder = u"marketplace_images/"_s + id + u'/';
        const QByteArray png = halvio::test::filledPng(QSize(8, 8), Qt::red);
        QVERIFY(upload(*a, folder + u"0.png"_s, png, u"image/png"_s));
        QVERIFY(!upload(*a, folder + u"0.png"_s, png, u"image/png"_s, true));
        QVERIFY(!upload(*b, folder + u"1.png"_s, png, u"image/png"_s));
        QVERIFY(!upload(*a, folder + u"2.jpg"_s, "<html>hi</html>", u"text/html"_s));
        QVERIFY(!upload(*a, folder + u"../x.png"_s, png, u"image/png"_s));
        QVERIFY(!upload(*a, folder + u"photo"_s, png, u"image/png"_s));
        QVERIFY(!upload(*a, folder + u"3.png"_s, QByteArray(11 << 20, 'x'), u"image/png"_s));
        QVERIFY(upload(*a, folder + u"1700000000000_1.png"_s, png, u"image/png"_s));
        // B's own listing folder is B's, not A's.
        const QString theirs = listing(*b);
        QVERIFY(!upload(*a, u"marketplace_images/"_s + theirs + u"/0.png"_s, png, u"image/png"_s));
    }
};

HALVIO_REGISTER_TEST(MarketplacePoliciesTest)
#include "marketplace_policies_test.moc"
