// The stored sheets and the tables page: records, unreadable stores, renames, CSV (quoting,
// formula-looking fields, file names), and the page in a real window: its bars, size changes,
// saving and opening through the dialogs, unsaved edits, deleting the open sheet, sharing the
// stored text, and screenshots at 500, 900 and 1400 px, light and dark.
#include "app/core/app_theme.h"
#include "app/tables/tables_page.h"
#include "app/tables/tables_sheet_model.h"
#include "app/tables/tables_store.h"
#include "platform/store/box.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Box;
using halvio::TablesPage;
using halvio::TablesStore;
using halvio::test::click;
using halvio::test::findByName;
using halvio::test::waitFor;

namespace {

// A box of the test's own.
Box& freshBox() {
    // The twelve hex digits of a new UUID make the box name differ on each call, so records saved
    // by one test or data row do not turn up in another. The box comes back by reference; the
    // tests use it without owning it.
    return Box::open(u"tables_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// What a page test works with while its window is open. `page` is a plain pointer to a widget
// hosted under `window`, so a test keeps the Shown alive for as long as it touches the page or its
// model.
struct Shown {
    std::unique_ptr<QWidget> window;
    TablesPage* page = nullptr;
    QStringList shared; // path, then caption, of each share
};

// Builds a right-to-left window around a page that reads `box` and exports CSV into `folder`.
// Records a test wants the page to start with must be saved before this call. The width matters to
// the screenshots; the other tests take the default.
std::unique_ptr<Shown> show(Box& box, const QString& folder, int width = 900) {
    auto s = std::make_unique<Shown>();
    s->window = std::make_unique<QWidget>();
    s->window->setLayoutDirection(Qt::RightToLeft);
    TablesPage::Options options;
    options.box = &box;
    options.csvFolder = folder;
    // The share callback outlives this function, so it captures the heap address of the Shown.
    // That address stays the same when the unique_ptr is returned, whereas a reference to the
    // local `s` would dangle.
    Shown* raw = s.get();
    options.share = [raw](const QStringList& paths, const QString& caption) {
        // Two entries are added per share, so one share makes `shared` 2 long. value(0) gives an
        // empty string for an empty list, where indexing would be out of range.
        raw->shared << paths.value(0) << caption;
        // Tells the page that the share went through, without opening any system sheet.
        return true;
    };
    s->page = new TablesPage(std::move(options));
    // The page sits inside a navigator under the window, and the tests look for dialogs from the
    // window down rather than from the page.
    auto* nav = new halvio::Navigator(s->page, s->window.get());
    auto* l = new QVBoxLayout(s->window.get());
    // Without margins the page gets the full window width, so a 500 px screenshot shows the page
    // at 500 px.
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    s->window->resize(width, 760);
    s->window->show();
    return s;
}

// A missing label gives an empty string, so a comparison with the expected text fails with a
// readable message instead of crashing on a null pointer.
QString labelText(QWidget* root, const QString& name) {
    auto* label = findByName<QLabel>(root, name);
    return label ? label->text() : QString();
}

// Answers the name dialog that is open (or about to open) with `text`.
bool answerName(QWidget* window, const QString& text) {
    // The dialog may open some time after the click or spawn that asked for it, hence the wait
    // before touching the field.
    if (!waitFor([&] { return findByName<QLineEdit>(window, u"tablesNameField"_s); }, 5000))
        return false;
    auto* field = findByName<QLineEdit>(window, u"tablesNameField"_s);
    // setText replaces whatever name the field already holds, so the result does not depend on a
    // prefilled text.
    field->setText(text);
    click(findByName(window, u"tablesNameSave"_s));
    // True means that the dialog closed, not that the name was accepted: a rename onto a stored
    // name also gets this far and is refused afterwards. Callers check the message or the sheet
    // name for the outcome.
    return waitFor([&] { return !findByName(window, u"tablesNameField"_s); }, 5000);
}

// Starts the page's save without waiting for it to finish. This and the three helpers below return
// nothing to wait on, so tests follow them with waitFor on a message, a dialog or the sheet name.
void spawnSave(TablesPage* page) {
    halvio::spawn(page->_saveSheet(), u"test save"_s);
}
void spawnLoad(TablesPage* page, const QString& name) {
    halvio::spawn(page->_loadSheet(name), u"test load"_s);
}
void spawnRename(TablesPage* page, const QString& name) {
    halvio::spawn(page->_renameSheet(name), u"test rename"_s);
}
void spawnDelete(TablesPage* page, const QString& name) {
    halvio::spawn(page->_deleteSheet(name), u"test delete"_s);
}

// A wait on this text proves a new message when the text before it was different, so consecutive
// steps in these tests wait for different messages.
QString lastMessage(QWidget* window) {
    return halvio::lastSnackBarText(window);
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the `_data` slot of the same name,
// running it once per row. The tests that need storage open their own box, so they do not depend
// on the order in which they run.
class TablesPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsRoundTrip();
    void unreadableStore();
    void csvFields_data();
    void csvFields();
    void csvFilesAndNames();
    void freshPageAndSizes();
    void saveOpenAndUnsavedEdits();
    void renameDeleteAndShare();
    void screenshots_data();
    void screenshots();

private:
    // Shared by all tests and rows of this object and deleted with it. Exports from different
    // tests land in the same folder, under names derived from the sheet names.
    QTemporaryDir m_folder;
};

// Follows records through save, the raw JSON and load, then writes odd records straight into the
// box to pin how load treats data that save would not produce.
void TablesPageTest::recordsRoundTrip() {
    Box& box = freshBox();
    TablesStore store(box);
    // A box with nothing stored reads as an empty map. That differs from a value of the wrong
    // type, for which sheets() gives no value at all.
    QVERIFY(store.sheets().has_value());
    QVERIFY(store.savedSheetNames().isEmpty());
    // The 89 milliseconds check the padding of the stored time: it must end in .089, not .89.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    // The second row has one cell although the sheet has two columns; save takes rows of uneven
    // length.
    QVERIFY(store.save(u"ب"_s, 3, 2, {{u"1"_s, u"=A1"_s}, {u"x"_s}}, when));
    QVERIFY(store.save(u"أ"_s, 10, 6, {}, when));
    // ب was saved first and both records carry the same time, so this order comes from the names
    // and not from when they were saved.
    QCOMPARE(store.savedSheetNames(), (QStringList{u"أ"_s, u"ب"_s}));
    const QJsonObject record = store.sheets()->value(u"ب"_s).toObject();
    QCOMPARE(record.value(u"rows"_s).toInt(), 3);
    QCOMPARE(record.value(u"updated_at"_s).toString(), u"2026-03-04T05:06:07.089"_s);
    // Formulas are stored as typed.
    QCOMPARE(record.value(u"cells"_s).toArray().at(0).toArray().at(1).toString(), u"=A1"_s);
    const auto sheet = store.load(u"ب"_s);
    QVERIFY(sheet);
    QCOMPARE(sheet->rows, 3);
    // The sheet has 3 rows but 2 were stored, and load returns those 2 without padding. Code
    // reading `cells` must not assume that it has `rows` entries.
    QCOMPARE(int(sheet->cells.size()), 2);

    // Cells that are not lists are skipped; absent sizes take 10 by 6; a size that is not an
    // integer fails the open.
    QJsonObject map = *store.sheets();
    // The 5 is not a list and is dropped, which leaves one row out of two. The number 7 inside the
    // kept row comes back as the text "7".
    map.insert(u"odd"_s, QJsonObject{{u"cells"_s, QJsonArray{5, QJsonArray{u"a"_s, 7}}}});
    map.insert(u"bad"_s, QJsonObject{{u"rows"_s, u"ten"_s}});
    // Written past the store, so that load is what has to cope with the odd shapes.
    QVERIFY(box.put(TablesStore::kKey, map));
    const auto odd = store.load(u"odd"_s);
    QVERIFY(odd);
    QCOMPARE(odd->rows, 10);
    QCOMPARE(odd->cols, 6);
    QCOMPARE(int(odd->cells.size()), 1);
    QCOMPARE(odd->cells[0], (QStringList{u"a"_s, u"7"_s}));
    // Starts as true so that the load of "bad" has to write false, and the load of "gone" has to
    // turn it back. The flag separates a record that exists but cannot be opened from a name that
    // is not stored.
    bool missing = true;
    QVERIFY(!store.load(u"bad"_s, &missing));
    QVERIFY(!missing);
    QVERIFY(!store.load(u"gone"_s, &missing));
    QVERIFY(missing);

    // A rename onto a stored name is refused; onto a new one it moves the record.
    QVERIFY(!store.rename(u"odd"_s, u"أ"_s));
    // This also shows that the refused rename left "odd" in place, since it could not be moved now
    // otherwise.
    QVERIFY(store.rename(u"odd"_s, u"new"_s));
    QVERIFY(store.savedSheetNames().contains(u"new"_s));
    QVERIFY(!store.savedSheetNames().contains(u"odd"_s));
    QVERIFY(store.remove(u"new"_s));
    // The first removal took the record away, so a second one finds nothing and reports failure.
    QVERIFY(!store.remove(u"new"_s));
}

// Stores an array where the store expects a map. Reads and writes must both fail, because a save
// that treated the value as an empty map would replace data it could not understand.
void TablesPageTest::unreadableStore() {
    Box& box = freshBox();
    QVERIFY(box.put(TablesStore::kKey, QJsonArray{1, 2}));
    TablesStore store(box);
    QVERIFY(!store.sheets());
    QVERIFY(!store.save(u"s"_s, 1, 1, {{u"1"_s}}, QDateTime::currentDateTime()));
    QVERIFY(!store.load(u"s"_s));
    QVERIFY(!store.rename(u"s"_s, u"t"_s));
    QVERIFY(!store.csvOf(u"s"_s));
    // Nothing was written over the value.
    QCOMPARE(box.get(TablesStore::kKey), QJsonValue(QJsonArray{1, 2}));

    // The page shows nothing and changes nothing either.
    auto s = show(box, m_folder.path());
    // The page reports an unreadable store as having no saved sheets, and the button for the list
    // stays disabled as it does with an empty box.
    QVERIFY(!s->page->_savedSheetNames().size());
    QVERIFY(!findByName<QToolButton>(s->window.get(), u"tablesSheetsList"_s)->isEnabled());
}

// Fields are put in quotes, with inner quotes doubled. A value starting with =, +, -, @, tab or
// carriage return also gets an apostrophe inside the quotes, so that a spreadsheet program takes
// it as text and not as a formula.
void TablesPageTest::csvFields_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << u"a"_s << u"\"a\""_s;
    QTest::newRow("quote doubled") << u"b\"c"_s << u"\"b\"\"c\""_s;
    QTest::newRow("empty") << QString() << u"\"\""_s;
    QTest::newRow("formula") << u"=SUM(A1)"_s << u"\"'=SUM(A1)\""_s;
    QTest::newRow("plus word") << u"+cmd"_s << u"\"'+cmd\""_s;
    QTest::newRow("minus word") << u"-x"_s << u"\"'-x\""_s;
    QTest::newRow("at") << u"@x"_s << u"\"'@x\""_s;
    QTest::newRow("tab") << u"\tx"_s << u"\"'\tx\""_s;
    QTest::newRow("carriage return") << u"\rx"_s << u"\"'\rx\""_s;
    // A sign in front of a real number is no formula: -5.5 passes unchanged while -x above becomes
    // '-x. Prefixing both would turn exported negative numbers into text.
    QTest::newRow("negative number") << u"-5.5"_s << u"\"-5.5\""_s;
    QTest::newRow("signed number") << u"+3"_s << u"\"+3\""_s;
    QTest::newRow("arabic") << u"مرحبا"_s << u"\"مرحبا\""_s;
}

void TablesPageTest::csvFields() {
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(TablesStore::csvField(value), field);
}

void TablesPageTest::csvFilesAndNames() {
    Box& box = freshBox();
    TablesStore store(box);
    QVERIFY(store.save(u"جدول 1"_s, 2, 3, {{u"a"_s, u"b\"c"_s, QString()}, {}},
                       QDateTime::currentDateTime()));
    // The first row gives three fields, the last of them empty but still quoted. The second row
    // has no cells and gives a bare line break; it is not filled up to the three columns of the
    // sheet.
    QCOMPARE(*store.csvOf(u"جدول 1"_s), u"\"a\",\"b\"\"c\",\"\"\n\n"_s);
    QVERIFY(!store.csvOf(u"none"_s));
    // Arabic names keep apart through the hash; the readable part keeps its letters.
    const QString one = TablesStore::csvFileName(u"جدول 1"_s);
    const QString two = TablesStore::csvFileName(u"جدول 2"_s);
    // Four Arabic letters and the space become five underscores, and the digit stays: _____1, then
    // the underscore before the hash.
    QVERIFY(one.startsWith(u"_____1_"_s));
    QVERIFY(one.endsWith(u".csv"_s));
    QVERIFY(one != two);
    // Latin letters, digits, hyphens and underscores pass through unchanged.
    QVERIFY(TablesStore::csvFileName(u"my-sheet_1"_s).startsWith(u"my-sheet_1_"_s));
    // A sheet name is free text, so a slash in it must not be able to lead the export out of its
    // folder.
    QVERIFY(!TablesStore::csvFileName(u"../../etc/x"_s).contains(u'/'));
    const auto path = store.exportCsv(u"جدول 1"_s, m_folder.path());
    QVERIFY(path);
    // The same sheet name gives the same file name again, so the path can be worked out without
    // asking the export for it.
    QCOMPARE(*path, m_folder.path() + u"/"_s + one);
    QFile file(*path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), *store.csvOf(u"جدول 1"_s));
    // A missing folder makes the export fail; it is not created on the way.
    QVERIFY(!store.exportCsv(u"جدول 1"_s, m_folder.path() + u"/missing/dir"_s));
}

void TablesPageTest::freshPageAndSizes() {
    Box& box = freshBox();
    auto s = show(box, m_folder.path());
    QWidget* w = s->window.get();
    QCOMPARE(labelText(w, u"tablesTitle"_s), u"Sheet1"_s);
    QCOMPARE(labelText(w, u"tablesSubtitle"_s), u"تم حفظ كل التغييرات"_s);
    // A new sheet starts at 10 by 6, the same size that load assumes for a record without sizes.
    QCOMPARE(labelText(w, u"tablesSize"_s), u"10 صف • 6 عمود"_s);
    auto* grid = findByName<QTableView>(w, u"tablesGrid"_s);
    // Columns count from 0, so index 5 is the sixth letter.
    QCOMPARE(grid->model()->headerData(5, Qt::Horizontal).toString(), u"F"_s);
    QVERIFY(!findByName<QToolButton>(w, u"tablesSheetsList"_s)->isEnabled());
    // The other ways into the sheets dialog say there is none.
    click(findByName(w, u"tablesSheetChip"_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"لا يوجد جداول محفوظة"_s; }));

    // Formulas recompute as cells change and after size changes.
    halvio::TablesSheetModel* model = s->page->model();
    model->setData(model->index(0, 0), u"4"_s, Qt::EditRole);
    // Cell B2 sums A1 to A20 while the grid has 10 rows. Cells beyond the edge add nothing, so the
    // result is 4 and not an error.
    model->setData(model->index(1, 1), u"=SUM(A1:A20)"_s, Qt::EditRole);
    QCOMPARE(model->index(1, 1).data().toString(), u"4"_s);
    // The display role gives the computed result and the edit role the typed formula. Saving and
    // editing depend on keeping the two apart.
    QCOMPARE(model->index(1, 1).data(Qt::EditRole).toString(), u"=SUM(A1:A20)"_s);
    QCOMPARE(labelText(w, u"tablesSubtitle"_s), u"تغييرات غير محفوظة"_s);
    for (int i = 0; i < 3; ++i)
        click(findByName(w, u"tablesAddRow"_s));
    // Three added rows make 13, so index 12 is the new last row, A13. It lies inside A1:A20, and
    // the sum becomes 4 + 6 = 10 although the formula was not typed again.
    model->setData(model->index(12, 0), u"6"_s, Qt::EditRole);
    QCOMPARE(model->index(1, 1).data().toString(), u"10"_s);
    click(findByName(w, u"tablesAddCol"_s));
    QCOMPARE(labelText(w, u"tablesSize"_s), u"13 صف • 7 عمود"_s);
    // Twenty rounds are more than the 13 rows and 7 columns, so the later clicks hit the lower
    // limit of one row and one column. A1 still holds 4 at the end, so rows and columns go from
    // the far edge.
    for (int i = 0; i < 20; ++i) {
        click(findByName(w, u"tablesRemoveRow"_s));
        click(findByName(w, u"tablesRemoveCol"_s));
    }
    QCOMPARE(labelText(w, u"tablesSize"_s), u"1 صف • 1 عمود"_s);
    QCOMPARE(model->index(0, 0).data().toString(), u"4"_s);
}

void TablesPageTest::saveOpenAndUnsavedEdits() {
    Box& box = freshBox();
    auto s = show(box, m_folder.path());
    QWidget* w = s->window.get();
    halvio::TablesSheetModel* model = s->page->model();
    // A formula that fails to compute does not block saving: the typed text is what gets stored,
    // and ERR is worked out again after loading.
    model->setData(model->index(0, 0), u"=1/0"_s, Qt::EditRole);
    QCOMPARE(model->index(0, 0).data().toString(), u"ERR"_s);
    click(findByName(w, u"tablesSave"_s));
    // The sheet has no saved name yet, so Save asks for one. The spaces around it are trimmed
    // before it becomes the sheet name.
    QVERIFY(answerName(w, u"  حساب  "_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"تم حفظ الجدول"_s; }));
    QCOMPARE(s->page->sheetName(), u"حساب"_s);
    QCOMPARE(labelText(w, u"tablesSubtitle"_s), u"تم حفظ كل التغييرات"_s);
    QVERIFY(findByName<QToolButton>(w, u"tablesSheetsList"_s)->isEnabled());

    // A new sheet with unsaved edits asks first; cancelling keeps everything.
    model->setData(model->index(0, 1), u"edit"_s, Qt::EditRole);
    click(findByName(w, u"tablesNewSheet"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"tablesDiscardCancel"_s); }));
    click(findByName(w, u"tablesDiscardCancel"_s));
    QVERIFY(waitFor([&] { return !findByName(w, u"tablesDiscardCancel"_s); }));
    QCOMPARE(model->index(0, 1).data().toString(), u"edit"_s);
    // Going on discards them.
    click(findByName(w, u"tablesNewSheet"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"tablesDiscardConfirm"_s); }));
    click(findByName(w, u"tablesDiscardConfirm"_s));
    // The question about discarding comes before the name dialog, so the new name is asked for
    // once the user has agreed to lose the edits.
    QVERIFY(answerName(w, u"ثاني"_s));
    QCOMPARE(s->page->sheetName(), u"ثاني"_s);
    // `model` was fetched before the new sheet was made and still serves here: the page empties
    // and refills the same model instead of replacing it.
    QCOMPARE(model->index(0, 0).data().toString(), QString());
    QVERIFY(!s->page->hasUnsavedChanges());

    // Opened again through the sheets dialog, with the stored text.
    click(findByName(w, u"tablesSheetsList"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"tablesSheetOpen_0"_s); }));
    click(findByName(w, u"tablesSheetOpen_0"_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"تم تحميل الجدول"_s; }));
    QCOMPARE(s->page->sheetName(), u"حساب"_s);
    QCOMPARE(model->index(0, 0).data(Qt::EditRole).toString(), u"=1/0"_s);
    QCOMPARE(model->index(0, 0).data().toString(), u"ERR"_s);
    // The "edit" typed into B1 was discarded before any save, so the stored sheet has no trace of
    // it.
    QCOMPARE(model->index(0, 1).data().toString(), QString());

    // A failed box write says so and keeps the edits unsaved: a stored value that is no map.
    model->setData(model->index(2, 2), u"7"_s, Qt::EditRole);
    QVERIFY(box.put(TablesStore::kKey, u"broken"_s));
    // The open sheet already has a name, so this save goes straight to writing and no dialog has
    // to be answered.
    spawnSave(s->page);
    QVERIFY(waitFor([&] { return lastMessage(w) == u"تعذّر حفظ الجدول"_s; }));
    QVERIFY(s->page->hasUnsavedChanges());
}

void TablesPageTest::renameDeleteAndShare() {
    Box& box = freshBox();
    TablesStore store(box);
    QVERIFY(store.save(u"one"_s, 2, 2, {{u"saved"_s, u"=2*3"_s}}, QDateTime::currentDateTime()));
    QVERIFY(store.save(u"two"_s, 2, 2, {}, QDateTime::currentDateTime()));
    auto s = show(box, m_folder.path());
    QWidget* w = s->window.get();
    spawnLoad(s->page, u"one"_s);
    QVERIFY(waitFor([&] { return s->page->sheetName() == u"one"_s; }));
    halvio::TablesSheetModel* model = s->page->model();
    // The record holds the text =2*3, and loading computes it to 6.
    QCOMPARE(model->index(0, 1).data().toString(), u"6"_s);

    // Share exports the stored text, not the edit on screen.
    model->setData(model->index(0, 0), u"unsaved"_s, Qt::EditRole);
    s->page->_shareSheet(u"one"_s, u"مشاركة الجدول: "_s, true);
    // One share happened, giving a path and a caption. The call is made directly and its result is
    // checked at once, without a wait.
    QCOMPARE(s->shared.size(), 2);
    QCOMPARE(s->shared[1], u"مشاركة الجدول: one"_s);
    QFile csv(s->shared[0]);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().startsWith("\"saved\""));
    s->page->_shareSheet(u"none"_s, u"مشاركة الجدول: "_s, true);
    QVERIFY(waitFor([&] { return lastMessage(w) == u"فشل تصدير الجدول"_s; }));
    // The failed export did not reach the share callback, so the list has not grown.
    QCOMPARE(s->shared.size(), 2);

    // Renaming onto a stored name is refused; the same or an empty name does nothing.
    spawnRename(s->page, u"one"_s);
    QVERIFY(answerName(w, u"two"_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"يوجد جدول بهذا الاسم"_s; }));
    QCOMPARE(store.savedSheetNames(), (QStringList{u"one"_s, u"two"_s}));
    spawnRename(s->page, u"one"_s);
    QVERIFY(answerName(w, u"three"_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"تم إعادة التسمية"_s; }));
    QCOMPARE(store.savedSheetNames(), (QStringList{u"three"_s, u"two"_s}));
    // Renaming the open sheet also changes the name the page holds; otherwise a later save would
    // go to the old name.
    QCOMPARE(s->page->sheetName(), u"three"_s);

    // Deleting the open sheet resets the title and keeps the grid.
    spawnDelete(s->page, u"three"_s);
    QVERIFY(waitFor([&] { return findByName(w, u"tablesDeleteConfirm"_s); }));
    click(findByName(w, u"tablesDeleteConfirm"_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"تم حذف الجدول"_s; }));
    QCOMPARE(s->page->sheetName(), u"Sheet1"_s);
    QCOMPARE(labelText(w, u"tablesTitle"_s), u"Sheet1"_s);
    // The unsaved edit from the share step has survived both the rename and the deletion.
    QCOMPARE(model->index(0, 0).data().toString(), u"unsaved"_s);
    QCOMPARE(store.savedSheetNames(), (QStringList{u"two"_s}));

    // Opening a name that went away says so.
    spawnLoad(s->page, u"gone"_s);
    // That edit still counts as unsaved, so loading asks about it first. The missing name is
    // reported after the answer.
    QVERIFY(waitFor([&] { return findByName(w, u"tablesDiscardConfirm"_s); }));
    click(findByName(w, u"tablesDiscardConfirm"_s));
    QVERIFY(waitFor([&] { return lastMessage(w) == u"لا يوجد جدول بهذا الاسم"_s; }));
}

// Three widths times two themes give six rows, named such as "500 light".
void TablesPageTest::screenshots_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (int width : {500, 900, 1400}) {
        QTest::addRow("%d light", width) << width << false;
        QTest::addRow("%d dark", width) << width << true;
    }
}

void TablesPageTest::screenshots() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    // The theme belongs to the whole application, so it is set before the window is built and put
    // back to light at the end for whatever runs next.
    halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                        : halvio::AppTheme::getLightTheme(u"default"_s));
    const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
    Box& box = freshBox();
    TablesStore store(box);
    QVERIFY(store.save(u"الميزانية"_s, 10, 6, {}, QDateTime::currentDateTime()));
    QVERIFY(store.save(u"Sheet2"_s, 10, 6, {}, QDateTime::currentDateTime()));
    auto s = show(box, m_folder.path(), width);
    QWidget* w = s->window.get();
    halvio::TablesSheetModel* model = s->page->model();
    // These go down column A, so A6 works out as 10 × 2 + 5 = 25 with B1 set below. A7 shows an
    // error, and A8 points at the empty cell C1.
    const QStringList texts{
        u"10"_s,       u"20"_s,   u"1,000"_s, u"=SUM(A1:A3)"_s, u"=AVERAGE(A1:A3)"_s,
        u"=A1*2+B1"_s, u"=1/0"_s, u"=C1"_s};
    model->setData(model->index(0, 1), u"5"_s, Qt::EditRole);
    // C3 refers to itself, which puts a circular reference into the picture as well.
    model->setData(model->index(2, 2), u"=C3"_s, Qt::EditRole);
    for (int i = 0; i < texts.size(); ++i)
        model->setData(model->index(i, 0), texts[i], Qt::EditRole);
    // Runs the event loop for a moment so that layout and painting catch up with the edits before
    // the picture is taken.
    QTest::qWait(100);
    halvio::test::saveScreenshot(w, u"tables_formulas_"_s + suffix);
    halvio::spawn(s->page->_showLoadDialog(), u"test sheets"_s);
    QVERIFY(waitFor([&] { return findByName(w, u"tablesSheetsDialog"_s); }));
    // Finding the dialog shows that it exists, not that it is fully drawn; the pause gives it time
    // to appear.
    QTest::qWait(250);
    halvio::test::saveScreenshot(w, u"tables_sheets_"_s + suffix);
    click(findByName(w, u"tablesSheetsClose"_s));
    // The next picture must not start until this dialog is gone, or both could be in it.
    QVERIFY(waitFor([&] { return !findByName(w, u"tablesSheetsDialog"_s); }));
    // The grid was filled by hand and no sheet was opened, so Save brings up the name dialog. It
    // is cancelled after the picture.
    click(findByName(w, u"tablesSave"_s));
    QVERIFY(waitFor([&] { return findByName(w, u"tablesNameField"_s); }));
    QTest::qWait(250);
    halvio::test::saveScreenshot(w, u"tables_name_dialog_"_s + suffix);
    click(findByName(w, u"tablesNameCancel"_s));
    QVERIFY(waitFor([&] { return !findByName(w, u"tablesNameField"_s); }));
    halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
}

// The class is defined in this source file, so its moc output has to be included below for the
// Q_OBJECT code to be built.
HALVIO_REGISTER_TEST(TablesPageTest)
#include "tables_page_test.moc"
