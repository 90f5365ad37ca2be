// The listing and chat services against halvio-backend, each case with users of its own:
// filters and marks, the literal search, views, favourites, photos checked by their contents,
// what a delete takes along, creation checks and the followers told, and the property chat.
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/real_estate/property_chat_service.h"
#include "app/real_estate/real_estate_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::PropertyChatService;
using halvio::PropertyPurpose;
using halvio::PropertyType;
using halvio::RealEstateProperty;
using halvio::RealEstateService;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Computes the checksum that PNG chunks carry, bit by bit and without a table. `0u - (crc & 1u)`
// is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in without a
// branch.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to
        // 0xFFFFFF89 and flip the upper 24 bits as well.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that says it is 20,000 × 20,000: only its header is real.
QByteArray hugePngHeader() {
    // The length is given because these eight bytes are a signature and not text; a reader that
    // finds one of them changed does not take the data for a PNG.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk's name and its data share one array because the checksum covers both of them but
    // not the length field.
    QByteArray ihdr("IHDR");
    char dims[13];
    // PNG numbers are big-endian. Width fills bytes 0 to 3 and height bytes 4 to 7; at four bytes
    // a pixel, 20,000 × 20,000 would unpack to 1.6 GB.
    qToBigEndian<quint32>(20000, dims);
    qToBigEndian<quint32>(20000, dims + 4);
    dims[8] = 8; // bit depth
    dims[9] = 6; // RGBA
    dims[10] = dims[11] = dims[12] = 0;
    ihdr.append(dims, 13);
    char len[4];
    // The length counts the 13 data bytes alone, without the four letters of the chunk's name.
    qToBigEndian<quint32>(13, len);
    png.append(len, 4);
    png.append(ihdr);
    char crc[4];
    // With a correct checksum the header itself holds up, so a reader gets as far as the
    // dimensions instead of stopping at a damaged chunk.
    qToBigEndian<quint32>(crc32(ihdr), crc);
    png.append(crc, 4);
    png.append(QByteArray(64, '\0'));
    return png;
}

// Encodes a plain 640 × 480 picture in memory. The buffer writes straight into `bytes`, which is
// declared first so that it outlives the buffer.
QByteArray jpegOf(const QColor& colour) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// One signed-in user with the services built on that user's client. Members are destroyed in
// reverse order, so the services go before the APIs they point to, and the user with the client
// goes last. Moving an Owner moves the pointers but not the objects, so the references between
// them stay valid.
struct Owner {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<halvio::MediaApi> media;
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<RealEstateService> service;
    std::unique_ptr<PropertyChatService> chats;
};

} // namespace

// The cases share one backend but take their own users from the pool. Listings made by one case
// can therefore still be there in the next, which is why checks on public lists look for known
// ids, while exact counts are kept for a user's own data or a unique search text.
class RealEstateServiceTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from `harness`, so it has to be declared after it.
    halvio::test::SignedInPool users{harness, u"re-service"_s};
    // Holds the picture files of the photo cases. It lives as long as the test object, so paths
    // handed out by `file` stay valid for the whole run.
    QTemporaryDir files;

    // Takes a user from the pool and builds the services on that user's client. Calling it twice
    // in a case gives the two sides most cases need, a listing's owner and a visitor.
    Owner owner() {
        Owner o;
        o.user = users.take();
        o.media = std::make_unique<halvio::MediaApi>(o.user->client());
        o.notifications = std::make_unique<halvio::NotificationsApi>(o.user->client());
        // The service receives plain pointers to the media and notification APIs, so both must be
        // made before it and be kept as long as it is.
        o.service = std::make_unique<RealEstateService>(
            o.user->client(), RealEstateService::Options{o.media.get(), o.notifications.get()});
        o.chats = std::make_unique<PropertyChatService>(o.user->client());
        return o;
    }
    // Fills in a listing that creation accepts. A case then changes one field, so a refusal can be
    // put down to that field.
    static RealEstateProperty listing(const QString& title,
                                      PropertyType type = PropertyType::apartment,
                                      PropertyPurpose purpose = PropertyPurpose::sale) {
        RealEstateProperty p;
        p.title = title;
        p.description = u"وصف"_s;
        p.city = u"الرياض"_s;
        p.propertyType = type;
        p.purpose = purpose;
        p.price = 1000;
        return p;
    }
    // A failed creation comes back as an empty id and its reason is dropped. Cases that go on to
    // compare ids check for emptiness first.
    QString create(Owner& o, const RealEstateProperty& p) {
        const auto made = await(o.service->createProperty(p));
        return made.valueOr(QString());
    }
    // Writes the bytes under the temporary directory. The file is closed when `f` goes out of
    // scope, so the contents are on disk before the caller uses the path; an existing file of that
    // name is replaced.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Keeps the order of the list, so comparing the result with a list of ids checks the order
    // too.
    static QStringList idsOf(const QList<RealEstateProperty>& list) {
        QStringList ids;
        for (const RealEstateProperty& p : list)
            ids.append(p.id);
        return ids;
    }

private Q_SLOTS:
    // Qt Test runs this before the cases and runs none of them if it fails. The in-memory store is
    // chosen here so that it is in place before the first `owner` call.
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        QVERIFY(files.isValid());
    }

    // The type and purpose filter hold together; lists carry the reader's marks and owners.
    void filtersAndMarks() {
        Owner a = owner();
        Owner b = owner();
        const QString flat =
            create(a, listing(u"شقة للإيجار"_s, PropertyType::apartment, PropertyPurpose::rent));
        // The house misses the filter on both type and purpose, while the flat for sale below
        // misses it on purpose alone and would slip through if the purpose were ignored. The flat
        // for rent is made first and the flat for sale last, which the order check at the end
        // relies on.
        const QString house = create(a, listing(u"منزل للبيع"_s, PropertyType::house));
        const QString flatSale = create(a, listing(u"شقة للبيع"_s));
        QVERIFY(!flat.isEmpty() && !house.isEmpty() && !flatSale.isEmpty());
        HALVIO_AWAIT_OK(marked, b.service->toggleFavorite(flat));
        // The answer is the state after the toggle: the listing is new, so the first call turns
        // the mark on.
        QCOMPARE(*marked.value, true);
        HALVIO_AWAIT_OK(rentFlats, b.service->getProperties(50, PropertyType::apartment,
                                                            PropertyPurpose::rent));
        const QStringList ids = idsOf(*rentFlats.value);
        QVERIFY(ids.contains(flat));
        QVERIFY(!ids.contains(house));
        QVERIFY(!ids.contains(flatSale));
        // Other cases may have left rental flats in the backend, so the size of the list is not
        // compared; instead each returned row has to satisfy both halves of the filter.
        for (const RealEstateProperty& p : *rentFlats.value) {
            QCOMPARE(int(p.propertyType), int(PropertyType::apartment));
            QCOMPARE(int(p.purpose), int(PropertyPurpose::rent));
            if (p.id == flat)
                QVERIFY(p.isFavorite);
        }
        HALVIO_AWAIT_OK(all, b.service->getProperties(50));
        for (const RealEstateProperty& p : *all.value)
            if (p.id == house)
                QVERIFY(!p.isFavorite);
        // Newest first.
        const QStringList allIds = idsOf(*all.value);
        QVERIFY(allIds.indexOf(flatSale) < allIds.indexOf(flat));
    }

    // The text matches only itself: pattern and filter characters are plain text.
    void searchMatchesItself() {
        Owner a = owner();
        // A random number in the titles keeps listings of other cases out of the results, which
        // makes the exact counts below possible.
        const QString token = QString::number(QRandomGenerator::global()->generate());
        // These characters mean something on the way to the database: % and _ are wildcards of a
        // LIKE pattern, the backslash escapes them, PostgREST reads * as %, and commas,
        // parentheses and quotes shape its filter lists.
        const QString special = u"%_,()*\\\""_s;
        const QString exact = create(a, listing(u"مكتب "_s + token + special));
        // Shares the token and the percent sign with the exact title but then differs, so the full
        // text must miss it while the bare token finds it.
        const QString near = create(a, listing(u"مكتب "_s + token + u"%x,y"_s));
        const QString other = create(a, listing(u"مكتب "_s + token + u"ab"_s));
        QVERIFY(!exact.isEmpty() && !near.isEmpty() && !other.isEmpty());
        HALVIO_AWAIT_OK(found, a.service->searchProperties(token + special));
        QCOMPARE(idsOf(*found.value), QStringList{exact});
        HALVIO_AWAIT_OK(byToken, a.service->searchProperties(token));
        QCOMPARE(byToken.value->size(), 3);
        // A hidden listing leaves the search.
        QVERIFY(await(a.service->updatePropertyActiveStatus(other, false)).ok());
        // The search is run by the listing's own owner, so hiding takes a listing out of the
        // results for its owner as well: three hits become two.
        HALVIO_AWAIT_OK(after, a.service->searchProperties(token));
        QCOMPARE(after.value->size(), 2);
    }

    // Reading a listing counts no view; a visitor's views count once a day, the owner's never.
    void viewsAndSingleReads() {
        Owner a = owner();
        Owner b = owner();
        const QString id = create(a, listing(u"أرض"_s, PropertyType::land));
        // The outcome and the optional inside it say different things: the call can succeed and
        // still find no listing.
        HALVIO_AWAIT_OK(read, b.service->getProperty(id));
        QVERIFY(read.value->has_value());
        QCOMPARE((*read.value)->viewsCount, 0);
        // Three calls follow, two by the visitor and one by the owner. They all succeed, but the
        // count ends at 1, so a call that does not count is no error.
        QVERIFY(await(b.service->incrementViewsCount(id)).ok());
        QVERIFY(await(b.service->incrementViewsCount(id)).ok());
        QVERIFY(await(a.service->incrementViewsCount(id)).ok());
        HALVIO_AWAIT_OK(again, b.service->getProperty(id));
        QCOMPARE((*again.value)->viewsCount, 1);
        QVERIFY(await(a.service->updatePropertyActiveStatus(id, false)).ok());
        HALVIO_AWAIT_OK(hidden, b.service->getProperty(id));
        QVERIFY(!hidden.value->has_value());
        // The visitor has just been told that there is no such listing, while the owner's own read
        // still returns it, marked inactive.
        HALVIO_AWAIT_OK(own, a.service->refreshOwnProperty(id));
        QVERIFY(own.value->has_value());
        QVERIFY(!(*own.value)->isActive);
        // A malformed id is answered like an unknown one, with an empty result and not with a
        // failure.
        HALVIO_AWAIT_OK(bad, b.service->getProperty(u"not-an-id"_s));
        QVERIFY(!bad.value->has_value());
    }

    // A list too long for an id filter in its request line (2,000 ids make 74 KB, over the
    // server's 64 KB) still carries the reader's marks.
    void marksOfALongList() {
        Owner a = owner();
        Owner b = owner();
        // Four batches of 500 rows go in through the admin interface, which spares 2,000 separate
        // creations. The titles run from 0 to 1999 because each batch adds its own offset.
        for (int batch = 0; batch < 4; ++batch) {
            QJsonArray rows;
            for (int i = 0; i < 500; ++i)
                rows.append(QJsonObject{{u"user_id"_s, a.user->userId()},
                                        {u"title"_s, u"عقار %1"_s.arg(batch * 500 + i)},
                                        {u"city"_s, u"جدة"_s},
                                        {u"price"_s, 1000 + i}});
            QCOMPARE(harness.adminRest("POST", u"/rest/v1/real_estate_properties"_s, rows)
                         .toArray()
                         .size(),
                     500);
        }
        HALVIO_AWAIT_OK(own, a.service->getUserProperties());
        QCOMPARE(own.value->size(), 2000);
        // The two marks sit at different depths of the list, so marks found for its first entry
        // alone would not be enough.
        const QString newest = own.value->at(0).id;
        const QString older = own.value->at(60).id;
        QVERIFY(await(b.service->toggleFavorite(newest)).ok());
        QVERIFY(await(b.service->toggleFavorite(older)).ok());
        // Listings of other cases may exist too, but the list is newest first and these 2,000 were
        // just inserted, so the limit of 2,000 takes exactly them.
        HALVIO_AWAIT_OK(list, b.service->getProperties(2000));
        QCOMPARE(list.value->size(), 2000);
        QStringList marked;
        for (const RealEstateProperty& p : *list.value)
            if (p.isFavorite)
                marked.append(p.id);
        // Both lists are sorted because the comparison is about which listings are marked, not
        // about their order.
        marked.sort();
        QStringList expected{newest, older};
        expected.sort();
        QCOMPARE(marked, expected);
    }

    // The toggle answers the stored state; a hidden favourite leaves the list.
    void favourites() {
        Owner a = owner();
        Owner b = owner();
        const QString id = create(a, listing(u"فيلا"_s, PropertyType::villa));
        HALVIO_AWAIT_OK(on, b.service->toggleFavorite(id));
        QVERIFY(*on.value);
        HALVIO_AWAIT_OK(list, b.service->getFavoriteProperties());
        QCOMPARE(idsOf(*list.value), QStringList{id});
        QVERIFY(list.value->first().isFavorite);
        QCOMPARE(list.value->first().ownerName.has_value(), true);
        HALVIO_AWAIT_OK(off, b.service->toggleFavorite(id));
        QVERIFY(!*off.value);
        // Puts the mark back after the second toggle removed it. Without this the list below would
        // be empty anyway and would prove nothing about hiding.
        QVERIFY(await(b.service->toggleFavorite(id)).ok());
        QVERIFY(await(a.service->updatePropertyActiveStatus(id, false)).ok());
        HALVIO_AWAIT_OK(gone, b.service->getFavoriteProperties());
        QVERIFY(gone.value->isEmpty());
        // Signed out: the toggle says why.
        const auto anonymous = harness.clientOptions(u"re-anon"_s);
        // A client that has not signed in, with options of its own, so the refusal cannot be
        // influenced by the sessions of the two users above.
        halvio::supabase::SupabaseClient nobody(harness.backend().url, harness.backend().anonKey,
                                                anonymous);
        RealEstateService signedOut(nobody, {});
        const auto refused = await(signedOut.toggleFavorite(id));
        QVERIFY(!refused.ok());
        QVERIFY(refused.describe().contains(u"يجب تسجيل الدخول أولاً"_s));
    }

    // Photos: good ones stored in order with the first stored as main; what is too large,
    // too wide or not a picture is counted as failed and stores nothing.
    void photosCheckedByContents_data() {
        // Qt Test runs the photo case once for each row; the word in `bad` selects which faulty
        // file is built.
        QTest::addColumn<QString>("bad");
        QTest::newRow("40 MB file") << u"large"_s;
        QTest::newRow("20,000 × 20,000 PNG") << u"wide"_s;
        QTest::newRow("random bytes as .jpg") << u"random"_s;
        QTest::newRow("missing file") << u"missing"_s;
    }
    void photosCheckedByContents() {
        QFETCH(QString, bad);
        Owner a = owner();
        const QString id = create(a, listing(u"صور "_s + bad));
        QString badPath;
        if (bad == u"large"_s) {
            // A real JPEG with 40 MB of zeros behind it: the start still reads as a picture, so
            // its size is what has to get it refused.
            QByteArray big = jpegOf(Qt::red);
            big.append(QByteArray(40 * 1024 * 1024, '\0'));
            badPath = file(u"large.jpg"_s, big);
        } else if (bad == u"wide"_s) {
            badPath = file(u"wide.png"_s, hugePngHeader());
        } else if (bad == u"random"_s) {
            // The name ends in .jpg but the bytes are noise, so a check that trusted the extension
            // would let it through.
            QByteArray noise(4096, '\0');
            for (char& c : noise)
                c = char(QRandomGenerator::global()->bounded(256));
            badPath = file(u"noise.jpg"_s, noise);
        } else {
            // Just a path in the temporary directory; no case writes a file of this name.
            badPath = files.filePath(u"nowhere.jpg"_s);
        }
        // The bad file comes first on purpose. If a failed photo used up a number or the main
        // mark, the first stored photo would be number 2 or not be main.
        const QStringList paths{badPath, file(u"a.jpg"_s, jpegOf(Qt::blue)),
                                file(u"b.jpg"_s, jpegOf(Qt::green))};
        HALVIO_AWAIT_OK(up, a.service->uploadPropertyImages(id, paths));
        QCOMPARE(up.value->failed, 1);
        QCOMPARE(up.value->urls.size(), 2);
        HALVIO_AWAIT_OK(own, a.service->refreshOwnProperty(id));
        // The first star opens the outcome's value, the second the optional listing inside it.
        const RealEstateProperty stored = **own.value;
        QCOMPARE(stored.images.size(), 2);
        QCOMPARE(stored.images[0].imageOrder, 1);
        QVERIFY(stored.images[0].isMain);
        QVERIFY(!stored.images[1].isMain);
        QCOMPARE(*stored.getMainImage(), up.value->urls.first());
        // The stored path is taken back out of the URL. It begins with the owner's id as a folder,
        // then names the listing, and ends in the photo's order number: the first good photo ends
        // in _1.jpg although it was second in the list.
        const QString object = RealEstateService::storagePathOf(up.value->urls.first());
        QVERIFY(object.startsWith(a.user->userId() + u"/property_"_s + id + u'_'));
        QVERIFY(object.endsWith(u"_1.jpg"_s));
        // Stored as a real JPEG at most 2048 pixels wide.
        HALVIO_AWAIT_OK(bytes, a.user->client().storage().from(u"media"_s).download(object));
        QImage back;
        QVERIFY(back.loadFromData(*bytes.value, "JPEG"));
        QVERIFY(back.width() <= 2048);
    }

    // A delete takes the photo rows and files, favourites and chats along.
    void deleteTakesItsParts() {
        Owner a = owner();
        Owner b = owner();
        const QString id = create(a, listing(u"مستودع"_s, PropertyType::warehouse));
        HALVIO_AWAIT_OK(
            up, a.service->uploadPropertyImages(id, {file(u"d.jpg"_s, jpegOf(Qt::yellow))}));
        QCOMPARE(up.value->urls.size(), 1);
        // The path is worked out before the delete so that the storage can still be asked about
        // the file once the listing is gone.
        const QString object = RealEstateService::storagePathOf(up.value->urls.first());
        QVERIFY(await(b.service->toggleFavorite(id)).ok());
        // Together with the photo and the favourite, the chat gives the delete dependent data of
        // each kind to get past.
        QVERIFY(await(b.chats->createOrGetPropertyChat(id, a.user->userId())).ok());
        // Another user cannot delete it.
        QVERIFY(await(b.service->deleteProperty(id)).ok());
        // The other user's delete reports success although it removes nothing, so the proof is
        // that the owner can still read the listing.
        HALVIO_AWAIT_OK(still, a.service->refreshOwnProperty(id));
        QVERIFY(still.value->has_value());
        QVERIFY(await(a.service->deleteProperty(id)).ok());
        HALVIO_AWAIT_OK(gone, a.service->refreshOwnProperty(id));
        QVERIFY(!gone.value->has_value());
        // Asks the storage itself, since a missing listing does not show that its file went too.
        HALVIO_AWAIT_OK(exists, a.user->client().storage().from(u"media"_s).exists(object));
        QVERIFY(!*exists.value);
        HALVIO_AWAIT_OK(favourites, b.service->getFavoriteProperties());
        QVERIFY(favourites.value->isEmpty());
    }

    // Creation refuses what the backend would, in Arabic, and tells the owner's followers.
    void creationChecksAndFollowers() {
        Owner a = owner();
        Owner b = owner();
        // The follow must be in place, and accepted, before the listing is created, because the
        // notification is sent as part of creating it.
        harness.adminRest("POST", u"/rest/v1/follows"_s,
                          QJsonObject{{u"follower_id"_s, b.user->userId()},
                                      {u"following_id"_s, a.user->userId()},
                                      {u"status"_s, u"accepted"_s}});
        RealEstateProperty tooLong = listing(QString(10000, u'x'));
        const auto refused = await(a.service->createProperty(tooLong));
        QVERIFY(!refused.ok());
        QVERIFY2(refused.describe().contains(u"فشل في إنشاء العقار: العنوان طويل جداً"_s),
                 qPrintable(refused.describe()));
        RealEstateProperty negative = listing(u"سعر"_s);
        // Everything else in this listing is acceptable, so the price is what gets it refused.
        negative.price = -5;
        QVERIFY(!await(a.service->createProperty(negative)).ok());
        const QString id = create(a, listing(u"شقة جديدة"_s));
        QVERIFY(!id.isEmpty());
        // Read through the admin interface, right after the creation and without waiting, so the
        // notification has to be stored by the time `createProperty` answers.
        const QJsonValue rows = harness.adminRest(
            "GET",
            u"/rest/v1/notifications?select=type,ref_id&receiver_id=eq."_s + b.user->userId());
        bool told = false;
        // Type and listing id must match in the same row; other notifications for this user do no
        // harm.
        for (const QJsonValue& r : rows.toArray())
            told = told || (r[u"type"_s].toString() == u"new_property"_s &&
                            r[u"ref_id"_s].toString() == id);
        QVERIFY(told);
    }

    // The chat: one per buyer and listing with its greeting, live for the owner, its size
    // limit, the owner's list of chats, and the end.
    void propertyChat() {
        Owner a = owner();
        Owner b = owner();
        const QString id = create(a, listing(u"محل"_s, PropertyType::shop));
        HALVIO_AWAIT_OK(chat, b.chats->createOrGetPropertyChat(id, a.user->userId()));
        // Asking again for the same buyer and listing must give the chat that exists and not open
        // a second one.
        HALVIO_AWAIT_OK(same, b.chats->createOrGetPropertyChat(id, a.user->userId()));
        QCOMPARE(*same.value, *chat.value);
        const auto own = await(a.chats->createOrGetPropertyChat(id, a.user->userId()));
        QVERIFY(!own.ok());
        QVERIFY(own.describe().contains(u"لا يمكنك مراسلة نفسك"_s));

        QObject context;
        QList<halvio::PropertyMessage> seen;
        // The callback receives the whole list of messages at each change, so `seen` is replaced
        // and not added to.
        a.chats->listenToMessages(*chat.value, &context,
                                  [&seen](QList<halvio::PropertyMessage> list) { seen = list; });
        // Live messages arrive through the event loop, which this macro keeps running for up to 20
        // seconds while it waits for the greeting.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 20000);
        QCOMPARE(seen.first().content, PropertyChatService::greeting());
        QCOMPARE(seen.first().senderId, b.user->userId());
        HALVIO_AWAIT_OK(sent, b.chats->sendMessage(*chat.value, u"هل ما زال متاحاً؟"_s));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 20000);
        QCOMPARE(seen.last().id, sent.value->id);

        // This message is refused for its length and must leave nothing behind, which the message
        // count below confirms.
        const auto tooLong = await(b.chats->sendMessage(*chat.value, QString(20001, u'x')));
        QVERIFY(!tooLong.ok());
        QVERIFY(tooLong.describe().contains(u"الرسالة طويلة جداً"_s));

        HALVIO_AWAIT_OK(owners, a.service->ownerChats(id));
        QCOMPARE(owners.value->size(), 1);
        QCOMPARE(owners.value->first().buyerId, b.user->userId());
        QCOMPARE(owners.value->first().lastMessage, u"هل ما زال متاحاً؟"_s);
        HALVIO_AWAIT_OK(stats, a.service->fetchPropertyStats(id, 0));
        // Two messages: the greeting and the question. Nobody marked this listing as a favourite,
        // so likes stay at 0.
        QCOMPARE(stats.value->messages, 2);
        QCOMPARE(stats.value->likes, 0);

        // Both messages were written by the buyer, so the owner is the one who marks them read,
        // and the buyer then sees the change.
        QVERIFY(await(a.chats->markMessagesAsRead(*chat.value)).ok());
        HALVIO_AWAIT_OK(read, b.chats->getChatMessages(*chat.value));
        QVERIFY(read.value->at(0).isRead);
        QVERIFY(await(b.chats->endChat(*chat.value)).ok());
        // The buyer ended the chat, and that closes it for the owner as well.
        QVERIFY(!await(a.chats->sendMessage(*chat.value, u"بعد الإنهاء"_s)).ok());
        QVERIFY(a.user->settle());
        QVERIFY(b.user->settle());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
HALVIO_REGISTER_TEST(RealEstateServiceTest)
#include "real_estate_service_test.moc"
