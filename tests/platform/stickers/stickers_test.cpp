// Stickers: reading the GIF service's entries, then the client, the paged search and the
// picker against the stand-in service that the backend fixture starts.
#include "platform/stickers/gif_service_client.h"
#include "platform/stickers/gif_service_error.h"
#include "platform/stickers/gif_service_settings.h"
#include "platform/stickers/gif_sticker.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/stickers/sticker_search.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::stickers::GifServiceClient;
using halvio::stickers::GifServiceError;
using halvio::stickers::GifServiceSettings;
using halvio::stickers::GifSticker;
using halvio::stickers::GifStickerPage;
using halvio::stickers::StickerSearch;

Q_DECLARE_METATYPE(GifServiceError::Kind)

namespace {

// The stand-in the fixture started, from the file it wrote beside backend.json.
GifServiceSettings standin() {
    // The path comes from an environment variable, so a run outside the fixture finds no file
    // there. That is why the tests that use these settings check isValid() before anything else.
    return GifServiceSettings::load(qEnvironmentVariable("HALVIO_TEST_BACKEND_DIR") +
                                    u"/gif_service.json"_s);
}

// Builds the "images" object of one entry. A null argument, which is what {} gives, leaves its key
// out altogether, so a row can describe an entry that lacks that rendition.
QJsonObject images(const QString& fixed, const QString& downsized, const QString& original) {
    QJsonObject o;
    if (!fixed.isNull())
        o[u"fixed_width"_s] = QJsonObject{{u"url"_s, fixed}};
    if (!downsized.isNull())
        o[u"downsized"_s] = QJsonObject{{u"url"_s, downsized}};
    if (!original.isNull())
        o[u"original"_s] = QJsonObject{{u"url"_s, original}};
    return o;
}

// Every sticker of a list has a tag that matches (the stand-in's ids start with the shape).
bool allStartWith(const QList<GifSticker>& list, const QString& prefix) {
    // An empty list passes as well, so callers that need results check the size too. The signal
    // handler in latePagesAreDropped() relies on this: a list that is empty for a moment doesn't
    // count as a wrong one.
    return std::all_of(list.begin(), list.end(),
                       [&](const GifSticker& s) { return s.id.startsWith(prefix); });
}

} // namespace

class StickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickUrl_data();
    void pickUrl();
    void pageCountsSkippedEntries();
    void searchPagesThroughResults();
    void wrongKeyIsRefused();
    void downloadsAreSizeLimited();
    void latePagesAreDropped();
    void pickerGivesTheChosenAddress();
    void pickerWithoutSettingsShowsNotice();
};

// The first three rows fix the order of preference by removing the preferred rendition each time.
// The others cover addresses that need cleaning or must be passed over.
void StickersTest::pickUrl_data() {
    QTest::addColumn<QJsonObject>("images");
    QTest::addColumn<QString>("expected");
    const QString a = u"https://media.example.com/a.gif"_s;
    const QString b = u"https://media.example.com/b.gif"_s;
    const QString c = u"https://media.example.com/c.gif"_s;
    QTest::newRow("fixed width first") << images(a, b, c) << a;
    QTest::newRow("downsized next") << images({}, b, c) << b;
    QTest::newRow("original last") << images({}, {}, c) << c;
    QTest::newRow("trimmed") << images(u"  "_s + a + u" "_s, {}, {}) << a;
    // A rendition with an unusable scheme must not end the search: the file address is passed over
    // and the original, c, is still found.
    QTest::newRow("local file skipped") << images(u"file:///etc/passwd"_s, {}, c) << c;
    QTest::newRow("script skipped") << images(u"javascript:alert(1)"_s, {}, {}) << QString();
    QTest::newRow("none") << QJsonObject() << QString();
}

void StickersTest::pickUrl() {
    // From here on the fetched object hides the images() helper of the same name, so the helper
    // can't be called in this function.
    QFETCH(QJsonObject, images);
    QFETCH(QString, expected);
    const auto s = GifSticker::fromJson({{u"id"_s, u"x"_s}, {u"images"_s, images}});
    QCOMPARE(s.pickUrl(), expected);
    // An entry with nothing to send is no sticker at all.
    QCOMPARE(s.id.isEmpty(), expected.isEmpty());
}

void StickersTest::pageCountsSkippedEntries() {
    // Two entries sent, one unusable: the next page still starts after both.
    const QJsonObject good{{u"id"_s, u"g"_s},
                           {u"images"_s, images(u"https://m.example.com/g.png"_s, {}, {})}};
    const QJsonObject bad{{u"id"_s, u"b"_s}, {u"images"_s, QJsonObject()}};
    const auto page = GifStickerPage::fromJson(
        {{u"data"_s, QJsonArray{good, bad}},
         {u"pagination"_s,
          QJsonObject{{u"offset"_s, 10}, {u"count"_s, 2}, {u"total_count"_s, 13}}}});
    QCOMPARE(page.items.size(), 1);
    // 10 + 2 = 12, counted from what the service sent. Counting the kept entries would give 11 and
    // ask for the second entry again.
    QCOMPARE(page.nextOffset(), 12);
    // 12 is still below the total of 13, so one entry remains.
    QVERIFY(page.hasMore());
}

void StickersTest::searchPagesThroughResults() {
    auto settings = standin();
    QVERIFY2(settings.isValid(), "the fixture's gif_service.json is missing");
    // Smaller than the six hearts, so that the results split into a page of 4 and a page of 2.
    settings.pageSize = 4;
    GifServiceClient client(settings);
    StickerSearch search(client);
    search.setQuery(u"قلب"_s);
    // This works only because setQuery() has already turned isLoading() on when it returns.
    // Otherwise the wait would end at once and the checks below would see no results.
    QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), 10000);
    QCOMPARE(search.errorText(), QString());
    QCOMPARE(search.results().size(), 4);
    QVERIFY(search.hasMore());
    search.loadMore();
    QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), 10000);
    // Six hearts in all, no repeats across pages.
    QCOMPARE(search.results().size(), 6);
    QVERIFY(!search.hasMore());
    QVERIFY(allStartWith(search.results(), u"heart-"_s));
    // The set drops duplicates, so six ids prove that the second page repeated nothing from the
    // first.
    QSet<QString> ids;
    for (const auto& s : search.results())
        ids.insert(s.id);
    QCOMPARE(ids.size(), 6);
    search.loadMore(); // nothing further to read
    QVERIFY(!search.isLoading());

    // An empty query reads the trending list, also page by page.
    search.setQuery({});
    QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), 10000);
    // Four and not ten: a new query replaces the six hearts instead of adding to them.
    QCOMPARE(search.results().size(), 4);
    QVERIFY(search.hasMore());
}

void StickersTest::wrongKeyIsRefused() {
    auto settings = standin();
    QVERIFY(settings.isValid());
    settings.apiKey = u"not-the-key"_s;
    GifServiceClient client(settings);
    const auto out = halvio::test::await(client.search(u"star"_s, 0));
    QCOMPARE(out.kind, decltype(out)::Kind::OtherError);
    try {
        // The outcome holds the exception as a pointer, and rethrowing it is the way to reach its
        // kind.
        std::rethrow_exception(out.exception);
    } catch (const GifServiceError& e) {
        QCOMPARE(e.kind(), GifServiceError::Kind::Refused);
    }
}

void StickersTest::downloadsAreSizeLimited() {
    const auto settings = standin();
    QVERIFY(settings.isValid());
    GifServiceClient client(settings);
    const QString base = settings.url + u"/media/"_s;
    HALVIO_AWAIT_OK(small, client.download(QUrl(base + u"star-gold/fixed_width.png"_s)));
    // Decoding the bytes shows that a whole picture arrived, not just some reply.
    QVERIFY(!QImage::fromData(*small.value).isNull());

    // The heavy sticker is over the 2 MB limit: cut off, never handed over.
    const auto big = halvio::test::await(client.download(QUrl(base + u"noise/original.png"_s)));
    // A timeout is also a failure, so it is ruled out here before the exception is looked at.
    QVERIFY2(!big.ok() && !big.timedOut(), qPrintable(big.describe()));
    try {
        std::rethrow_exception(big.exception);
    } catch (const GifServiceError& e) {
        QCOMPARE(e.kind(), GifServiceError::Kind::TooLarge);
    }
    // Only web addresses are read.
    const auto local = halvio::test::await(client.download(QUrl(u"file:///etc/hostname"_s)));
    QVERIFY(!local.ok());
}

void StickersTest::latePagesAreDropped() {
    auto settings = standin();
    QVERIFY(settings.isValid());
    settings.pageSize = 3;
    GifServiceClient client(settings);
    StickerSearch search(client);
    bool sawOther = false;
    // Checks the list at every change, because a wrong page that showed briefly and was then
    // replaced would escape the checks made at the end.
    connect(&search, &StickerSearch::resultsChanged, this, [&] {
        if (!allStartWith(search.results(), search.query() == u"star"_s ? u"star-"_s : u"heart-"_s))
            sawOther = true;
    });

    // A first page asked for and overtaken by a new query before any answer.
    search.setQuery(u"heart"_s);
    // No event loop runs between the two calls, so no answer to the first query can be handled
    // before the second replaces it.
    search.setQuery(u"star"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), 10000);
    QCOMPARE(search.results().size(), 3);
    QVERIFY(allStartWith(search.results(), u"star-"_s));
    // Let the heart answer arrive, if it had not: it changes nothing.
    QVERIFY(halvio::test::staysTrue([&] { return allStartWith(search.results(), u"star-"_s); },
                                    std::chrono::milliseconds(500)));

    // A later page of the old query, overtaken the same way.
    search.setQuery(u"heart"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), 10000);
    QVERIFY(search.hasMore());
    search.loadMore();
    search.setQuery(u"star"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), 10000);
    // A late heart page would either lengthen the list beyond 3 or set sawOther through the
    // signal.
    QVERIFY(halvio::test::staysTrue([&] { return search.results().size() == 3 && !sawOther; },
                                    std::chrono::milliseconds(500)));
    QCOMPARE(search.results().size(), 3);
    QVERIFY(allStartWith(search.results(), u"star-"_s));
    QVERIFY(!sawOther);
}

void StickersTest::pickerGivesTheChosenAddress() {
    const auto settings = standin();
    QVERIFY(settings.isValid());
    QWidget window;
    window.resize(480, 800);
    window.show();
    // Started without waiting, since the task finishes only after the click that this test makes
    // further down.
    const auto pending =
        halvio::test::start(halvio::stickers::GiphyStickers::pickStickerUrl(&window, settings));
    QListWidget* grid = nullptr;
    // The lookup is repeated on each try until the picker has built its grid, and the null check
    // keeps count() from being called before then.
    QTRY_VERIFY_WITH_TIMEOUT(
        (grid = window.findChild<QListWidget*>(u"stickerGrid"_s)) && grid->count() > 0, 10000);
    auto* field = window.findChild<QLineEdit*>(u"stickerSearchField"_s);
    QVERIFY(field);
    halvio::test::type(field, u"star"_s);
    // The grid already had entries before the search, so the wait is for the exact number of star
    // stickers and not just for a filled grid.
    QTRY_VERIFY_WITH_TIMEOUT(grid->count() == 3, 10000);
    // Let the previews arrive for the picture.
    QTest::qWait(500);
    halvio::test::saveScreenshot(&window, u"sticker_picker"_s);
    auto* item = grid->item(0);
    const QRect rect = grid->visualItemRect(item);
    // visualItemRect() is in viewport coordinates, and an item view takes its mouse events there,
    // so the click goes to the viewport and not to the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(pending->wait(10000));
    QVERIFY2(pending->ok(), qPrintable(pending->describe()));
    QVERIFY(pending->value->has_value());
    // The first star yields its fixed-width address, the rendition that pickUrl() prefers. The two
    // stars unwrap the outcome's value and then the optional inside it.
    QCOMPARE(**pending->value, settings.url + u"/media/star-gold/fixed_width.png"_s);
}

void StickersTest::pickerWithoutSettingsShowsNotice() {
    QWidget window;
    window.resize(480, 800);
    window.show();
    const auto out = halvio::test::await(
        halvio::stickers::GiphyStickers::pickStickerUrl(&window, GifServiceSettings{}));
    // Missing settings count as no choice: the task ends normally with an empty optional, without
    // an exception and without any click.
    QVERIFY(out.ok());
    QVERIFY(!out.value->has_value());
    QTRY_VERIFY(window.findChild<halvio::SnackBar*>());
    QVERIFY(!window.findChild<QListWidget*>(u"stickerGrid"_s));
}

QTEST_MAIN(StickersTest)
#include "stickers_test.moc"
