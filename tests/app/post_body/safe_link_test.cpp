#include "app/core/safe_link.h"

#include <QList>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::SafeLink;

class SafeLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data();
    void resolve();
    void labelWithHost_data();
    void labelWithHost();
    void openGoesThroughTheRule();
};

void SafeLinkTest::resolve_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("https") << u"https://example.com/a?b=1"_s << u"https://example.com/a?b=1"_s;
    QTest::newRow("http") << u"http://example.com"_s << u"http://example.com"_s;
    // Scheme and host come out in lower case.
    QTest::newRow("upper-case scheme") << u"HTTPS://Example.com"_s << u"https://example.com"_s;
    QTest::newRow("blanks around") << u"  https://example.com  "_s << u"https://example.com"_s;
    QTest::newRow("mailto") << u"mailto:team@example.com"_s << u"mailto:team@example.com"_s;
    QTest::newRow("www without scheme") << u"www.example.com/x"_s << u"https://www.example.com/x"_s;
    QTest::newRow("bare domain") << u"example.com"_s << u"https://example.com"_s;
    // Read strictly as a URL, the text before the colon would be a scheme; the row expects a host
    // with port 8080.
    QTest::newRow("domain and port") << u"example.com:8080/p"_s << u"https://example.com:8080/p"_s;
    // A host without a dot is accepted here with its port.
    QTest::newRow("localhost and port") << u"localhost:3000"_s << u"https://localhost:3000"_s;
    // A file name is not told apart from a domain, so notes.txt becomes the host.
    QTest::newRow("file name as written") << u"notes.txt"_s << u"https://notes.txt"_s;
    // The host is compared in its ASCII form because the test prints the URL fully encoded.
    QTest::newRow("arabic domain") << u"مثال.com"_s << u"https://xn--mgbh0fb.com"_s;

    QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
    QTest::newRow("file upper case") << u"FILE:///C:/Windows/system.ini"_s << QString();
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << QString();
    QTest::newRow("data") << u"data:text/html,<b>x</b>"_s << QString();
    QTest::newRow("custom scheme") << u"halvio-tool://run?cmd=x"_s << QString();
    QTest::newRow("ftp") << u"ftp://example.com/file"_s << QString();
    QTest::newRow("smb share") << u"smb://server/share"_s << QString();
    // The drive letter has the shape of a one-letter scheme and must not be completed with https.
    QTest::newRow("windows path") << u"C:\\Windows\\notepad.exe"_s << QString();
    // An allowed scheme is not enough: a web address also needs a host, and the mailto row below
    // needs a recipient.
    QTest::newRow("https without host") << u"https:///path"_s << QString();
    QTest::newRow("mailto without address") << u"mailto:"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << u"   "_s << QString();
    QTest::newRow("inner blank") << u"https://exa mple.com"_s << QString();
}

void SafeLinkTest::resolve() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const QUrl url = SafeLink::resolve(address);
    // A refusal is an invalid QUrl, so these rows return before the checks on a usable address.
    if (expected.isEmpty()) {
        QVERIFY2(!url.isValid(), qPrintable(url.toString()));
        return;
    }
    QVERIFY(url.isValid());
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    QVERIFY(SafeLink::isAllowedScheme(url.scheme()));
}

void SafeLinkTest::labelWithHost_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("custom label") << u"عروض اليوم"_s << u"https://shop.example.com/x"_s
                                  << u"عروض اليوم (shop.example.com)"_s;
    // The label looks like a domain but differs from the real host, so the host is added in
    // brackets.
    QTest::newRow("label naming another site")
        << u"bank.example"_s << u"https://evil.example/login"_s << u"bank.example (evil.example)"_s;
    QTest::newRow("label is the host")
        << u"example.com"_s << u"https://example.com"_s << u"example.com"_s;
    QTest::newRow("label is the address")
        << u"https://example.com/a"_s << u"https://example.com/a"_s << u"https://example.com/a"_s;
    // Everything before the @ is user information and the host is evil.example. The label equals
    // the address, yet the host is still added, unlike in the row above.
    QTest::newRow("address with a user part")
        << u"https://bank.example@evil.example/"_s << u"https://bank.example@evil.example/"_s
        << u"https://bank.example@evil.example/ (evil.example)"_s;
    // With no label the host stands alone, without brackets.
    QTest::newRow("empty label") << QString() << u"https://example.com/a"_s << u"example.com"_s;
    // A mailto address has no host, so the recipient takes its place.
    QTest::newRow("mail label") << u"راسلنا"_s << u"mailto:team@example.com"_s
                                << u"راسلنا (team@example.com)"_s;
}

void SafeLinkTest::labelWithHost() {
    QFETCH(QString, label);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(SafeLink::labelWithHost(label, SafeLink::resolve(address)), expected);
}

void SafeLinkTest::openGoesThroughTheRule() {
    QList<QUrl> opened;
    // Records each URL it is handed and reports success, so a false result below comes from
    // SafeLink itself.
    const halvio::LinkOpenFunction record = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    QVERIFY(SafeLink::open(u"example.com/p"_s, record));
    QVERIFY(!SafeLink::open(u"file:///etc/passwd"_s, record));
    QVERIFY(!SafeLink::open(u"javascript:alert(1)"_s, record));
    // One entry after three calls shows that the refused addresses never reached the opener, and
    // that it receives the completed https address, not the text as written.
    QCOMPARE(opened, QList<QUrl>{QUrl(u"https://example.com/p"_s)});
    // An opener that refuses is reported as a refusal.
    QVERIFY(!SafeLink::open(u"https://example.com"_s, [](const QUrl&) { return false; }));
}

int runSafeLinkTests(int argc, char** argv) {
    SafeLinkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "safe_link_test.moc"
