// The follow model and its row rules against halvio-backend, each user on a client of its own:
// a table of follow cases between an asker, an open or locked profile and a third user (rows
// of follows and followers and the status each side sees), procedures that act only for the
// caller, the request stream reaching the followed user only, private mutes, blocks and
// settings, blocked pairs hidden from each other, and what a signed-out reader gets.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::supabase::PostgrestResponse;
using halvio::supabase::SupabaseClient;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// Three users of one case: the one who asks, the one asked, and someone else.
struct Trio {
    // makeTrio fills these by position, so their order must match its braces.
    std::unique_ptr<SignedInClient> asker, target, other;
    bool ok() const {
        // The null checks come first because the right half dereferences the pointers. Tests check
        // this before any userId() call.
        return asker && target && other && asker->ok() && target->ok() && other->ok();
    }
};

} // namespace

// QtTest calls initTestCase first, then the other slots in declaration order. A slot with a _data
// partner runs once per row of that table. The tests share one harness, so each makes a fresh trio
// and counts rows picked by the ids of its own users; a fixed expected count such as 1 then holds
// whatever earlier tests left behind.
class SocialGraphPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void followCases_data();
    void followCases();
    void proceduresActOnlyForTheCaller();
    void countersFollowTheRows();
    void requestStreamReachesTheFollowedOnly();
    void othersPrivateRowsStayPrivate_data();
    void othersPrivateRowsStayPrivate();
    void permissionQuestionsUseTheOwnersSettings();
    void blockedPairsAreHiddenFromEachOther();
    void signedOutReaderGetsThePublicListOnly();
    void dismissalsAreTheirMakersOnly();
    void privacyMapHoldsOnlyTheSwitches();
    void followerPairsEmbedTheFollower();
    void helpersAnswerOnlyForTheCaller_data();
    void helpersAnswerOnlyForTheCaller();
    void lockInSettingsAloneStillHoldsFollows();

private:
    // The clients keep working against this harness. They are locals of the tests, so they are
    // gone before this member is destroyed.
    BackendHarness harness;
    // The one account made the slow way (hashing its password); the others take its hash.
    BackendHarness::User passwordTemplate;

    Trio makeTrio(bool targetLocked);
    std::unique_ptr<SignedInClient> makeUser(const QString& tag);
    QJsonValue rpc(SignedInClient& who, const QString& fn, const QJsonObject& args = {});
    QJsonArray adminRows(const QString& pathAndQuery);
    QJsonArray read(SignedInClient& who, const QString& table, const QString& column,
                    const QString& value);
};

void SocialGraphPoliciesTest::initTestCase() {
    // Done before the first user or client is made, so that what they keep in the secure store
    // goes to memory from the start.
    halvio::SecureStore::useInMemoryBackend();
    // A failed check here makes QtTest skip the test functions altogether, so they may assume a
    // running backend and a valid template.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    passwordTemplate = harness.createUser(u"template"_s);
    QVERIFY(passwordTemplate.valid());
}

// Seeds one account through the fixture procedure and signs it in. Nothing is asserted here,
// because QVERIFY returns without a value and so does not fit a function that returns one. A
// failed seeding leaves the user empty, and the caller finds out through Trio::ok().
std::unique_ptr<SignedInClient> SocialGraphPoliciesTest::makeUser(const QString& tag) {
    const QJsonArray rows =
        harness
            .adminRest("POST", u"/rest/v1/rpc/fixture_seed_users"_s,
                       QJsonObject{{u"p_tag"_s, tag},
                                   {u"p_names"_s, QJsonArray{QString(u"مستخدم "_s + tag)}},
                                   {u"p_like"_s, passwordTemplate.id}})
            .toArray();
    BackendHarness::User user;
    // One name was sent, so exactly one row is expected back. The seeded account takes the
    // template's password hash, which is why the default password signs it in.
    if (rows.size() == 1)
        user = {rows.first()[u"id"_s].toString(), rows.first()[u"email"_s].toString(),
                BackendHarness::defaultPassword()};
    return std::make_unique<SignedInClient>(harness, user);
}

// Makes three unrelated users: no follows, blocks or mutes exist between them until a test adds
// some.
Trio SocialGraphPoliciesTest::makeTrio(bool targetLocked) {
    Trio t{makeUser(u"asker"_s), makeUser(u"target"_s), makeUser(u"other"_s)};
    // ok() is tested first because the path needs the target's id. The lock is written to the
    // profile row with admin access; lockInSettingsAloneStillHoldsFollows covers a lock held in
    // user_settings instead.
    if (t.ok() && targetLocked)
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + t.target->userId(),
                          QJsonObject{{u"profile_locked"_s, true}});
    return t;
}

// Calls a procedure as the given user and returns its JSON. A failed call is logged and becomes
// Undefined, which turns into an empty object, array or string when converted. For that reason
// tests that expect a refusal read success with toBool(true): a call that failed outright then
// counts as true and fails the comparison with false.
QJsonValue SocialGraphPoliciesTest::rpc(SignedInClient& who, const QString& fn,
                                        const QJsonObject& args) {
    // who is a reference, so the arrow is SignedInClient's own operator and leads to the client
    // inside. The tests write (*t.asker)-> for the same reason: the star unwraps the unique_ptr,
    // and the arrow then reaches the client.
    const auto out = await(who->rpc(fn, args).execute());
    if (!out.ok()) {
        qWarning() << fn << out.describe();
        return QJsonValue::Undefined;
    }
    return out.value->data;
}

// Reads with the harness's admin access, to tell what is stored apart from what a given user is
// shown. The argument is the table name with its PostgREST filters, without the /rest/v1/ prefix.
QJsonArray SocialGraphPoliciesTest::adminRows(const QString& pathAndQuery) {
    return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
}

// Selects the rows whose column equals the value, as that user sees them. An error and an empty
// answer both give an empty array, since a hidden row may show up as either. Tests therefore pair
// such a check with a read that must find the row, or with adminRows.
QJsonArray SocialGraphPoliciesTest::read(SignedInClient& who, const QString& table,
                                         const QString& column, const QString& value) {
    const auto out = await(who->from(table).select(u"*"_s).eq(column, value).execute());
    return out.ok() ? out.value->data.toArray() : QJsonArray();
}

void SocialGraphPoliciesTest::followCases_data() {
    // The values streamed into each row below must follow the order of these columns, and their
    // types must match exactly for QFETCH to find them.
    QTest::addColumn<bool>("locked");
    // asker: request, cancel; target: accept, reject, block, back (follows the asker).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("row"); // the asker's follows row status, "" for none
    QTest::addColumn<bool>("pair");   // an active followers pair asker -> target
    QTest::addColumn<QString>("askerSees");
    QTest::addColumn<QString>("targetSees");
    QTest::addColumn<int>("targetPending"); // rows of get_pending_follow_requests for the target

    const QStringList req{u"request"_s};
    // Following is one-way: the asker sees accepted while the target, who never asked, still sees
    // not_following.
    QTest::newRow("open profile: accepted at once")
        << false << req << u"accepted"_s << true << u"accepted"_s << u"not_following"_s << 0;
    QTest::newRow("locked profile: a request waits")
        << true << req << u"pending"_s << false << u"pending"_s << u"not_following"_s << 1;
    QTest::newRow("locked profile: accepted")
        << true << QStringList{u"request"_s, u"accept"_s} << u"accepted"_s << true << u"accepted"_s
        << u"not_following"_s << 0;
    // A refusal keeps the row with the status rejected rather than deleting it, so the asker sees
    // the refusal and the target's waiting list is empty again.
    QTest::newRow("locked profile: refused")
        << true << QStringList{u"request"_s, u"reject"_s} << u"rejected"_s << false << u"rejected"_s
        << u"not_following"_s << 0;
    // Asking again turns the refused row back to pending; the target has one waiting request, not
    // two.
    QTest::newRow("refused, then asked again")
        << true << QStringList{u"request"_s, u"reject"_s, u"request"_s} << u"pending"_s << false
        << u"pending"_s << u"not_following"_s << 1;
    // Withdrawing removes the row, unlike a refusal, so the status returns to not_following and
    // the asker's row is expected as an empty string.
    QTest::newRow("locked profile: request withdrawn")
        << true << QStringList{u"request"_s, u"cancel"_s} << QString() << false
        << u"not_following"_s << u"not_following"_s << 0;
    QTest::newRow("open profile: unfollowed")
        << false << QStringList{u"request"_s, u"cancel"_s} << QString() << false
        << u"not_following"_s << u"not_following"_s << 0;
    // The target blocks, and the asker's waiting row must go with it although nobody answered the
    // request.
    QTest::newRow("block during a pending request")
        << true << QStringList{u"request"_s, u"block"_s} << QString() << false << u"not_following"_s
        << u"not_following"_s << 0;
    // Here back makes the target follow the asker as well, so two accepted rows exist when the
    // block arrives. followCases checks the reverse row separately.
    QTest::newRow("block ends the follows of both directions")
        << false << QStringList{u"request"_s, u"back"_s, u"block"_s} << QString() << false
        << u"not_following"_s << u"not_following"_s << 0;
    // The late accept must still answer with a proper object, but it may not bring a follow back
    // to life.
    QTest::newRow("accept of a request that was withdrawn")
        << true << QStringList{u"request"_s, u"cancel"_s, u"accept"_s} << QString() << false
        << u"not_following"_s << u"not_following"_s << 0;
}

// Plays the steps of one row in order, then compares the outcome from four angles: the stored
// rows, the procedures of both sides, the asker's relations view, and what each user can read
// directly.
void SocialGraphPoliciesTest::followCases() {
    QFETCH(bool, locked);
    QFETCH(QStringList, steps);
    QFETCH(QString, row);
    QFETCH(bool, pair);
    QFETCH(QString, askerSees);
    QFETCH(QString, targetSees);
    QFETCH(int, targetPending);

    Trio t = makeTrio(locked);
    QVERIFY(t.ok());
    // Throughout the tests a is the asker's id and b the target's. They are read after ok(), which
    // guards the pointers.
    const QString a = t.asker->userId(), b = t.target->userId();
    for (const QString& step : steps) {
        QJsonValue answer;
        // Each step picks the acting client as well as the arguments: request and cancel run as
        // the asker, the rest as the target. A step name that matches no branch leaves answer
        // null, and the isObject check below fails with that name.
        if (step == u"request"_s)
            answer = rpc(*t.asker, u"send_follow_request"_s, {{u"p_following_id"_s, b}});
        else if (step == u"cancel"_s)
            answer = rpc(*t.asker, u"cancel_follow"_s, {{u"p_following_id"_s, b}});
        else if (step == u"back"_s)
            answer = rpc(*t.target, u"send_follow_request"_s, {{u"p_following_id"_s, a}});
        else if (step == u"accept"_s || step == u"reject"_s)
            answer = rpc(*t.target, u"respond_to_follow_request"_s,
                         {{u"p_follower_id"_s, a}, {u"p_action"_s, step}});
        else if (step == u"block"_s) {
            // A block is a plain insert by the target, not a procedure. It gives no answer object,
            // so the branch checks its own outcome and skips the checks after the chain.
            const auto out =
                await((*t.target)
                          ->from(u"blocks"_s)
                          .insert(QJsonObject{{u"user_id"_s, b}, {u"blocked_user_id"_s, a}})
                          .execute());
            QVERIFY2(out.ok(), qPrintable(out.describe()));
            continue;
        }
        QVERIFY2(answer.isObject(), qPrintable(step));
        // Just the shape is checked, not the value of success, because a step may rightly have
        // nothing to do, such as accepting a withdrawn request. The final state decides the case.
        QVERIFY(answer.toObject().value(u"success"_s).isBool());
        QVERIFY(!answer.toObject().value(u"message"_s).toString().isEmpty());
    }

    // An absent row is compared as an empty string, the same form the table uses. The emptiness
    // test also keeps first() off an empty array.
    const QJsonArray rows = adminRows(u"follows?follower_id=eq.%1&following_id=eq.%2"_s.arg(a, b));
    QCOMPARE(rows.isEmpty() ? QString() : rows.first().toObject().value(u"status"_s).toString(),
             row);
    // A pair that has ended may still be stored with unfollowed_at set, so the filter on null
    // keeps the active ones. A pending or rejected follow must have no active pair.
    const QJsonArray pairs = adminRows(
        u"followers?follower_id=eq.%1&following_id=eq.%2&unfollowed_at=is.null"_s.arg(a, b));
    QCOMPARE(!pairs.isEmpty(), pair);
    // Expects the reverse follow to be gone. This holds because the one case with back also ends
    // in a block; a new case that uses back without a block would need its own expectation.
    if (steps.contains(u"back"_s))
        QVERIFY(adminRows(u"follows?follower_id=eq.%1&following_id=eq.%2"_s.arg(b, a)).isEmpty());

    // The answer is about the caller's follow of p_user_id, so swapping the caller and the
    // argument asks about the other direction.
    QCOMPARE(rpc(*t.asker, u"get_follow_status"_s, {{u"p_user_id"_s, b}}).toString(), askerSees);
    QCOMPARE(rpc(*t.target, u"get_follow_status"_s, {{u"p_user_id"_s, a}}).toString(), targetSees);
    QCOMPARE(rpc(*t.target, u"get_follow_status"_s, {{u"p_user_id"_s, b}}).toString(), u"self"_s);
    QCOMPARE(rpc(*t.target, u"get_pending_follow_requests"_s).toArray().size(), targetPending);
    // The trio is fresh, so the asker is the sole possible follower and the count is 1 or 0.
    QCOMPARE(rpc(*t.target, u"get_accepted_followers"_s).toArray().size(),
             row == u"accepted"_s ? 1 : 0);
    // Compared with pair and not with row: a pending or rejected request does not count as
    // following.
    QCOMPARE(rpc(*t.asker, u"is_following"_s, {{u"p_user_id"_s, b}}).toBool(), pair);
    // The caller's own relations view: the asker's row, and nothing of it for anyone else.
    const QJsonArray own = read(*t.asker, u"follow_status"_s, u"user_id"_s, b);
    // In this view user_id is the followed person and the follower is implied by who reads. A
    // rejected row must show here too, as rejected.
    QCOMPARE(own.isEmpty() ? QString() : own.first()[u"status"_s].toString(), row);
    QVERIFY(read(*t.other, u"follow_status"_s, u"user_id"_s, b).isEmpty());

    // Both sides read their row; the third user reads neither the row nor an ended pair.
    QCOMPARE(read(*t.asker, u"follows"_s, u"following_id"_s, b).size(), row.isEmpty() ? 0 : 1);
    QCOMPARE(read(*t.target, u"follows"_s, u"follower_id"_s, a).size(), row.isEmpty() ? 0 : 1);
    QCOMPARE(read(*t.other, u"follows"_s, u"follower_id"_s, a).size(), 0);
    // The two tables differ for a third user: the request row stays hidden, whereas an active
    // followers pair can be read by others.
    QCOMPARE(read(*t.other, u"followers"_s, u"follower_id"_s, a).size(), pair ? 1 : 0);
}

void SocialGraphPoliciesTest::proceduresActOnlyForTheCaller() {
    // The target is locked so that the request stays pending and there is something left for the
    // wrong person to answer.
    Trio t = makeTrio(true);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    rpc(*t.asker, u"send_follow_request"_s, {{u"p_following_id"_s, b}});

    // Someone else cannot answer the request that waits for the target.
    const QJsonObject answer = rpc(*t.other, u"respond_to_follow_request"_s,
                                   {{u"p_follower_id"_s, a}, {u"p_action"_s, u"accept"_s}})
                                   .toObject();
    QCOMPARE(answer.value(u"success"_s).toBool(true), false);
    // The answer alone does not prove that nothing happened; the request must still be waiting.
    QCOMPARE(rpc(*t.target, u"get_pending_follow_requests"_s).toArray().size(), 1);
    // Nor can the asker accept their own request, or use an action the model does not know.
    QCOMPARE(rpc(*t.asker, u"respond_to_follow_request"_s,
                 {{u"p_follower_id"_s, a}, {u"p_action"_s, u"accept"_s}})
                 .toObject()
                 .value(u"success"_s)
                 .toBool(true),
             false);
    QCOMPARE(rpc(*t.target, u"respond_to_follow_request"_s,
                 {{u"p_follower_id"_s, a}, {u"p_action"_s, u"delete"_s}})
                 .toObject()
                 .value(u"success"_s)
                 .toBool(true),
             false);
    // The accepted status cannot be written past the lock by the asker.
    const auto forced = await((*t.asker)
                                  ->from(u"follows"_s)
                                  .update(QJsonObject{{u"status"_s, u"accepted"_s}})
                                  .eq(u"follower_id"_s, a)
                                  .execute());
    // The update may come back as an error or as a success that touched no row. Both are fine, so
    // the outcome is dropped and the stored status is what counts.
    Q_UNUSED(forced);
    // first() needs a row to exist; the pending request counted above supplies it.
    QCOMPARE(adminRows(u"follows?follower_id=eq.%1"_s.arg(a)).first().toObject().value(u"status"_s),
             QJsonValue(u"pending"_s));
    // Suggestions only for the caller.
    const auto foreign =
        await((*t.other)
                  ->rpc(u"suggest_follows"_s, QJsonObject{{u"p_user"_s, a}, {u"p_limit"_s, 10}})
                  .execute());
    // Naming another user as p_user must fail the whole call. An empty list would not do here.
    QVERIFY(!foreign.ok());
    const QJsonValue own =
        rpc(*t.other, u"suggest_follows"_s, {{u"p_user"_s, t.other->userId()}, {u"p_limit"_s, 10}});
    // A failed call gives Undefined, which is not an array. Without this check the loop below
    // would run zero times and pass.
    QVERIFY(own.isArray());
    for (const QJsonValue& v : own.toArray())
        QVERIFY(v.toObject().value(u"id"_s).toString() != t.other->userId());
}

void SocialGraphPoliciesTest::countersFollowTheRows() {
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    rpc(*t.asker, u"send_follow_request"_s, {{u"p_following_id"_s, b}});
    rpc(*t.other, u"send_follow_request"_s, {{u"p_following_id"_s, b}});
    // Returns the one statistics row of a user as the given reader sees it. An error, no row or
    // several rows give an empty object, whose counts read as 0.
    auto stats = [&](SignedInClient& who, const QString& id) {
        const auto out =
            await(who->from(u"follow_stats"_s).select(u"*"_s).eq(u"user_id"_s, id).execute());
        return out.ok() && out.value->data.toArray().size() == 1
                   ? out.value->data.toArray().first().toObject()
                   : QJsonObject();
    };
    // The asker and the other user both follow the target, hence 2. The asker follows one person,
    // hence 1 on the next line.
    QCOMPARE(stats(*t.asker, b).value(u"followers_count"_s).toInt(), 2);
    QCOMPARE(stats(*t.asker, a).value(u"following_count"_s).toInt(), 1);
    // The same count is also kept on the profile row, so both places are checked, before and after
    // the unfollow.
    QCOMPARE(adminRows(u"profiles?id=eq."_s + b).first().toObject().value(u"followers_count"_s),
             QJsonValue(2));
    rpc(*t.asker, u"cancel_follow"_s, {{u"p_following_id"_s, b}});
    // One of the two followers has left, so 2 becomes 1. The remaining follower does the reading,
    // which shows that the count is not tied to the one who left.
    QCOMPARE(stats(*t.other, b).value(u"followers_count"_s).toInt(), 1);
    QCOMPARE(adminRows(u"profiles?id=eq."_s + b).first().toObject().value(u"followers_count"_s),
             QJsonValue(1));

    // Waiting requests are counted for their owner only.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + a,
                      QJsonObject{{u"profile_locked"_s, true}});
    // The asker's profile has just been locked, so this request waits instead of being accepted.
    // The owner then counts 1, while the third user gets 0 for the same profile.
    rpc(*t.target, u"send_follow_request"_s, {{u"p_following_id"_s, a}});
    QCOMPARE(stats(*t.asker, a).value(u"pending_requests_count"_s).toInt(), 1);
    QCOMPARE(stats(*t.other, a).value(u"pending_requests_count"_s).toInt(), 0);
}

void SocialGraphPoliciesTest::requestStreamReachesTheFollowedOnly() {
    Trio t = makeTrio(true);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    QObject context;
    // Both callbacks write to these locals by reference, so the locals have to outlive the waits
    // below.
    QJsonArray targetRows, otherRows;
    // The arrays are empty from the start, so they cannot tell a delivered empty list from no
    // delivery yet. The counters can.
    int targetEmits = 0, otherEmits = 0;
    (*t.target)->from(u"follows"_s).stream({u"id"_s}).listen(&context, [&](const QJsonArray& r) {
        targetRows = r;
        ++targetEmits;
    });
    (*t.other)->from(u"follows"_s).stream({u"id"_s}).listen(&context, [&](const QJsonArray& r) {
        otherRows = r;
        ++otherEmits;
    });
    // Both streams must have delivered their first list before the request is sent. Otherwise the
    // row could arrive with the initial read, and the test would say nothing about live changes.
    QVERIFY(halvio::test::waitFor([&] { return targetEmits > 0 && otherEmits > 0; }, 15000));
    rpc(*t.asker, u"send_follow_request"_s, {{u"p_following_id"_s, b}});
    QVERIFY(halvio::test::waitFor(
        [&] {
            // Each delivery replaces the whole list, so the check is for exactly one row, made by
            // the asker.
            return targetRows.size() == 1 &&
                   targetRows.first().toObject().value(u"follower_id"_s).toString() == a;
        },
        15000));
    // That something does not arrive cannot be awaited, so the list is watched for 1.5 seconds.
    // The watch starts after the target has received the row, when the change has already gone
    // out.
    QVERIFY(halvio::test::staysTrue([&] { return otherRows.isEmpty(); },
                                    std::chrono::milliseconds(1500)));
}

void SocialGraphPoliciesTest::othersPrivateRowsStayPrivate_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("ownerColumn");
    // Each row names a table and the column that holds the owner of a record. The test body writes
    // as the asker and looks as the third user, who takes no part in the record.
    QTest::newRow("mutes of a user") << u"mute_users"_s << u"user_id"_s;
    QTest::newRow("post mutes") << u"mute_post_users"_s << u"user_id"_s;
    QTest::newRow("story mutes") << u"mute_story_users"_s << u"user_id"_s;
    QTest::newRow("video mutes") << u"mute_video_users"_s << u"user_id"_s;
    QTest::newRow("blocks between others") << u"blocks"_s << u"user_id"_s;
    QTest::newRow("settings row") << u"user_settings"_s << u"user_id"_s;
    QTest::newRow("dismissed suggestions") << u"dismissed_suggestions"_s << u"user_id"_s;
}

void SocialGraphPoliciesTest::othersPrivateRowsStayPrivate() {
    QFETCH(QString, table);
    QFETCH(QString, ownerColumn);
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    // The settings row has no second person in it, so it takes a branch of its own and is written
    // with admin access.
    if (table == u"user_settings"_s) {
        harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                          QJsonObject{{u"user_id"_s, a}, {u"privacy_messages"_s, u"none"_s}});
    } else {
        // The column of the second person depends on the table: blocked_user_id for blocks,
        // dismissed_user_id for dismissed_suggestions, and muted_user_id for the four mute tables.
        const QString other = table == u"blocks"_s                  ? u"blocked_user_id"_s
                              : table == u"dismissed_suggestions"_s ? u"dismissed_user_id"_s
                                                                    : u"muted_user_id"_s;
        const auto out = await(
            (*t.asker)->from(table).insert(QJsonObject{{ownerColumn, a}, {other, b}}).execute());
        QVERIFY2(out.ok(), qPrintable(out.describe()));
    }
    // The owner must see the row first; an empty read by the third user then means hidden, not
    // missing.
    QVERIFY(!read(*t.asker, table, ownerColumn, a).isEmpty());
    QVERIFY(read(*t.other, table, ownerColumn, a).isEmpty());
    // Nor can the third user remove it.
    await((*t.other)->from(table).remove().eq(ownerColumn, a).execute());
    // Under row rules a delete that matches no visible row can succeed without removing anything,
    // so its outcome is ignored and the row is looked up with admin access.
    QVERIFY(!adminRows(table + u"?"_s + ownerColumn + u"=eq."_s + a).isEmpty());
}

void SocialGraphPoliciesTest::permissionQuestionsUseTheOwnersSettings() {
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, b},
                                  {u"privacy_messages"_s, u"followers"_s},
                                  {u"privacy_comments"_s, u"none"_s}});
    // The owner admits followers and the asker is not one yet. The profile is open, so the request
    // on the next line is accepted at once and the same question turns true.
    QCOMPARE(rpc(*t.asker, u"can_message_user"_s, {{u"p_recipient_id"_s, b}}), QJsonValue(false));
    rpc(*t.asker, u"send_follow_request"_s, {{u"p_following_id"_s, b}});
    QCOMPARE(rpc(*t.asker, u"can_message_user"_s, {{u"p_recipient_id"_s, b}}), QJsonValue(true));
    QCOMPARE(rpc(*t.other, u"can_message_user"_s, {{u"p_recipient_id"_s, b}}), QJsonValue(false));
    // The asker follows the target by now, but none shuts out followers as well. The owner is
    // exempt from their own setting, as the next check shows.
    QCOMPARE(rpc(*t.asker, u"can_comment_on_any_post"_s, {{u"p_post_author_id"_s, b}}),
             QJsonValue(false));
    QCOMPARE(rpc(*t.target, u"can_comment_on_any_post"_s, {{u"p_post_author_id"_s, b}}),
             QJsonValue(true));
    // This test sets nothing for the asker, so the answer comes from the defaults, which let a
    // stranger write.
    QCOMPARE(rpc(*t.other, u"can_message_user"_s, {{u"p_recipient_id"_s, a}}), QJsonValue(true));
}

void SocialGraphPoliciesTest::blockedPairsAreHiddenFromEachOther() {
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    // single() makes the answer one object instead of an array, so the new id can be read
    // directly. A failed insert gives an empty string, which the check after the two calls
    // catches.
    auto post = [&](SignedInClient& who) {
        const auto out = await(who->from(u"posts"_s)
                                   .insert(QJsonObject{{u"user_id"_s, who.userId()},
                                                       {u"content"_s, u"منشور للاختبار"_s}})
                                   .select(u"id"_s)
                                   .single()
                                   .execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    };
    // Both posts are made before the block, so what is tested is the hiding of rows that already
    // exist.
    const QString postA = post(*t.asker), postB = post(*t.target);
    QVERIFY(!postA.isEmpty() && !postB.isEmpty());
    QVERIFY(await((*t.asker)
                      ->from(u"blocks"_s)
                      .insert(QJsonObject{{u"user_id"_s, a}, {u"blocked_user_id"_s, b}})
                      .execute())
                .ok());
    // One row, written by the asker alone, hides profiles and posts in both directions.
    QVERIFY(read(*t.asker, u"profiles"_s, u"id"_s, b).isEmpty());
    QVERIFY(read(*t.target, u"profiles"_s, u"id"_s, a).isEmpty());
    QVERIFY(read(*t.asker, u"posts"_s, u"id"_s, postB).isEmpty());
    QVERIFY(read(*t.target, u"posts"_s, u"id"_s, postA).isEmpty());
    // The third user still sees both sides, so the rows were hidden for the pair and not removed.
    QCOMPARE(read(*t.other, u"profiles"_s, u"id"_s, a).size(), 1);
    QCOMPARE(read(*t.other, u"posts"_s, u"id"_s, postB).size(), 1);
    // A follow across the block is refused; the blocker's list still names the person.
    QCOMPARE(rpc(*t.target, u"send_follow_request"_s, {{u"p_following_id"_s, a}})
                 .toObject()
                 .value(u"success"_s)
                 .toBool(true),
             false);
    const QJsonArray blocked = rpc(*t.asker, u"get_my_blocked_users"_s).toArray();
    QCOMPARE(blocked.size(), 1);
    QCOMPARE(blocked.first().toObject().value(u"blocked_user_id"_s).toString(), b);
    // The list's fallback read embeds the blocked person's profile by the pair's own column
    // (the profile itself stays hidden across the block).
    const auto pairs =
        await((*t.asker)
                  ->from(u"blocks"_s)
                  .select(u"blocked_user_id,profiles:blocked_user_id(name,avatar_url)"_s)
                  .eq(u"user_id"_s, a)
                  .execute());
    QVERIFY2(pairs.ok(), qPrintable(pairs.describe()));
    QCOMPARE(pairs.value->data.toArray().size(), 1);
    const QJsonObject pair = pairs.value->data.toArray().first().toObject();
    QCOMPARE(pair.value(u"blocked_user_id"_s).toString(), b);
    // The profile's own row rules apply to the embedded part too, so just the presence of the key
    // is required, not a value under it.
    QVERIFY(pair.contains(u"profiles"_s));
    // A second block of the same pair is refused as a duplicate, and one delete lifts it.
    QVERIFY(!await((*t.asker)
                       ->from(u"blocks"_s)
                       .insert(QJsonObject{{u"user_id"_s, a}, {u"blocked_user_id"_s, b}})
                       .execute())
                 .ok());
    QVERIFY(await((*t.asker)
                      ->from(u"blocks"_s)
                      .remove()
                      .eq(u"user_id"_s, a)
                      .eq(u"blocked_user_id"_s, b)
                      .execute())
                .ok());
    // Lifting the block needs no other repair: the profile is readable again at once.
    QCOMPARE(read(*t.asker, u"profiles"_s, u"id"_s, b).size(), 1);
}

void SocialGraphPoliciesTest::signedOutReaderGetsThePublicListOnly() {
    Trio t = makeTrio(true);
    QVERIFY(t.ok());
    // A client straight from the harness, with no user signed in.
    auto anon = harness.makeClient();
    const auto list = await(
        anon->rpc(u"suggest_follows_for_new_user"_s, QJsonObject{{u"p_limit"_s, 500}}).execute());
    QVERIFY2(list.ok(), qPrintable(list.describe()));
    const QJsonArray rows = list.value->data.toArray();
    // The asker and the other user have open profiles, so the list should have entries. An empty
    // one would let the loop below pass without checking a row.
    QVERIFY(!rows.isEmpty());
    // 500 were asked for, so this shows that the server caps the list itself, whatever p_limit
    // says.
    QVERIFY(rows.size() <= 50);
    for (const QJsonValue& v : rows) {
        const QJsonObject r = v.toObject();
        QVERIFY(r.value(u"id"_s).toString() != t.target->userId()); // locked
        QVERIFY(!r.contains(u"email"_s) && !r.contains(u"bio"_s));
        // Qt holds JSON numbers as doubles, so this means a number is present, not null or text.
        QVERIFY(r.value(u"followers_count"_s).isDouble());
    }
    const auto profiles = await(anon->from(u"profiles"_s).select(u"id"_s).limit(1).execute());
    // Either form is accepted: the read may be refused outright or give no rows.
    QVERIFY(!profiles.ok() || profiles.value->data.toArray().isEmpty());
    const auto follow = await(
        anon->rpc(u"send_follow_request"_s, QJsonObject{{u"p_following_id"_s, t.asker->userId()}})
            .execute());
    // The call itself must fail. A signed-in user who is refused gets a normal answer with success
    // set to false instead.
    QVERIFY(!follow.ok());
}

void SocialGraphPoliciesTest::dismissalsAreTheirMakersOnly() {
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId(), c = t.other->userId();
    // Returns the outcome rather than checking it, because most calls below expect a refusal.
    auto dismiss = [&](SignedInClient& who, const QJsonObject& row) {
        return await(who->from(u"dismissed_suggestions"_s).insert(row).execute());
    };
    // The maker is the caller even when the row does not say so.
    QVERIFY(dismiss(*t.asker, {{u"dismissed_user_id"_s, b}}).ok());
    const QJsonArray rows = adminRows(u"dismissed_suggestions?user_id=eq."_s + a);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()[u"dismissed_user_id"_s].toString(), b);
    // Once per pair, never in someone else's name, never oneself.
    const auto twice = dismiss(*t.asker, {{u"dismissed_user_id"_s, b}});
    QVERIFY(!twice.ok());
    // The pair (asker, other) is not stored yet, so this refusal cannot come from the duplicate
    // rule. It has to come from writing under another user's id.
    QVERIFY(!dismiss(*t.other, {{u"user_id"_s, a}, {u"dismissed_user_id"_s, c}}).ok());
    QVERIFY(!dismiss(*t.asker, {{u"dismissed_user_id"_s, a}}).ok());
    // One row went in and three attempts were refused, so the count is still 1.
    QCOMPARE(adminRows(u"dismissed_suggestions?user_id=eq."_s + a).size(), 1);
    // The maker takes it back.
    QVERIFY(await((*t.asker)
                      ->from(u"dismissed_suggestions"_s)
                      .remove()
                      .eq(u"dismissed_user_id"_s, b)
                      .execute())
                .ok());
    // The delete named just the dismissed person and left it to the row rules to confine it to the
    // caller's own rows.
    QVERIFY(adminRows(u"dismissed_suggestions?user_id=eq."_s + a).isEmpty());
    auto anon = harness.makeClient();
    // The pair was deleted above, so the insert cannot fail as a duplicate; it has to fail because
    // nobody is signed in.
    QVERIFY(!await(anon->from(u"dismissed_suggestions"_s)
                       .insert(QJsonObject{{u"user_id"_s, a}, {u"dismissed_user_id"_s, b}})
                       .execute())
                 .ok());
}

void SocialGraphPoliciesTest::privacyMapHoldsOnlyTheSwitches() {
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString b = t.target->userId();
    // font_scale and notify_creators are filled in on purpose: they are in the same row but are
    // not privacy switches, so they must not come back. The two switches that are set let the test
    // check values as well as names.
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, b},
                                  {u"privacy_messages"_s, u"followers"_s},
                                  {u"show_email"_s, true},
                                  {u"font_scale"_s, u"large"_s},
                                  {u"notify_creators"_s, QJsonArray{t.other->userId()}}});
    const QJsonValue answer = rpc(*t.asker, u"get_privacy_settings"_s, {{u"p_user_id"_s, b}});
    QCOMPARE(answer.toArray().size(), 1);
    const QJsonObject map = answer.toArray().first().toObject();
    // The whole key set is compared, so one key too many fails just as a missing one does. The
    // list is in sorted order to match keys after sort(); a new switch has to be added at its
    // alphabetical place.
    const QStringList expected{
        u"notify_follow_accept"_s, u"notify_mentions"_s,   u"privacy_comments"_s,
        u"privacy_messages"_s,     u"privacy_reactions"_s, u"privacy_stories"_s,
        u"profile_locked"_s,       u"show_email"_s,        u"show_last_seen"_s,
        u"show_online_status"_s,   u"show_phone_number"_s};
    QStringList keys = map.keys();
    keys.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(map[u"privacy_messages"_s].toString(), u"followers"_s);
    QCOMPARE(map[u"show_email"_s].toBool(), true);
    // A blocked pair learns nothing, either way round; nor does a signed-out reader.
    QVERIFY(
        await((*t.target)
                  ->from(u"blocks"_s)
                  .insert(QJsonObject{{u"user_id"_s, b}, {u"blocked_user_id"_s, t.asker->userId()}})
                  .execute())
            .ok());
    // The target blocked the asker, and the same question that gave one row before now gives none.
    // The third user's count on the next line shows that the settings row itself is still there.
    QCOMPARE(rpc(*t.asker, u"get_privacy_settings"_s, {{u"p_user_id"_s, b}}).toArray().size(), 0);
    QCOMPARE(rpc(*t.other, u"get_privacy_settings"_s, {{u"p_user_id"_s, b}}).toArray().size(), 1);
    auto anon = harness.makeClient();
    const auto signedOut =
        await(anon->rpc(u"get_privacy_settings"_s, QJsonObject{{u"p_user_id"_s, b}}).execute());
    QVERIFY(!signedOut.ok() || signedOut.value->data.toArray().isEmpty());
}

void SocialGraphPoliciesTest::followerPairsEmbedTheFollower() {
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    // Success is checked here because the pair read below exists only if the open profile accepted
    // the follow at once.
    QCOMPARE(rpc(*t.asker, u"send_follow_request"_s, {{u"p_following_id"_s, b}})
                 .toObject()[u"success"_s]
                 .toBool(),
             true);
    // The part after the exclamation mark names the foreign key to follow, so the embedded profile
    // is that of the follower and not of the followed user. The word before the colon is the key
    // it gets in the answer.
    const auto out = await((*t.other)
                               ->from(u"followers"_s)
                               .select(u"follower:profiles!followers_follower_id_fkey(id,name,"
                                       "avatar_url,created_at)"_s)
                               .eq(u"following_id"_s, b)
                               .execute());
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    const QJsonArray rows = out.value->data.toArray();
    QCOMPARE(rows.size(), 1);
    const QJsonObject follower = rows.first()[u"follower"_s].toObject();
    // The id tells the two ends of the pair apart: embedding through the wrong column would give b
    // here.
    QCOMPARE(follower[u"id"_s].toString(), a);
    QVERIFY(follower.contains(u"created_at"_s) && follower.contains(u"avatar_url"_s));
}

// The asker blocked the target and the target muted the asker; the helpers the policies use are
// asked through /rest/v1/rpc about that pair. A third user learns nothing of either, the muted
// asker does not learn who muted them, and each side still asks about itself.
void SocialGraphPoliciesTest::helpersAnswerOnlyForTheCaller_data() {
    QTest::addColumn<QString>("caller"); // "asker", "target", "other"
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QStringList>("args"); // name=who ("asker", "target", "other")
    // True means the call succeeds and returns true; false means it is refused with an error, not
    // answered with false.
    QTest::addColumn<bool>("answered");

    QTest::newRow("third user asks about a block")
        << u"other"_s << u"is_blocked_between"_s << QStringList{u"a=asker"_s, u"b=target"_s}
        << false;
    // The second side is left out, so the helper has to take it from the caller. The same holds
    // for the viewer in the mute case below, whereas the refused cases name someone else.
    QTest::newRow("one side asks about its block")
        << u"target"_s << u"is_blocked_between"_s << QStringList{u"a=asker"_s} << true;
    QTest::newRow("muted user asks who muted them")
        << u"asker"_s << u"is_post_author_muted"_s
        << QStringList{u"author=asker"_s, u"viewer=target"_s} << false;
    QTest::newRow("viewer asks about its own mute")
        << u"target"_s << u"is_post_author_muted"_s << QStringList{u"author=asker"_s} << true;
    QTest::newRow("third user asks who follows whom")
        << u"other"_s << u"is_follower"_s << QStringList{u"author=target"_s, u"viewer=asker"_s}
        << false;
    QTest::newRow("third user asks whether an account is active")
        << u"other"_s << u"is_account_active"_s << QStringList{u"uid=target"_s} << false;
}

void SocialGraphPoliciesTest::helpersAnswerOnlyForTheCaller() {
    QFETCH(QString, caller);
    QFETCH(QString, fn);
    QFETCH(QStringList, args);
    QFETCH(bool, answered);

    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    // Every row of the table starts from the same block and mute, so a refusal cannot be explained
    // by there being nothing to find.
    QVERIFY(await((*t.asker)
                      ->from(u"blocks"_s)
                      .insert(QJsonObject{{u"user_id"_s, a}, {u"blocked_user_id"_s, b}})
                      .execute())
                .ok());
    QVERIFY(await((*t.target)
                      ->from(u"mute_post_users"_s)
                      .insert(QJsonObject{{u"user_id"_s, b}, {u"muted_user_id"_s, a}})
                      .execute())
                .ok());
    // Maps a name from the table to its client; anything but asker or target means the third user.
    // The return type is spelled out because a lambda would otherwise return by value and try to
    // copy the client.
    const auto who = [&](const QString& name) -> SignedInClient& {
        return name == u"asker" ? *t.asker : name == u"target" ? *t.target : *t.other;
    };
    // Splits each argument at the equals sign: "author=asker" becomes the key author with the
    // asker's user id as its value.
    QJsonObject body;
    for (const QString& arg : args)
        body.insert(arg.section(u'=', 0, 0), who(arg.section(u'=', 1)).userId());
    const auto out = await(who(caller)->rpc(fn, body).execute());
    QCOMPARE(out.ok(), answered);
    // Both answered cases ask about something that does exist, the block or the mute, so the
    // expected value is true.
    if (answered)
        QCOMPARE(out.value->data, QJsonValue(true));
    else
        QVERIFY2(!out.ok() || out.value->data.isNull(), qPrintable(fn));

    // The moved helpers themselves are out of the REST interface's reach.
    const auto direct =
        harness.admin("POST", u"/rest/v1/rpc/"_s + fn, body, {{"Content-Profile", "private"}});
    // Content-Profile selects the schema for a POST in PostgREST. The call goes out with admin
    // access and must still be turned away, either as a failed outcome or as an HTTP status of 400
    // or more.
    QVERIFY2(!direct.ok() || direct.value->status >= 400, qPrintable(fn));
}

// A lock kept only in user_settings: a follow written straight into the table waits for the
// owner as send_follow_request's does, and the owner still accepts it.
void SocialGraphPoliciesTest::lockInSettingsAloneStillHoldsFollows() {
    // The profile is made open, so profiles.profile_locked plays no part and the settings row
    // written next is the sole lock.
    Trio t = makeTrio(false);
    QVERIFY(t.ok());
    const QString a = t.asker->userId(), b = t.target->userId();
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, b}, {u"profile_locked"_s, true}});
    const auto accepted =
        await((*t.asker)
                  ->from(u"follows"_s)
                  .insert(QJsonObject{
                      {u"follower_id"_s, a}, {u"following_id"_s, b}, {u"status"_s, u"accepted"_s}})
                  .execute());
    // The insert goes around send_follow_request and claims the accepted status itself, so the
    // table's own rules have to refuse it.
    QVERIFY(!accepted.ok());
    // A refused insert must not leave a followers pair behind either.
    QVERIFY(adminRows(u"followers?following_id=eq."_s + b).isEmpty());
    QVERIFY(
        await((*t.asker)
                  ->from(u"follows"_s)
                  .insert(QJsonObject{
                      {u"follower_id"_s, a}, {u"following_id"_s, b}, {u"status"_s, u"pending"_s}})
                  .execute())
            .ok());
    // The same insert with the status pending went through, and it must be stored as pending and
    // not raised to accepted on the way.
    QCOMPARE(adminRows(u"follows?following_id=eq."_s + b + u"&status=eq.pending"_s).size(), 1);
}

// Runs the tests under a QCoreApplication, which gives the streams and waits an event loop without
// a display. The moc include after it is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(SocialGraphPoliciesTest)
#include "social_graph_policies_test.moc"
