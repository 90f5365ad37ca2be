/*
 * Searches the notes while the user types and shows one of four views. Each edit of the field
 * starts _performSearch, and a ticket lets only the latest one deliver. view() derives the view
 * from m_loading, m_searched and m_results, so methods change these members first and then call
 * rebuild. Tag chips, loaded once, fill the field and start a search themselves; after a card
 * action, a status change or a visit to a note, the text in the field is searched again.
 */
#include "app/notes/notes_search_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/notes/note_details_page.h"
#include "app/notes/note_list_view.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The unequal stretches put the texts above the middle: of 300 px to spare, 100 go above and 200
// below.
QWidget* startView(QWidget* parent, const QString& name, const QString& iconName,
                   const QString& title, const QString& line) {
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* col = new QVBoxLayout(page);
    col->addStretch(1);
    col->addWidget(NotesUi::icon(page, iconName, QColor(0x9E, 0x9E, 0x9E), 72), 0,
                   Qt::AlignHCenter);
    col->addWidget(NotesUi::text(page, title, 18, true), 0, Qt::AlignHCenter);
    auto* sub = NotesUi::text(page, line, 14);
    sub->setWordWrap(true);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addStretch(2);
    return page;
}

} // namespace

NotesSearchPage::NotesSearchPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_actions(
          this, m_options.service, [this] { rerun(); }, NoteCardActions::withErrorText) {
    Q_ASSERT(m_options.service);
    setObjectName(u"notes_search_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* barBox = new QWidget(this);
    barBox->setObjectName(u"notes_search_bar"_s);
    barBox->setStyleSheet(u"QWidget#notes_search_bar{background:%1;}"
                          "QWidget#notes_search_bar QLabel{color:%2;}"_s.arg(
                              AppTheme::css(NotesUi::kPurple), AppTheme::css(QColor(Qt::white))));
    // White on the purple bar.
    auto* barLayout = NotesUi::topBar(barBox, u"البحث في المذكرات"_s, u"notes_search"_s, nullptr,
                                      QColor(Qt::white));
    barBox->setLayout(barLayout);
    col->addWidget(barBox);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 12, 16, 8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"notes_search_field"_s);
    m_field->setPlaceholderText(u"ابحث في المذكرات..."_s);
    m_field->addAction(Icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    m_field->setStyleSheet(u"QLineEdit{border-radius:20px;padding:8px 12px;}"_s);
    m_clear = NotesUi::barButton(this, u"close"_s, u"مسح"_s, u"notes_search_clear"_s);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &NotesSearchPage::clear);
    // textEdited comes only from the user's editing, not from setText or clear(), so searchTag and
    // clear can change the field without starting a search here; they set the clear button
    // themselves.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        spawn(_performSearch(text), u"notes search"_s);
    });
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { spawn(_performSearch(m_field->text()), u"notes search"_s); });
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_clear);
    col->addLayout(fieldRow);

    m_tagsBlock = new QWidget(this);
    m_tagsBlock->setObjectName(u"notes_search_tags"_s);
    {
        auto* l = new QVBoxLayout(m_tagsBlock);
        l->setContentsMargins(16, 0, 16, 8);
        l->addWidget(NotesUi::text(m_tagsBlock, u"الوسوم الشائعة"_s, 15, true));
        m_tagChips = new QWidget(m_tagsBlock);
        new QGridLayout(m_tagChips);
        l->addWidget(m_tagChips);
    }
    m_tagsBlock->hide();
    col->addWidget(m_tagsBlock);

    m_views = new QStackedWidget(this);
    m_start = startView(m_views, u"notes_search_start"_s, u"search"_s, u"ابحث في مذكراتك"_s,
                        u"يمكنك البحث بالعنوان أو المحتوى أو الوسوم"_s);
    m_none = startView(m_views, u"notes_search_none"_s, u"search_off"_s, u"لا توجد نتائج"_s,
                       u"جرب كلمات مختلفة أو تحقق من الإملاء"_s);
    m_spinner = new QWidget(m_views);
    {
        auto* l = new QVBoxLayout(m_spinner);
        l->addStretch(1);
        l->addWidget(new LoadingSpinner(36, QColor(0x67, 0x3A, 0xB7), 3, m_spinner), 0,
                     Qt::AlignHCenter);
        l->addStretch(1);
    }
    m_list = new NoteListView(
        [this](const Note& n) {
            return NoteCard::Callbacks{
                .open = [this, n] { spawn(open(n), u"notes open"_s); },
                .pin = [this, n] { spawn(m_actions.pin(n), u"notes pin"_s); },
                .archive = [this, n] { spawn(m_actions.archive(n), u"notes archive"_s); },
                .remove = [this, n] { spawn(m_actions.remove(n), u"notes delete"_s); },
                .setStatus = [this, n](TaskStatus s) { spawn(setStatus(n, s), u"notes"_s); }};
        },
        m_views);
    m_list->setObjectName(u"notes_search_results"_s);
    m_views->addWidget(m_start);
    m_views->addWidget(m_none);
    m_views->addWidget(m_spinner);
    m_views->addWidget(m_list);
    col->addWidget(m_views, 1);
    // Needs the views and the tags block to exist. loadTags comes last because it starts at once
    // and ends in a rebuild of its own.
    rebuild();
    spawn(loadTags(), u"notes tags"_s);
    m_field->setFocus();
}

// The order decides: during a search m_searched is already true, so m_loading has to be tested
// first, or the page would claim no results while still waiting.
NotesSearchPage::View NotesSearchPage::view() const {
    if (m_loading)
        return View::Spinner;
    if (!m_searched)
        return View::Start;
    return m_results.isEmpty() ? View::Empty : View::Results;
}

void NotesSearchPage::rebuild() {
    switch (view()) {
    case View::Spinner:
        m_views->setCurrentWidget(m_spinner);
        break;
    case View::Start:
        m_views->setCurrentWidget(m_start);
        break;
    case View::Empty:
        m_views->setCurrentWidget(m_none);
        break;
    case View::Results:
        m_list->showNotes(m_results);
        m_views->setCurrentWidget(m_list);
        break;
    }
    // The tags show only before a search; clear brings them back by resetting m_searched.
    m_tagsBlock->setVisible(!m_tags.isEmpty() && !m_searched);
}

// Called once, from the constructor. It adds chips without emptying the grid, so a second call
// would lay new ones over the old. If the read fails, m_tags stays empty and rebuild keeps the
// block hidden.
QCoro::Task<> NotesSearchPage::loadTags() {
    QPointer self{this};
    try {
        const QStringList tags = co_await m_options.service->getAllTags();
        if (!self)
            co_return;
        m_tags = tags;
        auto* grid = static_cast<QGridLayout*>(m_tagChips->layout());
        int i = 0;
        for (const QString& tag : m_tags.mid(0, 10)) {
            auto* chip = new QPushButton(NotesUi::tagText(tag), m_tagChips);
            chip->setObjectName(u"notes_search_tag"_s);
            chip->setStyleSheet(u"QPushButton{border-radius:14px;padding:4px 12px;}"_s);
            connect(chip, &QPushButton::clicked, this, [this, tag] { searchTag(tag); });
            // At most ten chips, five to a row: the eighth, i = 7, lands in row 1, column 2.
            grid->addWidget(chip, i / 5, i % 5);
            ++i;
        }
        rebuild();
    } catch (const std::exception&) {
        // No tags block.
    }
}

void NotesSearchPage::searchTag(const QString& tag) {
    m_field->setText(tag);
    m_clear->show();
    spawn(_performSearch(tag), u"notes search"_s);
}

// Invalidates first, so a search still on its way cannot bring its results back after the reset.
// That search then returns without clearing m_loading, which is why it is cleared here.
void NotesSearchPage::clear() {
    m_searches.invalidate();
    m_field->clear();
    m_clear->hide();
    m_results.clear();
    m_searched = false;
    m_loading = false;
    rebuild();
}

// Takes a ticket, shows the spinner and waits for the service. Typing "ab" and then "abc" starts
// two searches; the answer for "ab" finds its ticket outdated and is dropped, even if it comes
// last. text is a copy, since the coroutine may outlive the caller's string.
QCoro::Task<> NotesSearchPage::_performSearch(QString text) {
    QPointer self{this};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Only the newest search may answer.
    const Generation::Ticket ticket = m_searches.next();
    m_loading = true;
    m_searched = true;
    rebuild();
    try {
        const QList<Note> found = co_await m_options.service->searchNotes(trimmed);
        // Leaves m_loading as it is: a newer search owns it, or clear has already reset it.
        if (!self || !ticket)
            co_return;
        m_results = found;
    } catch (const std::exception& e) {
        if (!self || !ticket)
            co_return;
        NotesUi::failure(this, u"خطأ في البحث: "_s + NotesUi::shownError(ErrorUtils::errorText(e)));
    }
    // Reached after a failure too, so the spinner gives way there as well.
    m_loading = false;
    rebuild();
}

// Refreshes the results after a change by asking the service again; with an empty field there is
// nothing to repeat.
void NotesSearchPage::rerun() {
    if (!m_field->text().isEmpty())
        spawn(_performSearch(m_field->text()), u"notes search"_s);
}

// Searches again once the details page closes, whatever its result, since the note may have
// changed there. The QPointer covers this page being destroyed meanwhile.
QCoro::Task<> NotesSearchPage::open(Note note) {
    QPointer self{this};
    const PageResult result =
        Navigator::of(this).push(new NoteDetailsPage({m_options.service, note}));
    co_await result;
    if (self)
        rerun();
}

// The results held here keep the old status until the repeated search brings the new one; a
// failure shows a message and starts no search.
QCoro::Task<> NotesSearchPage::setStatus(Note note, TaskStatus status) {
    QPointer self{this};
    try {
        co_await m_options.service->toggleTaskStatus(note.id, status);
        if (self)
            rerun();
    } catch (const std::exception& e) {
        if (self)
            NotesUi::failure(this, u"خطأ في تحديث المهمة: "_s +
                                       NotesUi::shownError(ErrorUtils::errorText(e)));
    }
}

} // namespace halvio
