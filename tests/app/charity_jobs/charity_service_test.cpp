// The charity area API against halvio-backend, each user on a client of its own: a donation
// with pictures reaches a follower, an anonymous request reaches nobody and names nobody,
// interest marks count and notify once per marker, completion, a cleared phone and the removal
// of all data; the city and category narrow all three lists; a failed publication takes its
// pictures back; signed out, the lists still load and a mark asks for a sign-in.
#include "app/charity_jobs/charity/charity_service.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::CharityItem;
using halvio::CharityService;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// One user's area API on their own client.
struct Member {
    // Declaration order matters here: members are destroyed in reverse, so the charity service
    // goes before the two APIs whose raw pointers it was given, and the client they were all built
    // on goes last.
    std::unique_ptr<SignedInClient> who;
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<halvio::MediaApi> media;
    std::unique_ptr<CharityService> charity;

    // An empty clock is handed on to the service as it is; failedPublications passes a fixed one
    // so that it can work out the picture paths itself.
    explicit Member(std::unique_ptr<SignedInClient> client, std::function<qint64()> clock = {})
        : who(std::move(client)) {
        // Both APIs have to exist before the charity service, because its options take their raw
        // pointers.
        notifications = std::make_unique<halvio::NotificationsApi>(who->client());
        media = std::make_unique<halvio::MediaApi>(who->client());
        charity = std::make_unique<CharityService>(
            who->client(), CharityService::Options{.notifications = notifications.get(),
                                                   .media = media.get(),
                                                   .nowMs = std::move(clock)});
    }
    ~Member() {
        // The destructor body runs before any member is destroyed, so the client settles while the
        // three APIs built on it still exist.
        if (who)
            who->settle();
    }
    const QString& id() const { return who->userId(); }
};

// A complete item that a test then bends in one respect. The urgent and anonymous flags are left
// alone, so a test that needs them sets them itself; threeClientsStory also compares a notice
// against this exact title.
CharityItem draft(halvio::CharityType type, const QString& city = u"الرياض"_s,
                  halvio::CharityCategory category = halvio::CharityCategory::clothes) {
    CharityItem item;
    item.title = u"ملابس شتوية نظيفة"_s;
    item.description = u"ملابس للأطفال بحالة ممتازة ومغسولة"_s;
    item.type = type;
    item.category = category;
    item.city = city;
    item.country = u"السعودية"_s;
    item.phoneNumber = u"0551234567"_s;
    return item;
}

// The result points into the list that was passed in and is null when the id is absent. With a
// temporary list, as in find(value(...), id), it may only be used within that same expression.
const CharityItem* find(const QList<CharityItem>& items, const QString& id) {
    for (const CharityItem& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Gives back an empty path when the file cannot be opened. QVERIFY cannot be used here because on
// failure it returns without a value.
QString picture(const QTemporaryDir& dir, const QString& name, const QColor& colour) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(halvio::test::encodedImage(image, "JPEG", 85));
    // The file object closes on leaving the function, which flushes it, so the caller gets the
    // path of a completely written picture.
    return path;
}

} // namespace

class CharityServiceTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from the harness, so it must stay declared after it.
    halvio::test::SignedInPool users{harness, u"charity-api"_s};

    // Reads the rows with the admin access instead of a user's client, narrowed to one receiver,
    // one notice type and one item, so the size of the array is the number of notices. A reply
    // that is no array comes back as an empty one.
    QJsonArray notices(const QString& receiver, const QString& type, const QString& ref) {
        return harness
            .adminRest("GET", u"/rest/v1/notifications?receiver_id=eq."_s + receiver +
                                  u"&type=eq."_s + type + u"&ref_id=eq."_s + ref)
            .toArray();
    }
    // For calls expected to succeed: a failure is logged and turned into T{}, that is an empty
    // string, an empty list or false, which the caller's check then catches. Tests that expect a
    // failure use await directly to look at the outcome.
    template <typename T> T value(QCoro::Task<T> task) {
        auto out = await(std::move(task));
        if (!out.ok())
            qWarning() << "call failed:" << out.describe();
        return out.ok() ? *out.value : T{};
    }

private Q_SLOTS:
    // Runs before the first test slot, so the in-memory store is in place before any user is
    // taken. If the check fails, Qt Test runs none of the test functions.
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // One continuous story in which a publishes, b follows a, and c has no tie to a. The steps
    // build on each other: the donation id, its two marks and its pictures are carried through to
    // the end, so their order cannot be changed freely.
    void threeClientsStory() {
        Member a(users.take()), b(users.take()), c(users.take());
        QVERIFY(a.who->ok() && b.who->ok() && c.who->ok());
        // The follow has to be stored as accepted before anything is published, since b's notice
        // for the donation depends on it.
        QVERIFY(harness
                    .adminRest("POST", u"/rest/v1/follows"_s,
                               QJsonObject{{u"follower_id"_s, b.id()},
                                           {u"following_id"_s, a.id()},
                                           {u"status"_s, u"accepted"_s}})
                    .isArray());
        QTemporaryDir dir;
        const QStringList files{picture(dir, u"1.jpg"_s, Qt::red),
                                picture(dir, u"2.jpg"_s, Qt::green),
                                picture(dir, u"3.jpg"_s, Qt::blue)};
        const QString donation =
            value(a.charity->publishCharityItem(draft(halvio::CharityType::donation), files));
        QVERIFY(!donation.isEmpty());
        // Read once without retrying, so the notice must already be stored when the publishing
        // task finishes.
        QCOMPARE(notices(b.id(), u"new_charity_post"_s, donation).size(), 1);

        const QList<CharityItem> seen = value(b.charity->getDonationItems());
        // This points into seen, which is never changed afterwards, so the picture addresses can
        // still be read at the end, when the item itself is gone.
        const CharityItem* mine = find(seen, donation);
        QVERIFY(mine);
        QCOMPARE(mine->images.size(), 3);
        for (const QString& address : mine->images)
            QVERIFY(address.contains(a.id() + u"/charity_"_s));
        QCOMPARE(mine->userId, a.id());

        // An anonymous request: no notice, no owner on the wire.
        CharityItem hidden = draft(halvio::CharityType::request);
        // Anonymous and urgent together let one row be checked in both the request list and the
        // urgent list.
        hidden.isAnonymous = true;
        hidden.isUrgent = true;
        const QString request = value(a.charity->addCharityItem(hidden));
        QVERIFY(!request.isEmpty());
        QCOMPARE(notices(b.id(), u"new_charity_post"_s, request).size(), 0);
        for (const auto& list :
             {value(b.charity->getRequestItems()), value(b.charity->getUrgentItems())}) {
            const CharityItem* anon = find(list, request);
            QVERIFY(anon);
            QCOMPARE(anon->userName, u"متبرع كريم"_s);
            QCOMPARE(anon->userId, QString());
        }

        // Two markers: one notice each with the title, the count 2 after a reload.
        QCOMPARE(value(b.charity->toggleInterest(donation)), true);
        // A result of true means the mark is now set. Two different users mark the same item,
        // which gives two notices with the same reference.
        QCOMPARE(value(c.charity->toggleInterest(donation)), true);
        const QJsonArray marked = notices(a.id(), u"charity_interest"_s, donation);
        QCOMPARE(marked.size(), 2);
        QCOMPARE(marked.first()[u"data"_s][u"title"_s].toString(), u"ملابس شتوية نظيفة"_s);
        QCOMPARE(find(value(c.charity->getDonationItems()), donation)->interestCount, 2);
        QVERIFY(value(b.charity->getUserInterestIds()).contains(donation));
        QVERIFY(!value(c.charity->getUserInterestIds()).contains(request));
        QVERIFY(find(value(b.charity->getUserInterests()), donation));

        // The switch off: a new mark notifies nobody.
        QVERIFY(
            harness
                .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
                       QJsonObject{{u"user_id"_s, a.id()}, {u"notify_charity_interest"_s, false}},
                       {{"Prefer", "resolution=merge-duplicates"}})
                .ok());
        // A fourth user is needed because b and c already hold a mark, and toggling again would
        // not set a new one. The count below therefore stays at the 2 notices from before the
        // switch.
        Member d(users.take());
        QVERIFY(d.who->ok());
        QCOMPARE(value(d.charity->toggleInterest(donation)), true);
        QCOMPARE(notices(a.id(), u"charity_interest"_s, donation).size(), 2);

        // A cleared phone leaves no number; completion takes it off every list.
        halvio::CharityItemChanges changes;
        // Title, description, city and category repeat the draft's values and no phone number is
        // set, so the update must treat the missing number as cleared instead of keeping the old
        // one.
        changes.title = u"ملابس شتوية نظيفة"_s;
        changes.description = u"ملابس للأطفال بحالة ممتازة ومغسولة"_s;
        changes.city = u"الرياض"_s;
        changes.category = halvio::CharityCategory::clothes;
        QVERIFY(await(a.charity->updateCharityItem(donation, changes)).ok());
        QVERIFY(!find(value(b.charity->getDonationItems()), donation)->phoneNumber.has_value());
        // The refusal for someone who is not the owner is tried while the item is still open; a's
        // own call follows and succeeds.
        QVERIFY(!await(c.charity->markAsCompleted(donation)).ok());
        QVERIFY(await(a.charity->markAsCompleted(donation)).ok());
        QVERIFY(!find(value(b.charity->getDonationItems()), donation));
        // Completion hides the item from b's list, but its owner still finds it, flagged as
        // completed.
        QVERIFY(find(value(a.charity->getUserCharityItems()), donation)->isCompleted);

        // Everything of A goes, pictures included.
        const QString path = mine->images.first().section(u"/object/public/media/"_s, 1);
        // This download must work first: it proves the path is right, so the failing download at
        // the end can only be put down to the removal.
        QVERIFY(await(a.who->client().storage().from(u"media"_s).download(path)).ok());
        QVERIFY(await(a.charity->deleteAllUserData()).ok());
        QVERIFY(value(a.charity->getUserCharityItems()).isEmpty());
        QVERIFY(!find(value(b.charity->getRequestItems()), request));
        QVERIFY(value(b.charity->getUserInterests()).isEmpty());
        QVERIFY(!await(a.who->client().storage().from(u"media"_s).download(path)).ok());
    }

    // "جدة" and "كتب" narrow all three lists.
    void filtersNarrowEveryList() {
        Member a(users.take());
        QVERIFY(a.who->ok());
        using halvio::CharityCategory;
        using halvio::CharityType;
        // Being urgent, this one request has to appear in two of the three filtered lists.
        CharityItem urgentBooks = draft(CharityType::request, u"جدة"_s, CharityCategory::books);
        urgentBooks.isUrgent = true;
        const QString donationIn = value(a.charity->addCharityItem(
            draft(CharityType::donation, u"جدة"_s, CharityCategory::books)));
        const QString requestIn = value(a.charity->addCharityItem(urgentBooks));
        // This item and the next each miss the filter in one field only, the city here and the
        // category there, so ignoring either condition would let one of them through.
        const QString otherCity = value(a.charity->addCharityItem(
            draft(CharityType::donation, u"الرياض"_s, CharityCategory::books)));
        const QString otherKind = value(a.charity->addCharityItem(
            draft(CharityType::donation, u"جدة"_s, CharityCategory::food)));
        QVERIFY(!donationIn.isEmpty() && !requestIn.isEmpty() && !otherCity.isEmpty() &&
                !otherKind.isEmpty());
        const halvio::CharityFilter filter{u"جدة"_s, CharityCategory::books};
        const QList<QList<CharityItem>> lists{value(a.charity->getDonationItems(filter)),
                                              value(a.charity->getRequestItems(filter)),
                                              value(a.charity->getUrgentItems(filter))};
        // Every row is checked, not just those added here, and no size is compared, as the lists
        // may hold other items. An empty list would pass this loop, hence the searches by id
        // below.
        for (const auto& list : lists)
            for (const CharityItem& item : list) {
                QCOMPARE(item.city, u"جدة"_s);
                QCOMPARE(item.category, CharityCategory::books);
            }
        QVERIFY(find(lists[0], donationIn) && !find(lists[0], otherCity) &&
                !find(lists[0], otherKind));
        QVERIFY(find(lists[1], requestIn));
        QVERIFY(find(lists[2], requestIn));
        // Without a filter the item is listed, so its absence above comes from the filter.
        QVERIFY(find(value(a.charity->getDonationItems()), otherCity));
    }

    // A list read a page at a time: 45 items come as 20, 20 and 5, newest first, each once and
    // in the order of the whole list.
    void listsComeInPages() {
        Member a(users.take());
        QVERIFY(a.who->ok());
        // A city name with eight random hex digits belongs to this run alone, which is what makes
        // the exact count of 45 possible.
        const QString city = u"مدينة "_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
        for (int i = 0; i < 45; ++i)
            QVERIFY(!value(a.charity->addCharityItem(draft(halvio::CharityType::donation, city)))
                         .isEmpty());
        const halvio::CharityFilter filter{city, std::nullopt};
        const QList<CharityItem> whole = value(a.charity->getDonationItems(filter));
        QCOMPARE(whole.size(), 45);
        QList<CharityItem> paged;
        QList<int> sizes;
        // The offsets are 0, 20 and 40; the next, 60, is past 45 and ends the loop.
        for (int offset = 0; offset <= 45; offset += 20) {
            const QList<CharityItem> page = value(a.charity->getDonationItems(filter, offset, 20));
            sizes << int(page.size());
            paged += page;
        }
        // The outer parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(sizes, (QList<int>{20, 20, 5}));
        QStringList wholeIds, pagedIds;
        for (const CharityItem& item : whole)
            wholeIds << item.id;
        for (const CharityItem& item : paged)
            pagedIds << item.id;
        // Equal id sequences show that no item is skipped or repeated where two pages meet.
        QCOMPARE(pagedIds, wholeIds);
        // Items may share a creation time, so equal neighbours are allowed.
        for (int i = 1; i < paged.size(); ++i)
            QVERIFY(paged[i - 1].createdAt >= paged[i].createdAt);
    }

    // A publication the backend refuses takes back the pictures it uploaded; a picture that is
    // no picture stops it before anything goes up.
    void failedPublications_data() {
        QTest::addColumn<QString>("problem");
        QTest::newRow("refused insert") << u"short title"_s;
        QTest::newRow("html named jpg") << u"html"_s;
    }
    void failedPublications() {
        QFETCH(QString, problem);
        // The clock is frozen at this value, so the check at the end can rebuild the very paths
        // the service would have used for its uploads.
        const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
        Member a(users.take(), [stamp] { return stamp; });
        QVERIFY(a.who->ok());
        QTemporaryDir dir;
        QStringList files{picture(dir, u"1.jpg"_s, Qt::red), picture(dir, u"2.jpg"_s, Qt::green)};
        CharityItem item = draft(halvio::CharityType::donation);
        // Four letters between blanks, ten characters in all. The pictures are valid in this case,
        // so the refusal comes from the insert, after they went up.
        if (problem == u"short title")
            item.title = u"   عنوا   "_s;
        else {
            QFile html(dir.filePath(u"page.jpg"_s));
            QVERIFY(html.open(QIODevice::WriteOnly));
            html.write("<html><script>alert(1)</script></html>");
            html.close();
            // The bad file comes third, behind two good pictures, so a service that checked and
            // uploaded one file at a time would leave those two behind.
            files.append(html.fileName());
        }
        const auto out = await(a.charity->publishCharityItem(item, files));
        QVERIFY(!out.ok());
        // The message tells the two stages apart: the picture check in one case, the insert in the
        // other.
        QVERIFY(out.describe().contains(problem == u"html" ? u"الملف ليس صورة صالحة"_s
                                                           : u"فشل في إضافة العنصر: "_s));
        for (int i = 0; i < 2; ++i) {
            const QString path = CharityService::picturePath(a.id(), stamp, i);
            QVERIFY2(!await(a.who->client().storage().from(u"media"_s).download(path)).ok(),
                     qPrintable(path));
        }
        QVERIFY(value(a.charity->getUserCharityItems()).isEmpty());
    }

    // Signed out the lists and the statistics load; marks and writes ask for a sign-in.
    void signedOut() {
        // This client never signs in, and the service gets empty options, so it has no
        // notifications API, media API or clock of its own.
        auto client = harness.makeClient();
        CharityService charity(*client, {});
        QVERIFY(await(charity.getDonationItems()).ok());
        QVERIFY(await(charity.getCharityStats()).ok());
        // A random id is enough, since the expected message is the request to sign in and not one
        // about the item.
        const auto toggled = await(charity.toggleInterest(QUuid::createUuid().toString()));
        QVERIFY(!toggled.ok());
        QVERIFY(toggled.describe().contains(QString::fromUtf8(CharityService::kSignInMessage)));
        const auto added = await(charity.addCharityItem(draft(halvio::CharityType::donation)));
        QVERIFY(added.describe().contains(u"فشل في إضافة العنصر: "_s));
        // Settles the client while it and the service still exist; the service, declared later, is
        // destroyed first.
        QVERIFY(halvio::test::settleClient(*client));
    }
};

QTEST_MAIN(CharityServiceTest)
#include "charity_service_test.moc"
