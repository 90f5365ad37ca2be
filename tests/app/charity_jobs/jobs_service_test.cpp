// The jobs service against halvio-backend, each user on a client of its own: saves that notify
// followers once, racing saves, pages of a search, the own profile and its job offers, answers
// and deletion.
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "tests/app/charity_jobs/jobs_fixture.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::jobs::ProfessionalProfile;
using halvio::jobs::ProfessionalService;
using halvio::jobs::ProfileSearch;
using halvio::test::await;
using namespace halvio::test::jobs;

// Runs ProfessionalService calls against a live backend and checks the outcome from two sides:
// what the service returns, and what adminRows reads straight from the tables. One backend harness
// and one pool of signed-in users serve all the slots, so rows from one test are still there for
// the next. Each test therefore takes fresh users and limits its checks to their ids or to a
// marker of its own.
class JobsServiceTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;
    // Declared after harness because it is built from it: members are constructed in this order
    // and destroyed in reverse.
    halvio::test::SignedInPool users{harness, u"jobs-service"_s};

    // Counts the rows that tie one receiver to one profile id, so notifications from other tests
    // don't disturb the number.
    int notificationsFor(const QString& receiver, const QString& ref) {
        return int(
            adminRows(harness, u"notifications?type=eq.new_job_seeker_post&receiver_id=eq."_s +
                                   receiver + u"&ref_id=eq."_s + ref)
                .size());
    }

private Q_SLOTS:
    // QtTest runs this before the other slots and skips them all if it fails, so they can use the
    // harness without checking it again.
    void initTestCase() { QVERIFY2(harness.valid(), "the backend fixture did not start"); }

    // The first save creates and tells each follower once; the next updates the same row,
    // keeps its creation time and tells nobody. Two racing first saves make one profile.
    void savesNotifyFollowersOnce() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        QVERIFY(follow(harness, b->userId(), a->userId()));
        halvio::NotificationsApi notifications(a->client());
        ProfessionalService service(a->client(), {.notifications = &notifications});
        // Having no profile yet is not an error: the call yields a value whose inner optional is
        // empty.
        QVERIFY(!await(service.getCurrentUserProfile()).value->has_value());
        const QString design = categoryId(harness, u"التصميم"_s);
        const QJsonObject first{{u"full_name"_s, u"أمين"_s},
                                {u"job_title"_s, u"مصمم واجهات"_s},
                                {u"category_id"_s, design},
                                // Columns outside the editor's never travel.
                                {u"profile_views"_s, 900}};
        const auto created = await(service.createOrUpdateProfile(first));
        QVERIFY2(created.ok(), qPrintable(created.otherError));
        const ProfessionalProfile saved = *created.value;
        // Only the category id was sent, so the name has to be looked up on the way back.
        QCOMPARE(saved.categoryName, std::optional<QString>(u"التصميم"_s));
        // Shows that the 900 sent above was dropped.
        QCOMPARE(saved.profileViews, 0);
        QCOMPARE(saved.createdAt.timeSpec(), Qt::UTC);
        // Polls, because the follower's row may appear only after the save has returned.
        QVERIFY(
            halvio::test::waitFor([&] { return notificationsFor(b->userId(), saved.id) == 1; }));

        QJsonObject second = first;
        second.insert(u"job_title"_s, u"مصمم أول"_s);
        // An explicit null clears the stored category, which the missing categoryName below
        // confirms.
        second.insert(u"category_id"_s, QJsonValue::Null);
        const auto updated = await(service.createOrUpdateProfile(second));
        QVERIFY(updated.ok());
        QCOMPARE(updated.value->id, saved.id);
        QCOMPARE(updated.value->createdAt, saved.createdAt);
        QVERIFY(!updated.value->categoryName);
        QCOMPARE(notificationsFor(b->userId(), saved.id), 1);

        // Racing first saves of another user.
        auto d = users.take();
        QVERIFY(d->ok());
        QVERIFY(follow(harness, b->userId(), c->userId()));
        halvio::NotificationsApi cNotes(c->client());
        ProfessionalService one(c->client(), {.notifications = &cNotes});
        // Two services over the same client and user, so neither can know from its own state that
        // the other is saving.
        ProfessionalService two(c->client(), {.notifications = &cNotes});
        const QJsonObject row{{u"full_name"_s, u"كريم"_s}, {u"job_title"_s, u"سائق"_s}};
        // Both saves are started before either is waited for. Using await here would finish the
        // first before the second began, and there would be no race.
        auto x = halvio::test::start(one.createOrUpdateProfile(row));
        auto y = halvio::test::start(two.createOrUpdateProfile(row));
        QVERIFY(x->wait() && y->wait());
        // The loser of the race must succeed too and return the winner's id, not report a
        // duplicate.
        QVERIFY(x->ok() && y->ok());
        QCOMPARE(x->value->id, y->value->id);
        QCOMPARE(adminRows(harness, u"professional_profiles?user_id=eq."_s + c->userId()).size(),
                 1);
        QVERIFY(halvio::test::waitFor(
            [&] { return notificationsFor(b->userId(), x->value->id) == 1; }));
        QVERIFY(c->settle());
        QVERIFY(a->settle());
    }

    // 45 matching profiles come as 20, 20 and 5, then nothing; a hidden one never.
    void searchPagesThroughResults() {
        auto reader = users.take();
        QVERIFY(reader->ok());
        // The marker goes into every job title and is also the search text, so the exact page
        // sizes below hold only if no other profile matches it.
        const QString mark = token();
        const QList<halvio::test::BackendHarness::User> owners =
            harness.createUsers(u"jobs-pages"_s, 46);
        QJsonArray rows;
        for (int i = 0; i < owners.size(); ++i) {
            QVERIFY(owners.at(i).valid());
            // Each profile gets its own owner. Indexes 0 to 44 are public and 45 is hidden, so 46
            // rows give 45 results.
            rows.append(QJsonObject{{u"user_id"_s, owners.at(i).id},
                                    {u"full_name"_s, QString(u"باحث "_s + QString::number(i))},
                                    {u"job_title"_s, QString(u"محلل "_s + mark)},
                                    {u"is_public"_s, i != 45}});
        }
        QVERIFY(!harness.adminRest("POST", u"/rest/v1/professional_profiles"_s, rows).isNull());
        ProfessionalService service(reader->client(), {});
        QStringList seen;
        QList<int> sizes;
        for (int page = 0; page < 4; ++page) {
            ProfileSearch search;
            // The titles hold the marker as generated and the query holds it in upper case, so
            // matching has to ignore case.
            search.searchQuery = mark.toUpper();
            // The offset counts rows, not pages: 0, 20, 40, then 60, which lies past the end and
            // must give an empty success.
            search.offset = page * 20;
            const auto out = await(service.searchProfiles(search));
            QVERIFY2(out.ok(), qPrintable(out.otherError));
            sizes.append(int(out.value->size()));
            for (const ProfessionalProfile& p : *out.value)
                seen.append(p.id);
        }
        QCOMPARE(sizes, (QList<int>{20, 20, 5, 0}));
        // The sizes alone would miss a row repeated across pages. 20 + 20 + 5 ids that are still
        // 45 after removing duplicates mean no page overlaps another and no profile is skipped.
        seen.removeDuplicates();
        QCOMPARE(seen.size(), 45);
    }

    // The own side: categories in their order, no offers without a profile, offers of the
    // job kind only, answers only to one's own, and a deletion that says when nothing was there.
    void ownProfileOffersAndDeletion() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        ProfessionalService service(a->client(), {});
        ProfessionalService other(c->client(), {});
        const auto categories = await(service.getJobCategories());
        QVERIFY(categories.ok() && categories.value->size() >= 10);
        // Categories run from the highest sortOrder down, and equal values are allowed.
        for (int i = 1; i < categories.value->size(); ++i)
            QVERIFY(categories.value->at(i - 1).sortOrder >= categories.value->at(i).sortOrder);
        QVERIFY(await(service.getIncomingRequests()).value->isEmpty());

        const auto missing = await(service.deleteProfile());
        QVERIFY(!missing.ok());
        QVERIFY(missing.otherError.contains(u"لم يتم العثور على ملف للمستخدم"_s));

        const QString id = saveProfile(*a, {});
        QVERIFY(!id.isEmpty());
        // The old response message is planted so that a later answer without one can be seen to
        // clear it.
        const QString offer = seedRequest(harness, {{u"profile_id"_s, id},
                                                    {u"requester_id"_s, b->userId()},
                                                    {u"message"_s, u"انضم إلينا"_s},
                                                    {u"salary_offer"_s, 5000},
                                                    {u"response_message"_s, u"قديم"_s}});
        // Same table, but linked by sender and receiver instead of a profile. It is addressed to
        // the same user, so the offers list must filter it out: two rows, one result.
        const QString marriage =
            seedRequest(harness, {{u"sender_id"_s, b->userId()}, {u"receiver_id"_s, a->userId()}});
        QVERIFY(!offer.isEmpty() && !marriage.isEmpty());
        const auto offers = await(service.getIncomingRequests());
        QVERIFY(offers.ok());
        QCOMPARE(offers.value->size(), 1);
        QCOMPARE(offers.value->first().salaryOffer, std::optional<double>(5000));

        // This user is neither the profile's owner nor the one who made the offer.
        const auto byOther = await(other.respondToRequest(offer, u"accepted"_s));
        QVERIFY(!byOther.ok());
        QVERIFY(byOther.otherError.startsWith(u"خطأ في الرد على الطلب: "_s));
        QVERIFY(await(service.respondToRequest(offer, u"declined"_s)).ok());
        const QJsonObject answered =
            adminRows(harness, u"contact_requests?id=eq."_s + offer).first().toObject();
        QCOMPARE(answered.value(u"status"_s).toString(), u"declined"_s);
        QVERIFY(answered.value(u"response_message"_s).isNull());

        // Views: another user's count, the owner's never.
        QVERIFY(await(other.incrementProfileViews(id)).ok());
        // The owner's own view succeeds without counting, so two successful calls leave the total
        // at 1.
        QVERIFY(await(service.incrementProfileViews(id)).ok());
        QCOMPARE(await(service.getCurrentUserProfile()).value->value().profileViews, 1);

        QVERIFY(await(service.deleteProfile()).ok());
        QVERIFY(!await(service.getCurrentUserProfile()).value->has_value());
        // The offer goes with the profile it points to, while the other request, which has no
        // profile, must survive.
        QVERIFY(adminRows(harness, u"contact_requests?id=eq."_s + offer).isEmpty());
        QCOMPARE(adminRows(harness, u"contact_requests?id=eq."_s + marriage).size(), 1);
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included below, after the
// class is complete.
HALVIO_REGISTER_TEST(JobsServiceTest)
#include "jobs_service_test.moc"
