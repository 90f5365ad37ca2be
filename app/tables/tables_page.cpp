/*
 * Builds the spreadsheet page, with the grid view over a sheet model between two bars above and
 * one below, and runs the actions behind their buttons. The page holds the open sheet's name and
 * an unsaved-changes flag, while cell texts live in the model and saved sheets in the store. Edits
 * and size changes raise the flag; a successful save or a fresh fill clears it. Actions that wait
 * for a dialog are coroutines that check whether the page still exists before using it again.
 * Loading, creating and closing ask about unsaved changes first.
 */
#include "app/tables/tables_page.h"

#include "app/core/app_theme.h"
#include "app/tables/tables_cell_delegate.h"
#include "app/tables/tables_name_dialog.h"
#include "app/tables/tables_sheet_model.h"
#include "app/tables/tables_sheets_dialog.h"
#include "app/tables/tables_store.h"
#include "platform/media/media_save_targets.h"
#include "platform/media/temp_files.h"
#include "platform/store/box.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Size of a blank sheet, used both when the page opens and when the user creates a new one.
constexpr int kNewRows = 10;
constexpr int kNewCols = 6;

QToolButton* iconButton(const QString& objectName, const QString& icon, const QString& tooltip,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    // The icon is drawn in the theme's text colour, so it is set inside the theme callback; an
    // icon set once would keep the old colour after a theme change.
    AppTheme::onThemeChange(
        b, [b, icon] { b->setIcon(Icons::icon(icon, ThemeData::of(b).colors.primaryText)); });
    return b;
}

// Reuses iconButton, then shrinks the icon from 22 to 16 and shows the word beside it; the same
// word also serves as tooltip and accessible name.
QToolButton* smallAction(const QString& objectName, const QString& icon, const QString& word,
                         QWidget* parent) {
    auto* b = iconButton(objectName, icon, word, parent);
    b->setText(word);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

} // namespace

TablesPage::TablesPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"tablesPage"_s);
    // Filling in the default here lets _shareSheet call the function without testing it for empty.
    if (!m_options.share)
        m_options.share = &media::MediaSaveTargets::shareFiles;
    m_store = std::make_unique<TablesStore>(m_options.box ? *m_options.box : Box::open(u"cache"_s));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar, first line.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 6, 8, 0);
    auto* files = iconButton(u"tablesFiles"_s, u"folder_open"_s, u"الملفات"_s, this);
    connect(files, &QToolButton::clicked, this, [this] { spawn(_showLoadDialog()); });
    top->addWidget(files);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(u"tablesTitle"_s);
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.15);
    m_title->setFont(tf);
    // An explicit minimum replaces the label's own, which would be the full width of its text, so
    // a long sheet name is clipped instead of forcing the page wider.
    m_title->setMinimumWidth(40);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(u"tablesSubtitle"_s);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    top->addLayout(titles, 1);
    auto* save = iconButton(u"tablesSave"_s, u"save"_s, u"حفظ"_s, this);
    connect(save, &QToolButton::clicked, this, [this] { spawn(_saveWithName()); });
    top->addWidget(save);
    auto* close = iconButton(u"tablesClose"_s, u"close"_s, u"إغلاق"_s, this);
    close->setVisible(m_options.closable);
    connect(close, &QToolButton::clicked, this, [this] { spawn(_close()); });
    top->addWidget(close);
    column->addLayout(top);

    // Top bar, second line.
    auto* sizes = new QHBoxLayout;
    sizes->setContentsMargins(8, 0, 8, 4);
    auto* removeRow = smallAction(u"tablesRemoveRow"_s, u"remove"_s, u"صف"_s, this);
    auto* addRow = smallAction(u"tablesAddRow"_s, u"add"_s, u"صف"_s, this);
    auto* removeCol = smallAction(u"tablesRemoveCol"_s, u"remove"_s, u"عمود"_s, this);
    auto* addCol = smallAction(u"tablesAddCol"_s, u"add"_s, u"عمود"_s, this);
    connect(removeRow, &QToolButton::clicked, this, &TablesPage::_removeRow);
    connect(addRow, &QToolButton::clicked, this, &TablesPage::_addRow);
    connect(removeCol, &QToolButton::clicked, this, &TablesPage::_removeCol);
    connect(addCol, &QToolButton::clicked, this, &TablesPage::_addCol);
    for (QToolButton* b : {removeRow, addRow, removeCol, addCol})
        sizes->addWidget(b);
    sizes->addStretch(1);
    m_size = new QLabel(this);
    m_size->setObjectName(u"tablesSize"_s);
    sizes->addWidget(m_size);
    column->addLayout(sizes);

    // The grid.
    m_model = new TablesSheetModel(kNewRows, kNewCols, this);
    m_view = new QTableView(this);
    m_view->setObjectName(u"tablesGrid"_s);
    m_view->setModel(m_model);
    // A view does not take ownership of its delegate, so the delegate gets the view as its parent
    // to be deleted with it.
    m_view->setItemDelegate(new TablesCellDelegate(m_view));
    m_view->horizontalHeader()->setDefaultSectionSize(120);
    m_view->horizontalHeader()->setFixedHeight(40);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(48);
    m_view->verticalHeader()->setFixedWidth(60);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Includes the trigger on a change of current cell, so moving to a cell opens its editor
    // without a double click.
    m_view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_view, 1);
    connect(m_model, &TablesSheetModel::edited, this, [this] { setDirty(true); });

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 6);
    auto* create = iconButton(u"tablesNewSheet"_s, u"add_circle"_s, u"جدول جديد"_s, this);
    create->setIconSize(QSize(32, 32));
    connect(create, &QToolButton::clicked, this, [this] { spawn(_createNewSheet()); });
    bottom->addWidget(create);
    m_chip = new QPushButton(this);
    m_chip->setObjectName(u"tablesSheetChip"_s);
    AppTheme::onThemeChange(m_chip, [this] {
        m_chip->setIcon(
            Icons::icon(u"arrow_drop_down"_s, ThemeData::of(m_chip).colors.primaryText));
    });
    connect(m_chip, &QPushButton::clicked, this, [this] { spawn(_showLoadDialog()); });
    bottom->addWidget(m_chip);
    bottom->addStretch(1);
    m_listButton = iconButton(u"tablesSheetsList"_s, u"list"_s, u"الأوراق"_s, this);
    connect(m_listButton, &QToolButton::clicked, this, [this] { spawn(_showLoadDialog()); });
    bottom->addWidget(m_listButton);
    column->addLayout(bottom);

    // Has to come last: it ends in refreshBars, which uses the labels, the chip, the list button,
    // the model and the store created above.
    _initGrid(kNewRows, kNewCols);
}

// Defaulted here, where TablesStore is a complete type, because deleting it through a unique_ptr
// needs the full definition.
TablesPage::~TablesPage() = default;

void TablesPage::say(const QString& text) {
    showSnackBar(this, text);
}

// Refreshes the bars even if the flag keeps its value, which the size actions rely on to update
// the row and column counts.
void TablesPage::setDirty(bool dirty) {
    m_dirty = dirty;
    refreshBars();
}

void TablesPage::refreshBars() {
    // A name of nothing but spaces counts as blank too. The placeholders are for display alone;
    // _sheetName keeps its value and is what the name dialog offers.
    const bool blank = _sheetName.trimmed().isEmpty();
    m_title->setText(blank ? u"جدول بيانات بلا عنوان"_s : _sheetName);
    m_subtitle->setText(m_dirty ? u"تغييرات غير محفوظة"_s : u"تم حفظ كل التغييرات"_s);
    m_chip->setText(blank ? u"الورقة 1"_s : _sheetName);
    m_size->setText(u"%1 صف • %2 عمود"_s.arg(m_model->rowCount()).arg(m_model->columnCount()));
    // Reads the saved names again on each refresh, so the button follows saves, renames and
    // deletions. The files button and the chip stay enabled and lead to a message when nothing is
    // saved.
    m_listButton->setEnabled(!_savedSheetNames().isEmpty());
}

// Replaces the whole grid without asking, so callers settle unsaved changes beforehand. It leaves
// _sheetName alone; whoever fills the grid for another sheet sets the name afterwards and
// refreshes the bars again.
void TablesPage::_initGrid(int rows, int cols, const std::vector<QStringList>& data) {
    m_model->reset(rows, cols, data);
    m_dirty = false;
    refreshBars();
}

QStringList TablesPage::_savedSheetNames() const {
    return m_store->savedSheetNames();
}

// True means the caller may replace or leave the grid. A clean sheet passes at once with no
// dialog; otherwise the user's answer decides, and nothing is saved or cleared here.
QCoro::Task<bool> TablesPage::_mayDiscard() {
    if (!m_dirty)
        co_return true;
    ConfirmOptions options;
    options.title = u"تغييرات غير محفوظة"_s;
    options.message = u"في الجدول تغييرات لم تُحفظ. هل تريد المتابعة دون حفظها؟"_s;
    options.confirmText = u"متابعة"_s;
    options.objectName = u"tablesDiscardDialog"_s;
    options.confirmObjectName = u"tablesDiscardConfirm"_s;
    options.cancelObjectName = u"tablesDiscardCancel"_s;
    co_return co_await confirm(this, std::move(options));
}

QCoro::Task<std::optional<QString>> TablesPage::_showNameDialog() {
    return TablesNameDialog::ask(this, u"اسم الجدول"_s, u"ادخل اسم الجدول"_s, _sheetName);
}

QCoro::Task<> TablesPage::_saveSheet() {
    // The box writes synchronously (and durably) before it returns.
    const std::vector<QStringList> cells = m_model->texts();
    const bool written = m_store->save(_sheetName, m_model->rowCount(), m_model->columnCount(),
                                       cells, QDateTime::currentDateTime());
    // On failure the unsaved flag stays as it was, so an edited sheet still triggers the question
    // before it is replaced.
    if (!written) {
        say(u"تعذّر حفظ الجدول"_s);
        co_return;
    }
    setDirty(false);
    say(u"تم حفظ الجدول"_s);
}

QCoro::Task<> TablesPage::_saveWithName() {
    // The page can be destroyed while the dialog is open, and the coroutine would then resume with
    // a dangling this. The guarded pointer turns null in that case and is tested before any member
    // is used; the other dialog actions follow the same pattern.
    QPointer self{this};
    const std::optional<QString> name = co_await _showNameDialog();
    if (!self || !name || name->isEmpty())
        co_return;
    // The name is set before saving because _saveSheet stores the grid under _sheetName.
    _sheetName = *name;
    refreshBars();
    co_await _saveSheet();
}

// Takes the name by value so the coroutine owns its copy while it waits for the discard question.
QCoro::Task<> TablesPage::_loadSheet(QString name) {
    QPointer self{this};
    const bool mayGo = co_await _mayDiscard();
    if (!self || !mayGo)
        co_return;
    // Separates a name that is not in the store, which gets a message, from a load that gives no
    // sheet for another reason, which ends quietly. In both cases the open grid and its name stay
    // untouched.
    bool missing = false;
    const std::optional<TablesStore::Sheet> sheet = m_store->load(name, &missing);
    if (missing) {
        say(u"لا يوجد جدول بهذا الاسم"_s);
        co_return;
    }
    if (!sheet)
        co_return;
    // The grid is replaced only once the sheet has been read, and this also clears the unsaved
    // flag. The first refresh inside still shows the old name, hence the second one after the name
    // changes.
    _initGrid(sheet->rows, sheet->cols, sheet->cells);
    _sheetName = name;
    refreshBars();
    say(u"تم تحميل الجدول"_s);
}

QCoro::Task<> TablesPage::_showLoadDialog() {
    QPointer self{this};
    // No value ends the action silently, while an empty object means nothing is saved yet and is
    // reported.
    const std::optional<QJsonObject> sheets = m_store->sheets();
    if (!sheets)
        co_return;
    if (sheets->isEmpty()) {
        say(u"لا يوجد جداول محفوظة"_s);
        co_return;
    }
    const std::optional<TablesSheetsDialog::Choice> choice =
        co_await TablesSheetsDialog::choose(this, _savedSheetNames(), *sheets);
    if (!self || !choice)
        co_return;
    // The reference stays valid across the awaits below because choice lives in this coroutine's
    // frame.
    const QString& action = choice->action;
    if (action == u"load"_s) {
        co_await _loadSheet(choice->name);
    } else if (action == u"rename"_s) {
        co_await _renameSheet(choice->name);
    } else if (action == u"delete"_s) {
        co_await _deleteSheet(choice->name);
    } else if (action == u"share"_s) {
        _shareSheet(choice->name, u"مشاركة الجدول: "_s, true);
    } else if (action == u"print"_s) {
        // Printing takes the same route as sharing, a CSV file passed to the share function, and
        // differs in its caption and in staying silent when the export fails.
        _shareSheet(choice->name, u"طباعة الجدول: "_s, false);
    } else if (action == u"offline"_s) {
        co_await _loadSheet(choice->name);
        // If the user declines to discard edits, the unsaved flag is still set and this message is
        // skipped.
        if (self && _sheetName == choice->name && !m_dirty)
            say(u"تم فتح الجدول في وضع عدم الاتصال"_s);
    }
}

QCoro::Task<> TablesPage::_renameSheet(QString name) {
    QPointer self{this};
    if (!_savedSheetNames().contains(name))
        co_return;
    const std::optional<QString> answer =
        co_await TablesNameDialog::ask(this, u"إعادة تسمية الجدول"_s, u"ادخل اسم جديد"_s, name);
    // An unchanged name stops here without a message; further on, the duplicate test would find
    // the sheet itself and report it as taken.
    if (!self || !answer || answer->isEmpty() || *answer == name)
        co_return;
    // Checked after the dialog closes, against the names stored at that moment, so a rename does
    // not land on another saved sheet.
    if (_savedSheetNames().contains(*answer)) {
        say(u"يوجد جدول بهذا الاسم"_s);
        co_return;
    }
    if (!m_store->rename(name, *answer)) {
        say(u"تعذّر إعادة تسمية الجدول"_s);
        co_return;
    }
    // If the renamed sheet is the open one, the page follows it, so the titles and the next save
    // prompt use the new name. The grid and its unsaved flag are not affected.
    if (_sheetName == name)
        _sheetName = *answer;
    refreshBars();
    say(u"تم إعادة التسمية"_s);
}

QCoro::Task<> TablesPage::_deleteSheet(QString name) {
    QPointer self{this};
    if (!_savedSheetNames().contains(name))
        co_return;
    ConfirmOptions options;
    options.title = u"تأكيد الحذف"_s;
    options.message = u"هل تريد حذف الجدول \"%1\"؟"_s.arg(name);
    options.confirmText = u"حذف"_s;
    options.objectName = u"tablesDeleteDialog"_s;
    options.confirmObjectName = u"tablesDeleteConfirm"_s;
    const bool yes = co_await confirm(this, std::move(options));
    if (!self || !yes)
        co_return;
    if (!m_store->remove(name)) {
        say(u"تعذّر حذف الجدول"_s);
        co_return;
    }
    // Deleting some other sheet leaves the open one as it is. For the open sheet, the raised flag
    // makes loading, creating or closing ask first, since the grid now holds the remaining copy.
    if (_sheetName == name) {
        _sheetName = u"Sheet1"_s;
        // The grid stays as it was; it is no longer stored under any name.
        m_dirty = true;
    }
    refreshBars();
    say(u"تم حذف الجدول"_s);
}

QCoro::Task<> TablesPage::_createNewSheet() {
    QPointer self{this};
    const bool mayGo = co_await _mayDiscard();
    if (!self || !mayGo)
        co_return;
    // The name is asked for before the grid is reset, so cancelling or leaving it empty keeps the
    // current sheet with its edits, even after the user agreed to discard them.
    const std::optional<QString> name = co_await _showNameDialog();
    if (!self || !name || name->isEmpty())
        co_return;
    _initGrid(kNewRows, kNewCols);
    _sheetName = *name;
    refreshBars();
}

QCoro::Task<> TablesPage::_close() {
    QPointer self{this};
    const bool mayGo = co_await _mayDiscard();
    if (!self || !mayGo)
        co_return;
    // Without an enclosing navigator there is nothing to pop, and the page stays open.
    if (Navigator* nav = Navigator::maybeOf(this))
        nav->pop();
}

std::optional<QString> TablesPage::_exportSheetCsv(const QString& name) const {
    // An empty csvFolder option selects the shared temporary folder.
    const QString folder =
        m_options.csvFolder.isEmpty() ? media::TempFiles::instance().folder() : m_options.csvFolder;
    return m_store->exportCsv(name, folder);
}

void TablesPage::_shareSheet(const QString& name, const QString& captionPrefix, bool sayFailure) {
    // Exports the sheet stored under this name, not the grid on screen, so unsaved edits to an
    // open sheet are missing from the file.
    const std::optional<QString> path = _exportSheetCsv(name);
    if (!path) {
        if (sayFailure)
            say(u"فشل تصدير الجدول"_s);
        return;
    }
    m_options.share({*path}, captionPrefix + name);
}

void TablesPage::_addRow() {
    m_model->resizeGrid(m_model->rowCount() + 1, m_model->columnCount());
    setDirty(true);
}

void TablesPage::_removeRow() {
    // The grid keeps at least one row: 2 rows shrink to 1, and a further call returns early
    // without marking the sheet as changed.
    if (m_model->rowCount() <= 1)
        return;
    m_model->resizeGrid(m_model->rowCount() - 1, m_model->columnCount());
    setDirty(true);
}

void TablesPage::_addCol() {
    m_model->resizeGrid(m_model->rowCount(), m_model->columnCount() + 1);
    setDirty(true);
}

void TablesPage::_removeCol() {
    // Same lower limit as for rows, so the sheet cannot lose its last column.
    if (m_model->columnCount() <= 1)
        return;
    m_model->resizeGrid(m_model->rowCount(), m_model->columnCount() - 1);
    setDirty(true);
}

} // namespace halvio
