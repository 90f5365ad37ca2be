// The pure parts of live broadcasts: the end-of-live text read back by the live post bodies,
// the media server's statistics, its addresses, and the live settings file.
#include "app/live/live_end_post_text.h"
#include "app/live/live_settings.h"
#include "app/post_card/body/live_post_text.h"
#include "platform/live/live_room_stats.h"
#include "platform/live/live_room_token.h"
#include "tests/support/test_registry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;

// Feeds fixed input to the builders and readers behind live broadcasts and compares what comes
// out, with no backend or widget involved. An end-of-live post is built and then read back by the
// functions the post bodies use, so both sides have to agree on its wording. Statistics XML,
// server addresses, tokens and a settings file go through their readers. The slots share no state,
// and Qt Test runs a slot with a _data partner once per row.
class LiveTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endPostTextReadsBack_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("viewers");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("hashtags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lines");
        // The expected title differs from the fallback that the test hands to title(), so this row
        // fails if title() merely returns that fallback.
        QTest::newRow("all defaults")
            << QString() << QString() << 3 << 12 << QString() << u"انتهى البث المباشر"_s << 9;
        QTest::newRow("typed description and tags") << u"بث من الحدث"_s << u"سارة"_s << 41 << 0
                                                    << u"#حدث #بث_مباشر"_s << u"بث من الحدث"_s << 9;
        // A description over two lines keeps only its first line as the title.
        QTest::newRow("two-line description") << u"السطر الأول\nالسطر الثاني"_s << u"علي"_s << 1
                                              << 5 << QString() << u"السطر الأول"_s << 10;
    }
    void endPostTextReadsBack() {
        QFETCH(QString, description);
        QFETCH(QString, name);
        QFETCH(int, viewers);
        QFETCH(int, minutes);
        QFETCH(QString, hashtags);
        QFETCH(QString, title);
        QFETCH(int, lines);
        // The fields are filled by position, and viewers and minutes are both int, so swapping
        // them would still compile. Each row uses different numbers for the two, such as 3 and 12,
        // so that a swap fails the checks below.
        LiveEndPostText t{description, name, viewers, minutes, hashtags};
        const QString text = t.build();
        // split() keeps empty pieces, so blank lines count too. A second description line raises
        // the total from 9 to 10.
        QCOMPARE(text.split(u'\n').size(), lines);
        QVERIFY(!text.endsWith(u'\n'));
        QVERIFY(text.startsWith(u"🔴 "_s));
        QVERIFY(text.contains((name.isEmpty() ? u"مستخدم"_s : name) +
                              u" يشكركم على المتابعة والتفاعل الرائع معنا!"_s));
        QVERIFY(text.contains(u"⏱\uFE0F مدة البث: "_s + QString::number(minutes) + u" دقيقة"_s));
        QVERIFY(text.endsWith(hashtags.isEmpty() ? u"#بث_مباشر #شكراً_لكم"_s : hashtags));
        // The post bodies read the same numbers back.
        QCOMPARE(LivePostText::title(text, u"بث مباشر منتهي"_s), title);
        QCOMPARE(LivePostText::viewerCount(text), viewers);
        QCOMPARE(LivePostText::duration(text), QString::number(minutes) + u" دقيقة"_s);
        const QString described = LivePostText::description(text);
        QVERIFY(described.contains(u"عدد المشاهدين: "_s + QString::number(viewers)));
        QVERIFY(!described.contains(u"#"_s));
    }

    void statisticsOfOneRoom_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("publishing");
        QTest::addColumn<int>("clients");
        // The publisher counts as a client as well: one publisher and one watcher make 2.
        QTest::newRow("published with a watcher") << u"live_a"_s << true << true << 2;
        QTest::newRow("watched, nobody publishing") << u"live_b"_s << true << false << 1;
        QTest::newRow("not on the server") << u"live_c"_s << false << false << 0;
    }
    void statisticsOfOneRoom() {
        QFETCH(QString, room);
        QFETCH(bool, found);
        QFETCH(bool, publishing);
        QFETCH(int, clients);
        // The last nclients, 3, is the sum over both streams, and the application has a name
        // element of its own. A reader not confined to the requested stream could report 3 clients
        // for live_b, or carry over the publishing flag of live_a.
        const QByteArray xml =
            "<?xml version=\"1.0\"?><rtmp><server><application><name>live</name><live>"
            "<stream><name>live_a</name><client><id>1</id><publishing/></client>"
            "<client><id>2</id></client><nclients>2</nclients><publishing/><active/></stream>"
            "<stream><name>live_b</name><client><id>3</id></client><nclients>1</nclients>"
            "</stream><nclients>3</nclients></live></application></server></rtmp>";
        const live::LiveRoomStats s = live::LiveRoomStats::read(xml, room);
        QCOMPARE(s.found, found);
        QCOMPARE(s.publishing, publishing);
        QCOMPARE(s.clients, clients);
    }

    void serverAddressesAndTokens() {
        const auto a = live::LiveServerAddress::fromUrl(u"rtmp://127.0.0.1:19350/live"_s);
        QCOMPARE(a.streamBase, u"rtmp://127.0.0.1:19350/live"_s);
        // The statistics address is derived: http instead of rtmp, the next port up (19350 becomes
        // 19351) and the path /stat.
        QCOMPARE(a.statistics, u"http://127.0.0.1:19351/stat"_s);
        QVERIFY(!live::LiveServerAddress::fromUrl(u"ws://127.0.0.1:7880"_s).valid());
        QVERIFY(!live::LiveServerAddress::fromUrl(u"rtmp://host/live"_s).valid());
        QVERIFY(live::LiveRoomToken::read(u"not a token"_s).room.isEmpty());
        const QJsonObject video{{u"room"_s, u"live_u1"_s}, {u"canPublish"_s, true}};
        const QByteArray claims =
            QJsonDocument(QJsonObject{{u"sub"_s, u"u1"_s}, {u"video"_s, video}}).toJson();
        // The claims sit in the middle of three parts joined by dots, as in a JWT. They are
        // base64url without padding, so read() has to cope with the missing = signs.
        const QString token = u"e30."_s +
                              QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding |
                                                                  QByteArray::OmitTrailingEquals)) +
                              u".sig"_s;
        const auto t = live::LiveRoomToken::read(token);
        QCOMPARE(t.room, u"live_u1"_s);
        QCOMPARE(t.identity, u"u1"_s);
        QVERIFY(t.canPublish);
    }

    void settingsKeepOnlyWebStreams() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"live.json"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two of the six entries survive. Keys 1 and 2 are usable numbers with addresses that are
        // not http or https, while x and -3 carry good https addresses, so each rejected entry
        // fails on one count.
        const QJsonObject streams{{u"0"_s, u"https://tv.example/a/index.m3u8"_s},
                                  {u"1"_s, u"javascript:alert(1)"_s},
                                  {u"2"_s, u"file:///etc/passwd"_s},
                                  {u"x"_s, u"https://tv.example/b.m3u8"_s},
                                  {u"-3"_s, u"https://tv.example/c.m3u8"_s},
                                  {u"198"_s, u"http://127.0.0.1:1/tv/z/index.m3u8"_s}};
        const QJsonObject settings{{u"capture_source"_s, u"test_pattern"_s},
                                   {u"tv_streams"_s, streams}};
        f.write(QJsonDocument(settings).toJson());
        // Closing flushes the buffered JSON to disk; load() goes by the path and could otherwise
        // find the file still empty.
        f.close();
        const LiveSettings s = LiveSettings::load(path);
        QCOMPARE(s.captureSource, u"test_pattern"_s);
        // value() gives an empty string for a missing key, so the size is what shows that the
        // other four entries were dropped.
        QCOMPARE(s.tvStreams.size(), 2);
        QCOMPARE(s.tvStreams.value(0), u"https://tv.example/a/index.m3u8"_s);
        QCOMPARE(s.tvStreams.value(198), u"http://127.0.0.1:1/tv/z/index.m3u8"_s);
        // No file, no addresses: nothing is built in.
        QVERIFY(LiveSettings::load(dir.filePath(u"none.json"_s)).tvStreams.isEmpty());
    }
};

HALVIO_REGISTER_TEST(LiveTextTest)
#include "live_text_test.moc"
