// The private chat media of a direct chat between A and B through REST: only members upload
// into "chat/<chat id>/", only readers of a message naming an object may read or sign it (so a
// forward carries it on), nobody replaces it, a third user C reaches none of it, not even by
// naming its path in a message of C's own, and a delete for everyone removes it for both once
// no message names it.
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "tests/backend/posts/posts_policy_harness.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::supabase::RpcArguments;
using halvio::test::await;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::PostsPolicyHarness;
using halvio::test::runCall;

namespace {
const QString kBucket = u"chat_media"_s;
const QString kDeleted = u"تم حذف هذه الرسالة"_s;
} // namespace

class ChatMediaPoliciesTest : public QObject {
    Q_OBJECT

    PostsPolicyHarness h;

    QString chatOf(PolicyUser& a, PolicyUser& b) {
        const CallOutcome chat = runCall(
            a.client->rpc(u"get_or_create_chat"_s, RpcArguments().add(u"p_other_user_id"_s, b.id))
                .execute());
        return chat.ok() ? chat.data.toString() : QString();
    }
    static halvio::supabase::StorageFileApi files(PolicyUser& u) {
        return u.client->storage().from(kBucket);
    }
    bool upload(PolicyUser& u, const QString& path, const QByteArray& bytes = "picture") {
        halvio::supabase::FileOptions options;
        options.contentType = u"image/jpeg"_s;
        return await(files(u).upload(path, bytes, options)).ok();
    }
    bool canSign(PolicyUser& u, const QString& path) {
        return await(files(u).createSignedUrl(path, 600)).ok();
    }
    bool canDownload(PolicyUser& u, const QString& path) {
        return await(files(u).download(path)).ok();
    }
    CallOutcome send(PolicyUser& u, const QString& chatId, const QString& path,
                     const QString& type = u"image"_s) {
        const QJsonObject row{{u"chat_id"_s, chatId},
                              {u"sender_id"_s, u.id},
                              {u"content"_s, QString()},
                              {u"media_url"_s, path},
                              {u"media_type"_s, type}};
        return runCall(u.client->from(u"messages"_s).insert(row).select(u"id"_s).execute());
    }
    static QString idOf(const CallOutcome& o) {
        const QJsonValue v = o.data.isArray() ? o.data.toArray().first() : o.data;
        return v.toObject().value(u"id"_s).toString();
    }
    // Whether the object's row is there: its uploader sees it as long as it exists.
    bool stored(PolicyUser& uploader, const QString& path) {
        return await(files(uploader).exists(path)).valueOr(false);
    }
    bool deleteForAll(PolicyUser& u, const QString& messageId) {
        const QJsonObject change{
            {u"content"_s, kDeleted}, {u"media_type"_s, u"text"_s}, {u"media_url"_s, QJsonValue()}};
        return runCall(u.client->from(u"messages"_s)
                           .update(change)
                           .eq(u"id"_s, messageId)
                           .eq(u"sender_id"_s, u.id)
                           .execute())
            .ok();
    }
    static QString pathIn(const QString& chatId, const QString& name) {
        return u"chat/"_s + chatId + u"/"_s + name;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(h.start(), "the backend fixture did not start"); }

    // C can neither upload into, read, sign, replace nor delete the A–B chat's objects; B reads
    // what A sent; after A's delete for everyone the object is gone for both.
    void onlyMembersReachTheChatsMedia() {
        PolicyUser a = h.createUser(u"media-a"_s), b = h.createUser(u"media-b"_s),
                   c = h.createUser(u"media-c"_s);
        const QString chat = chatOf(a, b);
        QVERIFY(!chat.isEmpty());
        const QString path =
            pathIn(chat, QString::number(QDateTime::currentMSecsSinceEpoch()) + u".jpg"_s);

        QVERIFY(!upload(c, pathIn(chat, u"c.jpg"_s)));
        QVERIFY(!upload(a, u"chat/not-a-uuid/x.jpg"_s));
        QVERIFY(!upload(a, u"elsewhere/x.jpg"_s));
        QVERIFY(upload(a, path));
        // Before a message names it only its uploader reads it.
        QVERIFY(!canSign(b, path));
        const CallOutcome sent = send(a, chat, path);
        QVERIFY2(sent.ok(), sent.error ? qPrintable(sent.error->message) : "");
        const QString messageId = idOf(sent);

        QVERIFY(canSign(b, path));
        QVERIFY(canDownload(b, path));
        QVERIFY(!canSign(c, path));
        QVERIFY(!canDownload(c, path));
        // Nobody replaces it, not even its uploader; C does not delete it.
        halvio::supabase::FileOptions replace;
        replace.upsert = true;
        replace.contentType = u"image/jpeg"_s;
        QVERIFY(!await(files(c).upload(path, "other", replace)).ok());
        QVERIFY(!await(files(a).update(path, "other", replace)).ok());
        await(files(c).remove({path}));
        await(files(a).remove({path}));
        QVERIFY(stored(a, path));
        QCOMPARE(await(files(b).download(path)).valueOr(QByteArray()), QByteArray("picture"));

        // C names the path in a chat of C's own to gain it: refused.
        PolicyUser d = h.createUser(u"media-d"_s);
        const QString other = chatOf(c, d);
        QVERIFY(!other.isEmpty());
        QVERIFY(!send(c, other, path).ok());
        QVERIFY(!canSign(c, path));

        QVERIFY(deleteForAll(a, messageId));
        QVERIFY(!stored(a, path));
        QVERIFY(!canSign(a, path));
        QVERIFY(!canSign(b, path));
        QVERIFY(!canDownload(b, path));
    }

    // B forwards A's picture into B–D: D reads the one stored object; it stays while the
    // forward names it and goes with the last message.
    void aForwardCarriesTheObject() {
        PolicyUser a = h.createUser(u"fwd-a"_s), b = h.createUser(u"fwd-b"_s),
                   d = h.createUser(u"fwd-d"_s);
        const QString ab = chatOf(a, b);
        const QString bd = chatOf(b, d);
        QVERIFY(!ab.isEmpty() && !bd.isEmpty());
        const QString path = pathIn(ab, u"f.jpg"_s);
        QVERIFY(upload(a, path));
        const QString original = idOf(send(a, ab, path));
        QVERIFY(!original.isEmpty());
        QVERIFY(!canSign(d, path));
        const CallOutcome forward = send(b, bd, path);
        QVERIFY2(forward.ok(), forward.error ? qPrintable(forward.error->message) : "");
        QVERIFY(canSign(d, path));

        QVERIFY(deleteForAll(a, original));
        QVERIFY(stored(a, path));
        QVERIFY(canSign(d, path));
        QVERIFY(deleteForAll(b, idOf(forward)));
        QVERIFY(!stored(a, path));
        QVERIFY(!canSign(d, path));
    }

    // A signed address of the object works without a key until the object is gone.
    void signedAddressesEndWithTheObject() {
        PolicyUser a = h.createUser(u"sig-a"_s), b = h.createUser(u"sig-b"_s);
        const QString chat = chatOf(a, b);
        const QString path = pathIn(chat, u"s.jpg"_s);
        QVERIFY(upload(a, path, "abc"));
        const QString id = idOf(send(a, chat, path));
        const auto signedUrl = await(files(b).createSignedUrl(path, 600));
        QVERIFY(signedUrl.ok());
        QNetworkAccessManager network;
        auto fetch = [&](const QString& url) {
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
            if (!halvio::test::waitFor([&] { return reply->isFinished(); }, 15000))
                return -1;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            return status;
        };
        QCOMPARE(fetch(*signedUrl.value), 200);
        QVERIFY(deleteForAll(a, id));
        QCOMPARE(fetch(*signedUrl.value), 404);
    }
};

QTEST_GUILESS_MAIN(ChatMediaPoliciesTest)
#include "chat_media_policies_test.moc"
