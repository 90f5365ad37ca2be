// The sticker picker against the local backend's catalogue: rows read as models, pages of 120,
// a late page of an earlier category dropped, a tapped category outliving its click, the tables
// refused to client writes, pictures fetched within their size limit, the preview's send and
// close, and screenshots.
#include "app/composer/stickers/sticker_cell.h"
#include "app/composer/stickers/sticker_model.h"
#include "app/composer/stickers/sticker_picker.h"
#include "app/core/app_theme.h"
#include "platform/stickers/gif_service_client.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/spawn.h"
#include "tests/app/composer/composer_test_support.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using halvio::StickerCell;
using halvio::StickerModel;
using halvio::StickerPicker;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Wraps the awaitable builder in a task that the test's await can run. The builder is taken by
// value, so it lives in the coroutine frame until the answer is there.
QCoro::Task<halvio::supabase::PostgrestResponse>
stickerWrite(halvio::supabase::PostgrestFilterBuilder query) {
    co_return co_await query;
}

QByteArray pngBytes(QColor color) {
    return halvio::test::filledPng({96, 96}, color);
}

// A picker in a window of the given width over `client`.
struct PickerWindow {
    QWidget window;
    StickerPicker* picker;
    // Grows by one each time the picker hands over a sticker, so its size counts the sends.
    QList<StickerModel> picked;

    // The client is held by reference, so tests declare it before the window and it outlives the
    // picker. The callback captures this, which ties the struct to its address.
    PickerWindow(halvio::supabase::SupabaseClient& client, int width = 500) {
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(width, 520);
        auto* layout = new QVBoxLayout(&window);
        picker = new StickerPicker([this](const StickerModel& s) { picked.append(s); }, client);
        layout->addWidget(picker);
        layout->addStretch(1);
        window.show();
    }
    // Left in the picker's own order, because the order of the pages is part of what the tests
    // check.
    QStringList names() const {
        QStringList out;
        for (const StickerModel& s : picker->stickers())
            out.append(s.name);
        return out;
    }
    // Says only that nothing is loading now, not that a page has arrived, so the waits below pair
    // it with a page number or a sticker count.
    bool idle() const { return !picker->isLoading(); }
};

} // namespace

// The catalogue is shared, so tests that need stickers add a category of their own through the
// harness's admin calls and then read it as an ordinary signed-in user.
class StickerPickerTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // A category of the test's own with `count` stickers named "s000"…; its id.
    QString makeCategory(const QString& name, int count, const QString& fileUrl = {}) {
        // The answer lists the rows that were made. Anything that is not an array becomes an empty
        // one, and the empty id returned then is what callers check for.
        const QJsonArray made =
            harness
                .adminRest("POST", u"/rest/v1/sticker_categories"_s, QJsonObject{{u"name"_s, name}})
                .toArray();
        if (made.isEmpty())
            return {};
        const QString id = made.first().toObject().value(u"id"_s).toString();
        QJsonArray rows;
        // Three digits with leading zeros make the order by name the same as the order of the
        // numbers: "s099" comes before "s100", where "s99" would come after it.
        for (int i = 0; i < count; ++i)
            rows.append(QJsonObject{{u"category_id"_s, id},
                                    {u"name"_s, u"s%1"_s.arg(i, 3, 10, QChar(u'0'))},
                                    {u"file_url"_s, fileUrl},
                                    {u"type"_s, u"png"_s}});
        // The rows go in one request, and a count of 0 sends none, which leaves an empty category.
        // An answer with fewer rows than asked for counts as a failure.
        if (count > 0 &&
            harness.adminRest("POST", u"/rest/v1/stickers"_s, rows).toArray().size() != count)
            return {};
        return id;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void rowsBecomeModels_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("animated");
        // With both addresses present, file_url wins over url.
        QTest::newRow("file address first")
            << QJsonObject{{u"file_url"_s, u"https://a/x.png"_s}, {u"url"_s, u"https://b/y.png"_s}}
            << u"https://a/x.png"_s << false;
        // A null file_url counts as absent, so url is used instead of an empty address.
        QTest::newRow("null file address")
            << QJsonObject{{u"file_url"_s, QJsonValue::Null}, {u"url"_s, u"https://b/y.png"_s}}
            << u"https://b/y.png"_s << false;
        QTest::newRow("neither") << QJsonObject{{u"id"_s, 5}} << QString() << false;
        // The address has no extension, so the type alone makes this animated, whatever its case.
        QTest::newRow("JSON type")
            << QJsonObject{{u"url"_s, u"https://b/a"_s}, {u"type"_s, u"JSON"_s}} << u"https://b/a"_s
            << true;
        // Here no type is given and the ending of the address decides, again whatever its case.
        QTest::newRow("JSON address")
            << QJsonObject{{u"file_url"_s, u"https://b/A.JSON"_s}} << u"https://b/A.JSON"_s << true;
    }
    void rowsBecomeModels() {
        QFETCH(QJsonObject, row);
        QFETCH(QString, url);
        QFETCH(bool, animated);
        const StickerModel model = StickerModel::fromJson(row);
        QCOMPARE(model.url, url);
        QCOMPARE(model.isAnimated(), animated);
    }

    // A full first page is taken to mean that more may follow. With exactly 120 stickers hasMore
    // is therefore true although none are left, and only the empty second page settles it.
    void stickersArePagedBy120_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("moreAfterFirst");
        QTest::newRow("119") << 119 << false;
        QTest::newRow("120") << 120 << true;
        QTest::newRow("121") << 121 << true;
    }
    void stickersArePagedBy120() {
        QFETCH(int, count);
        QFETCH(bool, moreAfterFirst);
        SignedInClient reader(harness, harness.createUser(u"stickers-pages"_s));
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        // The UUID keeps the name apart from those of other rows and earlier runs.
        const QString category = makeCategory(u"صفحات "_s + QUuid::createUuid().toString(), count);
        QVERIFY(!category.isEmpty());

        PickerWindow w(reader.client());
        // Attached before the event loop runs again: a signal sent earlier would be missed and the
        // wait would time out.
        QSignalSpy loaded(w.picker, &StickerPicker::categoriesLoaded);
        QVERIFY(loaded.wait(15000));
        QVERIFY(w.picker->categories().size() >= 1);
        w.picker->_selectCategory(category);
        QVERIFY(waitFor([&] { return w.idle() && !w.picker->stickers().isEmpty(); }, 15000));
        // 119 stickers give 119, while 120 and 121 both give 120.
        QCOMPARE(int(w.picker->stickers().size()), qMin(count, 120));
        QCOMPARE(w.picker->stickers().first().name, u"s000"_s);
        QCOMPARE(w.picker->hasMore(), moreAfterFirst);
        QCOMPARE(w.picker->page(), 1);
        if (!moreAfterFirst)
            return;
        w.picker->_loadMoreStickersIfNeeded();
        // The page number goes to 2 even when the second page is empty, as it is for 120 stickers,
        // so the wait works for both remaining rows.
        QVERIFY(waitFor([&] { return w.idle() && w.picker->page() == 2; }, 15000));
        QCOMPARE(int(w.picker->stickers().size()), count);
        QVERIFY(!w.picker->hasMore());
        // For 121 stickers this is "s120", the only one on the second page, so the page was added
        // at the end and did not replace the first.
        QCOMPARE(w.picker->stickers().last().name, u"s%1"_s.arg(count - 1, 3, 10, QChar(u'0')));
    }

    // Names start at "s000" in both categories, so the counts tell them apart: the first would
    // show three names, and both pages together five.
    void aPageOfAnEarlierCategoryIsDropped() {
        SignedInClient reader(harness, harness.createUser(u"stickers-late"_s));
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        const QString tag = QUuid::createUuid().toString();
        const QString first = makeCategory(u"أ "_s + tag, 3);
        const QString second = makeCategory(u"ب "_s + tag, 2);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        PickerWindow w(reader.client());
        QSignalSpy loaded(w.picker, &StickerPicker::categoriesLoaded);
        QVERIFY(loaded.wait(15000));
        QSignalSpy pages(w.picker, &StickerPicker::pageFinished);
        // Both pages are on their way at once; only the second category's may land.
        w.picker->_selectCategory(first);
        w.picker->_selectCategory(second);
        QVERIFY(waitFor([&] { return w.idle() && w.picker->page() == 1; }, 15000));
        // A single check could pass before the first category's answer arrives, so the names have
        // to hold for 800 ms.
        QVERIFY(halvio::test::staysTrue(
            [&] {
                return w.names() == QStringList({u"s000"_s, u"s001"_s});
            },
            std::chrono::milliseconds(800)));
        QCOMPARE(w.picker->selectedCategoryId().value_or(QString()), second);
    }

    // A tap on a category builds the bar again. The tapped item survives its click (Qt still
    // touches it after the click returns) and leaves the bar at once.
    void aTappedCategoryOutlivesItsClick() {
        SignedInClient reader(harness, harness.createUser(u"stickers-tap"_s));
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        const QString category = makeCategory(u"نقر "_s + QUuid::createUuid().toString(), 1);
        QVERIFY(!category.isEmpty());
        PickerWindow w(reader.client());
        QSignalSpy loaded(w.picker, &StickerPicker::categoriesLoaded);
        QVERIFY(loaded.wait(15000));
        // A QPointer turns null when its object is deleted, which lets the test follow the item
        // through its click and after it.
        QPointer<QToolButton> tapped =
            halvio::test::findByName<QToolButton>(w.picker, u"stickerCategory_"_s + category);
        QVERIFY(tapped);
        halvio::test::click(tapped);
        // Not null yet, so the item was not deleted inside its own click handler.
        QVERIFY(tapped);
        QVERIFY(!tapped->isVisible());
        // Already taken out of the window's widget tree, so a search through the new bar cannot
        // find the old item.
        QVERIFY(!w.window.isAncestorOf(tapped));
        // The deletion happens once the event loop runs again, which this wait allows.
        QVERIFY(waitFor([&] { return !tapped; }));
        QCOMPARE(w.picker->selectedCategoryId().value_or(QString()), category);
        QVERIFY(waitFor([&] { return w.idle() && w.picker->stickers().size() == 1; }, 15000));
    }

    void stickerTablesRefuseClientWrites_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        // Two tables and three operations make six rows, each with a category and a client of its
        // own.
        for (const QString& table : {u"sticker_categories"_s, u"stickers"_s})
            for (const QString& op : {u"insert"_s, u"update"_s, u"delete"_s})
                QTest::addRow("%s %s", qPrintable(table), qPrintable(op)) << table << op;
    }
    void stickerTablesRefuseClientWrites() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        SignedInClient client(harness, harness.createUser(u"stickers-writer"_s));
        QVERIFY2(client.ok(), qPrintable(client.error()));
        const QString name = u"محمي "_s + QUuid::createUuid().toString();
        const QString category = makeCategory(name, 1, u"https://cdn.example/a.png"_s);
        QVERIFY(!category.isEmpty());
        const QJsonArray own =
            harness.adminRest("GET", u"/rest/v1/stickers?category_id=eq."_s + category).toArray();
        QCOMPARE(own.size(), 1);
        // The row that update and delete aim at: the sticker itself, or the category that holds
        // it.
        const QString rowId =
            table == u"stickers" ? own.first().toObject().value(u"id"_s).toString() : category;

        // This select is never awaited. It only gives the variable a value, and each of the three
        // branches replaces it.
        halvio::supabase::PostgrestFilterBuilder query = client->from(table).select(u"id"_s);
        if (operation == u"insert") {
            QJsonObject row{{u"name"_s, QString(name + u" دخيل"_s)}};
            // The new sticker aims at the test's own category, so an accepted insert would raise
            // the count checked below from 1 to 2.
            if (table == u"stickers")
                row = QJsonObject{{u"category_id"_s, category}, {u"name"_s, u"دخيل"_s}};
            query = client->from(table).insert(row).select(u"id"_s);
        } else if (operation == u"update") {
            // Asking for the id back makes the answer list the rows that were changed, which is
            // how a change that touched nothing can be told from a real one.
            query = client->from(table)
                        .update(QJsonObject{{u"name"_s, u"مغيّر"_s}})
                        .eq(u"id"_s, rowId)
                        .select(u"id"_s);
        } else {
            query = client->from(table).remove().eq(u"id"_s, rowId).select(u"id"_s);
        }
        const auto answer = halvio::test::await(stickerWrite(query));
        // A refusal has two forms: an error, or success with no rows, which is how row-level
        // security answers an update or delete of rows it hides.
        QVERIFY(!answer.ok() || answer.value->data.toArray().isEmpty());

        // The service's view: nothing changed, nothing was added.
        const QJsonArray stickers =
            harness.adminRest("GET", u"/rest/v1/stickers?select=*&category_id=eq."_s + category)
                .toArray();
        QCOMPARE(stickers.size(), 1);
        // An accepted update would have changed this name, and an accepted delete would have
        // failed the count above.
        QCOMPARE(stickers.first().toObject().value(u"name"_s).toString(), u"s000"_s);
        const QJsonArray categories =
            harness.adminRest("GET", u"/rest/v1/sticker_categories?select=*&id=eq."_s + category)
                .toArray();
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories.first().toObject().value(u"name"_s).toString(), name);
        // An added category would have an id the test does not know, so it is looked up by name.
        // The space and the Arabic letters must be percent-encoded to stand in a query string.
        const QByteArray intruder = QUrl::toPercentEncoding(name + u" دخيل"_s);
        QVERIFY(harness
                    .adminRest("GET", u"/rest/v1/sticker_categories?select=id&name=eq."_s +
                                          QString::fromLatin1(intruder))
                    .toArray()
                    .isEmpty());
    }

    // No picture is served for "absent.png", and "text.png" has a picture's name but plain words
    // inside, so the name alone must not make a cell ready.
    void stickerPicturesAreFetchedWithinTheirLimit_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ready");
        QTest::newRow("small picture") << u"small.png"_s << true;
        QTest::newRow("over the limit") << u"huge.png"_s << false;
        QTest::newRow("not a picture") << u"text.png"_s << false;
        QTest::newRow("missing") << u"absent.png"_s << false;
    }
    void stickerPicturesAreFetchedWithinTheirLimit() {
        QFETCH(QString, path);
        QFETCH(bool, ready);
        halvio::test::PageServer server;
        server.serve(u"small.png"_s, pngBytes(QColor(0xE53935)));
        server.serve(u"huge.png"_s, QByteArray(3 * 1024 * 1024, 'x'));
        server.serve(u"text.png"_s, QByteArray("just words"));
        halvio::stickers::GifServiceSettings settings;
        // That is 2,097,152 bytes, against the 3,145,728 of "huge.png".
        settings.maxDownloadBytes = 2 * 1024 * 1024;
        halvio::stickers::GifServiceClient downloads(settings);
        // Made last and so destroyed first, while the download client it points to and the server
        // still exist.
        StickerCell cell(StickerModel{u"1"_s, u"n"_s, server.url(path), u"png"_s}, &downloads, 10);
        cell.resize(96, 96);
        QVERIFY(waitFor([&] { return cell.state() != StickerCell::State::Loading; }, 15000));
        // Any final state other than Ready counts as not ready, so the three failing rows do not
        // depend on how the cell names its failure.
        QCOMPARE(cell.state() == StickerCell::State::Ready, ready);
    }

    // One preview is closed and the next one sent, in that order. One pick in total shows both
    // that closing sent nothing and that sending did so once.
    void previewSendsOnceAndCloseSendsNothing() {
        SignedInClient reader(harness, harness.createUser(u"stickers-preview"_s));
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        halvio::test::PageServer server;
        server.serve(u"p.png"_s, pngBytes(QColor(0x43A047)));
        const QString category =
            makeCategory(u"معاينة "_s + QUuid::createUuid().toString(), 1, server.url(u"p.png"_s));
        QVERIFY(!category.isEmpty());
        PickerWindow w(reader.client());
        QSignalSpy loaded(w.picker, &StickerPicker::categoriesLoaded);
        QVERIFY(loaded.wait(15000));
        w.picker->_selectCategory(category);
        QVERIFY(waitFor([&] { return w.idle() && w.picker->stickers().size() == 1; }, 15000));
        const StickerModel sticker = w.picker->stickers().first();

        for (const QString& button : {u"stickerPreviewClose"_s, u"stickerPreviewSend"_s}) {
            // The coroutine runs up to its first suspension before spawn returns, so the preview
            // must be set by the next line without a wait.
            halvio::spawn(w.picker->_showStickerPreview(sticker));
            QVERIFY(w.picker->previewSticker());
            QPushButton* pressed = nullptr;
            QVERIFY(waitFor([&] {
                // Only a visible button is taken, so one left hidden under the same name is not
                // clicked by mistake.
                for (auto* b : w.window.findChildren<QPushButton*>(button))
                    if (b->isVisible())
                        pressed = b;
                return pressed != nullptr;
            }));
            halvio::test::click(pressed);
            // The next round starts only when this preview is gone, or its checks could see the
            // old one.
            QVERIFY(waitFor([&] { return !w.picker->previewSticker(); }));
        }
        QCOMPARE(int(w.picked.size()), 1);
        QCOMPARE(w.picked.first(), sticker);
    }

    void screenshots_data() { halvio::test::addScreenshotRows(); }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        halvio::test::applyTestTheme(dark);
        SignedInClient reader(harness, harness.createUser(u"stickers-shot"_s));
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        halvio::test::PageServer server;
        const QList<QColor> colors{QColor(0xE53935), QColor(0x1E88E5), QColor(0xFDD835),
                                   QColor(0x43A047), QColor(0x8E24AA), QColor(0xFB8C00)};
        for (int i = 0; i < colors.size(); ++i)
            server.serve(u"c%1.png"_s.arg(i), pngBytes(colors.at(i)));
        // Made empty because makeCategory gives all its stickers one address, while here each
        // needs a picture of its own.
        const QString category = makeCategory(u"ألوان "_s + QUuid::createUuid().toString(), 0);
        QVERIFY(!category.isEmpty());
        QJsonArray rows;
        for (int i = 0; i < colors.size(); ++i)
            rows.append(QJsonObject{{u"category_id"_s, category},
                                    {u"name"_s, u"لون %1"_s.arg(i)},
                                    {u"file_url"_s, server.url(u"c%1.png"_s.arg(i))}});
        QCOMPARE(harness.adminRest("POST", u"/rest/v1/stickers"_s, rows).toArray().size(),
                 colors.size());
        PickerWindow w(reader.client(), width);
        QSignalSpy loaded(w.picker, &StickerPicker::categoriesLoaded);
        QVERIFY(loaded.wait(15000));
        w.picker->_selectCategory(category);
        QVERIFY(waitFor([&] { return w.idle() && w.picker->stickers().size() == colors.size(); },
                        15000));
        QVERIFY(waitFor(
            [&] {
                const auto cells = w.window.findChildren<StickerCell*>();
                // all_of is true for an empty range, so without the first check the wait could end
                // before there are cells.
                return !cells.isEmpty() &&
                       std::all_of(cells.begin(), cells.end(), [](StickerCell* c) {
                           return c->state() != StickerCell::State::Loading;
                       });
            },
            15000));
        // A condition that always holds turns staysTrue into a plain pause of 300 ms before the
        // picture is taken.
        halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(300));
        const QString suffix = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        halvio::test::saveScreenshot(&w.window, u"sticker_picker_"_s + suffix);
        // The theme is not tied to this window, so the light one is put back for whatever runs
        // next.
        halvio::test::applyTestTheme(false);
    }
};

HALVIO_REGISTER_TEST(StickerPickerTest)
#include "sticker_picker_test.moc"
