// The client against a fresh halvio-backend (CTest fixture `backend`): sessions, queries,
// storage, realtime, table streams and functions, end to end.

#include "platform/store/secure_store.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>
#include <QUuid>

using namespace halvio::supabase;
using halvio::test::await;
using halvio::test::BackendHarness;
using namespace Qt::StringLiterals;

namespace {

// Uses a bare network manager, so the request carries none of the client's keys or session and
// shows what the URL alone gives access to. The wait of 12 s is longer than the transfer timeout
// of 10 s, so a stalled transfer ends as a finished reply before the wait gives up. Without an
// HTTP answer *status becomes 0.
QByteArray fetch(const QString& url, int* status) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    // Declared after the manager so that it is deleted first. The other way round the manager, as
    // its parent, would delete the reply and the unique_ptr would then do so again.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    halvio::test::waitFor([&] { return reply->isFinished(); }, 12000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

} // namespace

// The test functions share one backend through m_harness and do not clean up the rows they write.
// They stay apart by using new users, a new storage key for each function, and random rooms.
class IntegrationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void sessionLifecycleSurvivesRestart();
    void forgottenLocalSessionStaysValidOnServer();
    void queryWithEmbedsAndFilters();
    void uploadThenPublicAndSignedFetch();
    void postgresChangeAndBroadcastReceived();
    void tableStreamStaysRightAcrossChangesAndDrop();
    void functionsInvoke();

private:
    std::unique_ptr<SupabaseClient> makeClient();
    // A confirmed user made through the admin interface with the service key.
    void signIn(SupabaseClient& client, const BackendHarness::User& user);

    BackendHarness m_harness;
    QString m_storageKey; // one per test: clients made in one test share the saved session
};

// When a check fails here, Qt Test runs none of the test functions, so a missing backend shows as
// one failure and not as a string of timeouts.
void IntegrationTest::initTestCase() {
    QVERIFY2(m_harness.valid(), "the backend fixture did not start (no backend.json)");
}

// Qt Test calls this before each test function. The new key keeps a client from picking up a
// session that an earlier function saved; uniqueEmail() serves here just as a source of a unique
// string.
void IntegrationTest::init() {
    halvio::SecureStore::useInMemoryBackend();
    m_storageKey = BackendHarness::uniqueEmail(u"session"_s);
}

std::unique_ptr<SupabaseClient> IntegrationTest::makeClient() {
    return m_harness.makeClient(m_harness.clientOptions(m_storageKey));
}

// By default a failed QVERIFY returns from this helper and marks the test as failed, but the
// calling test function carries on with its next line.
void IntegrationTest::signIn(SupabaseClient& client, const BackendHarness::User& user) {
    QVERIFY(user.valid());
    HALVIO_AWAIT_OK(signedIn, client.auth().signInWithPassword(user.email, user.password));
    QVERIFY(signedIn.value->session);
}

// Takes one account through sign-up, restart, refresh, sign-out, a wrong password and a reused
// refresh token. The steps build on each other: userId and firstRefresh are declared outside the
// inner block because the second client is checked against them.
void IntegrationTest::sessionLifecycleSurvivesRestart() {
    const BackendHarness::User account{
        {}, BackendHarness::uniqueEmail(u"life"_s), BackendHarness::defaultPassword()};
    const QString& email = account.email;
    QString userId;
    QString firstRefresh;
    {
        // This client is destroyed at the end of the block, before the next one is made. That
        // plays the part of an app restart: the session can cross over only by way of the store.
        auto client = makeClient();
        SignUpOptions options;
        // The non-ASCII name must come back unchanged from the saved session further down.
        options.data = QJsonObject{{u"name"_s, u"سارة"_s}};
        HALVIO_AWAIT_OK(signedUp, client->auth().signUp(email, account.password, options));
        QVERIFY(signedUp.value->user);
        userId = signedUp.value->user->id;
        QVERIFY(!userId.isEmpty());
        if (!signedUp.value->session) {
            // The server asks for e-mail confirmation: confirm as the admin would, then sign in.
            const auto confirmed = m_harness.admin("PUT", u"/auth/v1/admin/users/"_s + userId,
                                                   QJsonObject{{u"email_confirm"_s, true}});
            QVERIFY2(confirmed.ok() && confirmed.value->ok(), qPrintable(confirmed.describe()));
        }
        // Runs whether or not sign-up already gave a session, so both server settings reach the
        // same state before firstRefresh is taken.
        signIn(*client, BackendHarness::User{userId, email, account.password});
        QCOMPARE(client->auth().currentUser()->id, userId);
        firstRefresh = client->auth().currentSession()->refreshToken;
    }

    // A new client object finds the session in the secure store.
    auto client = makeClient();
    QVERIFY2(client->auth().currentSession(), "the session did not survive the restart");
    QCOMPARE(client->auth().currentUser()->id, userId);
    // An equal token shows that the session was loaded as it was saved, with no refresh on
    // start-up.
    QCOMPARE(client->auth().currentSession()->refreshToken, firstRefresh);
    QCOMPARE(client->auth().currentUser()->userMetadata.value(u"name").toString(), u"سارة"_s);

    // Connected after the session was restored, so the list holds only what refreshSession()
    // causes. The exact comparison below also fails on a repeated or extra event.
    QStringList events;
    connect(&client->auth(), &AuthClient::authStateChanged, this,
            [&](const AuthState& s) { events.append(toString(s.event)); });
    HALVIO_AWAIT_OK(refreshed, client->auth().refreshSession());
    QVERIFY(refreshed.value->refreshToken != firstRefresh);
    QCOMPARE(events, QStringList{u"TOKEN_REFRESHED"_s});
    // getUser() asks the server, so this also shows that the refreshed access token is accepted.
    HALVIO_AWAIT_OK(user, client->auth().getUser());
    QCOMPARE(user.value->id, userId);

    HALVIO_AWAIT_OK(out, client->auth().signOut());
    QVERIFY(!client->auth().currentSession());
    // A further client with the same key shows that signOut() cleared the store as well as the
    // memory of the client that called it.
    auto after = makeClient();
    QVERIFY2(!after->auth().currentSession(), "the session outlived the sign-out");

    // Wrong password: the server's code reaches the caller.
    auto wrong = await(after->auth().signInWithPassword(email, u"nope"_s));
    QVERIFY2(!wrong.timedOut(), "no answer in time");
    QVERIFY(wrong.backendError);
    QCOMPARE(wrong.backendError->code, u"invalid_credentials"_s);

    // A refresh token is single-use: presenting the rotated one again is refused, and the
    // server ends that session; the client then finds itself signed out.
    signIn(*after, BackendHarness::User{userId, email, account.password});
    // Copied before the refresh, which trades this token for a new one and so makes it the used
    // one.
    const QString used = after->auth().currentSession()->refreshToken;
    HALVIO_AWAIT_OK(rotated, after->auth().refreshSession());
    auto reused = await(after->auth().setSession(used));
    QVERIFY2(!reused.timedOut(), "no answer in time");
    QVERIFY2(reused.backendError, "a used refresh token was accepted again");
    QVERIFY(reused.backendError->kind == BackendError::Kind::Auth);
    // The client asks with the session it got from the rotation. The code session_not_found shows
    // that reuse of the old token ended that newer session too, and did not merely get the old
    // token refused.
    auto check = await(after->auth().getUser());
    QVERIFY2(!check.timedOut(), "no answer in time");
    QVERIFY2(check.backendError, "the session of a reused refresh token stayed alive");
    QCOMPARE(check.backendError->code, u"session_not_found"_s);
    // The local session may be cleared a little after the error reaches the caller, so the test
    // allows it 5 s.
    QVERIFY(halvio::test::waitFor([&] { return !after->auth().currentSession(); }, 5000));
}

// The counterpart to signing out: the session leaves memory and store, and listeners see the same
// SIGNED_OUT event, yet the refresh token goes on working.
void IntegrationTest::forgottenLocalSessionStaysValidOnServer() {
    const auto user = m_harness.createUser(u"forget"_s);
    QVERIFY(user.valid());
    const QString userId = user.id;
    auto client = makeClient();
    signIn(*client, user);
    // Must be read before the session is dropped; afterwards the client has no token to give.
    const QString saved = client->auth().currentSession()->refreshToken;

    QStringList events;
    connect(&client->auth(), &AuthClient::authStateChanged, this,
            [&](const AuthState& s) { events.append(toString(s.event)); });
    HALVIO_AWAIT_OK(forgot, client->auth().forgetLocalSession());
    QVERIFY(!client->auth().currentSession());
    QCOMPARE(events, QStringList{u"SIGNED_OUT"_s});
    // The short-lived client reads the store under the same key, so it would find a session that
    // had been dropped from memory alone.
    QVERIFY2(!makeClient()->auth().currentSession(), "the forgotten session stayed in the store");

    // The server never heard of it: the saved refresh token still opens the same account.
    HALVIO_AWAIT_OK(back, client->auth().setSession(saved));
    QVERIFY(back.value->session);
    QCOMPARE(back.value->user->id, userId);
    HALVIO_AWAIT_OK(fetched, client->auth().getUser());
    QCOMPARE(fetched.value->id, userId);
}

// Writes a profile, three posts and a comment, reads them back in one query with embeds, filters,
// order, range and count, and then compares single() with maybeSingle() when no row matches. The
// profile goes in first because the author embed reads the username from it.
void IntegrationTest::queryWithEmbedsAndFilters() {
    const auto user = m_harness.createUser(u"query"_s);
    QVERIFY(user.valid());
    const QString userId = user.id;
    auto client = makeClient();
    signIn(*client, user);

    // Taken from the new user's id so that repeated runs do not ask for the same name.
    const QString username = u"u_"_s + userId.left(8);
    HALVIO_AWAIT_OK(profile, client->from(u"rt_profiles"_s)
                                 .upsert(QJsonObject{{u"id"_s, userId}, {u"username"_s, username}})
                                 .execute());
    // The rows carry no user_id, yet the query below selects by it: the test relies on the table
    // filling in the signed-in user.
    QJsonArray posts;
    // i = 0, 1, 2 gives likes of 0, 10 and 20, with post 1 as the draft, so posts 0 and 2 are the
    // ones that can pass the status filter.
    for (int i = 0; i < 3; ++i)
        posts.append(QJsonObject{{u"title"_s, u"post %1"_s.arg(i)},
                                 {u"status"_s, i == 1 ? u"draft"_s : u"published"_s},
                                 {u"likes"_s, i * 10}});
    // select() after insert() asks for the new rows to be sent back; the comment needs an id from
    // them.
    HALVIO_AWAIT_OK(inserted,
                    client->from(u"rt_posts"_s).insert(posts).select(u"id, title"_s).execute());
    const QJsonArray rows = inserted.value->data.toArray();
    QCOMPARE(rows.size(), 3);
    // The first row returned is taken to be post 0. The checks on the comment and on the single
    // row depend on that order.
    const qint64 firstId = rows.at(0).toObject().value(u"id").toInteger();
    HALVIO_AWAIT_OK(comment, client->from(u"rt_comments"_s)
                                 .insert(QJsonObject{{u"post_id"_s, firstId},
                                                     {u"user_id"_s, userId},
                                                     {u"body"_s, u"أهلاً"_s}})
                                 .execute());

    // In the select text `author:` renames the embed, and the part after `!` names the foreign key
    // to follow. The likes filter excludes none of these posts, since the lowest value is 0; it
    // adds a gte condition to the request. The range leaves room for both matches.
    HALVIO_AWAIT_OK(page,
                    client->from(u"rt_posts"_s)
                        .select(u"id, title, author:rt_profiles!rt_posts_user_id_fkey(username), "
                                u"rt_comments(body)"_s,
                                SelectOptions{Count::Exact, false})
                        .eq(u"user_id"_s, userId)
                        .in(u"status"_s, QJsonArray{u"published"_s})
                        .gte(u"likes"_s, 0)
                        .order(u"id"_s, OrderOptions{false, {}, {}})
                        .range(0, 9)
                        .execute());
    const QJsonArray found = page.value->data.toArray();
    QCOMPARE(found.size(), 2); // the draft is filtered out
    // An exact count covers the rows that pass the filters, before the range cuts them; here both
    // numbers are 2.
    QCOMPARE(page.value->count, std::optional<qint64>(2));
    // The rows come by descending id, post 2 and then post 0, so the last one is the post that has
    // the comment.
    const QJsonObject oldest = found.last().toObject();
    QCOMPARE(oldest.value(u"title").toString(), u"post 0"_s);
    QCOMPARE(oldest.value(u"author").toObject().value(u"username").toString(), username);
    QCOMPARE(oldest.value(u"rt_comments").toArray().at(0).toObject().value(u"body").toString(),
             u"أهلاً"_s);

    HALVIO_AWAIT_OK(
        one,
        client->from(u"rt_posts"_s).select(u"title"_s).eq(u"id"_s, firstId).single().execute());
    QCOMPARE(one.value->data.toObject().value(u"title").toString(), u"post 0"_s);
    // The builder itself is awaitable.
    auto awaited = [](SupabaseClient* c) -> QCoro::Task<PostgrestResponse> {
        // The client comes in as a parameter because parameters are copied into the coroutine
        // frame, while captures stay in the lambda object and are gone if that ends before the
        // coroutine resumes.
        co_return co_await c->from(u"rt_posts"_s).select().eq(u"id"_s, -1).maybeSingle();
    };
    HALVIO_AWAIT_OK(none, awaited(client.get()));
    // With no match maybeSingle() gives null data and no error; the same query with single() gives
    // the 406 checked below.
    QVERIFY(none.value->data.isNull());
    auto missing = await(client->from(u"rt_posts"_s).select().eq(u"id"_s, -1).single().execute());
    QVERIFY2(!missing.timedOut(), "no answer in time");
    QVERIFY(missing.backendError);
    QCOMPARE(missing.backendError->code, u"PGRST116"_s);
    QCOMPARE(missing.backendError->status, 406);
}

// Covers both kinds of bucket: `media` serves its file to a plain URL, while `official_updates`
// refuses one and gives the file through a signed URL or the client's own download.
void IntegrationTest::uploadThenPublicAndSignedFetch() {
    const auto user = m_harness.createUser(u"files"_s);
    QVERIFY(user.valid());
    const QString userId = user.id;
    // The private bucket takes official updates, which administrators alone publish.
    QVERIFY(!m_harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + userId,
                            QJsonObject{{u"is_admin"_s, true}})
                 .isNull());
    auto client = makeClient();
    signIn(*client, user);

    // The PNG signature has a byte above 127 and both kinds of line ending, so a transfer that
    // treated the body as text would alter it and fail the comparison. It has no zero byte, which
    // would cut the literal short.
    const QByteArray bytes = "\x89PNG\r\n\x1a\n-halvio-";
    FileOptions options;
    options.contentType = u"image/png"_s;
    // The new user's id makes this key unused in each run, which the first upload needs because it
    // does not ask for upsert.
    const QString path = userId + u"/avatar.png"_s;
    HALVIO_AWAIT_OK(up, client->storage().from(u"media"_s).upload(path, bytes, options));
    QCOMPARE(up.value->fullPath, u"media/"_s + path);

    int status = 0;
    const QString publicUrl = client->storage().from(u"media"_s).getPublicUrl(path);
    QCOMPARE(fetch(publicUrl, &status), bytes);
    QCOMPARE(status, 200);

    // A second upload to the same key without upsert is refused.
    auto again = await(client->storage().from(u"media"_s).upload(path, bytes, options));
    QVERIFY2(!again.timedOut(), "no answer in time");
    QVERIFY(again.backendError);
    QVERIFY(again.backendError->kind == BackendError::Kind::Storage);

    const QString privatePath = u"updates/"_s + userId + u"-note.png"_s;
    FileOptions text;
    text.contentType = u"image/png"_s;
    HALVIO_AWAIT_OK(privateUp,
                    client->storage().from(u"official_updates"_s).upload(privatePath, "سري", text));
    // The public address is put together by hand for a private bucket. The body is ignored, as
    // only the status matters here.
    fetch(m_harness.backend().url + u"/storage/v1/object/public/official_updates/"_s + privatePath,
          &status);
    // A status of 0, meaning no HTTP answer, fails this check as well, so a network fault cannot
    // pass for a refusal.
    QVERIFY2(status >= 400, "a private bucket served its file without a signature");
    HALVIO_AWAIT_OK(signedUrl,
                    client->storage().from(u"official_updates"_s).createSignedUrl(privatePath, 60));
    QCOMPARE(fetch(*signedUrl.value, &status), QByteArray("سري"));
    QCOMPARE(status, 200);

    HALVIO_AWAIT_OK(downloaded,
                    client->storage().from(u"official_updates"_s).download(privatePath));
    QCOMPARE(*downloaded.value, QByteArray("سري"));
}

// Tests two live paths in turn: a row insert that comes back as a change event, and a broadcast
// that goes from one client object to another.
void IntegrationTest::postgresChangeAndBroadcastReceived() {
    const auto user = m_harness.createUser(u"live"_s);
    QVERIFY(user.valid());
    auto client = makeClient();
    signIn(*client, user);
    auto other = makeClient(); // signed out

    QList<PostgresChangePayload> changes;
    QStringList statuses;
    PostgresChangeFilter filter;
    filter.event = PostgresChangeEvent::Insert;
    filter.table = u"rt_notes"_s;
    client->channel(u"notes"_s)
        ->onPostgresChanges(filter, [&](const PostgresChangePayload& p) { changes.append(p); })
        .subscribe(
            [&](RealtimeSubscribeStatus s, const QString&) { statuses.append(toString(s)); });
    // The insert has to wait for SUBSCRIBED, because changes made before the server has set up the
    // subscription are not sent later. On failure the message lists the statuses seen so far.
    QVERIFY2(halvio::test::waitFor([&] { return statuses.contains(u"SUBSCRIBED"_s); }, 10000),
             qPrintable(statuses.join(u", "_s)));

    HALVIO_AWAIT_OK(
        note, client->from(u"rt_notes"_s).insert(QJsonObject{{u"body"_s, u"hello"_s}}).execute());
    QVERIFY2(halvio::test::waitFor([&] { return !changes.isEmpty(); }, 10000),
             "no postgres change arrived");
    QVERIFY(changes.first().eventType == PostgresChangeEvent::Insert);
    QCOMPARE(changes.first().newRecord.value(u"body").toString(), u"hello"_s);

    // Broadcast from one client to another.
    QList<QJsonObject> received;
    QStringList otherStatuses;
    // Id128 gives 32 hex digits without braces or dashes; eight of them keep the channel name
    // apart from other runs.
    const QString room = u"room:"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    other->channel(room)
        ->onBroadcast(u"typing"_s, [&](const QJsonObject& m) { received.append(m); })
        .subscribe(
            [&](RealtimeSubscribeStatus s, const QString&) { otherStatuses.append(toString(s)); });
    RealtimeChannel* sender = client->channel(room);
    QStringList senderStatuses;
    sender->subscribe(
        [&](RealtimeSubscribeStatus s, const QString&) { senderStatuses.append(toString(s)); });
    // A broadcast is not kept for those who join later, so the receiver must be in before the
    // send. The sender's own join is awaited so that the message goes out on a joined channel.
    QVERIFY(halvio::test::waitFor(
        [&] {
            return otherStatuses.contains(u"SUBSCRIBED"_s) &&
                   senderStatuses.contains(u"SUBSCRIBED"_s);
        },
        10000));
    HALVIO_AWAIT_OK(sent, sender->sendBroadcast(u"typing"_s, QJsonObject{{u"user"_s, u"u1"_s}}));
    QVERIFY(*sent.value == ChannelSendResult::Ok);
    // The Ok above speaks for the send alone; arrival at the other client is checked here.
    QVERIFY2(halvio::test::waitFor([&] { return !received.isEmpty(); }, 10000),
             "the broadcast did not arrive");
    // The callback gets the whole broadcast message, so the object that was sent sits one level
    // down, under `payload`.
    QCOMPARE(received.first().value(u"payload").toObject().value(u"user").toString(), u"u1"_s);
    // The callbacks write to local lists that are destroyed before the clients declared above
    // them, so the channels are removed while those lists still exist.
    client->removeAllChannels();
    other->removeAllChannels();
}

// Checks that the listener's list settles on the current rows of one room after inserts, an
// update, a delete and a dropped socket. Each step writes and then waits for the exact list,
// because the number of deliveries on the way is not fixed.
void IntegrationTest::tableStreamStaysRightAcrossChangesAndDrop() {
    const auto user = m_harness.createUser(u"stream"_s);
    QVERIFY(user.valid());
    auto client = makeClient();
    signIn(*client, user);
    // A random room lets the stream start empty even if the table has rows from earlier runs. The
    // upper bound is excluded, so room is at most 999998 and room + 1 below at most 999999.
    const int room = static_cast<int>(QRandomGenerator::global()->bounded(100000, 999999));

    QJsonArray latest;
    int deliveries = 0;
    // Declared after latest and deliveries, so it is destroyed before them: a listener tied to its
    // life cannot outlast the variables it writes to.
    QObject context;
    client->from(u"rt_notes"_s)
        .stream({u"id"_s})
        .eq(u"room"_s, room)
        .order(u"id"_s)
        .listen(&context, [&](const QJsonArray& rows) {
            latest = rows;
            ++deliveries;
        });
    // Waits on the counter and not on the list, because an empty first read looks the same as no
    // delivery at all.
    QVERIFY2(halvio::test::waitFor([&] { return deliveries > 0; }, 10000), "no first read");
    QVERIFY(latest.isEmpty());
    auto bodies = [&] {
        QStringList out;
        for (const QJsonValue& row : std::as_const(latest))
            out.append(row.toObject().value(u"body").toString());
        return out;
    };
    // Gives the new row's id, or -1 on a timeout or backend error. The QVERIFY macros return
    // without a value and so cannot be used in here; callers check for a positive id instead.
    auto insert = [&](const QString& body) -> qint64 {
        auto run = await(client->from(u"rt_notes"_s)
                             .insert(QJsonObject{{u"room"_s, room}, {u"body"_s, body}})
                             .select(u"id"_s)
                             .single()
                             .execute());
        if (!!run.timedOut() || run.backendError)
            return -1;
        return run.value->data.toObject().value(u"id").toInteger();
    };

    const qint64 a = insert(u"a"_s);
    const qint64 b = insert(u"b"_s);
    QVERIFY(a > 0 && b > 0);
    QVERIFY2(halvio::test::waitFor(
                 [&] {
                     return bodies() == QStringList{u"a"_s, u"b"_s};
                 },
                 10000),
             qPrintable(bodies().join(u", "_s)));
    {
        // Same table, another room: must not show up in this stream.
        auto run = await(client->from(u"rt_notes"_s)
                             .insert(QJsonObject{{u"room"_s, room + 1}, {u"body"_s, u"x"_s}})
                             .execute());
        // There is no wait for the row to stay away. If x got into the stream, the exact
        // comparisons that follow would never match.
        QVERIFY2(!run.timedOut(), "no answer in time");
    }

    HALVIO_AWAIT_OK(updated, client->from(u"rt_notes"_s)
                                 .update(QJsonObject{{u"body"_s, u"a2"_s}})
                                 .eq(u"id"_s, a)
                                 .execute());
    // The list is ordered by id, so the changed row keeps its place ahead of b.
    QVERIFY2(halvio::test::waitFor(
                 [&] {
                     return bodies() == QStringList{u"a2"_s, u"b"_s};
                 },
                 10000),
             qPrintable(bodies().join(u", "_s)));
    HALVIO_AWAIT_OK(removed, client->from(u"rt_notes"_s).remove().eq(u"id"_s, b).execute());
    QVERIFY2(halvio::test::waitFor([&] { return bodies() == QStringList{u"a2"_s}; }, 10000),
             qPrintable(bodies().join(u", "_s)));

    // Drop the socket and write while it is down: after the reconnect the list catches up.
    WebSocketSystem::Link* socket = client->realtime().socketLink();
    QVERIFY(socket);
    bool reopened = false;
    // Connected before the abort, so the reopening cannot be missed.
    connect(&client->realtime(), &RealtimeClient::socketOpened, this, [&] { reopened = true; });
    socket->abort();
    // The insert goes over HTTP and needs no socket. Its change event can fall into the gap, so
    // the stream has to read the table again after the reconnect for c to show up.
    const qint64 c = insert(u"c"_s);
    QVERIFY(c > 0);
    QVERIFY2(halvio::test::waitFor([&] { return reopened; }, 10000),
             "the socket did not reconnect");
    QVERIFY2(halvio::test::waitFor(
                 [&] {
                     return bodies() == QStringList{u"a2"_s, u"c"_s};
                 },
                 10000),
             qPrintable(bodies().join(u", "_s)));
    // A fresh read of the table is enough to explain c. d is written after the reopening and shows
    // that live changes arrive again.
    const qint64 d = insert(u"d"_s);
    QVERIFY(d > 0);
    QVERIFY2(halvio::test::waitFor(
                 [&] {
                     return bodies() == QStringList{u"a2"_s, u"c"_s, u"d"_s};
                 },
                 10000),
             qPrintable(bodies().join(u", "_s)));
}

// Takes the calls through a refusal, a success and an unknown name, and checks that the HTTP
// status reaches the caller each time, through the error or through the result.
void IntegrationTest::functionsInvoke() {
    const auto user = m_harness.createUser(u"fn"_s);
    QVERIFY(user.valid());
    const QString userId = user.id;
    // Left signed out until the first call is over; the new storage key from init() means no saved
    // session turns up here.
    auto client = makeClient();

    // Signed out: the function refuses, and the refusal is an error with the answer kept.
    auto refused = await(client->functions().invoke(
        u"send-push"_s,
        QJsonObject{{u"receiver_id"_s, userId}, {u"sender_id"_s, userId}, {u"type"_s, u"test"_s}}));
    QVERIFY2(!refused.timedOut(), "no answer in time");
    QVERIFY(refused.backendError);
    QVERIFY(refused.backendError->kind == BackendError::Kind::Functions);
    QCOMPARE(refused.backendError->status, 401);

    // Signed in: a notification to another user goes through.
    const auto receiver = m_harness.createUser(u"fn-receiver"_s);
    QVERIFY(receiver.valid());
    signIn(*client, user);
    HALVIO_AWAIT_OK(pushed, client->functions().invoke(u"send-push"_s,
                                                       QJsonObject{{u"receiver_id"_s, receiver.id},
                                                                   {u"sender_id"_s, userId},
                                                                   {u"type"_s, u"like"_s}}));
    QCOMPARE(pushed.value->status, 200);
    QCOMPARE(pushed.value->data.toObject().value(u"ok").toBool(), true);

    // The client is still signed in, so the 404 is about the name and not about a lacking session.
    auto unknown = await(client->functions().invoke(u"no-such-function"_s));
    QVERIFY2(!unknown.timedOut(), "no answer in time");
    QVERIFY(unknown.backendError);
    QCOMPARE(unknown.backendError->status, 404);
}

// The moc output is included after this because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same unit, below the class.
HALVIO_REGISTER_TEST(IntegrationTest)
#include "integration_test.moc"
