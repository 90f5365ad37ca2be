/*
 * Builds the notes settings page and runs its actions: figures, export to a JSON file, import from
 * one, deletion of all notes, and two information dialogs. The constructor lays out the cards
 * once, then loadStats fetches the figures and rebuild draws them. Export and import share the
 * busy state kept by setBusy, which holds back a second run. The coroutines keep a QPointer to the
 * page and test it after a wait, because the page can be closed while they are suspended.
 */
#include "app/notes/notes_settings_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/core/user_facing_error.h"
#include "app/notes/note.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_ui.h"
#include "platform/media/file_dialogs.h"
#include "platform/media/media_save_targets.h"
#include "platform/ui/confirm.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The default for Options::pickFile, which a caller can replace with its own picker. _import reads
// an empty path as "nothing chosen".
QString pickJson(QWidget* parent) {
    return media::FileDialogs::openFileName(parent, u"استيراد المذكرات"_s, QString(),
                                            u"JSON (*.json)"_s);
}

// Returns a card whose layout is a QVBoxLayout with the title row as item 0. entry() casts to that
// layout type and rebuild() keeps item 0, so both depend on this shape.
QFrame* settingsCard(QWidget* parent, const QString& name, const QString& iconName,
                     const QString& title, const QColor& colour) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    AppTheme::onThemeChange(card, [card, name] {
        // The selector names the card's own object. A plain QFrame rule would also reach the
        // labels inside, since QLabel is a QFrame, and draw a border around each.
        card->setStyleSheet(
            u"QFrame#%1{background:%2;border:1px solid %3;border-radius:12px;}"_s.arg(
                name, AppTheme::css(AppTheme::getSurfaceColor(card)),
                AppTheme::css(AppTheme::getBorderColor(card))));
    });
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->addWidget(NotesUi::icon(card, iconName, colour, 22));
    row->addWidget(NotesUi::text(card, title, 16, true), 1);
    col->addLayout(row);
    return card;
}

// Builds a button that holds its own layout of icon, two lines of text and an arrow, and appends
// it to the card. The caller connects the click.
QPushButton* entry(QWidget* card, const QString& name, const QString& iconName,
                   const QString& title, const QString& subtitle, const QColor& colour) {
    auto* b = new QPushButton(card);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // A push button takes its size hint from its own text, which is empty here, so without a
    // minimum the two lines could be squeezed.
    b->setMinimumHeight(56);
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(NotesUi::icon(b, iconName, colour, 22));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* t = NotesUi::text(b, title, 14, true);
    // Only an entry in exactly this red gets a coloured title, which marks the destructive action.
    // A caller that changes its shade must change it here too, or the title falls back to the
    // normal colour.
    if (colour == QColor(0xD3, 0x2F, 0x2F))
        t->setStyleSheet(u"color:"_s + AppTheme::css(colour));
    texts->addWidget(t);
    auto* s = NotesUi::text(b, subtitle, 12);
    s->setStyleSheet(u"color:"_s + AppTheme::css(QColor(0x9E, 0x9E, 0x9E)));
    texts->addWidget(s);
    row->addLayout(texts, 1);
    row->addWidget(NotesUi::icon(b, u"chevron_left"_s, QColor(0x9E, 0x9E, 0x9E), 20));
    // The cast holds only for cards made by settingsCard.
    static_cast<QVBoxLayout*>(card->layout())->addWidget(b);
    return b;
}

// A dialog's body of icon rows and its one "حسناً".
QWidget* infoDialog(const QString& name, const QString& title,
                    const QList<std::pair<QString, QString>>& rows) {
    // Has no parent yet; it is handed to showDialog by the caller. For the same reason the
    // right-to-left direction is set here, as there is no parent to inherit it from.
    auto* content = new QWidget;
    content->setObjectName(name);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 18, 20, 14);
    col->addWidget(NotesUi::text(content, title, 18, true));
    for (const auto& [iconName, text] : rows) {
        // One _InfoRow: an icon and its text.
        auto* row = new QHBoxLayout;
        row->addWidget(NotesUi::icon(content, iconName, QColor(0x67, 0x3A, 0xB7), 20));
        auto* label = NotesUi::text(content, text, 14);
        // Lets a long text break into more lines instead of widening the dialog.
        label->setWordWrap(true);
        row->addWidget(label, 1);
        col->addLayout(row);
    }
    auto* ok = new QPushButton(u"حسناً"_s, content);
    // Derived from the dialog's name, so the help dialog's button is "notes_help_dialog_ok" and
    // the two dialogs stay distinct.
    ok->setObjectName(name + u"_ok"_s);
    QObject::connect(ok, &QPushButton::clicked, content, [content] { closeDialog(content); });
    col->addWidget(ok, 0, Qt::AlignLeft);
    return content;
}

// Indented JSON, two spaces a level, keeping the export's own key order (QJsonObject sorts).
QStringList keysInOrder(const QJsonObject& o) {
    static const QStringList top{u"export_date"_s, u"user_id"_s, u"notes_count"_s, u"notes"_s,
                                 u"statistics"_s};
    // Tries the known orders in turn: the export's top level, a note, the statistics. An order
    // fits when it covers each key of the object, though the object need not have all keys of the
    // order.
    for (const QStringList* order : {&top, &Note::keyOrder(), &NotesService::statsKeys()}) {
        QStringList keys;
        for (const QString& k : *order)
            if (o.contains(k))
                keys.append(k);
        // With the keys "notes" and "user_id" the first order finds 2 of 2 and returns "user_id"
        // before "notes". One unknown key more would make it 2 of 3, and returning the list then
        // would drop that key from the file.
        if (keys.size() == o.size())
            return keys;
    }
    // Sorted order is the fallback, which loses the arrangement but no data.
    return o.keys();
}

// The value starts where the caller's line already stands, so only members and the closing bracket
// are indented here. At depth 0 members get 2 spaces and the bracket none; at depth 1 it is 4 and
// 2. A scalar such as 12 is first written as [12], then loses its first and last character.
QByteArray orderedJson(const QJsonValue& v, int depth) {
    const QByteArray pad(2 * (depth + 1), ' ');
    const QByteArray end(2 * depth, ' ');
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // Without this case an empty object would be spread over several lines with a blank one
        // between the braces.
        if (o.isEmpty())
            return "{}";
        QByteArrayList members;
        // The key goes through the same function as a string value, so quotes and control
        // characters in it are escaped.
        for (const QString& k : keysInOrder(o))
            members.append(pad + orderedJson(QJsonValue(k), depth + 1) + ": " +
                           orderedJson(o.value(k), depth + 1));
        return "{\n" + members.join(",\n") + '\n' + end + '}';
    }
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.isEmpty())
            return "[]";
        QByteArrayList members;
        for (const QJsonValue& m : a)
            members.append(pad + orderedJson(m, depth + 1));
        return "[\n" + members.join(",\n") + '\n' + end + ']';
    }
    // A scalar as the one member of a compact list, without the brackets.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

} // namespace

// Both pages of the stack and all cards are created here once; later changes go through rebuild
// and setBusy.
NotesSettingsPage::NotesSettingsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    // Checked in debug builds only. The service is used as soon as loadStats runs at the end of
    // this constructor.
    Q_ASSERT(m_options.service);
    // Set before any button exists, so _import can call pickFile without testing it.
    if (!m_options.pickFile)
        m_options.pickFile = pickJson;
    setObjectName(u"notes_settings_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addLayout(NotesUi::topBar(this, u"إعدادات المذكرة"_s, u"notes_settings"_s));

    m_views = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(m_views);
    {
        auto* l = new QVBoxLayout(spinnerPage);
        l->addStretch(1);
        l->addWidget(new LoadingSpinner(36, QColor(0x67, 0x3A, 0xB7), 3, spinnerPage), 0,
                     Qt::AlignHCenter);
        l->addStretch(1);
    }
    spinnerPage->setObjectName(u"notes_settings_loading"_s);
    // Added first and so at index 0, with the scrolling body after it at index 1. rebuild switches
    // by these numbers, so the order of the two addWidget calls matters.
    m_views->addWidget(spinnerPage);

    auto* scroll = new QScrollArea(m_views);
    // Makes the body follow the width of the view; otherwise it would keep its own size and leave
    // the cards narrow or cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(12);

    QFrame* statsCard = settingsCard(m_body, u"notes_settings_stats"_s, u"analytics"_s,
                                     u"الإحصائيات"_s, QColor(0x67, 0x3A, 0xB7));
    // The card's whole layout, not a grid inside it: item 0 is the title row and the figures
    // follow.
    m_statsGrid = static_cast<QVBoxLayout*>(statsCard->layout());
    body->addWidget(statsCard);

    QFrame* data = settingsCard(m_body, u"notes_settings_data"_s, u"storage"_s, u"إدارة البيانات"_s,
                                QColor(0x21, 0x96, 0xF3));
    QPushButton* exportEntry =
        entry(data, u"notes_settings_export"_s, u"download"_s, u"تصدير المذكرات"_s,
              u"إنشاء ملف JSON حقيقي لجميع مذكراتك"_s, QColor(0x21, 0x96, 0xF3));
    connect(exportEntry, &QPushButton::clicked, this,
            [this] { spawn(_export(), u"notes export"_s); });
    QPushButton* importEntry =
        entry(data, u"notes_settings_import"_s, u"upload_file"_s, u"استيراد المذكرات"_s,
              u"استيراد ملف مذكرات تم تصديره سابقاً"_s, QColor(0x4C, 0xAF, 0x50));
    connect(importEntry, &QPushButton::clicked, this,
            [this] { spawn(_import(), u"notes import"_s); });
    QPushButton* refreshEntry =
        entry(data, u"notes_settings_refresh"_s, u"refresh"_s, u"تحديث الإحصائيات"_s,
              u"إعادة حساب إحصائيات المذكرات"_s, QColor(0xFF, 0x98, 0x00));
    // The busy test sits in the click and not in loadStats, because _import awaits loadStats while
    // the page is still busy.
    connect(refreshEntry, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            spawn(loadStats(), u"notes stats"_s);
    });
    // The entries that setBusy disables while an export or import is running.
    m_busyEntries = {exportEntry, importEntry, refreshEntry};
    body->addWidget(data);

    QFrame* danger = settingsCard(m_body, u"notes_settings_danger"_s, u"warning"_s,
                                  u"إعدادات خطيرة"_s, QColor(0xD3, 0x2F, 0x2F));
    QPushButton* deleteAll =
        entry(danger, u"notes_settings_delete_all"_s, u"delete_forever"_s, u"حذف جميع المذكرات"_s,
              u"حذف جميع المذكرات والبيانات المرتبطة بها"_s, QColor(0xD3, 0x2F, 0x2F));
    connect(deleteAll, &QPushButton::clicked, this,
            [this] { spawn(_deleteAllData(), u"notes delete all"_s); });
    body->addWidget(danger);

    QFrame* info = settingsCard(m_body, u"notes_settings_info"_s, u"info"_s, u"معلومات"_s,
                                QColor(0x00, 0x96, 0x88));
    QPushButton* help = entry(info, u"notes_settings_help"_s, u"help"_s, u"مساعدة"_s,
                              u"كيفية استخدام قسم المذكرة"_s, QColor(0x00, 0x96, 0x88));
    connect(help, &QPushButton::clicked, this, &NotesSettingsPage::showHelp);
    QPushButton* about = entry(info, u"notes_settings_about"_s, u"info"_s, u"حول قسم المذكرة"_s,
                               u"معلومات عن الميزات والإمكانيات"_s, QColor(0x00, 0x96, 0x88));
    connect(about, &QPushButton::clicked, this, &NotesSettingsPage::showAbout);
    body->addWidget(info);

    m_progress = new QProgressBar(m_body);
    m_progress->setObjectName(u"notes_settings_progress"_s);
    // An equal minimum and maximum turn the bar into a moving indicator without a percentage, as
    // the length of the work is unknown.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(3);
    m_progress->setTextVisible(false);
    m_progress->hide();
    body->addWidget(m_progress);
    body->addStretch(1);
    scroll->setWidget(m_body);
    m_views->addWidget(scroll);
    col->addWidget(m_views, 1);
    // Draws the figures once before the first load, so the stack and the card are in a defined
    // state when loadStats starts.
    rebuild();
    spawn(loadStats(), u"notes stats"_s);
}

// Throws the figure rows away and builds them again from m_stats and m_loading, so it can be
// called at any time and as often as needed. Callers change the state first and then call it.
void NotesSettingsPage::rebuild() {
    m_views->setCurrentIndex(m_loading ? 0 : 1);
    // The figures: two rows of three.
    while (m_statsGrid->count() > 1) {
        QLayoutItem* item = m_statsGrid->takeAt(1);
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                // A layout does not own the widgets it arranges, so they must be removed
                // separately or the old figures would stay on the card. takeAt also hands over the
                // item, hence the delete after it.
                if (QWidget* w = inner->widget())
                    w->deleteLater();
                delete inner;
            }
        }
        // For a row this deletes the nested layout itself, which has been emptied by now.
        delete item;
    }
    // Each entry is the statistics key, its caption and its icon. The keys must match those of
    // getNotesStats; total_notes is not shown.
    const QList<QList<std::tuple<QString, QString, QString>>> rows{
        {{u"active_notes"_s, u"المذكرات"_s, u"event_note"_s},
         {u"total_tasks"_s, u"المهام"_s, u"task_alt"_s},
         {u"archived_notes"_s, u"الأرشيف"_s, u"archive"_s}},
        {{u"completed_tasks"_s, u"مكتملة"_s, u"check_circle"_s},
         {u"pending_tasks"_s, u"معلقة"_s, u"schedule"_s},
         {u"pinned_notes"_s, u"مثبتة"_s, u"push_pin"_s}}};
    QWidget* card = m_statsGrid->parentWidget();
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        for (const auto& [key, caption, iconName] : row) {
            // A key that is absent, as before the first successful load, shows as 0.
            QWidget* f = NotesUi::figure(card, iconName, m_stats.value(key, 0), caption,
                                         QColor(0x67, 0x3A, 0xB7));
            f->setObjectName(u"notes_settings_"_s + key);
            line->addWidget(f, 1);
        }
        m_statsGrid->addLayout(line);
    }
}

// Keeps the flag, the entries and the progress bar in step. Code that sets the busy state must
// clear it on its early returns too, as _export and _import do, or the entries stay disabled.
void NotesSettingsPage::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* b : m_busyEntries)
        b->setEnabled(!busy);
    m_progress->setVisible(busy);
}

// Shows the spinner, fetches the figures and shows the body again. It reports its own failures and
// does not pass them on, so _import and _deleteAllData carry on after awaiting it even when the
// figures could not be read.
QCoro::Task<> NotesSettingsPage::loadStats() {
    QPointer self{this};
    m_loading = true;
    rebuild();
    try {
        // The answer goes into a local first, because m_stats may be touched only once the page is
        // known to exist.
        const QMap<QString, int> stats = co_await m_options.service->getNotesStats();
        if (!self)
            co_return;
        m_stats = stats;
    } catch (const std::exception&) {
        if (!self)
            co_return;
        // m_stats is left as it was, so the figures of the last successful load come back under
        // the message.
        NotesUi::failure(this, u"تعذر تحميل الإحصائيات. يرجى التحقق من اتصال الإنترنت والمحاولة "
                               "مرة أخرى."_s);
    }
    m_loading = false;
    rebuild();
}

// Depends only on its arguments, with the clock read by the caller. Two exports with the same time
// text give the same path, and the later one replaces the earlier.
QString NotesSettingsPage::exportPath(const QString& folder, const QDateTime& now) {
    QString stamp = Note::timeText(now.toLocalTime());
    // A colon is not allowed in Windows file names, so a time of 10:15:30 becomes 10-15-30.
    stamp.replace(u':', u'-');
    return folder + u"/notes_export_"_s + stamp + u".json"_s;
}

// Fetches the notes, writes them to a file and then offers to share it. The page stays busy until
// the dialog is answered, so no second export can start behind it.
QCoro::Task<> NotesSettingsPage::_export() {
    QPointer self{this};
    if (m_busy)
        co_return;
    setBusy(true);
    // Captures the page itself, so it may be called only after the test of self.
    const auto failed = [this](const QString& why) {
        NotesUi::failure(this, u"خطأ في تصدير البيانات: "_s + NotesUi::shownError(why));
    };
    try {
        const QJsonObject map = co_await m_options.service->exportNotes();
        if (!self)
            co_return;
        // A folder from the options wins over the user's documents folder.
        QString folder = m_options.exportFolder;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // mkpath creates missing parents and also succeeds when the folder is already there. The
        // empty case is tested first, since there is no path to create then.
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            failed(u"تعذر الوصول إلى مجلد المستندات"_s);
            setBusy(false);
            co_return;
        }
        const QString path = exportPath(folder, QDateTime::currentDateTime());
        const QByteArray text = orderedJson(map, 0) + '\n';
        // QSaveFile writes to a temporary file and puts it in place on commit. The conditions run
        // in order, so a short write never reaches commit, and a file already at that path stays
        // as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            failed(u"تعذر كتابة الملف: "_s + path);
            setBusy(false);
            co_return;
        }
        // Set only after the commit, so it never names a file that failed to be written.
        m_lastExport = path;

        auto* content = new QWidget;
        content->setObjectName(u"notes_export_dialog"_s);
        content->setLayoutDirection(Qt::RightToLeft);
        auto* dlg = new QVBoxLayout(content);
        dlg->setContentsMargins(20, 18, 20, 14);
        dlg->addWidget(NotesUi::text(content, u"تصدير المذكرات"_s, 18, true));
        // The path is filled in last. Each arg() call replaces the lowest marker left in the text,
        // so a folder name with "%2" in it would otherwise take in a later value.
        auto* lines = NotesUi::text(
            content,
            u"تم إنشاء ملف التصدير بنجاح.\n\nتاريخ التصدير: %1\nعدد المذكرات: %2\nالمسار: %3"_s
                .arg(map.value(u"export_date"_s).toString())
                .arg(map.value(u"notes_count"_s).toInt())
                .arg(path),
            14);
        lines->setObjectName(u"notes_export_text"_s);
        lines->setWordWrap(true);
        // Lets the user select and copy the path.
        lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dlg->addWidget(lines);
        auto* buttons = new QHBoxLayout;
        auto* share = new QPushButton(u"مشاركة الملف"_s, content);
        share->setObjectName(u"notes_export_share"_s);
        auto* ok = new QPushButton(u"حسناً"_s, content);
        ok->setObjectName(u"notes_export_ok"_s);
        // The two buttons differ only in the result they close with. Sharing starts after the
        // dialog has closed, not from inside this handler.
        connect(share, &QPushButton::clicked, content,
                [content] { closeDialog(content, u"share"_s); });
        connect(ok, &QPushButton::clicked, content, [content] { closeDialog(content); });
        buttons->addStretch(1);
        buttons->addWidget(share);
        buttons->addWidget(ok);
        dlg->addLayout(buttons);
        const PageResult shown = showDialog(this, content);
        const QVariant chosen = co_await shown;
        if (!self)
            co_return;
        // Closing with the other button gives a different result, and the file then simply stays
        // where it was written.
        if (chosen.toString() == u"share"_s)
            media::MediaSaveTargets::shareFiles({path}, u"ملف تصدير المذكرات"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Also handles errors from the service, which already carry the export prefix when they
        // arrive.
        failed(ErrorUtils::errorText(e));
    }
    setBusy(false);
}

// Checks a file step by step from cheap to costly and throws a readable message at the first
// problem, which _import shows. A missing "notes" list passes here, as it counts as empty, and is
// refused by importNotes.
QJsonObject NotesSettingsPage::readImportFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserFacingError(u"تعذر قراءة الملف"_s);
    // Refused before it is read whole, and so before anything is sent.
    if (file.size() > NotesService::kMaxImportBytes)
        throw UserFacingError(u"حجم الملف أكبر من 5 ميغابايت"_s);
    // Reads at most one byte over the limit of 5 × 1024 × 1024 = 5,242,880. The size can change
    // after the test above, or be reported wrongly, and the extra byte shows that without loading
    // the rest.
    const QByteArray bytes = file.read(NotesService::kMaxImportBytes + 1);
    if (bytes.size() > NotesService::kMaxImportBytes)
        throw UserFacingError(u"حجم الملف أكبر من 5 ميغابايت"_s);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw UserFacingError(u"ملف JSON غير صالح: "_s + error.errorString());
    // Valid JSON can also be a bare array, which has no place for the "notes" key.
    if (!doc.isObject())
        throw UserFacingError(u"بنية ملف المذكرات غير مدعومة"_s);
    const QJsonObject object = doc.object();
    if (object.value(u"notes"_s).toArray().size() > NotesService::kMaxImportNotes)
        throw UserFacingError(u"الملف يحوي أكثر من %1 مذكرة"_s.arg(NotesService::kMaxImportNotes));
    return object;
}

// Picks a file, reads it, sends the notes and reloads the figures, busy from before the picker
// opens to the end.
QCoro::Task<> NotesSettingsPage::_import() {
    QPointer self{this};
    if (m_busy)
        co_return;
    setBusy(true);
    // A file dialog runs its own event loop while it is open, so the page can be closed during
    // this call. That is why self is tested here without a co_await.
    const QString path = m_options.pickFile(this);
    if (!self)
        co_return;
    // Cancelling is no error, so it ends without a message and only clears the busy state.
    if (path.isEmpty()) {
        setBusy(false);
        co_return;
    }
    try {
        const QJsonObject object = readImportFile(path);
        const int stored = co_await m_options.service->importNotes(object);
        if (!self)
            co_return;
        // Awaited before the message, so the new figures are already on the page when the user
        // reads it.
        co_await loadStats();
        if (!self)
            co_return;
        // An import that stored nothing is still a success, but gets its own text instead of a
        // count of 0.
        NotesUi::success(this, stored > 0 ? u"تم استيراد %1 مذكرة بنجاح"_s.arg(stored)
                                          : u"لم يتم العثور على مذكرات للاستيراد"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        NotesUi::failure(this, u"خطأ في استيراد المذكرات: "_s +
                                   NotesUi::shownError(ErrorUtils::errorText(e)));
    }
    setBusy(false);
}

// Asks before it touches anything, and only an explicit yes leads on to the service.
QCoro::Task<> NotesSettingsPage::_deleteAllData() {
    QPointer self{this};
    ConfirmOptions ask{.title = u"تحذير!"_s,
                       .message = u"هل أنت متأكد من حذف جميع المذكرات؟\n\nسيتم حذف:\n"
                                  "• جميع المذكرات والمهام\n• جميع التذكيرات\n"
                                  "• جميع الوسوم والفئات\n• جميع الإعدادات\n\n"
                                  "هذا الإجراء لا يمكن التراجع عنه!"_s,
                       .confirmText = u"حذف نهائياً"_s,
                       .objectName = u"notes_delete_all_dialog"_s,
                       .cancelObjectName = u"notes_delete_all_cancel"_s,
                       .confirmObjectName = u"notes_delete_all_confirm"_s};
    const bool yes = co_await confirm(this, ask);
    // The order matters little for yes, but self must be tested before the page is used below.
    if (!self || !yes)
        co_return;
    try {
        co_await m_options.service->deleteAllNotes();
        if (!self)
            co_return;
        NotesUi::success(this, u"تم حذف جميع المذكرات بنجاح"_s);
        // Reloads the figures so that they show the emptied state. A failure here is reported by
        // loadStats and does not reach the handler below, so it is not shown as a failed deletion.
        co_await loadStats();
    } catch (const std::exception& e) {
        // The page may have closed during the deletion, and then the error has nowhere to be
        // shown.
        if (self)
            NotesUi::failure(this,
                             u"خطأ في الحذف: "_s + NotesUi::shownError(ErrorUtils::errorText(e)));
    }
}

// The result of the dialog is not awaited, since its button only closes it. Each pair is an icon
// name and the text beside it.
void NotesSettingsPage::showHelp() {
    showDialog(this, infoDialog(u"notes_help_dialog"_s, u"مساعدة"_s,
                                {{u"edit_note"_s, u"إنشاء مذكرات شخصية"_s},
                                 {u"assignment_turned_in"_s, u"إدارة المهام والمشاريع"_s},
                                 {u"alarm"_s, u"تعيين تذكيرات ومواعيد"_s},
                                 {u"menu_book"_s, u"كتابة اليوميات والأفكار"_s},
                                 {u"label"_s, u"تصنيف المذكرات بالوسوم"_s},
                                 {u"push_pin"_s, u"تثبيت المذكرات المهمة"_s},
                                 {u"archive"_s, u"أرشفة المذكرات القديمة"_s},
                                 {u"search"_s, u"البحث السريع داخل المذكرات"_s},
                                 {u"bar_chart"_s, u"عرض الإحصائيات"_s},
                                 {u"save"_s, u"الحفظ التلقائي والتصدير والاستيراد"_s}}));
}

// Works like showHelp, under another object name so the two dialogs can be told apart.
void NotesSettingsPage::showAbout() {
    showDialog(this, infoDialog(u"notes_about_dialog"_s, u"حول قسم المذكرة"_s,
                                {{u"flag"_s, u"تنظيم المهام والأهداف اليومية"_s},
                                 {u"sticky_note_2"_s, u"إدارة المذكرات والأفكار"_s},
                                 {u"calendar_today"_s, u"متابعة التذكيرات والمواعيد"_s},
                                 {u"book"_s, u"كتابة اليوميات الشخصية"_s},
                                 {u"auto_awesome"_s, u"واجهة سهلة مع تصنيف وبحث ذكي"_s},
                                 {u"lock"_s, u"خصوصية أفضل لبياناتك ومحتواك"_s}}));
}

} // namespace halvio
