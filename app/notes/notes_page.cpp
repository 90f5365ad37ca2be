/*
 * Drives the notes screen with two kinds of tab. All and Tasks are views of the list in m_loaded,
 * which _loadNotes reads together with the counts and backs with the offline cache; the chips
 * narrow it locally into m_shown. Reminders and Archive keep no list here: fetchTab asks the
 * service when their tab is entered. Changes made through a card or a pushed page end in
 * afterChange, which reloads instead of patching the lists. The loading coroutines check after
 * each wait that the page still exists and that no newer load has replaced them.
 */
#include "app/notes/notes_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/notes/create_note_page.h"
#include "app/notes/note_details_page.h"
#include "app/notes/note_list_view.h"
#include "app/notes/notes_search_page.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_settings_page.h"
#include "app/notes/notes_ui.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "app/sound/sound_service.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

using NotesAnswer = std::optional<QList<Note>>;
using StatsAnswer = std::optional<QMap<QString, int>>;

// The cached list, or empty when there is none or any entry of it is broken.
QList<Note> cachedNotes() {
    const std::optional<QJsonValue> stored =
        OfflineCacheService::loadJson(QString::fromLatin1(NotesPage::kNotesCache));
    QList<Note> out;
    if (!stored || !stored->isArray())
        return out;
    try {
        for (const QJsonValue& entry : stored->toArray()) {
            // Returns {} and not out: with three entries whose second is a string, the first note
            // is already in out and must not pass for the whole list.
            if (!entry.isObject())
                return {};
            out.append(Note::fromJson(entry.toObject()));
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

// The counts saved by an earlier load, keyed like the figures of the counts bars. One bad value
// empties the whole map.
QMap<QString, int> cachedStats() {
    const std::optional<QJsonValue> stored =
        OfflineCacheService::loadJson(QString::fromLatin1(NotesPage::kStatsCache));
    QMap<QString, int> out;
    if (!stored || !stored->isObject())
        return out;
    const QJsonObject map = stored->toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Whole numbers pass: 7 equals double(qint64(7)) and is kept. 7.5 is cut to 7 and differs,
        // so the map is refused; a value that is not a number becomes -0.5 and fails the same way.
        const double v = it.value().toDouble(-0.5);
        if (!it.value().isDouble() || v != double(qint64(v)))
            return {};
        out.insert(it.key(), int(v));
    }
    return out;
}

// Open tasks come before completed ones, the latest updated first within each group: an open task
// changed on Monday stands above a completed one changed on Tuesday. Equal tasks give false both
// ways, as std::stable_sort needs.
bool taskOrder(const Note& a, const Note& b) {
    if (a.isCompletedTask() != b.isCompletedTask())
        return !a.isCompletedTask();
    return a.updatedAt > b.updatedAt;
}

} // namespace

// Builds the widgets but loads nothing. m_options is declared before m_actions in the class, so
// the service is already set when m_actions takes it. The closing showLists needs the All and
// Tasks lists in m_lists, as it uses them without a null check.
NotesPage::NotesPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_actions(
          this, m_options.service, [this] { afterChange(); },
          [](const std::exception& e, const QString& label) {
              return ErrorUtils::userFriendlyMessage(e, label);
          }) {
    Q_ASSERT(m_options.service);
    setObjectName(u"notes_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 4);
    bar->addWidget(NotesUi::text(this, u"المذكرة"_s, 20, true), 1);
    // The desktop's pull-to-refresh: a button and F5.
    QToolButton* reload = NotesUi::barButton(this, u"refresh"_s, u"تحديث"_s, u"notes_refresh"_s);
    connect(reload, &QToolButton::clicked, this, &NotesPage::refresh);
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // F5 works only while the keyboard focus is inside this page; the default window-wide context
    // would also fire with the focus elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &NotesPage::refresh);
    QToolButton* search = NotesUi::barButton(this, u"search"_s, u"البحث"_s, u"notes_search"_s);
    connect(search, &QToolButton::clicked, this,
            [this] { Navigator::of(this).push(new NotesSearchPage({m_options.service})); });
    QToolButton* settings =
        NotesUi::barButton(this, u"settings"_s, u"الإعدادات"_s, u"notes_settings"_s);
    connect(settings, &QToolButton::clicked, this, [this] {
        spawn(pushAndReload(new NotesSettingsPage({m_options.service})), u"notes settings"_s);
    });
    bar->addWidget(reload);
    bar->addWidget(search);
    bar->addWidget(settings);
    col->addLayout(bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"notes_tabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDocumentMode(true);
    const QList<std::pair<QString, QString>> tabs{{u"event_note"_s, u"الكل"_s},
                                                  {u"task_alt"_s, u"المهام"_s},
                                                  {u"alarm"_s, u"التذكيرات"_s},
                                                  {u"archive"_s, u"الأرشيف"_s}};
    for (const auto& [iconName, label] : tabs)
        m_tabs->addTab(Icons::icon(iconName), label);
    col->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    // The order of the pages must match the Tab enum and the tab bar, because a tab's index is
    // used directly as the page's: All 0, Tasks 1, Reminders 2, Archive 3.
    m_pages->addWidget(buildAllTab());
    m_pages->addWidget(buildTasksTab());
    for (int tab : {int(RemindersTab), int(ArchiveTab)}) {
        auto* list = new NoteListView(
            [this](const Note& n) {
                // Each callback holds its own copy of the note, since the list it came from is
                // replaced on a reload and a reference could be left dangling.
                return NoteCard::Callbacks{
                    .open = [this, n] { openNote(n); },
                    .pin = [this, n] { spawn(m_actions.pin(n), u"notes pin"_s); },
                    .archive = [this, n] { spawn(m_actions.archive(n), u"notes archive"_s); },
                    .remove = [this, n] { spawn(m_actions.remove(n), u"notes delete"_s); },
                    .setStatus = [this, n](TaskStatus s) { spawn(setStatus(n, s), u"notes"_s); }};
            },
            m_pages);
        list->setObjectName(tab == RemindersTab ? u"notes_reminders"_s : u"notes_archive"_s);
        connect(list, &NoteListView::retryRequested, this,
                [this, tab] { spawn(fetchTab(tab), u"notes tab"_s); });
        m_lists.insert(tab, list);
        m_pages->addWidget(list);
    }
    col->addWidget(m_pages, 1);
    // Connected only after the tabs are added, since QTabBar emits currentChanged as soon as it
    // gets its first tab. Entering Reminders or Archive fetches anew each time; All and Tasks just
    // switch the page, as their data is in m_loaded.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        if (index == RemindersTab || index == ArchiveTab)
            spawn(fetchTab(index), u"notes tab"_s);
    });

    // Not in the layout: it floats over the pages as a direct child, so placeNewButton has to
    // position it and raise() has to keep it above the stack.
    m_newButton = new QPushButton(Icons::icon(u"add"_s, Qt::white), u"مذكرة جديدة"_s, this);
    m_newButton->setObjectName(u"notes_new"_s);
    m_newButton->setCursor(Qt::PointingHandCursor);
    m_newButton->setStyleSheet(
        u"QPushButton{background:%1;color:%2;border:none;"
        "border-radius:24px;padding:12px 22px;font-weight:bold;}"_s.arg(
            AppTheme::css(NotesUi::kPurple), AppTheme::css(QColor(Qt::white))));
    connect(m_newButton, &QPushButton::clicked, this, &NotesPage::openEditor);
    m_newButton->raise();
    showLists();
}

// Adds one figure per key, starting at 0, and records its value label in m_counts, through which
// updateCounts fills it later. A key may stand in several bars: total_tasks is in both and gets
// the same number.
QWidget* NotesPage::countsBar(QWidget* parent, const QList<std::pair<QString, QString>>& figures,
                              const QString& name) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 12, 6);
    const QList<QString> icons{u"event_note"_s, u"task_alt"_s, u"archive"_s};
    int i = 0;
    for (const auto& [key, caption] : figures) {
        QWidget* f =
            NotesUi::figure(box, icons.value(i++ % 3), 0, caption, QColor(0x67, 0x3A, 0xB7));
        f->setObjectName(name + u'_' + key);
        m_counts.append({f->findChild<QLabel*>(u"figure_value"_s), key});
        row->addWidget(f, 1);
    }
    return box;
}

QWidget* NotesPage::buildAllTab() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(u"notes_all"_s);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(countsBar(page,
                             {{u"active_notes"_s, u"المذكرات"_s},
                              {u"total_tasks"_s, u"المهام"_s},
                              {u"archived_notes"_s, u"الأرشيف"_s}},
                             u"notes_all_counts"_s));
    auto* strip = new QWidget(page);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(12, 6, 12, 6);
    // Captures by reference, which works only because it is called inside this function; the click
    // handler lives on after it and so copies key and category.
    auto addChip = [&](const QString& key, const QString& label, const QString& iconName,
                       std::optional<NoteCategory> category) {
        auto* chip = new QPushButton(label, strip);
        AppTheme::onThemeChange(chip, [chip] {
            const QString line = AppTheme::css(AppTheme::getBorderColor(chip));
            const QString text = AppTheme::css(AppTheme::getTextPrimaryColor(chip));
            chip->setStyleSheet(
                u"QPushButton{background:transparent;border:1px solid %1;border-radius:15px;"
                "padding:5px 12px;color:%2;}"
                "QPushButton:checked{background:%3;border-color:%3;color:%4;}"_s.arg(
                    line, text, AppTheme::css(NotesUi::kPurple), AppTheme::css(QColor(Qt::white))));
        });
        chip->setObjectName(u"notes_chip_"_s +
                            (category ? NoteKinds::look(*category).stored : key));
        chip->setCheckable(true);
        // updateChips reads these two properties back to find the selected chip. The category
        // chips all share the key "category", so the number of the category has to tell them
        // apart.
        chip->setProperty("filterKey", key);
        if (category)
            chip->setProperty("category", int(*category));
        if (!iconName.isEmpty())
            chip->setIcon(Icons::icon(
                iconName, NoteKinds::look(category.value_or(NoteCategory::Other)).colour));
        connect(chip, &QPushButton::clicked, this,
                [this, key, category] { _filterNotes(key, category); });
        m_chips.append(chip);
        chips->addWidget(chip);
    };
    addChip(u"all"_s, u"الكل"_s, QString(), std::nullopt);
    addChip(u"pinned"_s, u"المثبتة"_s, QString(), std::nullopt);
    addChip(u"tasks"_s, u"المهام"_s, QString(), std::nullopt);
    addChip(u"reminders"_s, u"التذكيرات"_s, QString(), std::nullopt);
    for (NoteCategory c : NoteKinds::categories())
        addChip(u"category"_s, NoteKinds::look(c).label, NoteKinds::look(c).icon, c);
    chips->addStretch(1);
    col->addWidget(new SidewaysStrip(strip, page));
    auto* list = new NoteListView(
        [this](const Note& n) {
            return NoteCard::Callbacks{
                .open = [this, n] { openNote(n); },
                .pin = [this, n] { spawn(m_actions.pin(n), u"notes pin"_s); },
                .archive = [this, n] { spawn(m_actions.archive(n), u"notes archive"_s); },
                .remove = [this, n] { spawn(m_actions.remove(n), u"notes delete"_s); },
                .setStatus = [this, n](TaskStatus s) { spawn(setStatus(n, s), u"notes"_s); }};
        },
        page);
    list->setObjectName(u"notes_all_list"_s);
    m_lists.insert(AllTab, list);
    col->addWidget(list, 1);
    return page;
}

QWidget* NotesPage::buildTasksTab() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(u"notes_tasks"_s);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(countsBar(page,
                             {{u"total_tasks"_s, u"المجموع"_s},
                              {u"completed_tasks"_s, u"مكتملة"_s},
                              {u"pending_tasks"_s, u"معلقة"_s}},
                             u"notes_tasks_counts"_s));
    auto* list = new NoteListView(
        [this](const Note& n) {
            return NoteCard::Callbacks{
                .open = [this, n] { openNote(n); },
                .pin = [this, n] { spawn(m_actions.pin(n), u"notes pin"_s); },
                .archive = [this, n] { spawn(m_actions.archive(n), u"notes archive"_s); },
                .remove = [this, n] { spawn(m_actions.remove(n), u"notes delete"_s); },
                .setStatus = [this, n](TaskStatus s) { spawn(setStatus(n, s), u"notes"_s); }};
        },
        page);
    list->setObjectName(u"notes_tasks_list"_s);
    m_lists.insert(TasksTab, list);
    col->addWidget(list, 1);
    return page;
}

void NotesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeNewButton();
    // The first showing starts the first load (a home slot is built long before it shows).
    if (!m_started) {
        m_started = true;
        spawn(_loadNotes(), u"notes load"_s);
    }
}

void NotesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNewButton();
}

void NotesPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new text size makes the floating button's label wider: it is measured again once the
    // button has taken the new font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QTimer::singleShot(0, this, [this] { placeNewButton(); });
}

// Sizes the button to its label and puts it 20 px from the left and bottom edges. In a page 600
// high, a button 44 high gets y = 600 - 44 - 20 = 536.
void NotesPage::placeNewButton() {
    m_newButton->adjustSize();
    const QSize s = m_newButton->sizeHint();
    // The end side of a right-to-left window is its left.
    m_newButton->setGeometry(20, height() - s.height() - 20, s.width(), s.height());
    m_newButton->raise();
}

// The order matters: a QCoro task runs at once up to its first wait, so _loadNotes has set
// m_loading before fetchTab looks at it, and the archive shows placeholders and not the spinner.
void NotesPage::refresh() {
    spawn(_loadNotes(), u"notes load"_s);
    const int tab = m_tabs->currentIndex();
    if (tab == RemindersTab || tab == ArchiveTab)
        spawn(fetchTab(tab), u"notes tab"_s);
}

// Goes through the tab bar so that currentChanged switches the page and starts the fetch. Choosing
// the current tab emits nothing and fetches nothing.
void NotesPage::selectTab(int tab) {
    m_tabs->setCurrentIndex(tab);
}

// Reads the notes and then the counts, and shows both at the end in a single step. Each falls back
// to its own cache, so fresh notes can stand beside cached counts. A second load takes a new
// ticket, which makes the older one give up at its next check.
QCoro::Task<> NotesPage::_loadNotes() {
    QPointer self{this};
    const Generation::Ticket ticket = m_loads.next();
    m_loading = true;
    showLists();
    SoundService::instance().playRefreshSound();
    NotesService* service = m_options.service;
    try {
        // The retries call these after waits of their own, maybe after the page is gone.
        const std::function<QCoro::Task<NotesAnswer>()> readNotes =
            whileShown<NotesAnswer>(this, [service]() -> QCoro::Task<NotesAnswer> {
                co_return co_await service->getUserNotes();
            });
        const NotesAnswer noNotes;
        const NotesAnswer notes =
            co_await OfflineService::instance().safeApiCall<NotesAnswer>(readNotes, noNotes, 2);
        // m_loading is left alone on this way out: either the page is gone, or the newer load owns
        // the flag and will clear it.
        if (!self || !ticket)
            co_return;
        const std::function<QCoro::Task<StatsAnswer>()> readStats =
            whileShown<StatsAnswer>(this, [service]() -> QCoro::Task<StatsAnswer> {
                co_return co_await service->getNotesStats();
            });
        const StatsAnswer noStats;
        const StatsAnswer stats =
            co_await OfflineService::instance().safeApiCall<StatsAnswer>(readStats, noStats, 1);
        if (!self || !ticket)
            co_return;
        // The cache stands in only for an answer that did not come: an empty answer is no notes.
        QList<Note> list;
        if (notes) {
            list = *notes;
            QJsonArray stored;
            for (const Note& n : list)
                stored.append(n.toJson());
            OfflineCacheService::saveJson(QString::fromLatin1(kNotesCache), QJsonValue(stored));
        } else {
            list = cachedNotes();
        }
        QMap<QString, int> counts;
        if (stats) {
            counts = *stats;
            QJsonObject stored;
            for (auto it = counts.begin(); it != counts.end(); ++it)
                stored.insert(it.key(), it.value());
            OfflineCacheService::saveJson(QString::fromLatin1(kStatsCache), QJsonValue(stored));
        } else {
            counts = cachedStats();
        }
        std::stable_sort(list.begin(), list.end(), Note::displayBefore);
        m_loaded = list;
        m_shown = list;
        m_stats = counts;
        m_loading = false;
        showLists();
    } catch (const std::exception& e) {
        if (!self || !ticket)
            co_return;
        qDebug("notes not loaded: %s", qPrintable(ErrorUtils::errorText(e)));
        // m_loaded, m_shown and m_stats are not touched, so the lists of an earlier load come back
        // in place of the placeholders; the cache is not tried here.
        m_loading = false;
        showLists();
        NotesUi::failure(this, u"التطبيق غير متصل بالإنترنت أو تعذر تحميل المذكرات. تحقق من اتصالك "
                               "وحاول مجدداً."_s);
    }
}

// Narrows m_loaded without asking the service. A key that matches no branch, such as "all", keeps
// every note. The key "category" without a category keeps none, and for other keys the category is
// dropped so that no stale one remains.
void NotesPage::_filterNotes(const QString& key, std::optional<NoteCategory> category) {
    m_filterKey = key;
    m_filterCategory = key == u"category"_s ? category : std::nullopt;
    QList<Note> out;
    for (const Note& n : m_loaded) {
        bool keep = true;
        if (key == u"pinned"_s)
            keep = n.isPinned;
        else if (key == u"tasks"_s)
            keep = n.type == NoteType::Task;
        else if (key == u"reminders"_s)
            keep = n.reminderDate.has_value();
        else if (key == u"category"_s)
            keep = m_filterCategory && n.category == *m_filterCategory;
        if (keep)
            out.append(n);
    }
    std::stable_sort(out.begin(), out.end(), Note::displayBefore);
    m_shown = out;
    showLists();
}

// A click toggles a checkable button by itself, so clicking the selected chip would switch it off;
// setting each chip from m_filterKey puts it back. setChecked does not emit clicked, so this
// cannot start the filter again.
void NotesPage::updateChips() {
    for (QPushButton* chip : m_chips) {
        const QString key = chip->property("filterKey").toString();
        bool selected = key == m_filterKey;
        if (selected && key == u"category"_s)
            selected =
                m_filterCategory && chip->property("category").toInt() == int(*m_filterCategory);
        chip->setChecked(selected);
    }
}

void NotesPage::updateCounts() {
    for (const auto& [label, key] : m_counts)
        if (label)
            label->setText(QString::number(m_stats.value(key, 0)));
}

// Brings the chips, the counts and the All and Tasks lists in line with the members; call it after
// changing them. Reminders and Archive are left out because fetchTab fills those.
void NotesPage::showLists() {
    updateChips();
    updateCounts();
    for (int tab : {int(AllTab), int(TasksTab)}) {
        NoteListView* list = m_lists.value(tab);
        if (m_loading) {
            list->showPlaceholders();
            continue;
        }
        if (tab == AllTab) {
            list->showNotes(m_shown);
        } else {
            // Taken from m_loaded and not m_shown, so a chip chosen on the All tab does not hide
            // tasks here.
            QList<Note> tasks;
            for (const Note& n : m_loaded)
                if (n.type == NoteType::Task)
                    tasks.append(n);
            std::stable_sort(tasks.begin(), tasks.end(), taskOrder);
            list->showNotes(tasks);
        }
    }
}

// Pass only RemindersTab or ArchiveTab: another value would take the archive branch and fill the
// wrong list. A failure leads to the offline view with its retry, not to the cache.
QCoro::Task<> NotesPage::fetchTab(int tab) {
    QPointer self{this};
    // One counter per tab, so entering the archive does not cancel reminders still on their way.
    Generation& fetches = tab == RemindersTab ? m_reminderFetch : m_archiveFetch;
    const Generation::Ticket ticket = fetches.next();
    NoteListView* list = m_lists.value(tab);
    if (tab == ArchiveTab && m_loading)
        list->showPlaceholders();
    else
        list->showSpinner();
    try {
        QList<Note> notes;
        if (tab == RemindersTab)
            notes = co_await m_options.service->getUpcomingReminders();
        else
            notes = co_await m_options.service->getUserNotes(true);
        if (!self || !ticket)
            co_return;
        list->showNotes(notes);
    } catch (const std::exception& e) {
        if (!self || !ticket)
            co_return;
        qDebug("notes tab not loaded: %s", qPrintable(ErrorUtils::errorText(e)));
        list->showOffline(tab == RemindersTab
                              ? u"تعذر تحميل التذكيرات. يرجى الاتصال بالإنترنت ثم حاول مرة أخرى."_s
                              : u"تعذر تحميل الأرشيف. يرجى الاتصال بالإنترنت ثم حاول مرة أخرى."_s);
    }
}

// Reloads the data of All and Tasks, plus the open tab if it has a fetch of its own. A hidden
// Reminders or Archive list can wait, since entering its tab fetches it anyway.
void NotesPage::afterChange() {
    spawn(_loadNotes(), u"notes load"_s);
    const int tab = m_tabs->currentIndex();
    if (tab == RemindersTab || tab == ArchiveTab)
        spawn(fetchTab(tab), u"notes tab"_s);
}

// Waits until the pushed page closes, then reloads whatever result it gave, because notes may have
// changed there. This page can be destroyed during the wait, hence the QPointer.
QCoro::Task<> NotesPage::pushAndReload(QWidget* page) {
    QPointer self{this};
    const PageResult result = Navigator::of(this).push(page);
    co_await result;
    if (!self)
        co_return;
    afterChange();
}

void NotesPage::openNote(const Note& note) {
    spawn(pushAndReload(new NoteDetailsPage({m_options.service, note})), u"notes details"_s);
}

void NotesPage::openEditor() {
    spawn(pushAndReload(new CreateNotePage({m_options.service, std::nullopt})), u"notes editor"_s);
}

// Takes the note by value: the coroutine can outlive the card's callback, and its frame must keep
// the note across the wait. The card is not changed here; the new status appears through the
// reload, and a failure leaves the list as it was.
QCoro::Task<> NotesPage::setStatus(Note note, TaskStatus status) {
    QPointer self{this};
    try {
        co_await m_options.service->toggleTaskStatus(note.id, status);
        if (!self)
            co_return;
        afterChange();
    } catch (const std::exception& e) {
        if (self)
            NotesUi::failure(this, ErrorUtils::userFriendlyMessage(e, u"خطأ في تحديث المهمة"_s));
    }
}

} // namespace halvio
