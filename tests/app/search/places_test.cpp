// Places: the outside service's hits taken apart, then against halvio-backend and the stand-in
// place-search service: stored places first, outside hits only when none is stored, the
// service's faults, and a post linked to its place as its author, a reader and a blocked user
// see it. Every test works in users and place names of its own.
#include "app/places/page/posts_by_location_page.h"
#include "app/places/places_api.h"
#include "platform/geocoder/geocoded_place.h"
#include "platform/geocoder/geocoder_client.h"
#include "platform/geocoder/geocoder_settings.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/notifier.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::PlaceResult;
using halvio::PlacesApi;
using halvio::geocoder::GeocodedPlace;
using halvio::geocoder::GeocoderSettings;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// The stand-in the fixture started, from the file it wrote beside backend.json.
GeocoderSettings standin() {
    // Each call reads the file anew and returns its own copy, so a test may change the url without
    // reaching another test's settings.
    return GeocoderSettings::load(qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR") +
                                  u"/geocoder_service.json"_s);
}

// Id128 writes the UUID as 32 hex digits without dashes or braces, and the first ten go after the
// stem. A name shared by two tests would let one test's search or createLocation meet the other's
// rows.
QString freshName(const QString& stem) {
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Order and repeats are kept, so comparing the result checks how the places are sorted as well as
// which ones came.
QStringList namesOf(const QList<PlaceResult>& places) {
    QStringList names;
    for (const PlaceResult& p : places)
        names << p.name;
    return names;
}

} // namespace

// Each backend test takes users from the pool, builds an API on a user's client with places(),
// awaits its calls and ends with settle(). HALVIO_AWAIT_OK wants a successful outcome, so a
// refusal or an outside fault has to arrive as an ordinary value: false, an empty optional or an
// empty list.
class PlacesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the tests and skips them when it fails, so a fixture that did not
    // start is reported once and not by each test in turn.
    void initTestCase() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        QVERIFY2(standin().isValid(), "the fixture's geocoder_service.json is missing");
    }

    // Qt Test pairs a slot with the one of the same name ending in _data and runs the test once
    // per row.
    void outsideHitsTakenApart_data();
    void outsideHitsTakenApart();
    void storedPlacesComeFirst();
    void outsideHitsWhenNoneIsStored();
    void outsideFaultsGiveNothing_data();
    void outsideFaultsGiveNothing();
    void postLinkedToItsPlace();

private:
    // A places API on `who`'s client asking the stand-in at `prefix`.
    std::unique_ptr<PlacesApi> places(SignedInClient& who, const QString& prefix = {},
                                      halvio::Notifier<int>* refresh = nullptr) {
        GeocoderSettings settings = standin();
        settings.url += prefix;
        return std::make_unique<PlacesApi>(who.client(), PlacesApi::Options{refresh, settings});
    }
    // Returns the new post's id, or an empty string when the insert fails, so callers must check
    // it before use.
    QString post(SignedInClient& who, QJsonObject row) {
        // insert() replaces a key that is already there, so the row is written as `who`'s own
        // whatever the caller passed.
        row.insert(u"user_id"_s, who.userId());
        // single() asks for one object and not a list of one; toObject() below would turn a list
        // into an empty object and lose the id.
        const auto out =
            await(who->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }

    // Members are built in the order they are declared and destroyed in reverse: the pool is given
    // the harness, so the harness has to stand first.
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"places"_s};
};

// withLatitude counts the hits that come out with a latitude, which the names alone would not
// show.
void PlacesTest::outsideHitsTakenApart_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("withLatitude");
    // City and state hold the same text, so it is written once, with only the country after it.
    QTest::newRow("a city that is its own region")
        << QByteArray(R"([{"lat":"25.2","lon":"55.2","address":{"city":"دبي","state":"دبي",)"
                      R"("country":"الإمارات"}}])")
        << QStringList{u"دبي, الإمارات"_s} << 1;
    QTest::newRow("a village and a country")
        << QByteArray(R"([{"lat":"1","lon":"2","address":{"village":"قرية","country":"بلد"}}])")
        << QStringList{u"قرية, بلد"_s} << 1;
    QTest::newRow("town before village, region from state")
        << QByteArray(R"([{"lat":"1","lon":"2","address":{"village":"v","town":"t",)"
                      R"("state":"s","country":"c"}}])")
        << QStringList{u"t, s, c"_s} << 1;
    // The second hit has neither address nor display name and takes the query, with the blanks
    // around it cut. Both hits have a latitude, hence 2.
    QTest::newRow("no address: the display name, else the query")
        << QByteArray(R"([{"lat":"1","lon":"2","display_name":"مكان"},{"lat":"3","lon":"4"}])")
        << QStringList{u"مكان"_s, u"  بحث "_s.trimmed()} << 2;
    QTest::newRow("a latitude that is no number drops only that hit")
        << QByteArray(R"([{"lat":"abc","lon":"2","display_name":"x"},)"
                      R"({"lat":"5","lon":"6","display_name":"y"}])")
        << QStringList{u"y"_s} << 1;
    // A missing latitude is not treated like an unreadable one: the hit stays and adds nothing to
    // the count.
    QTest::newRow("no latitude at all is kept without one")
        << QByteArray(R"([{"display_name":"z"}])") << QStringList{u"z"_s} << 0;
    // The city 7 gives no name and its hit is left out; it does not fall back to the query as a
    // hit without an address does. The 3 and the "x" are passed over, and the last hit is still
    // read.
    QTest::newRow("address parts that are no texts, members that are no objects")
        << QByteArray(R"([{"lat":"1","lon":"2","address":{"city":7}},3,"x",)"
                      R"({"lat":"1","lon":"2","address":{"city":"ok"}}])")
        << QStringList{u"ok"_s} << 1;
}

void PlacesTest::outsideHitsTakenApart() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    QFETCH(int, withLatitude);
    const auto places = GeocodedPlace::listFromJson(body, u"  بحث "_s);
    QVERIFY(places);
    QStringList got;
    int located = 0;
    for (const GeocodedPlace& p : *places) {
        got << p.name;
        located += p.latitude ? 1 : 0;
    }
    QCOMPARE(got, names);
    QCOMPARE(located, withLatitude);
    // An object at the top level and a text that is no JSON give no list at all, which a caller
    // can tell apart from an empty list of hits.
    QVERIFY(!GeocodedPlace::listFromJson(R"({"lat":"1"})", {}));
    QVERIFY(!GeocodedPlace::listFromJson("<html>", {}));
}

void PlacesTest::storedPlacesComeFirst() {
    auto a = users.take();
    QVERIFY2(a->ok(), qPrintable(a->error()));
    auto api = places(*a);
    // The stem holds the characters with a meaning in a LIKE pattern (%, _, \), the * that
    // PostgREST takes for %, and the comma, brackets and quote of its filter syntax. An unescaped
    // one would widen the search or break the request.
    const QString stem = freshName(u"مقهى %_*\\,()\" "_s);
    // The index is the place's number: ids.at(3) is the place whose name ends in 3, and ids.last()
    // is number 20.
    QStringList ids;
    for (int i = 0; i < 21; ++i) {
        HALVIO_AWAIT_OK(id, api->createLocation(stem + QString::number(i), 24.0 + i, 46.0));
        // The call can succeed and still bring no id, so the optional inside the outcome is
        // checked before it is read with two stars.
        QVERIFY(id.value->has_value());
        ids << **id.value;
    }
    // The same name in another case, at the same spot to ten metres, is the same place.
    HALVIO_AWAIT_OK(again, api->createLocation(stem.toUpper() + u"3"_s, 27.00001, 46.0));
    // Number 3 was made at 24.0 + 3 = 27.0, and 0.00001 of a degree of latitude is about 1.1 m, so
    // the second call gives back the first one's id.
    QCOMPARE(again.value->value_or(QString()), ids.at(3));

    HALVIO_AWAIT_OK(found, api->searchLocations(u"  "_s + stem + u" "_s));
    // The stem matches 21 places, but one search returns no more than kStoredHits, with the place
    // created last at the front.
    QCOMPARE(found.value->size(), PlacesApi::kStoredHits);
    QCOMPARE(found.value->first().id.value_or(QString()), ids.last());
    for (const PlaceResult& p : *found.value) {
        QVERIFY(p.isStored());
        QVERIFY(p.source.isEmpty());
        QVERIFY(p.createdAt);
        QVERIFY(p.name.startsWith(stem));
    }
    // The pattern characters match themselves: a stem with "x" in place of "*" finds nothing
    // stored, and the outside service knows no such place either.
    QString other = stem;
    other.replace(u'*', u'x');
    HALVIO_AWAIT_OK(none, api->searchLocations(other));
    QVERIFY(none.value->isEmpty());
    // A blank query asks nothing.
    HALVIO_AWAIT_OK(blank, api->searchLocations(u" \t"_s));
    QVERIFY(blank.value->isEmpty());
    QVERIFY(a->settle());
}

void PlacesTest::outsideHitsWhenNoneIsStored() {
    auto a = users.take();
    QVERIFY2(a->ok(), qPrintable(a->error()));
    auto api = places(*a);
    HALVIO_AWAIT_OK(dubai, api->searchLocations(u"dubai"_s));
    QCOMPARE(namesOf(*dubai.value), QStringList{u"دبي, الإمارات العربية المتحدة"_s});
    const PlaceResult hit = dubai.value->first();
    QVERIFY(!hit.isStored());
    QCOMPARE(hit.source, u"nominatim"_s);
    // value_or(0) lets a missing coordinate fail the comparison as 0 instead of reading an empty
    // optional.
    QCOMPARE(hit.latitude.value_or(0), 25.2048);
    QCOMPARE(hit.longitude.value_or(0), 55.2708);
    // The key itself is absent for an outside hit, not present with an empty value.
    QVERIFY(!hit.toMap().contains(u"id"_s));

    HALVIO_AWAIT_OK(village, api->searchLocations(u"ula village"_s));
    QCOMPARE(namesOf(*village.value), QStringList{u"العلا, السعودية"_s});
    HALVIO_AWAIT_OK(unnamed, api->searchLocations(u"unnamed"_s));
    QCOMPARE(namesOf(*unnamed.value), QStringList{u"unnamed"_s});

    // Without a service set, nothing is asked outside.
    PlacesApi offline(a->client(), PlacesApi::Options{nullptr, GeocoderSettings{}});
    // The same word found a hit above, so the empty answer comes from the default settings and not
    // from the query.
    HALVIO_AWAIT_OK(nothing, offline.searchLocations(u"dubai"_s));
    QVERIFY(nothing.value->isEmpty());
    QVERIFY(a->settle());
}

void PlacesTest::outsideFaultsGiveNothing_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("503") << u"/status/503"_s << QStringList();
    QTest::newRow("late past the limit") << u"/late/20000"_s << QStringList();
    QTest::newRow("not JSON") << u"/broken/text"_s << QStringList();
    QTest::newRow("an object, not a list") << u"/broken/object"_s << QStringList();
    QTest::newRow("50 MB") << u"/broken/huge"_s << QStringList();
    QTest::newRow("one bad latitude among good hits")
        << u"/broken/badlat"_s
        << QStringList{u"الرياض, منطقة الرياض, السعودية"_s, u"جدة, منطقة مكة المكرمة, السعودية"_s};
    QTest::newRow("late within the limit")
        << u"/late/300"_s << QStringList{u"دبي, الإمارات العربية المتحدة"_s};
}

void PlacesTest::outsideFaultsGiveNothing() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, names);
    auto a = users.take();
    QVERIFY2(a->ok(), qPrintable(a->error()));
    auto api = places(*a, prefix);
    // Started before the search, so the time measured covers the whole wait. Without it a client
    // that sat out the full 20 s would pass with the same empty list.
    QElapsedTimer clock;
    clock.start();
    HALVIO_AWAIT_OK(found, api->searchLocations(u"dubai"_s));
    // The late answer (20 s) is given up at the client's limit, long before it would come.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(namesOf(*found.value), names);
    QVERIFY(a->settle());
}

void PlacesTest::postLinkedToItsPlace() {
    // `a` writes the posts, `b` reads them, and `c` is the user `a` blocks below.
    auto a = users.take(), b = users.take(), c = users.take();
    QVERIFY(a->ok() && b->ok() && c->ok());
    QVERIFY(
        harness
            .admin("POST", u"/rest/v1/blocks"_s,
                   QJsonObject{{u"user_id"_s, a->userId()}, {u"blocked_user_id"_s, c->userId()}})
            .ok());
    // Only `mine` is given this counter, so it shows the author's links alone; `theirs` has none
    // to move.
    halvio::Notifier<int> refresh(0);
    auto mine = places(*a, {}, &refresh);
    // The posts are made in the order shown, anonymous, followersOnly; the expected list further
    // down is newest first and depends on it.
    const QString shown = post(*a, {{u"content"_s, u"رحلة إلى البحر"_s},
                                    {u"media_urls"_s, QJsonArray{u"https://x.example/a.jpg"_s}}});
    const QString anonymous = post(
        *a,
        {{u"content"_s, u"سر"_s}, {u"is_anonymous"_s, true}, {u"anonymous_name"_s, u"مجهول"_s}});
    const QString followersOnly =
        post(*a, {{u"content"_s, u"للمتابعين"_s}, {u"posts_privacy"_s, u"followers"_s}});
    QVERIFY(!shown.isEmpty() && !anonymous.isEmpty() && !followersOnly.isEmpty());
    const QString name = freshName(u"شاطئ "_s);
    HALVIO_AWAIT_OK(made, mine->createLocation(name, 24.45, 54.37));
    const QString place = made.value->value_or(QString());
    QVERIFY(!place.isEmpty());

    // Nobody links another's post; a post takes one place; the counter moves once per link.
    auto theirs = places(*b);
    HALVIO_AWAIT_OK(foreign, theirs->attachPostLocation(place, shown));
    // A refused link is a successful call with the value false, so the value has to be checked and
    // not just the outcome.
    QVERIFY(!*foreign.value);
    for (const QString& id : {shown, anonymous, followersOnly}) {
        HALVIO_AWAIT_OK(linked, mine->attachPostLocation(place, id));
        QVERIFY(*linked.value);
    }
    // Three posts were linked, so the counter is at 3. The refused second link of `shown` below
    // must leave it there.
    QCOMPARE(refresh.value(), 3);
    HALVIO_AWAIT_OK(twice, mine->attachPostLocation(place, shown));
    QVERIFY(!*twice.value);
    QCOMPARE(refresh.value(), 3);

    HALVIO_AWAIT_OK(one, mine->getPostWithLocation(shown));
    QVERIFY(one.value->has_value());
    const halvio::Post p = **one.value;
    QCOMPARE(p.locationId.value_or(QString()), place);
    QCOMPARE(p.locationName.value_or(QString()), name);
    QCOMPARE(p.locationLatitude.value_or(0), 24.45);
    QCOMPARE(p.mediaUrls.value_or(QStringList()), QStringList{u"https://x.example/a.jpg"_s});

    // The reader sees the posts as the feed does: the anonymous one without its author, the
    // followers-only one not at all; the blocked user sees only the anonymous one, which
    // names nobody.
    HALVIO_AWAIT_OK(listed, theirs->getPostsByLocation(place));
    QStringList ids;
    for (const halvio::Post& q : *listed.value) {
        ids << q.id;
        if (q.id == anonymous) {
            QVERIFY(q.isAnonymous);
            QVERIFY(q.userId.isEmpty());
            QCOMPARE(q.anonymousName.value_or(QString()), u"مجهول"_s);
        }
    }
    // mid(1) drops followersOnly from the newest-first list and leaves anonymous, then shown.
    // Nothing here makes `b` a follower of `a`.
    QCOMPARE(ids, (QStringList{followersOnly, anonymous, shown}).mid(1));
    HALVIO_AWAIT_OK(hidden, places(*c)->getPostsByLocation(place));
    QCOMPARE(hidden.value->size(), 1);
    QCOMPARE(hidden.value->first().id, anonymous);
    QVERIFY(hidden.value->first().userId.isEmpty());
    HALVIO_AWAIT_OK(blockedOne, places(*c)->getPostWithLocation(shown));
    QVERIFY(!blockedOne.value->has_value());
    // A text that is no id gives an empty list, not a failed outcome.
    HALVIO_AWAIT_OK(nothing, theirs->getPostsByLocation(u"not-an-id"_s));
    QVERIFY(nothing.value->isEmpty());

    // The place page: one row per post the reader sees, author and text; an unknown place
    // says it has none.
    for (const bool known : {true, false}) {
        // The second round uses a fresh UUID: well formed, but the id of no place, so it tests the
        // empty page and not a malformed id.
        halvio::PostsByLocationPage page(known ? place : QUuid::createUuid().toString(), name,
                                         *theirs);
        page.resize(500, 700);
        page.show();
        QVERIFY(halvio::test::waitFor([&] { return !page.isLoading(); }));
        if (known) {
            // The two rows are the anonymous post and the shown one. Row 1 is the older, and
            // endsWith() leaves room for the author before the text.
            QCOMPARE(page.list()->count(), 2);
            QVERIFY(page.list()->item(1)->text().endsWith(u"رحلة إلى البحر"_s));
            halvio::test::saveScreenshot(&page, u"posts_by_location_page"_s);
        } else {
            QVERIFY(halvio::test::findByName(&page, u"postsByLocationEmpty"_s)->isVisible());
        }
    }
    halvio::Post longer;
    // One character over the limit: 121 letters come back as the first 120 and three dots. A post
    // without content gets the media label instead.
    longer.content = QString(121, u'ب');
    QCOMPARE(halvio::PostsByLocationPage::subtitleFor(longer), QString(120, u'ب') + u"..."_s);
    QCOMPARE(halvio::PostsByLocationPage::subtitleFor(halvio::Post()), u"صورة/وسائط"_s);
    QVERIFY(a->settle() && b->settle() && c->settle());
}

// QTEST_MAIN makes the QApplication that the place page's widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(PlacesTest)
#include "places_test.moc"
