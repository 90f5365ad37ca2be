// Live broadcasts against halvio-backend, each user a client of their own: the media server
// lets a stream in only on a token of its room (publishing only for the room's owner), tokens
// name their holder, and `live_streams` rows stay the broadcaster's.
#include "app/live/live_api.h"
#include "platform/live/live_room_token.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::LiveApi;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::runCall;

class LivePoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mediaServerAsksForTheRoomsToken_data();
    void mediaServerAsksForTheRoomsToken();
    void tokensNameTheirHolder();
    void liveStreamRowsStayTheBroadcasters();

private:
    int mediaCheck(const QString& call, const QString& stream, const QString& token);
    QString tokenFor(PolicyUser& user, const QString& room);

    halvio::test::PostsPolicyHarness h;
    QNetworkAccessManager m_net;
};

void LivePoliciesTest::initTestCase() {
    QVERIFY2(h.start(), "no backend fixture");
}

// What the media server's callback gets from the backend for one publish or play.
int LivePoliciesTest::mediaCheck(const QString& call, const QString& stream, const QString& token) {
    QUrlQuery form;
    form.addQueryItem(u"app"_s, u"live"_s);
    form.addQueryItem(u"call"_s, call);
    form.addQueryItem(u"name"_s, stream);
    form.addQueryItem(u"addr"_s, u"127.0.0.1"_s);
    // In pieces, as the media server passes them on.
    if (!token.isNull()) {
        const auto pieces = halvio::live::LiveTokenPieces::split(token);
        form.addQueryItem(u"swfurl"_s, pieces.first);
        form.addQueryItem(u"tcurl"_s, u"rtmp://127.0.0.1:1/live?"_s + pieces.second);
        form.addQueryItem(u"token"_s, pieces.third);
    }
    QNetworkRequest request(QUrl(h.backend().url + u"/live/v1/media-check"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_net.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QString LivePoliciesTest::tokenFor(PolicyUser& user, const QString& room) {
    LiveApi api(*user.client);
    if (room.isEmpty()) {
        auto own = halvio::test::awaitLocal(api.livekitToken());
        return own.ok() ? own.value->token : QString();
    }
    auto watch = halvio::test::awaitLocal(api.watchToken(room));
    return watch.ok() ? watch.value->token : QString();
}

void LivePoliciesTest::mediaServerAsksForTheRoomsToken_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("whose");  // the token: "owner", "viewer" (watch), "none", "forged"
    QTest::addColumn<QString>("stream"); // "own" (the owner's room) or "other"
    QTest::addColumn<bool>("allowed");
    QTest::newRow("owner publishes in the own room")
        << u"publish"_s << u"owner"_s << u"own"_s << true;
    QTest::newRow("a watch token may not publish")
        << u"publish"_s << u"viewer"_s << u"own"_s << false;
    QTest::newRow("a watch token plays") << u"play"_s << u"viewer"_s << u"own"_s << true;
    QTest::newRow("the owner's token is for its room only")
        << u"publish"_s << u"owner"_s << u"other"_s << false;
    QTest::newRow("no token, no play") << u"play"_s << u"none"_s << u"own"_s << false;
    QTest::newRow("a forged signature") << u"play"_s << u"forged"_s << u"own"_s << false;
    QTest::newRow("an unknown call") << u"record"_s << u"owner"_s << u"own"_s << false;
}

void LivePoliciesTest::mediaServerAsksForTheRoomsToken() {
    QFETCH(QString, call);
    QFETCH(QString, whose);
    QFETCH(QString, stream);
    QFETCH(bool, allowed);
    PolicyUser owner = h.createUser(u"liveowner"_s);
    PolicyUser viewer = h.createUser(u"liveviewer"_s);
    PolicyUser other = h.createUser(u"liveother"_s);
    const QString room = u"live_"_s + owner.id;
    QString token;
    if (whose == u"owner"_s)
        token = tokenFor(owner, QString());
    else if (whose == u"viewer"_s)
        token = tokenFor(viewer, room);
    else if (whose == u"forged"_s) {
        token = tokenFor(owner, QString());
        token.chop(4);
        token += u"AAAA"_s;
    }
    if (whose != u"none"_s)
        QVERIFY(!token.isEmpty());
    const QString name = stream == u"own"_s ? room : u"live_"_s + other.id;
    const int status = mediaCheck(call, name, token);
    QCOMPARE(status == 200, allowed);
    if (!allowed)
        QCOMPARE(status, 403);
}

void LivePoliciesTest::tokensNameTheirHolder() {
    PolicyUser a = h.createUser(u"livetoka"_s);
    PolicyUser b = h.createUser(u"livetokb"_s);
    // Asking in another user's name is refused by the backend, whatever the client does.
    const halvio::supabase::FunctionBody body(QJsonObject{{u"identity"_s, b.id}});
    auto outcome = halvio::test::awaitLocal(a.client->functions().invoke(u"livekit_token"_s, body));
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.backendError);
    QCOMPARE(outcome.backendError->status, 403);
    // The own token answers with the address of the media server and the own room.
    LiveApi api(*a.client);
    auto own = halvio::test::awaitLocal(api.livekitToken());
    QVERIFY(own.ok());
    QVERIFY(own.value->url.startsWith(u"rtmp://"_s));
    QVERIFY(!own.value->token.isEmpty());
    // Signed out: no token, worded for the user.
    LiveApi anonymous(h.anonymousClient());
    auto none = halvio::test::awaitLocal(anonymous.livekitToken());
    QVERIFY(!none.ok());
    QVERIFY(none.describe().contains(u"يجب تسجيل الدخول أولاً"_s));
}

void LivePoliciesTest::liveStreamRowsStayTheBroadcasters() {
    PolicyUser a = h.createUser(u"liverowa"_s);
    PolicyUser b = h.createUser(u"liverowb"_s);
    LiveApi api(*a.client);
    auto created = halvio::test::awaitLocal(api.createLiveStreamRecord(u"live_"_s + a.id));
    QVERIFY2(created.ok(), qPrintable(created.describe()));
    const QString id = *created.value;
    QVERIFY(!id.isEmpty());

    // B reads nothing of it and changes nothing of it.
    CallOutcome read =
        runCall(b.client->from(u"live_streams"_s).select(u"id"_s).eq(u"id"_s, id).execute());
    QVERIFY(read.ok());
    QCOMPARE(read.data.toArray().size(), 0);
    CallOutcome change = runCall(b.client->from(u"live_streams"_s)
                                     .update(QJsonObject{{u"viewer_count"_s, 999}})
                                     .eq(u"id"_s, id)
                                     .select(u"id"_s)
                                     .execute());
    QVERIFY(change.ok());
    QCOMPARE(change.data.toArray().size(), 0);
    // Nor does B write a row in A's name.
    CallOutcome forged =
        runCall(b.client->from(u"live_streams"_s)
                    .insert(QJsonObject{{u"user_id"_s, a.id}, {u"room_name"_s, u"x"_s}})
                    .execute());
    QVERIFY(!forged.ok());

    // The broadcaster ends it; the server stamps the end, and the start stays the server's.
    auto ended = halvio::test::awaitLocal(api.endLiveStreamRecord(id));
    QVERIFY(ended.ok());
    CallOutcome mine = runCall(a.client->from(u"live_streams"_s)
                                   .select(u"status,started_at,ended_at,viewer_count"_s)
                                   .eq(u"id"_s, id)
                                   .execute());
    QVERIFY(mine.ok());
    const QJsonObject row = mine.data.toArray().first().toObject();
    QCOMPARE(row.value(u"status"_s).toString(), u"ended"_s);
    QVERIFY(row.value(u"ended_at"_s).isString());
    QCOMPARE(row.value(u"viewer_count"_s).toInt(), 0);
    const QDateTime started =
        QDateTime::fromString(row.value(u"started_at"_s).toString(), Qt::ISODate);
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTimeUtc())) < 600);
}

QTEST_GUILESS_MAIN(LivePoliciesTest)
#include "live_policies_test.moc"
