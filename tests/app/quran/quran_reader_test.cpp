// The Quran reader: the hizb and juz pages, player times, stored bookmarks and the repeat order;
// the service client against the stand-in with its faults; and the reader's playback on a
// scripted player: play and pause, repeat one and all, next across pages, surah auto-play,
// downloads, bookmarks after a restart, and pages that fail.
#include "app/quran/quran_lists.h"
#include "app/quran/quran_reader.h"
#include "backend/tools_service/tools_stand_in.h"
#include "platform/store/preference_store.h"
#include "platform/tools/quran_text_client.h"
#include "tests/app/quran/scripted_quran_player.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::QuranLists;
using halvio::QuranReader;
using halvio::RepeatMode;
using halvio::test::waitFor;
using halvio::tools::QuranTextClient;
using halvio::tools::ToolsServiceSettings;
using halvio::toolsservice::ToolsStandIn;

namespace {

// Runs a coroutine to its end from ordinary test code. QCoro hands the value to the lambda, which
// sets done, and the wait gives up after 20 seconds. An empty result means the task did not
// finish, which is separate from a task that finished with an empty value of its own, as fetchPage
// can.
template <typename T> std::optional<T> await(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    QCoro::connect(std::move(task), qApp, [&](T value) {
        out = std::move(value);
        done = true;
    });
    if (!waitFor([&] { return done; }, 20000))
        return std::nullopt;
    return out;
}

// The same wait for tasks without a value. It returns whether the task ended in time, so calls
// belong inside QVERIFY; the reader's state may be checked only after that.
bool awaitDone(QCoro::Task<> task) {
    bool done = false;
    QCoro::connect(std::move(task), qApp, [&] { done = true; });
    return waitFor([&] { return done; }, 20000);
}

} // namespace

class QuranReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hizbPages_data();
    void hizbPages();
    void juzStartsAreOddHizbs();
    void playerTimes_data();
    void playerTimes();
    void storedBookmarks_data();
    void storedBookmarks();
    void repeatOrder();
    void clientReplies_data();
    void clientReplies();
    void recitationAddresses_data();
    void recitationAddresses();
    void playPauseAndRepeat();
    void nextAcrossPagesAndEnd();
    void autoPlayThroughSurahs();
    void downloads();
    void bookmarksAfterRestart();
    void failingPagesKeepTheNumber_data();
    void failingPagesKeepTheNumber();
    void newestPageWins();
    void clientClosedDuringAReadEndsItsWait();

private:
    // Everything one reader needs, kept alive together. The order of the members matters: they are
    // destroyed last to first, so the reader goes before the player and the client that it was
    // given as plain pointers.
    struct Reader {
        std::unique_ptr<QuranTextClient> client;
        std::unique_ptr<ScriptedQuranPlayer> player;
        std::unique_ptr<QuranReader> reader;
        // The texts of the reader's message signal, oldest first. Tests mostly look at last(), so
        // an earlier message does not disturb them.
        QStringList messages;
    };
    ToolsServiceSettings settings(const QString& edition = ToolsStandIn::normalEdition()) const;
    std::unique_ptr<Reader> open(const QString& edition = ToolsStandIn::normalEdition(),
                                 halvio::PreferenceStore* prefs = nullptr);

    // The folder is declared before the store so that it outlives it; the store's file lies
    // inside.
    ToolsStandIn m_standIn;
    QTemporaryDir m_dir;
    std::unique_ptr<halvio::PreferenceStore> m_prefs;
};

void QuranReaderTest::initTestCase() {
    // Qt Test runs this slot before the others and runs none of them if it fails, so a server that
    // cannot listen gives one failure and not a long row of timeouts.
    QVERIFY(m_standIn.listen() != 0);
    // The delay has to stay above the 800 ms limit that settings() gives the late edition, and
    // above the 500 ms wait in clientClosedDuringAReadEndsItsWait. A shorter delay would let real
    // answers arrive and those cases would test nothing.
    m_standIn.setLateMs(1500);
    m_prefs = std::make_unique<halvio::PreferenceStore>(m_dir.filePath(u"prefs.json"_s));
}

ToolsServiceSettings QuranReaderTest::settings(const QString& edition) const {
    ToolsServiceSettings s = ToolsServiceSettings::fromJson(m_standIn.clientSettings(edition));
    // The late edition answers after 1.5 s: past the time limit of its own client, well within
    // the others' (whose requests may queue behind it on the stand-in).
    s.timeoutMs = edition == u"late"_s ? 800 : 8000;
    // One MiB: the ordinary pages fit, and the 50 MB reply of the huge edition goes past it.
    s.maxReplyBytes = 1024 * 1024;
    return s;
}

// Builds the three parts in the order they depend on each other. start() only sets the first page
// load going, so a caller has to wait, for instance until ayahs() has the 7 entries of page 1,
// before it plays anything.
std::unique_ptr<QuranReaderTest::Reader> QuranReaderTest::open(const QString& edition,
                                                               halvio::PreferenceStore* prefs) {
    auto r = std::make_unique<Reader>();
    r->client = std::make_unique<QuranTextClient>(settings(edition));
    r->player = std::make_unique<ScriptedQuranPlayer>();
    // Without a store of its own a reader gets the shared one. The last option is the folder where
    // downloads land, which is why downloads() looks for its file in m_dir.
    r->reader = std::make_unique<QuranReader>(QuranReader::Options{
        r->client.get(), r->player.get(), prefs ? prefs : m_prefs.get(), m_dir.path()});
    // The lambda outlives this function, so it must not capture the local r. The plain pointer
    // stays good because returning r moves only the unique_ptr; the Reader itself keeps its place
    // on the heap.
    Reader* raw = r.get();
    // Connected before start() so that a message sent during the first load is caught too. With
    // the reader as context, the connection ends when the reader does.
    connect(r->reader.get(), &QuranReader::message, r->reader.get(),
            [raw](const QString& text) { raw->messages << text; });
    r->reader->start();
    return r;
}

void QuranReaderTest::hizbPages_data() {
    QTest::addColumn<int>("hizb");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Each end is one less than the next start: hizb 1 ends on page 10 because hizb 2 starts on
    // 11. The last has no successor and runs to page 604.
    QTest::newRow("1") << 1 << 1 << 10;
    QTest::newRow("2") << 2 << 11 << 21;
    QTest::newRow("3") << 3 << 22 << 31;
    QTest::newRow("4") << 4 << 32 << 41;
    QTest::newRow("59") << 59 << 582 << 591;
    QTest::newRow("60") << 60 << 592 << 604;
}

void QuranReaderTest::hizbPages() {
    QFETCH(int, hizb);
    QFETCH(int, start);
    QFETCH(int, end);
    QCOMPARE(QuranLists::hizbs().size(), 60);
    // The list counts from zero, so hizb 60 sits at index 59.
    const QuranLists::Hizb h = QuranLists::hizbs().at(hizb - 1);
    QCOMPARE(h.number, hizb);
    QCOMPARE(h.startPage, start);
    QCOMPARE(h.endPage, end);
}

void QuranReaderTest::juzStartsAreOddHizbs() {
    // Hizbs tile the pages without gaps, and hizb 2k - 1 starts where juz k does.
    int next = 1;
    // next holds the page where the coming hizb has to start, so a gap or an overlap fails at the
    // hizb where it occurs.
    for (const QuranLists::Hizb& h : QuranLists::hizbs()) {
        QCOMPARE(h.startPage, next);
        QVERIFY(h.endPage >= h.startPage);
        next = h.endPage + 1;
    }
    // One past the last page: the final hizb ended on 604.
    QCOMPARE(next, 605);
    // Index 2 * juz - 2 is hizb 2 * juz - 1. For juz 30 that is index 58, hizb 59, which starts on
    // page 582.
    for (int juz = 1; juz <= 30; ++juz)
        QCOMPARE(QuranLists::hizbs().at(2 * juz - 2).startPage, QuranLists::juzStartPage(juz));
    QCOMPARE(QuranLists::juzStartPage(30), 582);
    QCOMPARE(QuranLists::surahNames().size(), 114);
    QCOMPARE(QuranLists::surahNames().at(1), u"البقرة"_s);
    QCOMPARE(QuranLists::surahNames().last(), u"الناس"_s);
}

void QuranReaderTest::playerTimes_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Milliseconds are cut, not rounded: 65999 ms is 65 whole seconds, so 01:05. The hour appears
    // only once there is one and is not padded: 3723000 ms is 3600 + 120 + 3 seconds, so 1:02:03.
    QTest::newRow("zero") << qint64(0) << u"00:00"_s;
    QTest::newRow("65 s") << qint64(65999) << u"01:05"_s;
    QTest::newRow("an hour") << qint64(3723000) << u"1:02:03"_s;
    QTest::newRow("ten hours") << qint64(36000000) << u"10:00:00"_s;
    QTest::newRow("negative") << qint64(-5) << u"00:00"_s;
}

void QuranReaderTest::playerTimes() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(QuranLists::formatDuration(ms), text);
}

void QuranReaderTest::storedBookmarks_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("in order") << QStringList{u"5"_s, u"3"_s} << QList<int>{5, 3};
    // An entry that is not a page is skipped; the others stay (not the whole list lost).
    QTest::newRow("one bad") << QStringList{u"5"_s, u"x"_s, u"3"_s} << QList<int>{5, 3};
    // The print has pages 1 to 604, so 0 and 605 fall just outside and 604 just inside.
    QTest::newRow("out of the print") << QStringList{u"0"_s, u"605"_s, u"604"_s} << QList<int>{604};
    // A lenient number parser would read 7, 8 and 9 here. The reader keeps an entry only in the
    // plain form, so a sign, a leading space or a leading zero drops it.
    QTest::newRow("not plain decimal")
        << QStringList{u"+7"_s, u" 8"_s, u"09"_s, u"10"_s} << QList<int>{10};
    QTest::newRow("duplicate") << QStringList{u"4"_s, u"4"_s} << QList<int>{4};
}

void QuranReaderTest::storedBookmarks() {
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, pages);
    QCOMPARE(QuranLists::readBookmarks(stored), pages);
}

// The cycle has to come back to none after three steps; playPauseAndRepeat steps through it in
// this order.
void QuranReaderTest::repeatOrder() {
    QCOMPARE(halvio::nextRepeatMode(RepeatMode::none), RepeatMode::one);
    QCOMPARE(halvio::nextRepeatMode(RepeatMode::one), RepeatMode::all);
    QCOMPARE(halvio::nextRepeatMode(RepeatMode::all), RepeatMode::none);
}

void QuranReaderTest::clientReplies_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("ayahs"); // -1: none
    QTest::newRow("page 1") << u"ar.test"_s << 1 << 7;
    // Page 604 holds three short surahs of 4, 5 and 6 ayahs, together 15. Auto-play later walks
    // through the same fifteen.
    QTest::newRow("page 604") << u"ar.test"_s << 604 << 15;
    QTest::newRow("missing page") << u"ar.test"_s << 300 << -1;
    QTest::newRow("beyond the print") << u"ar.test"_s << 605 << -1;
    QTest::newRow("late") << u"late"_s << 1 << -1;
    // The body is a page that could be read, so this row shows that the status alone is enough to
    // refuse a reply.
    QTest::newRow("503 with a page") << u"unavailable"_s << 1 << -1;
    QTest::newRow("not json") << u"notjson"_s << 1 << -1;
    QTest::newRow("50 MB") << u"huge"_s << 1 << -1;
}

void QuranReaderTest::clientReplies() {
    QFETCH(QString, edition);
    QFETCH(int, page);
    QFETCH(int, ayahs);
    QuranTextClient client(settings(edition));
    // Two optionals are nested here: the outer one says whether the task ended, the inner one
    // whether it brought a page. A failing edition must fill the outer and leave the inner empty.
    const auto reply = await(client.fetchPage(page));
    QVERIFY(reply.has_value()); // the task finished
    // No page is turned into -1, so it cannot be mistaken for a page with zero ayahs.
    QCOMPARE(reply->has_value() ? int((*reply)->size()) : -1, ayahs);
}

void QuranReaderTest::recitationAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("allowed");
    // This row and the next use the same address; only the local flag differs. Plain http is
    // allowed for a local service and refused otherwise.
    QTest::newRow("stand-in") << u"http://127.0.0.1:9/audio/1.wav"_s << true << true;
    QTest::newRow("http not local") << u"http://127.0.0.1:9/audio/1.wav"_s << false << false;
    QTest::newRow("https listed") << u"https://127.0.0.1/a.mp3"_s << false << true;
    // The local flag is set in this row and the two below, yet it opens neither other hosts nor
    // other schemes.
    QTest::newRow("foreign host") << u"https://elsewhere.example/a.mp3"_s << true << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << true << false;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/a.mp3"_s << true << false;
}

void QuranReaderTest::recitationAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, local);
    QFETCH(bool, allowed);
    ToolsServiceSettings s = settings();
    s.local = local;
    QCOMPARE(s.allowsAudio(QUrl(address)), allowed);
}

void QuranReaderTest::playPauseAndRepeat() {
    auto r = open();
    QuranReader& reader = *r->reader;
    QVERIFY(waitFor([&] { return reader.ayahs().size() == 7; }));
    QCOMPARE(reader.surahName(), u"سورة الفاتحة"_s);
    QCOMPARE(reader.currentPage(), 1);
    const QJsonObject first = reader.ayahs().first().toObject();
    // The ayah is passed as the JSON object from the page list, and its number and recitation
    // address come from there.
    QVERIFY(awaitDone(reader._playAyah(first)));
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(1));
    QVERIFY(reader.playerShown());
    QCOMPARE(r->player->source, QUrl(m_standIn.baseUrl() + u"/audio/1.wav"_s));
    // The same ayah again pauses it and hides the bar; once more plays it from the start.
    QVERIFY(awaitDone(reader._playAyah(first)));
    QVERIFY(!reader.currentAyahNumber());
    QVERIFY(!r->player->playing);
    QVERIFY(awaitDone(reader._playAyah(first)));
    // Only the last three calls are compared, since earlier plays left theirs in the list. Setting
    // the source anew shows that the ayah is loaded again and not resumed where it was paused.
    QCOMPARE(r->player->calls.mid(r->player->calls.size() - 3),
             (QStringList{u"stop"_s, u"source"_s, u"play"_s}));

    // Repeat one plays it again and again.
    reader.cycleRepeatMode();
    QCOMPARE(reader.repeatMode(), RepeatMode::one);
    // finish() emits completed() directly and the checks follow without a wait, so the reader has
    // to rewind and play within the signal itself. The source is not set again.
    for (int i = 0; i < 3; ++i) {
        r->player->finish();
        QCOMPARE(r->player->calls.mid(r->player->calls.size() - 2),
                 (QStringList{u"seek 0"_s, u"play"_s}));
        QCOMPARE(reader.currentAyahNumber(), std::optional<int>(1));
    }
    // Repeat all moves on.
    reader.cycleRepeatMode();
    r->player->finish();
    // Moving to another ayah is not checked at once as repeating is; the test gives the reader
    // time to get there.
    QVERIFY(waitFor([&] { return reader.currentAyahNumber() == 2; }));
    // Without repeat or auto-play, the end clears the bar.
    reader.cycleRepeatMode();
    QCOMPARE(reader.repeatMode(), RepeatMode::none);
    r->player->finish();
    QVERIFY(!reader.currentAyahNumber());
    // Download after the bar went says there is no ayah.
    QVERIFY(awaitDone(reader._downloadCurrentAyah()));
    QCOMPARE(r->messages.last(), u"لا يوجد آية قيد التشغيل للتحميل"_s);
}

void QuranReaderTest::nextAcrossPagesAndEnd() {
    auto r = open();
    QuranReader& reader = *r->reader;
    QVERIFY(waitFor([&] { return reader.ayahs().size() == 7; }));
    // Ayah numbers run through the whole text and do not restart per surah or page: page 1 ends
    // with 7, and page 2 begins with 8 although that is the first ayah of its surah.
    QVERIFY(awaitDone(reader._playAyah(reader.ayahs().last().toObject())));
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(7));
    QVERIFY(awaitDone(reader._playNextAyah()));
    QCOMPARE(reader.currentPage(), 2);
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(8));
    QCOMPARE(reader.surahName(), u"سورة البقرة"_s);
    // And back across.
    QVERIFY(awaitDone(reader._playPrevAyah()));
    // Stepping back over a page edge lands on the last ayah of the page before, 7, and not on its
    // first.
    QCOMPARE(reader.currentPage(), 1);
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(7));
    // Previous on page 1 from its first ayah does nothing.
    QVERIFY(awaitDone(reader._playAyah(reader.ayahs().first().toObject())));
    QVERIFY(awaitDone(reader._playPrevAyah()));
    QCOMPARE(reader.currentPage(), 1);
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(1));
    QVERIFY(awaitDone(reader._previousPage()));
    QCOMPARE(reader.currentPage(), 1);

    // Next from the last ayah of page 604 clears the current ayah; next page does nothing.
    QVERIFY(awaitDone(reader._loadPage(604)));
    QCOMPARE(reader.currentPage(), 604);
    QVERIFY(awaitDone(reader._playAyah(reader.ayahs().last().toObject())));
    // 6236 is the last ayah of the whole text, so there is nothing for the next step to move to.
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(6236));
    QVERIFY(awaitDone(reader._playNextAyah()));
    QVERIFY(!reader.currentAyahNumber());
    QVERIFY(awaitDone(reader._nextPage()));
    QCOMPARE(reader.currentPage(), 604);
}

void QuranReaderTest::autoPlayThroughSurahs() {
    auto r = open();
    QuranReader& reader = *r->reader;
    QVERIFY(waitFor([&] { return reader.ayahs().size() == 7; }));
    // The page is changed first because auto-play begins from the page that is shown, not from the
    // start of the text.
    QVERIFY(awaitDone(reader._loadPage(604)));
    // Started on page 604: from the first ayah of its first surah (112), then 113 and 114.
    QVERIFY(awaitDone(reader.toggleAutoPlay()));
    QVERIFY(reader.autoPlaySurahs());
    QCOMPARE(r->messages.value(0), u"بدأ التشغيل التلقائي من السورة الحالية"_s);
    QCOMPARE(reader.sequenceSurah(), std::optional<int>(112));
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(6222));
    QList<int> heard{6222};
    // Fourteen ends take the reader from 6222 to 6236. The old number is copied before finish(),
    // because the reader may already have moved on when that call returns.
    for (int i = 0; i < 14; ++i) {
        const std::optional<int> before = reader.currentAyahNumber();
        r->player->finish();
        QVERIFY(waitFor([&] { return reader.currentAyahNumber() != before; }));
        // If playback stopped early, a 0 enters the list and the comparison below shows where.
        heard << reader.currentAyahNumber().value_or(0);
    }
    QList<int> expected;
    for (int n = 6222; n <= 6236; ++n)
        expected << n;
    QCOMPARE(heard, expected);
    QCOMPARE(reader.sequenceSurah(), std::optional<int>(114));
    // After the last ayah of surah 114 auto-play switches itself off.
    r->player->finish();
    QVERIFY(waitFor([&] { return !reader.autoPlaySurahs(); }));
    QVERIFY(!reader.sequenceActive());

    // Started on page 1: surah 1 ends into surah 2.
    QVERIFY(awaitDone(reader._loadPage(1)));
    QVERIFY(awaitDone(reader.toggleAutoPlay()));
    QCOMPARE(reader.currentAyahNumber(), std::optional<int>(1));
    // The ayah that follows end number i is i + 2. The seventh end therefore leads to ayah 8,
    // which lies on page 2 in surah 2, so the run crosses a page and a surah at once.
    for (int i = 0; i < 7; ++i) {
        r->player->finish();
        QVERIFY(waitFor([&] { return reader.currentAyahNumber() == i + 2; }));
    }
    QCOMPARE(reader.sequenceSurah(), std::optional<int>(2));
    // The control switches it off again; playback goes on.
    QVERIFY(awaitDone(reader.toggleAutoPlay()));
    QVERIFY(!reader.autoPlaySurahs());
    QVERIFY(r->player->playing);
}

void QuranReaderTest::downloads() {
    auto r = open();
    QuranReader& reader = *r->reader;
    QVERIFY(waitFor([&] { return reader.ayahs().size() == 7; }));
    QVERIFY(awaitDone(reader._playAyah(reader.ayahs().at(2).toObject())));
    QVERIFY(awaitDone(reader._downloadCurrentAyah()));
    const QString path = m_dir.filePath(u"ayah_3.mp3"_s);
    QCOMPARE(r->messages.last(), u"تم تحميل الملف: "_s + path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), ToolsStandIn::tone(3));

    // Recitations elsewhere (another host, a local file) are neither played nor saved.
    for (const QString& edition : {u"foreign"_s, u"file"_s}) {
        auto other = open(edition);
        QVERIFY(waitFor([&] { return other->reader->ayahs().size() == 7; }));
        QVERIFY(awaitDone(other->reader->_playAyah(other->reader->ayahs().at(3).toObject())));
        QCOMPARE(other->messages.last(), u"لا يوجد ملف صوتي متاح لهذه الآية"_s);
        QVERIFY(!other->reader->currentAyahNumber());
        // The address is judged before the player is touched: not even a stop is recorded.
        QVERIFY(other->player->calls.isEmpty());
    }
    // Index 3 above was ayah 4. The folder is shared by the tests, so this holds only while no
    // other test downloads that ayah.
    QVERIFY(!QFile::exists(m_dir.filePath(u"ayah_4.mp3"_s)));
}

void QuranReaderTest::bookmarksAfterRestart() {
    QTemporaryDir dir;
    halvio::PreferenceStore prefs(dir.filePath(u"p.json"_s));
    {
        auto r = open(ToolsStandIn::normalEdition(), &prefs);
        QuranReader& reader = *r->reader;
        QVERIFY(waitFor([&] { return reader.ayahs().size() == 7; }));
        // Pages 5 and 3 answer 404: the page number stays, so set it through page loads that
        // work and bookmarks of the pages shown.
        reader._saveBookmark();
        // Saving the same page twice keeps one entry; the second call neither adds another nor
        // takes the first away.
        reader._saveBookmark();
        QCOMPARE(reader.bookmarks(), QList<int>{1});
        QVERIFY(awaitDone(reader._loadPage(604)));
        reader._saveBookmark();
        QVERIFY(awaitDone(reader._loadPage(2)));
        reader._saveBookmark();
        // A bookmark can be removed by its number while another page is shown. The rest keep the
        // order in which they were saved, 604 before 2.
        reader._removeBookmark(1);
        QCOMPARE(reader.bookmarks(), (QList<int>{604, 2}));
    }
    // The reader is gone by now, so this reads what it left in the store: page numbers as text, in
    // the same order.
    QCOMPARE(prefs.getStringList(QuranReader::kBookmarksKey),
             std::optional<QStringList>({u"604"_s, u"2"_s}));
    // Pages 5 and 3 stored by hand read back in that order after a restart.
    QVERIFY(prefs.setStringList(QuranReader::kBookmarksKey, {u"5"_s, u"3"_s}));
    auto again = open(ToolsStandIn::normalEdition(), &prefs);
    // Checked without waiting for a page, so start() must have the bookmarks in place by the time
    // it returns.
    QCOMPARE(again->reader->bookmarks(), (QList<int>{5, 3}));
}

void QuranReaderTest::failingPagesKeepTheNumber_data() {
    QTest::addColumn<QString>("edition");
    // Each row breaks a page at a different point: the time limit, the status, the parsing and the
    // size limit. The reader has to treat them alike.
    QTest::newRow("late") << u"late"_s;
    QTest::newRow("503") << u"unavailable"_s;
    QTest::newRow("not json") << u"notjson"_s;
    QTest::newRow("50 MB") << u"huge"_s;
}

void QuranReaderTest::failingPagesKeepTheNumber() {
    QFETCH(QString, edition);
    auto r = open(edition);
    QuranReader& reader = *r->reader;
    // No ayahs will arrive to wait for, so the end of loading is the sign that the first attempt
    // is over.
    QVERIFY(waitFor([&] { return !reader.isLoading(); }));
    QVERIFY(reader.ayahs().isEmpty());
    QCOMPARE(reader.currentPage(), 1);
    QVERIFY(awaitDone(reader._nextPage()));
    // The number moves only with a page that has loaded, so it still names page 1 after the failed
    // step.
    QCOMPARE(reader.currentPage(), 1);
    QVERIFY(reader.ayahs().isEmpty());
    // A failed page load is silent; only the auto-play attempt below brings a message.
    QVERIFY(r->messages.isEmpty());
    // Auto-play without a page says it cannot start and switches off.
    QVERIFY(awaitDone(reader.toggleAutoPlay()));
    QCOMPARE(r->messages.last(), u"تعذّر بدء التشغيل التلقائي — لا توجد ملفات صوتية متاحة"_s);
    QVERIFY(!reader.autoPlaySurahs());
}

void QuranReaderTest::newestPageWins() {
    auto r = open();
    QuranReader& reader = *r->reader;
    QVERIFY(waitFor([&] { return reader.ayahs().size() == 7; }));
    // Two loads at once: the one asked last is shown, whichever answers first.
    bool first = false, second = false;
    QCoro::connect(reader._loadPage(604), qApp, [&] { first = true; });
    QCoro::connect(reader._loadPage(2), qApp, [&] { second = true; });
    // Both loads are waited for, so a late answer for page 604 has had its chance to replace page
    // 2 before the checks.
    QVERIFY(waitFor([&] { return first && second; }));
    QCOMPARE(reader.currentPage(), 2);
    QCOMPARE(reader.ayahs().size(), 5);
    // The load that was overtaken must not leave the reader marked as loading.
    QVERIFY(!reader.isLoading());
}

// A read still on its way when its client goes: the wait ends then (nothing is left waiting
// on a reply that went with the client's network manager).
void QuranReaderTest::clientClosedDuringAReadEndsItsWait() {
    // The answer would take 1500 ms and the client's own limit is 800 ms. The wait below lasts 500
    // ms, so only the closing of the client can end the read in that time.
    auto client = std::make_unique<QuranTextClient>(settings(u"late"_s));
    bool ended = false;
    std::optional<QJsonArray> answer;
    QCoro::connect(client->fetchPage(1), qApp, [&](std::optional<QJsonArray> page) {
        answer = std::move(page);
        ended = true;
    });
    // Confirms that the read is really under way; had it ended already, closing the client would
    // prove nothing.
    QVERIFY(!ended);
    client.reset();
    QVERIFY(waitFor([&] { return ended; }, 500));
    // The wait ends with an empty value, as any other read without a page does.
    QVERIFY(!answer);
}

HALVIO_REGISTER_TEST(QuranReaderTest)
#include "quran_reader_test.moc"
