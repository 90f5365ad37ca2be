// What a user holding the public key or an account of their own tries against /storage/v1.
#include "tests/backend/storage/backend_test_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The multipart body the official client sends, with the fields as given.
QByteArray formBody(const QByteArray& cacheControl, const QByteArray& type,
                    const QByteArray& data) {
    // The values are pasted in unescaped, so a row can put a CR LF inside the cacheControl part's
    // body or a control character into the file part's Content-Type line. The boundary "b7" is
    // fixed and has to match the one in the request's Content-Type header, which the caller sends.
    return "--b7\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n" + cacheControl +
           "\r\n--b7\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
           "Content-Type: " +
           type + "\r\n\r\n" + data + "\r\n--b7--\r\n";
}

// Ten hex digits from the front of a random UUID, so names built with it differ between tests,
// rows and repeated runs against the same backend.
QString tag() {
    return QUuid::createUuid().toString(QUuid::Id128).left(10);
}

} // namespace

// QtTest runs initTestCase() first and then the slots in the order declared, calling a test once
// per row of its "_data" namesake. What the tests store stays on the backend while the others run,
// so names carry a tag() or the id of a user created for the purpose. Alice is mostly the owner
// and Eve the other signed-in user; tests that need an untouched account create their own.
class StorageAttacksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void storedHeaderValuesFollowTheirGrammar_data();
    void storedHeaderValuesFollowTheirGrammar();
    void userFilesAreNeitherSniffedNorRendered_data();
    void userFilesAreNeitherSniffedNorRendered();
    void userIdPathsBelongToTheirUser_data();
    void userIdPathsBelongToTheirUser();
    void refusedUploadLeavesNoFolder();
    void deleteNeverErasesANewerUpload();
    void listingShowsWhatReadableRowsPointAt();
    void namesTakenLikeFoldersBlockNoUpload_data();
    void namesTakenLikeFoldersBlockNoUpload();
    void officialUpdatesTakeAdministratorsOnly();

private:
    // Kept out of the slots section, since QtTest would otherwise treat it as a test.
    BackendTestClient::Reply upload(const QString& name, const QByteArray& data,
                                    const QString& token, const QByteArray& type = "image/png");
    BackendTestClient m_client;
    // Filled by initTestCase() and only read afterwards.
    BackendTestClient::User m_alice, m_eve;
};

// A failure here makes QtTest skip the tests that follow. The tokens are checked because an empty
// one stands for a signed-out caller elsewhere in this class: with an empty m_eve.token, the
// checks that expect 403 would no longer be about another user.
void StorageAttacksTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
    m_alice = m_client.newUser();
    m_eve = m_client.newUser();
    QVERIFY(!m_alice.token.isEmpty() && !m_eve.token.isEmpty());
}

// Sends the bytes as the raw request body into the "media" bucket. With x-upsert set, a repeated
// upload to a name replaces the object, which the ownership and race tests rely on. Tests that
// need a plain insert, or another bucket, call m_client.send() themselves.
BackendTestClient::Reply StorageAttacksTest::upload(const QString& name, const QByteArray& data,
                                                    const QString& token, const QByteArray& type) {
    return m_client.send("POST", u"/storage/v1/object/media/"_s + name, data, token,
                         {{"Content-Type", type}, {"x-upsert", "true"}});
}

// "served" is the Cache-Control value expected on download and is read only for rows with status
// 200. Refused rows leave it empty.
void StorageAttacksTest::storedHeaderValuesFollowTheirGrammar_data() {
    QTest::addColumn<QByteArray>("cacheControl");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("served");
    QTest::newRow("CR LF in cacheControl") << QByteArray("3600\r\nSet-Cookie: planted=1")
                                           << QByteArray("image/png") << 400 << QByteArray();
    QTest::newRow("bare LF in cacheControl")
        << QByteArray("max-age=60\nX-Planted: 1") << QByteArray("image/png") << 400 << QByteArray();
    QTest::newRow("not a directive list")
        << QByteArray("max-age=60; path=/") << QByteArray("image/png") << 400 << QByteArray();
    QTest::newRow("control character in the type")
        << QByteArray("3600") << QByteArray("image/png\x01") << 400 << QByteArray();
    QTest::newRow("type without subtype")
        << QByteArray("3600") << QByteArray("image") << 400 << QByteArray();
    // A bare number is taken as seconds and comes back as a directive: "3600" is served as
    // "max-age=3600". The next row shows that a full directive list comes back unchanged, and that
    // a quoted type parameter may contain a space.
    QTest::newRow("seconds") << QByteArray("3600") << QByteArray("image/png") << 200
                             << QByteArray("max-age=3600");
    QTest::newRow("directive list")
        << QByteArray("public, max-age=60") << QByteArray("image/jpeg; q=\"a b\"") << 200
        << QByteArray("public, max-age=60");
}

// Uploads through the multipart form, because that is where cacheControl travels as a field, and
// then downloads the object signed out to see which headers it was stored with.
void StorageAttacksTest::storedHeaderValuesFollowTheirGrammar() {
    QFETCH(QByteArray, cacheControl);
    QFETCH(QByteArray, type);
    QFETCH(int, status);
    QFETCH(QByteArray, served);
    const QString name = m_alice.id + u"/h-"_s + tag() + u".png"_s;
    const auto up = m_client.send("POST", u"/storage/v1/object/media/"_s + name,
                                  formBody(cacheControl, type, "bytes"), m_alice.token,
                                  {{"Content-Type", "multipart/form-data; boundary=b7"}});
    QCOMPARE(up.status, status);
    const auto down =
        m_client.send("GET", u"/storage/v1/object/public/media/"_s + name, {}, {}, {}, false);
    // A refused upload must leave nothing behind, so the download has to answer 404 and not serve
    // an object with default headers.
    QCOMPARE(down.status, status == 200 ? 200 : 404);
    // Checked for each row, refused or not: a line break in a stored value must never turn into a
    // header of its own.
    QVERIFY(!down.headers.contains("set-cookie") && !down.headers.contains("x-planted"));
    if (status == 200)
        QCOMPARE(down.headers.value("cache-control"), served);
}

// "attachment" says whether the download must be offered as a file. It is true for the types a
// browser could run script from, and false for pictures, video and plain text, with or without a
// charset parameter.
void StorageAttacksTest::userFilesAreNeitherSniffedNorRendered_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("attachment");
    QTest::newRow("html") << QByteArray("text/html") << true;
    QTest::newRow("svg") << QByteArray("image/svg+xml") << true;
    QTest::newRow("script") << QByteArray("application/javascript") << true;
    QTest::newRow("jpeg") << QByteArray("image/jpeg") << false;
    QTest::newRow("video") << QByteArray("video/mp4") << false;
    QTest::newRow("plain text") << QByteArray("text/plain; charset=utf-8") << false;
}

// The body is the same script markup for each row, so only the declared type can make the
// difference between the rows.
void StorageAttacksTest::userFilesAreNeitherSniffedNorRendered() {
    QFETCH(QByteArray, type);
    QFETCH(bool, attachment);
    const QString name = m_alice.id + u"/f-"_s + tag() + u".bin"_s;
    QCOMPARE(upload(name, "<script>alert(1)</script>", m_alice.token, type).status, 200);
    const auto down =
        m_client.send("GET", u"/storage/v1/object/public/media/"_s + name, {}, {}, {}, false);
    QCOMPARE(down.status, 200);
    QCOMPARE(down.headers.value("x-content-type-options"), QByteArray("nosniff"));
    // Only the start of the header is compared, so a file name may follow "attachment". Rows with
    // false accept anything that doesn't begin with that word.
    QCOMPARE(down.headers.value("content-disposition").startsWith("attachment"), attachment);
}

// The owner's id sits in a different place from shape to shape: as the file name before an
// extension, as a folder, or, for live recordings, as the part of the file name before the
// underscore. A check that looked only at folders would miss the first and the last.
void StorageAttacksTest::userIdPathsBelongToTheirUser_data() {
    QTest::addColumn<QString>("shape"); // %1 stands for the owner's id
    QTest::newRow("avatar") << u"avatars/%1.jpg"_s;
    QTest::newRow("cover") << u"covers/%1.png"_s;
    QTest::newRow("camera") << u"camera/%1/1700000000000.jpg"_s;
    QTest::newRow("audio") << u"audio/%1/1700000000000_rec.m4a"_s;
    QTest::newRow("story") << u"posts_stories/%1/1700000000000_a.jpg"_s;
    QTest::newRow("post file") << u"posts_files/%1/p1/1700000000000_a.pdf"_s;
    QTest::newRow("live recording") << u"live_streams/%1_1700000000000.mp4"_s;
}

// The order matters: Eve tries while the name is still free, so her 403 comes from the path
// belonging to someone else and not from an existing object.
void StorageAttacksTest::userIdPathsBelongToTheirUser() {
    QFETCH(QString, shape);
    // A fresh victim per row: each path is taken once.
    const BackendTestClient::User victim = m_client.newUser();
    // For a victim with id V, "camera/%1/1700000000000.jpg" becomes "camera/V/1700000000000.jpg".
    const QString path = shape.arg(victim.id);
    QCOMPARE(upload(path, "squat", m_eve.token).status, 403);
    // A deeper folder under the victim's avatar name is no way round it.
    if (shape.startsWith(u"avatars/"_s))
        QCOMPARE(upload(u"avatars/%1/x.jpg"_s.arg(victim.id), "squat", m_eve.token).status, 403);
    // The owner's first upload shows that Eve's attempt left nothing in the way; the second shows
    // that the owner may replace the object.
    QCOMPARE(upload(path, "mine", victim.token).status, 200);
    QCOMPARE(upload(path, "mine again", victim.token).status, 200);
}

// Each refused upload uses a name as a folder, and the later upload uses that same name for a
// file. If the server made folders before deciding on permission, a leftover folder could occupy
// the file's name.
void StorageAttacksTest::refusedUploadLeavesNoFolder() {
    const QString base = m_alice.id + u"/r-"_s + tag();
    // Refused uploads into a deeper folder, signed out and as another user.
    QCOMPARE(upload(base + u"/inner/x.png"_s, "x", {}).status, 401);
    // Here Alice's avatar name itself plays the folder: "avatars/<id>.jpg/x.png" is refused for
    // Eve, and "avatars/<id>.jpg" must then still work for Alice.
    QCOMPARE(upload(u"avatars/"_s + m_alice.id + u".jpg/x.png"_s, "x", m_eve.token).status, 403);
    // The names stay free for files.
    QCOMPARE(upload(base + u"/inner"_s, "file", m_alice.token).status, 200);
    QCOMPARE(upload(u"avatars/"_s + m_alice.id + u".jpg"_s, "avatar", m_alice.token).status, 200);
}

void StorageAttacksTest::deleteNeverErasesANewerUpload() {
    // Deletes and re-uploads of one name race each other; whenever the row survives, its
    // bytes must still be there.
    QNetworkAccessManager net;
    // One name serves all the rounds, so each round also starts from whatever the previous race
    // left, either an object or nothing.
    const QString name = m_alice.id + u"/race-"_s + tag() + u".png"_s;
    const QString url = m_client.backend().url + u"/storage/v1/object/media/"_s;
    for (int round = 0; round < 25; ++round) {
        // Puts a known object in place before the race. The upsert in upload() makes this work
        // whether or not the last round's object survived.
        QCOMPARE(upload(name, "old", m_alice.token).status, 200);
        // The two racing requests are built by hand on a QNetworkAccessManager because they must
        // be in flight together, while m_client.send() hands back a finished reply. They therefore
        // need the apikey and Authorization headers set here.
        const auto make = [&](const QString& path) {
            QNetworkRequest r(QUrl(url + path));
            r.setRawHeader("apikey", m_client.backend().anonKey.toUtf8());
            r.setRawHeader("Authorization", "Bearer " + m_alice.token.toUtf8());
            return r;
        };
        // The delete goes to the bucket and not to an object, so the trailing slash is cut off:
        // ".../object/media/" becomes ".../object/media". The names to delete travel in the JSON
        // body.
        QNetworkRequest del = make(QString());
        del.setUrl(QUrl(url.chopped(1)));
        del.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkRequest put = make(name);
        put.setHeader(QNetworkRequest::ContentTypeHeader, u"image/png"_s);
        put.setRawHeader("x-upsert", "true");
        // sendCustomRequest() is used because QNetworkAccessManager::deleteResource() takes no
        // body.
        QNetworkReply* a = net.sendCustomRequest(
            del, "DELETE", QJsonDocument(QJsonObject{{u"prefixes"_s, QJsonArray{name}}}).toJson());
        QNetworkReply* b = net.post(put, QByteArray("new"));
        // Runs the event loop until both replies are in. Looking at the object any earlier could
        // catch it halfway through either request.
        QTRY_VERIFY_WITH_TIMEOUT(a->isFinished() && b->isFinished(), 15000);
        a->deleteLater();
        b->deleteLater();
        // Either order of the two requests is allowed, so the test judges the state they leave and
        // not their replies.
        const auto info =
            m_client.send("GET", u"/storage/v1/object/info/media/"_s + name, {}, m_alice.token);
        const auto bytes =
            m_client.send("GET", u"/storage/v1/object/media/"_s + name, {}, m_alice.token);
        // If the delete came last, both requests find nothing and their statuses match. If the
        // upload came last, both answer 200 and the bytes are "new". An info of 200 next to a
        // failing download would mean that the delete erased the bytes of a row it did not remove.
        QCOMPARE(bytes.status, info.status);
        if (info.status == 200)
            QCOMPARE(bytes.body, QByteArray("new"));
    }
}

void StorageAttacksTest::listingShowsWhatReadableRowsPointAt() {
    // Alice's followers-only post carries one camera picture, her public post another; Eve
    // follows no one.
    const BackendTestClient::User alice = m_client.newUser();
    // The account is new, so its camera folder holds just the two files uploaded below and the
    // listings can be compared exactly.
    const QString folder = u"camera/"_s + alice.id;
    const QString hidden = folder + u"/1700000000001.jpg"_s;
    const QString shown = folder + u"/1700000000002.jpg"_s;
    QCOMPARE(upload(hidden, "hidden", alice.token, "image/jpeg").status, 200);
    QCOMPARE(upload(shown, "shown", alice.token, "image/jpeg").status, 200);
    const QString publicBase = m_client.backend().url + u"/storage/v1/object/public/media/"_s;
    // Creates a post that points at the picture by its full public address. Who may read the
    // post's row is what later decides who sees the file in a listing.
    const auto post = [&](const QString& name, const QString& privacy) {
        const QString address = publicBase + name;
        const QJsonObject row{{u"user_id"_s, alice.id},
                              {u"content"_s, u"صورة"_s},
                              {u"type"_s, u"image"_s},
                              {u"media_url"_s, address},
                              {u"posts_privacy"_s, privacy}};
        return m_client.sendJson("POST", u"/rest/v1/posts"_s, QJsonDocument(row), alice.token)
            .status;
    };
    QCOMPARE(post(hidden, u"followers"_s), 201);
    QCOMPARE(post(shown, u"everyone"_s), 201);

    // Returns the names the given user sees in the folder. They are relative to the prefix, so
    // "camera/<id>/1700000000001.jpg" appears as "1700000000001.jpg". Sorting keeps the comparison
    // independent of the server's order.
    const auto listed = [&](const QString& token) {
        const auto r = m_client.sendJson(
            "POST", u"/storage/v1/object/list/media"_s,
            QJsonDocument(QJsonObject{{u"prefix"_s, folder}, {u"limit"_s, 100}}), token);
        QStringList names;
        for (const QJsonValue& v : r.json().array())
            names << v.toObject().value(u"name"_s).toString();
        names.sort();
        return names;
    };
    // Eve sees only the picture of the post open to everyone. A signed-out caller sees neither,
    // not even that one, and the owner sees both.
    QCOMPARE(listed(m_eve.token), QStringList{u"1700000000002.jpg"_s});
    QCOMPARE(listed({}), QStringList{});
    QCOMPARE(listed(alice.token), (QStringList{u"1700000000001.jpg"_s, u"1700000000002.jpg"_s}));
    // The info route follows the same rule as the listing. The hidden file gives 404, the answer
    // for an object that doesn't exist, so the reply does not confirm the name.
    QCOMPARE(
        m_client.send("GET", u"/storage/v1/object/info/media/"_s + hidden, {}, m_eve.token).status,
        404);
    QCOMPARE(
        m_client.send("GET", u"/storage/v1/object/info/media/"_s + shown, {}, m_eve.token).status,
        200);
    // The exact public address still serves the file.
    const auto download =
        m_client.send("GET", u"/storage/v1/object/public/media/"_s + hidden, {}, {}, {}, false);
    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, QByteArray("hidden"));
}

// Eve takes a name that is another path's folder (or the reverse) before Alice uploads; every
// upload still lands, and each name serves its own bytes.
void StorageAttacksTest::namesTakenLikeFoldersBlockNoUpload_data() {
    // "squat" is the name Eve takes and "wanted" the one Alice needs. An empty "wanted" marks the
    // reversed case, where Alice uploads first and her name is cut out of "squat".
    QTest::addColumn<QString>("squat");
    QTest::addColumn<QString>("wanted");
    const QString post = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Eve's file is named exactly like the folder part of Alice's path: "comments/P" against
    // "comments/P/1700000000000.jpg".
    QTest::newRow("a post's comment folder")
        << u"comments/"_s + post << u"comments/"_s + post + u"/1700000000000.jpg"_s;
    const QString top = u"articles-"_s + tag();
    QTest::newRow("a top-level folder") << top << top + u"/1700000000000_0.jpg"_s;
    QTest::newRow("a file's name as a folder")
        << u"voice-"_s + tag() + u"/a.m4a/b.m4a"_s << QString();
}

void StorageAttacksTest::namesTakenLikeFoldersBlockNoUpload() {
    QFETCH(QString, squat);
    QFETCH(QString, wanted);
    // In the reversed case the first two segments of Eve's name are Alice's: "voice-T/a.m4a/b.m4a"
    // gives "voice-T/a.m4a", a file that Eve's upload then treats as a folder.
    if (wanted.isEmpty()) {
        // Alice's file first, then Eve's deeper name under it.
        wanted = squat.section(u'/', 0, 1);
        QCOMPARE(upload(wanted, "alice", m_alice.token).status, 200);
        QCOMPARE(upload(squat, "eve", m_eve.token).status, 200);
    } else {
        QCOMPARE(upload(squat, "eve", m_eve.token).status, 200);
        QCOMPARE(upload(wanted, "alice", m_alice.token).status, 200);
    }
    // Reads through the public address, signed out. Only the body is returned, since comparing it
    // with the uploader's own text shows whose object answered.
    const auto bytes = [&](const QString& name) {
        return m_client.send("GET", u"/storage/v1/object/public/media/"_s + name, {}, {}, {}, false)
            .body;
    };
    QCOMPARE(bytes(wanted), QByteArray("alice"));
    QCOMPARE(bytes(squat), QByteArray("eve"));
    // Moves and copies keep each name's own bytes.
    const QString moved = wanted + u"-moved"_s;
    // The name being moved is a neighbour of Eve's in the path: a file below her name, or, in the
    // reversed case, the name hers lies under. The move has to carry Alice's bytes alone.
    QCOMPARE(m_client
                 .sendJson("POST", u"/storage/v1/object/move"_s,
                           QJsonDocument(QJsonObject{{u"bucketId"_s, u"media"_s},
                                                     {u"sourceKey"_s, wanted},
                                                     {u"destinationKey"_s, moved}}),
                           m_alice.token)
                 .status,
             200);
    QCOMPARE(bytes(moved), QByteArray("alice"));
    // The move has freed the old name, so the copy back has an empty destination. Afterwards both
    // names must serve Alice's bytes, the source included.
    QCOMPARE(m_client
                 .sendJson("POST", u"/storage/v1/object/copy"_s,
                           QJsonDocument(QJsonObject{{u"bucketId"_s, u"media"_s},
                                                     {u"sourceKey"_s, moved},
                                                     {u"destinationKey"_s, wanted}}),
                           m_alice.token)
                 .status,
             200);
    QCOMPARE(bytes(wanted), QByteArray("alice"));
    QCOMPARE(bytes(moved), QByteArray("alice"));
}

void StorageAttacksTest::officialUpdatesTakeAdministratorsOnly() {
    const QString name = m_eve.id + u"/update-"_s + tag() + u".png"_s;
    // Unlike upload(), this takes the bucket as an argument and sends no x-upsert, so it only ever
    // asks to create an object.
    const auto put = [&](const QString& bucket, const QString& path, const QString& token) {
        return m_client
            .send("POST", u"/storage/v1/object/"_s + bucket + u'/' + path, "update", token,
                  {{"Content-Type", "image/png"}})
            .status;
    };
    QCOMPARE(put(u"official_updates"_s, name, m_eve.token), 403);
    // Nor can an object of her own be moved there.
    QCOMPARE(put(u"media"_s, name, m_eve.token), 200);
    // "bucketId" is the bucket the object comes from and "destinationBucket" the one it should go
    // to. The source is the object Eve has just stored in "media", so the move can't fail for want
    // of a source.
    const QJsonObject move{{u"bucketId"_s, u"media"_s},
                           {u"sourceKey"_s, name},
                           {u"destinationBucket"_s, u"official_updates"_s},
                           {u"destinationKey"_s, name}};
    // Any error status will do here; the info request after it checks that no object can be found
    // under the destination name.
    QVERIFY(
        m_client.sendJson("POST", u"/storage/v1/object/move"_s, QJsonDocument(move), m_eve.token)
            .status >= 400);
    QCOMPARE(
        m_client.send("GET", u"/storage/v1/object/info/official_updates/"_s + name, {}, m_eve.token)
            .status,
        404);

    const BackendTestClient::User admin = m_client.newUser();
    // The flag is set with the service key and not with the user's own token. It goes on a new
    // account, so m_alice and m_eve remain ordinary users.
    const auto marked = m_client.sendJson("PATCH", u"/rest/v1/profiles?id=eq."_s + admin.id,
                                          QJsonDocument(QJsonObject{{u"is_admin"_s, true}}),
                                          m_client.backend().serviceKey);
    QVERIFY2(marked.status == 204 || marked.status == 200, marked.body.constData());
    const QString update = u"updates/"_s + tag() + u".png"_s;
    // The body stored here is "update". The last check of this test reads it again after the
    // attempts to replace it.
    QCOMPARE(put(u"official_updates"_s, update, admin.token), 200);
    // Even an administrator stores only flat pictures and videos under "updates/" there, and
    // never replaces one an update already names.
    QCOMPARE(put(u"official_updates"_s, admin.id + u"/update-"_s + tag() + u".png"_s, admin.token),
             403);
    QCOMPARE(put(u"official_updates"_s, u"updates/nested/"_s + tag() + u".png"_s, admin.token),
             403);
    // The path is flat and under "updates/", so this one is refused for its type: 415, where a
    // wrong place gives 403. It bypasses put(), which always sends image/png.
    QCOMPARE(m_client
                 .send("POST",
                       u"/storage/v1/object/official_updates/updates/"_s + tag() + u".pdf"_s, "pdf",
                       admin.token, {{"Content-Type", "application/pdf"}})
                 .status,
             415);
    // Replacement is tried by both routes, a POST with x-upsert and a PUT, because closing one of
    // them would not be enough.
    QVERIFY(m_client
                .send("POST", u"/storage/v1/object/official_updates/"_s + update, "other",
                      admin.token, {{"Content-Type", "image/png"}, {"x-upsert", "true"}})
                .status >= 400);
    QVERIFY(m_client
                .send("PUT", u"/storage/v1/object/official_updates/"_s + update, "other",
                      admin.token, {{"Content-Type", "image/png"}})
                .status >= 400);
    // The original bytes must still be served. "other" here would mean that one of the refused
    // requests had written its body anyway.
    QCOMPARE(m_client
                 .send("GET", u"/storage/v1/object/authenticated/official_updates/"_s + update, {},
                       admin.token)
                 .body,
             QByteArray("update"));
}

// The class is visible only in this source file, so the test runner gets it through this function.
// The caller owns the returned object.
QObject* makeStorageAttacksTest() {
    return new StorageAttacksTest;
}

#include "storage_attacks_test.moc"
