/*
 * Shows one note as a scrolling column of cards and lets the user edit, pin, archive or delete it.
 * The bar and the scroll area are built once, while the title, the menu and the cards are made
 * anew from m_note whenever it changes. Pinning and editing replace m_note and redraw, whereas
 * archiving and deleting go through the shared card actions, which pop the page on success. Work
 * that waits on the service or on another page checks that this page still exists before touching
 * it again.
 */
#include "app/notes/note_details_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/notes/create_note_page.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Measured in UTF-16 units, as QString::size() counts. A body of exactly 20000 still goes into a
// label, and one of 20001 goes into the text viewer.
constexpr qsizetype kLabelLimit = 20000;

// Returns a card that already has a QVBoxLayout, which is why callers can static_cast its layout()
// without a check. A different layout here would break those casts.
QFrame* detailsCard(QWidget* parent, const QString& name) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    AppTheme::onThemeChange(card, [card, name] {
        // The selector carries the object name because QLabel is itself a QFrame: a bare QFrame
        // rule would draw the border and background around the labels inside the card too.
        card->setStyleSheet(
            u"QFrame#%1{background:%2;border:1px solid %3;border-radius:12px;}"_s.arg(
                name, AppTheme::css(AppTheme::getSurfaceColor(card)),
                AppTheme::css(AppTheme::getBorderColor(card))));
    });
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    return card;
}

// The row is returned without a parent layout, and the caller must add it to the card's column.
// The trailing stretch keeps the icon and title together at the leading edge, which is the right
// side on this page.
QHBoxLayout* heading(QWidget* card, const QString& iconName, const QString& title) {
    auto* row = new QHBoxLayout;
    row->addWidget(NotesUi::icon(card, iconName, QColor(0x67, 0x3A, 0xB7), 20));
    row->addWidget(NotesUi::text(card, title, 15, true));
    row->addStretch(1);
    return row;
}

// A small flow of chips that wraps onto further lines.
class TagFlow : public QWidget {
public:
    TagFlow(const QStringList& tags, QWidget* parent)
        : QWidget(parent) {
        for (const QString& tag : tags) {
            auto* chip = NotesUi::text(this, NotesUi::tagText(tag), 13);
            chip->setObjectName(u"note_details_tag"_s);
            chip->setStyleSheet(
                u"background:%1;color:%2;border-radius:12px;padding:4px 10px;"_s.arg(
                    AppTheme::css(QColor(0x21, 0x96, 0xF3, 40)),
                    AppTheme::css(QColor(0x1E, 0x88, 0xE5))));
            m_chips.append(chip);
        }
    }
    // Tells the parent layout to ask for a height at the width it gives. Without it the card would
    // keep the height worked out for 200 pixels in sizeHint().
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Measures and places with the same walk, so the height promised to the layout matches where
    // the chips land. With `move` false nothing is touched and only the height comes back. For w =
    // 200 and chips 90, 80 and 60 wide, all 30 high, the first two end at x = 182 with their gaps;
    // the third would reach 242, so it starts a line at y = 36 and the result is 66. No chips give
    // 0.
    int place(int w, bool move) const {
        int x = 0, y = 0, line = 0;
        for (QLabel* chip : m_chips) {
            const QSize s = chip->sizeHint();
            // The x > 0 test keeps a chip wider than the whole row on the line it starts, rather
            // than leaving an empty line above it.
            if (x > 0 && x + s.width() > w) {
                x = 0;
                y += line + 6;
                line = 0;
            }
            // Positions are computed from left to right and then mirrored by visualRect, so in a
            // right-to-left page the first tag sits at the right edge.
            if (move)
                chip->setGeometry(QStyle::visualRect(layoutDirection(), rect(),
                                                     QRect(x, y, s.width(), s.height())));
            x += s.width() + 6;
            line = qMax(line, s.height());
        }
        return y + line;
    }
    QList<QLabel*> m_chips;
};

} // namespace

// m_note is initialised from m_options, which relies on m_options being declared first in the
// class. From then on m_note is the current note, while m_options.note keeps the one the page was
// opened with. The lambda given to m_actions pops this page and runs after a successful archive or
// delete.
NoteDetailsPage::NoteDetailsPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_note(m_options.note)
    , m_actions(
          this, m_options.service, [this] { Navigator::of(this).pop(); },
          NoteCardActions::withErrorText) {
    Q_ASSERT(m_options.service);
    setObjectName(u"note_details_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* bar = NotesUi::topBar(this, m_note.title, u"note_details"_s, &m_title);
    QToolButton* edit = NotesUi::barButton(this, u"edit"_s, u"تعديل"_s, u"note_details_edit"_s);
    connect(edit, &QToolButton::clicked, this, [this] { spawn(_edit(), u"notes edit"_s); });
    m_menuButton = NotesUi::barButton(this, u"more_vert"_s, u"المزيد"_s, u"note_details_menu"_s);
    // The button has no action of its own, so a press opens the menu straight away.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(new QMenu(m_menuButton));
    bar->addWidget(edit);
    bar->addWidget(m_menuButton);
    col->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    col->addWidget(m_scroll, 1);
    // Comes last because it writes to the title, the menu and the scroll area created above.
    rebuild();
}

// The service is taken by reference and its address is kept by the pushed page, so it must outlive
// both the load and that page.
QCoro::Task<> NoteDetailsPage::openById(QWidget* from, NotesService& service, QString noteId) {
    QPointer<QWidget> origin{from};
    try {
        const std::optional<Note> note = co_await service.getNote(noteId);
        // `from` may be destroyed while the note loads. Then there is nowhere to push a page or
        // show a message, so the result is dropped, and the handler below drops an error in the
        // same way.
        if (!origin)
            co_return;
        if (!note) {
            NotesUi::failure(origin, u"المذكرة غير موجودة"_s);
            co_return;
        }
        Navigator::of(origin).push(new NoteDetailsPage({&service, *note}));
    } catch (const std::exception& e) {
        if (origin)
            NotesUi::failure(origin, ErrorUtils::userFriendlyMessage(
                                         e, NotesUi::shownError(ErrorUtils::errorText(e))));
    }
}

// The time is converted to local before the date is taken, so the day can differ from the stored
// one: 31 December 2025 23:30 UTC reads 1/1/2026 02:30 at UTC+3. Day and month are not padded, and
// the year is filled to four digits.
QString NoteDetailsPage::_formatDateTime(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return u"%1/%2/%3 %4"_s.arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year(), 4, 10, QLatin1Char('0'))
        .arg(NotesUi::clock(local));
}

// Redraws everything that depends on m_note, so call it after each assignment to m_note. The cards
// are new widgets each time; pointers to the old ones must not be kept across this call.
void NoteDetailsPage::rebuild() {
    // The bar has room for a single line, so the title is cut at its first line break and then at
    // 300 characters.
    m_title->setText(m_note.title.section(u'\n', 0, 0).left(300));
    QMenu* menu = m_menuButton->menu();
    // The labels and the archive icon depend on the note's state, so the entries are made again.
    // Clearing first prevents a second set from piling up under the old one.
    menu->clear();
    menu->addAction(Icons::icon(u"push_pin"_s), m_note.isPinned ? u"إلغاء التثبيت"_s : u"تثبيت"_s,
                    this, [this] { choose(u"pin"_s); });
    menu->addAction(Icons::icon(m_note.isArchived ? u"unarchive"_s : u"archive"_s),
                    m_note.isArchived ? u"إلغاء الأرشفة"_s : u"أرشفة"_s, this,
                    [this] { choose(u"archive"_s); });
    menu->addAction(Icons::icon(u"delete"_s, QColor(0xF4, 0x43, 0x36)), u"حذف"_s, this,
                    [this] { choose(u"delete"_s); });

    // Has no parent until setWidget() takes it at the end, so the finished column is swapped in as
    // a whole.
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(12);

    const NoteLook& type = NoteKinds::look(m_note.type);
    QFrame* summary = detailsCard(body, u"note_details_summary"_s);
    {
        auto* l = static_cast<QVBoxLayout*>(summary->layout());
        auto* row = new QHBoxLayout;
        row->addWidget(NotesUi::icon(summary, type.icon, type.colour, 28));
        auto* names = new QVBoxLayout;
        names->addWidget(NotesUi::text(summary, type.label, 16, true));
        names->addWidget(NotesUi::text(summary, NoteKinds::look(m_note.category).label, 13));
        row->addLayout(names, 1);
        if (m_note.isPinned) {
            QLabel* pin = NotesUi::icon(summary, u"push_pin"_s, NotesUi::kAmber, 22);
            pin->setObjectName(u"note_details_pinned"_s);
            row->addWidget(pin);
        }
        l->addLayout(row);
        auto* figures = new QHBoxLayout;
        const QList<std::pair<QString, QString>> values{
            {QString::number(m_note.wordCount), u"كلمة"_s},
            {QString::number(m_note.characterCount), u"حرف"_s},
            {m_note.formattedCreatedDate(), u"تم الإنشاء"_s},
            {m_note.formattedUpdatedDate(), u"آخر تحديث"_s}};
        for (const auto& [value, caption] : values) {
            auto* f = new QVBoxLayout;
            f->addWidget(NotesUi::text(summary, value, 15, true), 0, Qt::AlignHCenter);
            auto* cap = NotesUi::text(summary, caption, 12);
            cap->setStyleSheet(u"color:"_s + AppTheme::css(QColor(0x9E, 0x9E, 0x9E)));
            f->addWidget(cap, 0, Qt::AlignHCenter);
            // The equal stretch gives the four figures columns of the same weight, whatever the
            // length of their values.
            figures->addLayout(f, 1);
        }
        l->addLayout(figures);
    }
    col->addWidget(summary);

    QFrame* content = detailsCard(body, u"note_details_content"_s);
    {
        auto* l = static_cast<QVBoxLayout*>(content->layout());
        l->addLayout(heading(content, u"notes"_s, u"المحتوى"_s));
        if (m_note.content.size() <= kLabelLimit) {
            auto* text = NotesUi::text(content, m_note.content, 16);
            text->setObjectName(u"note_details_text"_s);
            text->setWordWrap(true);
            // Lets the reader select and copy the text with the mouse, which a label does not
            // allow by default.
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            l->addWidget(text);
        } else {
            // A label lays out a very long body at once; the viewer lays out what shows.
            auto* text = new QPlainTextEdit(content);
            text->setObjectName(u"note_details_text"_s);
            text->setReadOnly(true);
            // The viewer scrolls its own text instead of growing with it, so it needs a fixed
            // minimum to be readable inside the outer scroll area.
            text->setMinimumHeight(420);
            QFont f = text->font();
            f.setPixelSize(16);
            text->setFont(f);
            text->setPlainText(m_note.content);
            l->addWidget(text);
        }
    }
    col->addWidget(content);

    // The cards from here on are optional: a note without tags gets no tag card, a note that is
    // not a task gets no status card, and the dates card needs a reminder or a deadline.
    if (!m_note.tags.isEmpty()) {
        QFrame* tags = detailsCard(body, u"note_details_tags"_s);
        auto* l = static_cast<QVBoxLayout*>(tags->layout());
        l->addLayout(heading(tags, u"label"_s, u"الوسوم"_s));
        l->addWidget(new TagFlow(m_note.tags, tags));
        col->addWidget(tags);
    }
    if (m_note.type == NoteType::Task) {
        QFrame* status = detailsCard(body, u"note_details_status"_s);
        auto* l = static_cast<QVBoxLayout*>(status->layout());
        l->addLayout(heading(status, u"checklist"_s, u"حالة المهمة"_s));
        const NoteLook& look = NoteKinds::look(m_note.shownStatus());
        auto* row = new QHBoxLayout;
        row->addWidget(NotesUi::icon(status, look.icon, look.colour, 20));
        auto* label = NotesUi::text(status, look.label, 14, true);
        label->setObjectName(u"note_details_status_label"_s);
        label->setStyleSheet(u"color:"_s + AppTheme::css(look.colour));
        row->addWidget(label);
        row->addStretch(1);
        l->addLayout(row);
        col->addWidget(status);
    }
    if (m_note.reminderDate || m_note.dueDate) {
        QFrame* dates = detailsCard(body, u"note_details_dates"_s);
        auto* l = static_cast<QVBoxLayout*>(dates->layout());
        l->addLayout(heading(dates, u"calendar_today"_s, u"المواعيد والتذكيرات"_s));
        // Either date may be missing while the card is shown, so each is tested again before it is
        // dereferenced.
        if (m_note.reminderDate) {
            auto* row = new QHBoxLayout;
            row->addWidget(NotesUi::icon(dates, u"alarm"_s, QColor(0xFF, 0x98, 0x00), 18));
            auto* t =
                NotesUi::text(dates, u"تذكير: "_s + _formatDateTime(*m_note.reminderDate), 14);
            t->setObjectName(u"note_details_reminder"_s);
            row->addWidget(t);
            row->addStretch(1);
            l->addLayout(row);
        }
        if (m_note.dueDate) {
            auto* row = new QHBoxLayout;
            row->addWidget(NotesUi::icon(dates, u"schedule"_s, QColor(0x21, 0x96, 0xF3), 18));
            auto* t =
                NotesUi::text(dates, u"موعد نهائي: "_s + _formatDateTime(*m_note.dueDate), 14);
            QFont f = t->font();
            f.setWeight(QFont::DemiBold);
            t->setFont(f);
            t->setObjectName(u"note_details_due"_s);
            row->addWidget(t);
            row->addStretch(1);
            l->addLayout(row);
        }
        col->addWidget(dates);
    }
    // Takes up the spare height, so the cards of a short note stay at the top instead of spreading
    // out.
    col->addStretch(1);
    // QScrollArea owns its widget and deletes the previous one here, which is how the old cards
    // are freed. The layout has to be in place before this call, or the body would not show.
    m_scroll->setWidget(body);
}

// Starts the action and returns without waiting for it. The keys are the ones the menu entries
// send, and an unknown key does nothing.
void NoteDetailsPage::choose(const QString& key) {
    if (key == u"pin"_s)
        spawn(_togglePin(), u"notes pin"_s);
    else if (key == u"archive"_s)
        spawn(_toggleArchive(), u"notes archive"_s);
    else if (key == u"delete"_s)
        spawn(_delete(), u"notes delete"_s);
}

// Does not use m_actions.pin(), because success there pops the page, while a pinned note stays
// open and is redrawn.
QCoro::Task<> NoteDetailsPage::_togglePin() {
    QPointer self{this};
    try {
        const Note stored = co_await m_options.service->togglePin(m_note.id);
        if (!self)
            co_return;
        // The note returned by the service replaces the local one, so the menu, the pin mark and
        // the message below all follow the stored state rather than a guess made here.
        m_note = stored;
        rebuild();
        NotesUi::success(this, stored.isPinned ? u"تم التثبيت"_s : u"تم إلغاء التثبيت"_s);
    } catch (const std::exception& e) {
        if (self)
            NotesUi::failure(this, u"خطأ: "_s + NotesUi::shownError(ErrorUtils::errorText(e)));
    }
}

QCoro::Task<> NoteDetailsPage::_toggleArchive() {
    // The note is passed by value, and nothing of this page is used after the wait, since a
    // successful archive pops the page.
    co_await m_actions.archive(m_note);
}

QCoro::Task<> NoteDetailsPage::_delete() {
    // Asks for confirmation first. If the user declines, or the call fails, the page stays open
    // with the note unchanged.
    co_await m_actions.remove(m_note);
}

// Opens the editor on a copy of m_note and waits for the page to hand back a result, so edits in
// progress do not show here.
QCoro::Task<> NoteDetailsPage::_edit() {
    QPointer self{this};
    const PageResult result =
        Navigator::of(this).push(new CreateNotePage({m_options.service, m_note}));
    const QVariant value = co_await result;
    if (!self)
        co_return;
    // A result that holds no note, such as an empty QVariant, leaves the page as it was.
    if (value.canConvert<Note>()) {
        m_note = value.value<Note>();
        rebuild();
    }
}

} // namespace halvio
