/*
 * Tests the storage helpers directly, with no server running: how object names map to files below
 * a root folder, how long and for what a signed token holds, and how a request body is split into
 * file and fields. The inputs and expected results mostly sit in data rows, and refused input
 * shows up as an empty optional. Only temporary folders are touched on disk, and the signer is
 * handed the time as an argument, so nothing depends on the clock.
 */
#include "backend/server/storage_path.h"
#include "backend/server/storage_signer.h"
#include "backend/server/storage_upload_body.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using halvio::backend::StoragePath;
using halvio::backend::StorageSigner;
using halvio::backend::StorageUploadBody;

// Pure pieces of the storage service: name checks, signed tokens, upload bodies.
class StorageUnitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void symlinkedFolderIsRefused();
    void signedTokens();
    void uploadBodies_data();
    void uploadBodies();
};

// "ok" is the answer expected from both checkName() and fileFor(), so a rule added to one of them
// has to hold in the other.
void StorageUnitsTest::names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << u"u1/avatar.png"_s << true;
    // Spaces and this punctuation are part of legal names, so a stricter check would break them.
    QTest::newRow("safe punctuation") << u"a b/(1)!-_.*'&$@=;:+,?.txt"_s << true;
    QTest::newRow("arabic") << u"صور/ملف.png"_s << true;
    QTest::newRow("dot dot") << u"../etc/passwd"_s << false;
    QTest::newRow("inner dot dot") << u"u1/../../x"_s << false;
    QTest::newRow("dot") << u"u1/./x"_s << false;
    QTest::newRow("absolute") << u"/etc/passwd"_s << false;
    QTest::newRow("double slash") << u"u1//x"_s << false;
    QTest::newRow("trailing slash") << u"u1/"_s << false;
    QTest::newRow("backslash") << u"u1\\..\\x"_s << false;
    QTest::newRow("nul") << QString(u"a"_s + QChar(0) + u"b"_s) << false;
    QTest::newRow("newline") << u"a\nb"_s << false;
    // Still-encoded separators (a double-encoded request) are not names either.
    QTest::newRow("encoded slash") << u"u1%2F..%2Fx"_s << false;
    QTest::newRow("encoded dots") << u"%2e%2e/x"_s << false;
    QTest::newRow("empty") << QString() << false;
    // A single segment of 256 letters, refused for its length alone.
    QTest::newRow("long segment") << QString(256, u'a') << false;
}

void StorageUnitsTest::names() {
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QCOMPARE(StoragePath::checkName(name).has_value(), ok);
    QTemporaryDir root;
    // The root is empty, so fileFor() has to work for files and folders that don't exist yet, as
    // with a first upload.
    const auto file = StoragePath::fileFor(root.path(), name);
    QCOMPARE(file.has_value(), ok);
    // The slash is part of the prefix on purpose: without it, a path in a sibling such as
    // "/tmp/ab2" would pass as lying inside "/tmp/ab".
    if (ok)
        QVERIFY(file->startsWith(QDir(root.path()).absolutePath() + u'/'));
}

// The name "u1/x.png" is harmless as text; it is refused because "u1" is a link leading out of the
// root. "u2", which doesn't exist, is accepted, so the link is what makes the difference.
void StorageUnitsTest::symlinkedFolderIsRefused() {
    QTemporaryDir root, outside;
    QVERIFY(QFile::link(outside.path(), root.path() + u"/u1"_s));
    QVERIFY(!StoragePath::fileFor(root.path(), u"u1/x.png"_s));
    QVERIFY(StoragePath::fileFor(root.path(), u"u2/x.png"_s));
    // A bucket id must be a single plain segment, so neither a parent reference nor a slash is
    // accepted.
    QVERIFY(!StoragePath::isValidBucketId(u".."_s));
    QVERIFY(!StoragePath::isValidBucketId(u"a/b"_s));
    QVERIFY(StoragePath::isValidBucketId(u"community-images"_s));
}

void StorageUnitsTest::signedTokens() {
    const StorageSigner signer("secret-one");
    // A fixed time in seconds. The token is signed for 60 seconds, so it holds at now + 59 and is
    // already refused at now + 60: the moment of expiry is no longer covered.
    const qint64 now = 1767225600;
    const QString token = signer.sign(u"official_updates"_s, u"a/b.png"_s, 60, now);
    QVERIFY(signer.verify(token, u"official_updates"_s, u"a/b.png"_s, now + 59));
    QVERIFY(!signer.verify(token, u"official_updates"_s, u"a/b.png"_s, now + 60));
    // One thing changes per check: the object's name, then the bucket, then the signing key. Each
    // alone must be enough to refuse the token.
    QVERIFY(!signer.verify(token, u"official_updates"_s, u"a/c.png"_s, now));
    QVERIFY(!signer.verify(token, u"media"_s, u"a/b.png"_s, now));
    QVERIFY(!StorageSigner("secret-two").verify(token, u"official_updates"_s, u"a/b.png"_s, now));
    // A token whose claims were edited no longer carries a valid signature.
    QStringList parts = token.split(u'.');
    // Replaces the claims, the second of the dot-separated parts, with ones naming the same object
    // and a far later expiry, in unpadded base64url. The signature still belongs to the old
    // claims, so the token must fail even though bucket and name match.
    parts[1] = QString::fromLatin1(
        QByteArray(R"({"url":"official_updates/a/b.png","exp":9999999999})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    QVERIFY(!signer.verify(parts.join(u'.'), u"official_updates"_s, u"a/b.png"_s, now));
    QVERIFY(!signer.verify(u"garbage"_s, u"official_updates"_s, u"a/b.png"_s, now));
}

// The columns after "ok" are compared only for rows that parse, so the refused rows leave them
// empty.
void StorageUnitsTest::uploadBodies_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cacheControl");
    QTest::addColumn<QByteArray>("metadata");

    // Without multipart, the whole body is the file and its type is the request's Content-Type.
    // Cache control and metadata stay empty.
    QTest::newRow("raw") << QByteArray("image/png") << QByteArray("\x89PNG") << true
                         << QByteArray("\x89PNG") << u"image/png"_s << QString() << QByteArray();
    // What the official client sends for a Blob: form fields, then the file under "".
    const QByteArray form = "------b1\r\n"
                            "Content-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
                            "3600\r\n"
                            "------b1\r\n"
                            "Content-Disposition: form-data; name=\"metadata\"\r\n\r\n"
                            "{\"post_id\":7}\r\n"
                            "------b1\r\n"
                            "Content-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\n"
                            "jpeg\r\nbytes\r\n"
                            "------b1--\r\n";
    // A delimiter is "--" plus the boundary, so "----b1" appears in the body as "------b1". The
    // line break before a delimiter belongs to the delimiter: "jpeg\r\nbytes\r\n" yields
    // "jpeg\r\nbytes", with the inner break kept.
    QTest::newRow("multipart") << QByteArray("multipart/form-data; boundary=----b1") << form << true
                               << QByteArray("jpeg\r\nbytes") << u"image/jpeg"_s << u"3600"_s
                               << QByteArray("{\"post_id\":7}");
    QTest::newRow("multipart without file")
        << QByteArray("multipart/form-data; boundary=x")
        << QByteArray("--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--x--\r\n")
        << false << QByteArray() << QString() << QString() << QByteArray();
    // The body stops after "ab" with no closing delimiter. It must be refused, or an upload cut
    // off on the way would be stored as if it were complete.
    QTest::newRow("multipart truncated")
        << QByteArray("multipart/form-data; boundary=x")
        << QByteArray("--x\r\nContent-Disposition: form-data; name=\"\"; filename=\"f\"\r\n\r\nab")
        << false << QByteArray() << QString() << QString() << QByteArray();
    QTest::newRow("multipart without boundary")
        << QByteArray("multipart/form-data") << QByteArray("--x--") << false << QByteArray()
        << QString() << QString() << QByteArray();
}

// The result is checked for a value first and the function returns on refused rows, because the
// lines below dereference it.
void StorageUnitsTest::uploadBodies() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    const auto parsed = StorageUploadBody::parse(body, contentType);
    QCOMPARE(parsed.has_value(), ok);
    if (!ok)
        return;
    // QTEST compares with the column of that name in the current row, and the types must match
    // exactly: QByteArray for data and metadata, QString for the type and cache control.
    QTEST(parsed->data, "data");
    QTEST(parsed->contentType, "type");
    QTEST(parsed->cacheControl, "cacheControl");
    QTEST(parsed->metadata, "metadata");
}

// Called by the test runner's main(), which takes ownership of the object.
QObject* makeStorageUnitsTest() {
    return new StorageUnitsTest;
}
#include "storage_units_test.moc"
