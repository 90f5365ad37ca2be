/*
 * Checks how a link's title, description and image are read from a page. The parsing tests feed
 * fixed HTML to the parser without a network. The others run a whole read, either against
 * addresses that must be refused or against a local page server with a redirect, a huge page and a
 * slow one. That server has a private address, so reading from it takes a reader with the private
 * host option turned on.
 */
#include "platform/device/link_details_reader.h"
#include "tests/app/composer/composer_test_support.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::LinkDetails;
using halvio::LinkDetailsReader;
using halvio::test::PageServer;

class LinkDetailsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a page and the plain text expected from it; an empty string stands for a
    // detail that was not found.
    void pageDetailsArePlainText_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("image");
        // The Open Graph tags win although the plain title and description come earlier in the
        // page.
        QTest::newRow("open graph first")
            << QByteArray("<html><head><title>t</title><meta name=description content='plain'>"
                          "<meta property='og:description' content='og d'>"
                          "<meta property='og:title' content='og t'>"
                          "<meta property='og:image' content='/i.png'></head></html>")
            << u"og t"_s << u"og d"_s << u"https://site.example/i.png"_s;
        QTest::newRow("title element and entities")
            << QByteArray("<html><head><title> A &amp; B\n</title></head><body>x</body></html>")
            << u"A & B"_s << QString() << QString();
        // The entities decode to real tags first, and those are then removed, leaving just the
        // words.
        QTest::newRow("markup in a tag is dropped")
            << QByteArray("<head><meta property='og:title' content='&lt;b&gt;bold&lt;/b&gt; "
                          "word'></head>")
            << u"bold word"_s << QString() << QString();
        // The first image is passed over for its scheme, and the next candidate is used instead of
        // giving up.
        QTest::newRow("image of another scheme ignored")
            << QByteArray("<head><meta property='og:image' content='javascript:alert(1)'>"
                          "<meta name='twitter:image' content='http://cdn.example/p.jpg'></head>")
            << QString() << QString() << u"http://cdn.example/p.jpg"_s;
    }
    void pageDetailsArePlainText() {
        QFETCH(QByteArray, html);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, image);
        const LinkDetails d = LinkDetailsReader::parse(html, QUrl(u"https://site.example/a/b"_s));
        QCOMPARE(d.title.value_or(QString()), title);
        QCOMPARE(d.description.value_or(QString()), description);
        QCOMPARE(d.image.value_or(QString()), image);
    }

    // Covers schemes other than http, then loopback, private and link-local hosts, including IPv6
    // and an IPv4 address mapped into it.
    void unsafeAddressesAreNotFetched_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << u"file:///etc/passwd"_s;
        QTest::newRow("ftp") << u"ftp://example.com/"_s;
        QTest::newRow("loopback") << u"http://127.0.0.1:1/"_s;
        QTest::newRow("localhost") << u"http://localhost/"_s;
        QTest::newRow("private") << u"http://192.168.1.10/"_s;
        QTest::newRow("ten") << u"http://10.0.0.1/"_s;
        QTest::newRow("link-local metadata") << u"http://169.254.169.254/latest"_s;
        QTest::newRow("ipv6 loopback") << u"http://[::1]/"_s;
        QTest::newRow("mapped loopback") << u"http://[::ffff:127.0.0.1]/"_s;
    }
    void unsafeAddressesAreNotFetched() {
        QFETCH(QString, url);
        LinkDetailsReader reader;
        auto outcome = halvio::test::await(reader.read(QUrl(url)), std::chrono::seconds(10));
        // The read has to fail by itself. Running into the ten seconds would mean that it had
        // tried to connect and hung.
        QVERIFY2(!outcome.ok() && !outcome.timedOut(), qPrintable(outcome.describe()));
    }

    void aServedPageIsReadWithinItsLimits() {
        PageServer server;
        server.serve(u"page"_s,
                     {halvio::test::linkPage(u"عنوان الصفحة"_s, u"وصف"_s, u"/pic.png"_s)});
        server.redirect(u"moved"_s, server.url(u"page"_s));
        // A huge page: the details in its head are read, the rest is never loaded.
        QByteArray huge = halvio::test::linkPage(u"كبير"_s, {}, {});
        // Puts 4 MiB right after the body tag, whose text is 6 characters long, so the head stays
        // at the very start.
        huge.insert(huge.indexOf("<body>") + 6, QByteArray(4 * 1024 * 1024, 'x'));
        server.serve(u"huge"_s, huge);
        // Answers after 3000 ms, beyond the reader's limit of 1000 ms set below.
        server.serve(u"slow"_s, halvio::test::linkPage(u"بطيء"_s, {}, {}), 3000);

        LinkDetailsReader::Options options;
        options.allowPrivateHosts = true;
        options.timeoutMs = 1000;
        // 64 KiB, a small part of the huge page but enough for its head.
        options.maxBytes = 64 * 1024;
        LinkDetailsReader reader(options);

        HALVIO_AWAIT_OK(page, reader.read(QUrl(server.url(u"page"_s))));
        QCOMPARE(page.value->title.value_or(QString()), u"عنوان الصفحة"_s);
        QCOMPARE(page.value->description.value_or(QString()), u"وصف"_s);
        // The page names its image as /pic.png, so the full address must be built from the
        // server's.
        QCOMPARE(page.value->image.value_or(QString()), server.url(u"pic.png"_s));

        HALVIO_AWAIT_OK(moved, reader.read(QUrl(server.url(u"moved"_s))));
        QCOMPARE(moved.value->title.value_or(QString()), u"عنوان الصفحة"_s);

        HALVIO_AWAIT_OK(big, reader.read(QUrl(server.url(u"huge"_s))));
        QCOMPARE(big.value->title.value_or(QString()), u"كبير"_s);

        auto slow =
            halvio::test::await(reader.read(QUrl(server.url(u"slow"_s))), std::chrono::seconds(10));
        // Fails on the reader's own limit of one second, well before the ten seconds allowed here.
        QVERIFY2(!slow.ok() && !slow.timedOut(), qPrintable(slow.describe()));

        // The same local server is refused with the default setting.
        LinkDetailsReader strict;
        auto refused = halvio::test::await(strict.read(QUrl(server.url(u"page"_s))));
        QVERIFY(!refused.ok() && !refused.timedOut());
        // One hit from the direct read and one through the redirect. The refused read adds none,
        // so it was stopped before any request.
        QCOMPARE(server.hits(u"page"_s), 2);
    }
};

HALVIO_REGISTER_TEST(LinkDetailsTest)
#include "link_details_test.moc"
