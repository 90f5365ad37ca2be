/*
 * Presents a set of notes as scrolling cards, with other pages for loading, for no notes and for
 * being offline. All of them are built once in the constructor and kept in one stack; the show
 * methods fill in what varies and then switch pages through setState. The cards are built on
 * demand by the list's delegate, which reads m_notes by index, so the notes and the list must be
 * changed together.
 */
#include "app/notes/note_list_view.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/notes/note_skeleton.h"
#include "app/notes/notes_ui.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Starts a vertically centred page by adding the stretch above the content. The caller must add a
// second stretch after its widgets, or they sink to the bottom. The layout is a QVBoxLayout, which
// the casts in the constructor rely on.
QWidget* centred(QWidget* parent, const QString& name) {
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(10);
    col->addStretch(1);
    return page;
}

} // namespace

NoteListView::NoteListView(CallbacksFor callbacksFor, QWidget* parent)
    : QStackedWidget(parent)
    , m_callbacksFor(std::move(callbacksFor)) {
    setObjectName(u"note_list_view"_s);

    m_placeholders = new QWidget(this);
    m_placeholders->setObjectName(u"note_list_placeholders"_s);
    {
        auto* col = new QVBoxLayout(m_placeholders);
        col->setContentsMargins(12, 8, 12, 8);
        col->setSpacing(10);
        for (int i = 0; i < 8; ++i)
            col->addWidget(new NoteSkeleton(m_placeholders));
        // Keeps the eight skeletons at the top at their own height when the view is taller than
        // they are.
        col->addStretch(1);
    }
    addWidget(m_placeholders);

    m_spinner = centred(this, u"note_list_spinner"_s);
    static_cast<QVBoxLayout*>(m_spinner->layout())
        ->addWidget(new LoadingSpinner(36, QColor(0x67, 0x3A, 0xB7), 3, m_spinner), 0,
                    Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(m_spinner->layout())->addStretch(1);
    addWidget(m_spinner);

    m_empty = centred(this, u"note_list_empty"_s);
    {
        auto* col = static_cast<QVBoxLayout*>(m_empty->layout());
        m_emptyIcon = new QLabel(m_empty);
        m_emptyTitle = NotesUi::text(m_empty, QString(), 18, true);
        m_emptyTitle->setObjectName(u"note_list_empty_title"_s);
        m_emptyLine = NotesUi::text(m_empty, QString(), 14);
        m_emptyLine->setObjectName(u"note_list_empty_line"_s);
        m_emptyLine->setWordWrap(true);
        m_emptyLine->setAlignment(Qt::AlignCenter);
        col->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
        col->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
        // Added without an alignment so that the label gets the full width to wrap in;
        // setAlignment() centres the text itself. The same holds for the offline line.
        col->addWidget(m_emptyLine);
        col->addStretch(1);
    }
    addWidget(m_empty);
    // Default words, which a screen can replace at any time. The icon and labels must exist before
    // this call.
    setEmptyTexts(u"event_note"_s, u"لا توجد مذكرات"_s,
                  u"اضغط على \"مذكرة جديدة\" لإنشاء أول مذكرة"_s);

    m_offline = centred(this, u"note_list_offline"_s);
    {
        auto* col = static_cast<QVBoxLayout*>(m_offline->layout());
        col->addWidget(NotesUi::icon(m_offline, u"wifi_off"_s, QColor(0x9E, 0x9E, 0x9E), 72), 0,
                       Qt::AlignHCenter);
        col->addWidget(NotesUi::text(m_offline, u"التطبيق غير متصل بالإنترنت"_s, 18, true), 0,
                       Qt::AlignHCenter);
        m_offlineLine = NotesUi::text(m_offline, QString(), 14);
        m_offlineLine->setWordWrap(true);
        m_offlineLine->setAlignment(Qt::AlignCenter);
        m_offlineLine->setObjectName(u"note_list_offline_line"_s);
        col->addWidget(m_offlineLine);
        auto* retry = new QPushButton(u"إعادة المحاولة"_s, m_offline);
        retry->setObjectName(u"note_list_retry"_s);
        // The press is only passed on, and the page stays offline until the owner calls one of the
        // show methods.
        connect(retry, &QPushButton::clicked, this, &NoteListView::retryRequested);
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
    addWidget(m_offline);

    m_list = new LazyList(LazyList::Mode::Vertical, this);
    m_list->setObjectName(u"note_list"_s);
    m_list->setSpacing(10);
    m_list->setEstimatedExtent(150);
    m_list->setFrameShape(QFrame::NoFrame);
    // Both functions read m_notes when they are called, so they follow later changes without being
    // set again. An index must be below the count given by the first.
    m_list->setDelegate([this] { return int(m_notes.size()); },
                        [this](int index) -> QWidget* {
                            auto* holder = new QWidget;
                            auto* l = new QVBoxLayout(holder);
                            // The first card gets 8 pixels above it, and the later ones rely on
                            // the list's spacing.
                            l->setContentsMargins(12, index == 0 ? 8 : 0, 12, 0);
                            const Note& n = m_notes.at(index);
                            // The card takes its own copy of the note, so it does not depend on
                            // m_notes once built. Its callbacks are made for this note at the same
                            // moment.
                            l->addWidget(new NoteCard(n, m_callbacksFor(n), holder));
                            return holder;
                        });
    addWidget(m_list);
    // Sets m_state along with the visible page, so the two agree from the start.
    setState(State::Placeholders);
}

void NoteListView::setEmptyTexts(const QString& iconName, const QString& title,
                                 const QString& line) {
    m_emptyIcon->setPixmap(Icons::pixmap(iconName, QColor(0x9E, 0x9E, 0x9E), 72));
    m_emptyTitle->setText(title);
    m_emptyLine->setText(line);
}

// The one place that changes m_state and the current page, which keeps them in step. Pages are
// chosen by pointer, so the order in which they were added does not matter. A new state needs its
// own case, or the old page would stay visible.
void NoteListView::setState(State state) {
    m_state = state;
    switch (state) {
    case State::Placeholders:
        setCurrentWidget(m_placeholders);
        break;
    case State::Spinner:
        setCurrentWidget(m_spinner);
        break;
    case State::Empty:
        setCurrentWidget(m_empty);
        break;
    case State::Offline:
        setCurrentWidget(m_offline);
        break;
    case State::Cards:
        setCurrentWidget(m_list);
        break;
    }
}

void NoteListView::showPlaceholders() {
    setState(State::Placeholders);
}

void NoteListView::showSpinner() {
    setState(State::Spinner);
}

// The line is replaced on each call, so an empty string clears the earlier message.
void NoteListView::showOffline(const QString& line) {
    m_offlineLine->setText(line);
    setState(State::Offline);
}

// Replaces the whole set; nothing is merged with the notes shown before.
void NoteListView::showNotes(QList<Note> notes) {
    m_notes = std::move(notes);
    // Must follow the assignment, because the delegate takes its count and cards from m_notes. It
    // runs for an empty set too, so the list is not left on the earlier notes while the empty page
    // shows.
    m_list->reset();
    setState(m_notes.isEmpty() ? State::Empty : State::Cards);
}

} // namespace halvio
