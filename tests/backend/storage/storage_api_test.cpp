/*
 * Runs the storage endpoints end to end with two users: one uploads, the other tries to interfere,
 * and later requests show what was really stored. Setup signs both in, makes the first an
 * administrator and picks a folder under that user's id, which the tests build their object names
 * from. The media bucket is also read without a key through its public address, while
 * official_updates is private and opened through signed addresses. Paths that a regular client
 * would tidy up before sending go out through the raw socket call.
 */
#include "tests/backend/storage/backend_test_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

// /storage/v1 against the fixture's backend, as the official client calls it.
class StorageApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void uploadDownloadAndUpsert();
    void multipartUpload();
    void signedAddresses();
    void listing();
    void removeMoveCopy();
    void othersCannotReplaceOrDelete();
    void hostileNamesRefused_data();
    void hostileNamesRefused();

private:
    // A fresh folder per test so runs never see each other's files.
    QString folder() const { return m_folder; }
    BackendTestClient::Reply upload(const QString& bucket, const QString& name,
                                    const QByteArray& data, const QString& token,
                                    bool upsert = false, const QByteArray& type = "image/png");

    BackendTestClient m_client;
    BackendTestClient::User m_alice, m_bob;
    // Starts with the first user's id and has no slash at either end, so callers add their own
    // before a file name.
    QString m_folder;
};

// The name goes into the address as it is, so it must need no encoding. The cache time and the
// type sent here are expected back when the object is downloaded, and upsert decides whether an
// existing object may be replaced.
BackendTestClient::Reply StorageApiTest::upload(const QString& bucket, const QString& name,
                                                const QByteArray& data, const QString& token,
                                                bool upsert, const QByteArray& type) {
    return m_client.send("POST", u"/storage/v1/object/"_s + bucket + u'/' + name, data, token,
                         {{"Content-Type", type},
                          {"cache-control", "max-age=600"},
                          {"x-upsert", upsert ? "true" : "false"}});
}

void StorageApiTest::initTestCase() {
    QVERIFY2(m_client.valid(), "no backend fixture");
    m_alice = m_client.newUser();
    m_bob = m_client.newUser();
    QVERIFY(!m_alice.token.isEmpty() && !m_bob.token.isEmpty());
    // Alice publishes the official updates (the private bucket), which administrators alone do.
    const auto admin = m_client.sendJson("PATCH", u"/rest/v1/profiles?id=eq."_s + m_alice.id,
                                         QJsonDocument(QJsonObject{{u"is_admin"_s, true}}),
                                         m_client.backend().serviceKey);
    // The answer may come with or without a body, so both 200 and 204 count as success. Without
    // this step the uploads to official_updates in later tests would lack the administrator they
    // need.
    QVERIFY2(admin.status == 204 || admin.status == 200, admin.body.constData());
    // Gives the user id, a slash, the letter t and 8 hexadecimal digits. The random part keeps
    // names from meeting those of another run.
    m_folder = m_alice.id + u"/t"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

void StorageApiTest::uploadDownloadAndUpsert() {
    const QString name = folder() + u"/avatar.png"_s;
    auto r = upload(u"media"_s, name, "first", m_alice.token);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json()[u"Key"_s].toString(), u"media/"_s + name);
    QVERIFY(!QUuid::fromString(r.json()[u"Id"_s].toString()).isNull());

    // Objects are immutable without x-upsert.
    r = upload(u"media"_s, name, "second", m_alice.token);
    // The conflict appears twice, as the HTTP status and as the text "409" in the body, and
    // clients may read either one.
    QCOMPARE(r.status, 409);
    QCOMPARE(r.json()[u"statusCode"_s].toString(), u"409"_s);
    QCOMPARE(r.json()[u"error"_s].toString(), u"Duplicate"_s);

    // Read after the refused second upload: the content must still be "first", with the type and
    // the cache time given at the first upload.
    r = m_client.send("GET", u"/storage/v1/object/media/"_s + name, {}, m_alice.token);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("first"));
    QCOMPARE(r.headers.value("content-type"), QByteArray("image/png"));
    QCOMPARE(r.headers.value("cache-control"), QByteArray("max-age=600"));

    // The same name and data as the refused upload; only the upsert flag differs, so it alone
    // allows the replacement.
    QCOMPARE(upload(u"media"_s, name, "second", m_alice.token, true).status, 200);
    // A public bucket's address needs neither key nor token.
    r = m_client.send("GET", u"/storage/v1/object/public/media/"_s + name, {}, {}, {}, false);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("second"));

    // Rendering addresses are served too (the original bytes, untransformed).
    r = m_client.send("GET", u"/storage/v1/render/image/public/media/"_s + name + u"?width=96"_s,
                      {}, {}, {}, false);
    QCOMPARE(r.body, QByteArray("second"));

    // Two HEAD requests, one for an existing object and one for a missing name, so a client can
    // test for existence without a download.
    r = m_client.send("HEAD", u"/storage/v1/object/media/"_s + name, {}, m_alice.token);
    QCOMPARE(r.status, 200);
    r = m_client.send("HEAD", u"/storage/v1/object/media/"_s + folder() + u"/none.png"_s, {},
                      m_alice.token);
    QCOMPARE(r.status, 404);

    // Without a user nobody uploads.
    QCOMPARE(upload(u"media"_s, folder() + u"/anon.png"_s, "x", {}).status, 401);
}

void StorageApiTest::multipartUpload() {
    // The body the official client builds for a Blob.
    const QByteArray form = "------b1\r\n"
                            "Content-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
                            "3600\r\n"
                            "------b1\r\n"
                            "Content-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\n"
                            "jpegbytes\r\n"
                            "------b1--\r\n";
    const QString name = folder() + u"/photo.jpg"_s;
    // The boundary in the header is ----b1, and each delimiter in the body adds two dashes in
    // front, giving ------b1; the last one also ends in two dashes. The two spellings have to stay
    // in step or the parts cannot be found.
    auto r = m_client.send(
        "POST", u"/storage/v1/object/media/"_s + name, form, m_alice.token,
        {{"Content-Type", "multipart/form-data; boundary=----b1"}, {"x-upsert", "false"}});
    QCOMPARE(r.status, 200);
    r = m_client.send("GET", u"/storage/v1/object/public/media/"_s + name, {}, {}, {}, false);
    // Only the bytes of the file part may be stored, without the delimiters or the line break
    // before the next one.
    QCOMPARE(r.body, QByteArray("jpegbytes"));
    // The type comes from the file part and not from the request, whose own type is
    // multipart/form-data.
    QCOMPARE(r.headers.value("content-type"), QByteArray("image/jpeg"));
    // The form field held the bare number 3600, which has to come back as a max-age.
    QCOMPARE(r.headers.value("cache-control"), QByteArray("max-age=3600"));
}

void StorageApiTest::signedAddresses() {
    // Slashes in the folder become dashes, so the file lies directly under updates/ as one name.
    // The copy is needed because replace() changes the string it is called on.
    const QString name = u"updates/"_s + QString(folder()).replace(u'/', u'-') + u"-notice.png"_s;
    QCOMPARE(upload(u"official_updates"_s, name, "png", m_alice.token, false, "image/png").status,
             200);
    // A private bucket has no public address.
    auto r = m_client.send("GET", u"/storage/v1/object/public/official_updates/"_s + name, {}, {},
                           {}, false);
    // The object exists, as it was uploaded just before, so the 404 shows that the public address
    // does not reveal what a private bucket holds.
    QCOMPARE(r.status, 404);

    r = m_client.sendJson("POST", u"/storage/v1/object/sign/official_updates/"_s + name,
                          QJsonDocument(QJsonObject{{u"expiresIn"_s, 60}}), m_alice.token);
    QCOMPARE(r.status, 200);
    const QString signedUrl = r.json()[u"signedURL"_s].toString();
    // The returned address is relative and leaves out /storage/v1, so every use of it below puts
    // that in front.
    QVERIFY(signedUrl.startsWith(u"/object/sign/official_updates/"_s + name + u"?token="_s));
    r = m_client.send("GET", u"/storage/v1"_s + signedUrl, {}, {}, {}, false);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("png"));

    // The token is bound to its object and to its signature.
    const QString token = signedUrl.section(u"?token="_s, 1);
    // A valid token used with another object's path in the same bucket. It must fail, or one
    // signed address would open the whole bucket.
    r = m_client.send("GET",
                      u"/storage/v1/object/sign/official_updates/"_s + folder() +
                          u"/other.pdf?token="_s + token,
                      {}, {}, {}, false);
    QCOMPARE(r.status, 400);
    // Overwrites the last two characters of the token and keeps its length, so the path still
    // matches and only the signature is wrong.
    r = m_client.send("GET", u"/storage/v1"_s + signedUrl.chopped(2) + u"xx"_s, {}, {}, {}, false);
    QCOMPARE(r.status, 400);

    // Batch: one entry per path, an error for the one that does not exist.
    r = m_client.sendJson("POST", u"/storage/v1/object/sign/official_updates"_s,
                          QJsonDocument(QJsonObject{
                              {u"expiresIn"_s, 5},
                              {u"paths"_s, QJsonArray{name, QString(folder() + u"/missing"_s)}}}),
                          m_alice.token);
    // The batch as a whole succeeds although one path is missing; failures are reported per entry,
    // in the order of the paths sent, so a caller has to check each one.
    QCOMPARE(r.status, 200);
    const QJsonArray entries = r.json().array();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0][u"path"_s].toString(), name);
    QVERIFY(entries[0][u"error"_s].isNull());
    QVERIFY(entries[1][u"signedURL"_s].isNull());
    QVERIFY(!entries[1][u"error"_s].toString().isEmpty());
    // Signed for 5 seconds, opened once at once to show that it works, and then again after a wait
    // of 5.1 seconds. Without the first read, the later 400 could also come from an address that
    // never worked.
    const QString shortLived = entries[0][u"signedURL"_s].toString();
    QCOMPARE(m_client.send("GET", u"/storage/v1"_s + shortLived, {}, {}, {}, false).status, 200);
    // Five seconds of life (a loaded machine may take a while for the first read): after them
    // it no longer opens the file.
    QTest::qWait(5100);
    QCOMPARE(m_client.send("GET", u"/storage/v1"_s + shortLived, {}, {}, {}, false).status, 400);

    // Nobody signs what they cannot read, nor without a key.
    r = m_client.sendJson("POST",
                          u"/storage/v1/object/sign/official_updates/"_s + folder() + u"/missing"_s,
                          QJsonDocument(QJsonObject{{u"expiresIn"_s, 60}}), m_alice.token);
    // A missing object cannot be signed even by an administrator, so no address is handed out for
    // a file that may appear later.
    QCOMPARE(r.status, 404);
    // Uses send() because sendJson() always adds the key, and this request must carry neither key
    // nor token.
    r = m_client.send("POST", u"/storage/v1/object/sign/official_updates/"_s + name,
                      R"({"expiresIn":60})", {}, {{"Content-Type", "application/json"}}, false);
    QCOMPARE(r.status, 401);
}

void StorageApiTest::listing() {
    const QString base = folder() + u"/list"_s;
    // Uploaded out of order, so a sorted answer cannot come from the order of creation. The last
    // name has a subfolder, which has to show up as one folder entry.
    for (const QString& n : {u"b.png"_s, u"a.png"_s, u"c.txt"_s, u"sub/deep.png"_s})
        QCOMPARE(upload(u"media"_s, base + u'/' + n, "x", m_alice.token).status, 200);
    // Sends a full request with defaults and lets extra replace single fields, so each check below
    // names only what it changes. Entries come back as plain names.
    const auto list = [&](const QJsonObject& extra) {
        QJsonObject body{
            {u"prefix"_s, base},
            {u"limit"_s, 100},
            {u"offset"_s, 0},
            {u"sortBy"_s, QJsonObject{{u"column"_s, u"name"_s}, {u"order"_s, u"asc"_s}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const auto r = m_client.sendJson("POST", u"/storage/v1/object/list/media"_s,
                                         QJsonDocument(body), m_alice.token);
        QStringList names;
        // A null id marks a folder, and a slash is added to its name, so "sub" becomes "sub/" and
        // cannot be mistaken for a file.
        for (const QJsonValue& e : r.json().array())
            names << e[u"name"_s].toString() + (e[u"id"_s].isNull() ? u"/"_s : QString());
        return names;
    };
    // Direct children only, folders with a null id, names relative to the prefix.
    QCOMPARE(list({}), (QStringList{u"a.png"_s, u"b.png"_s, u"c.txt"_s, u"sub/"_s}));
    QCOMPARE(list({{u"sortBy"_s, QJsonObject{{u"column"_s, u"name"_s}, {u"order"_s, u"desc"_s}}}}),
             (QStringList{u"sub/"_s, u"c.txt"_s, u"b.png"_s, u"a.png"_s}));
    // The full order is a.png, b.png, c.txt, sub/. Skipping one and taking two gives the middle
    // pair, and it must not depend on how many objects lie inside the folder.
    QCOMPARE(list({{u"limit"_s, 2}, {u"offset"_s, 1}}), (QStringList{u"b.png"_s, u"c.txt"_s}));
    // search is a case-insensitive start of the entry's name, never a part inside it.
    QCOMPARE(list({{u"search"_s, u"b"_s}}), QStringList{u"b.png"_s});
    QCOMPARE(list({{u"search"_s, u"B.P"_s}}), QStringList{u"b.png"_s});
    QCOMPARE(list({{u"search"_s, u"S"_s}}), QStringList{u"sub/"_s});
    // Three files or deeper objects contain "png", but no entry starts with it, so nothing is
    // found.
    QCOMPARE(list({{u"search"_s, u"png"_s}}), QStringList{});
    // The percent sign is a wildcard in SQL patterns, so it has to be matched as an ordinary
    // character; otherwise it would return every entry.
    QCOMPARE(list({{u"search"_s, u"%"_s}}), QStringList{});
    // A prefix with a trailing slash lists the inside of that folder, and the names are relative
    // to it: deep.png and not sub/deep.png.
    QCOMPARE(list({{u"prefix"_s, QString(base + u"/sub/"_s)}}), QStringList{u"deep.png"_s});

    const auto r =
        m_client.sendJson("POST", u"/storage/v1/object/list/media"_s,
                          QJsonDocument(QJsonObject{{u"prefix"_s, base}}), m_alice.token);
    // This request sends only the prefix, so limit, offset and order come from the server. The
    // first entry must be a file, because the size of 1 is that of the single byte "x".
    const QJsonObject meta = r.json().array().first()[u"metadata"_s].toObject();
    QCOMPARE(meta.value(u"size"_s).toInt(), 1);
    QCOMPARE(meta.value(u"mimetype"_s).toString(), u"image/png"_s);
}

void StorageApiTest::removeMoveCopy() {
    const QString base = folder() + u"/ops"_s;
    QCOMPARE(upload(u"media"_s, base + u"/a.png"_s, "aaa", m_alice.token).status, 200);

    // Copy leaves the source in place and creates b.png, which the move below uses as its source.
    // The first file stays for the removal at the end.
    auto r = m_client.sendJson(
        "POST", u"/storage/v1/object/copy"_s,
        QJsonDocument(QJsonObject{{u"bucketId"_s, u"media"_s},
                                  {u"sourceKey"_s, QString(base + u"/a.png"_s)},
                                  {u"destinationKey"_s, QString(base + u"/b.png"_s)}}),
        m_alice.token);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json()[u"Key"_s].toString(), u"media/"_s + base + u"/b.png"_s);

    r = m_client.sendJson(
        "POST", u"/storage/v1/object/move"_s,
        QJsonDocument(QJsonObject{{u"bucketId"_s, u"media"_s},
                                  {u"sourceKey"_s, QString(base + u"/b.png"_s)},
                                  {u"destinationKey"_s, QString(base + u"/old/b.png"_s)}}),
        m_alice.token);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json()[u"message"_s].toString(), u"Successfully moved"_s);
    // After a move the old name must be gone and the new one must hold the same bytes, unlike a
    // copy, where both exist.
    QCOMPARE(
        m_client.send("GET", u"/storage/v1/object/media/"_s + base + u"/b.png"_s, {}, m_alice.token)
            .status,
        404);
    r = m_client.send("GET", u"/storage/v1/object/media/"_s + base + u"/old/b.png"_s, {},
                      m_alice.token);
    QCOMPARE(r.body, QByteArray("aaa"));

    // Remove takes exact keys and answers with the rows it deleted.
    r = m_client.sendJson(
        "DELETE", u"/storage/v1/object/media"_s,
        QJsonDocument(QJsonObject{
            {u"prefixes"_s, QJsonArray{QString(base + u"/a.png"_s), QString(base + u"/old/b.png"_s),
                                       QString(base + u"/never.png"_s)}}}),
        m_alice.token);
    QCOMPARE(r.status, 200);
    // Three names were sent and two of them exist, so two rows return. The unknown one is left out
    // without failing the request, and a caller learns what was deleted only from the list.
    QCOMPARE(r.json().array().size(), 2);
    QCOMPARE(
        m_client.send("GET", u"/storage/v1/object/media/"_s + base + u"/a.png"_s, {}, m_alice.token)
            .status,
        404);
    // The name is free again.
    QCOMPARE(upload(u"media"_s, base + u"/a.png"_s, "new", m_alice.token).status, 200);
}

void StorageApiTest::othersCannotReplaceOrDelete() {
    const QString name = folder() + u"/mine.png"_s;
    QCOMPARE(upload(u"media"_s, name, "alice", m_alice.token).status, 200);

    // Sent with upsert on, so the refusal is about ownership; without it the answer would be the
    // conflict for an existing name.
    QCOMPARE(upload(u"media"_s, name, "bob", m_bob.token, true).status, 403);
    auto r = m_client.send("PUT", u"/storage/v1/object/media/"_s + name, "bob", m_bob.token,
                           {{"Content-Type", "image/png"}});
    QCOMPARE(r.status, 403);
    r = m_client.sendJson("DELETE", u"/storage/v1/object/media"_s,
                          QJsonDocument(QJsonObject{{u"prefixes"_s, QJsonArray{name}}}),
                          m_bob.token);
    // Deleting another user's file is no error: the request succeeds and the list of deleted rows
    // is empty. A client must look at the list, as the status alone does not tell.
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json().array().size(), 0);
    // The target lies in the second user's own folder, so the source is what stops the move. It
    // answers 404, as for an object that does not exist.
    r = m_client.sendJson(
        "POST", u"/storage/v1/object/move"_s,
        QJsonDocument(QJsonObject{{u"bucketId"_s, u"media"_s},
                                  {u"sourceKey"_s, name},
                                  {u"destinationKey"_s, QString(m_bob.id + u"/stolen.png"_s)}}),
        m_bob.token);
    QCOMPARE(r.status, 404);

    r = m_client.send("GET", u"/storage/v1/object/public/media/"_s + name, {}, {}, {}, false);
    // Checked after all four attempts, so this one read covers the replacing upload, the PUT, the
    // deletion and the move.
    QCOMPARE(r.body, QByteArray("alice"));
    // Bob cannot read Alice's file in the private bucket either.
    const QString privateName = u"updates/"_s + QString(name).replace(u'/', u'-');
    QCOMPARE(upload(u"official_updates"_s, privateName, "private", m_alice.token).status, 200);
    QCOMPARE(upload(u"official_updates"_s, privateName, "bob", m_bob.token, true).status, 403);
}

// Each path is appended to the media bucket's address and stays percent-encoded here; the test
// sends it once as an address and once, decoded, inside a body.
void StorageApiTest::hostileNamesRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("dot dot") << u"x/../../../etc/passwd"_s;
    QTest::newRow("encoded dot dot") << u"x/%2e%2e/%2E%2E/etc"_s;
    QTest::newRow("encoded slash") << u"x%2F..%2F..%2Fetc"_s;
    // Appended after the slash that ends the bucket's address, this gives two slashes in a row, so
    // the object name itself begins with one.
    QTest::newRow("absolute") << u"/etc/passwd"_s;
    QTest::newRow("backslash") << u"x%5C..%5Cy"_s;
    QTest::newRow("nul") << u"x%00y.png"_s;
    // Decoding once turns %252e into %2e, and only a second decoding would give a dot. The name
    // has to be refused already in that half-decoded form.
    QTest::newRow("double encoded") << u"x/%252e%252e/y"_s;
}

void StorageApiTest::hostileNamesRefused() {
    QFETCH(QString, path);
    // The raw call is needed because an HTTP stack may resolve dot segments itself, and the
    // backend would then receive an ordinary path.
    const auto r = m_client.sendRaw("POST", QString(u"/storage/v1/object/media/"_s + path).toUtf8(),
                                    "evil", m_alice.token);
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json()[u"error"_s].toString(), u"InvalidKey"_s);
    // The same names are refused where they arrive in a body.
    const auto moved =
        m_client.sendJson("POST", u"/storage/v1/object/copy"_s,
                          QJsonDocument(QJsonObject{
                              {u"bucketId"_s, u"media"_s},
                              {u"sourceKey"_s, QString(folder() + u"/mine.png"_s)},
                              {u"destinationKey"_s,
                               QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()))}}),
                          m_alice.token);
    // The name in the body was decoded once, since a JSON value is not part of an address:
    // x%2F..%2F..%2Fetc arrives as x/../../etc. The status is the same as for the address form.
    QCOMPARE(moved.status, 400);
}

// The class is defined in this source file only, so other code gets the test as a plain QObject.
// It has no parent, so the caller has to delete it.
QObject* makeStorageApiTest() {
    return new StorageApiTest;
}

#include "storage_api_test.moc"
