/*
 * Shows one note as a clickable card and reports what the user picks through callbacks. The
 * constructor builds the rows once from the card's own copy of the note, leaving out those that
 * would be empty, and paintEvent draws the raised background behind them. Menu entries go through
 * choose, the task buttons call setStatus, and a left click on the card calls open. The card never
 * changes its note itself, so a new state has to arrive as a new card.
 */
#include "app/notes/note_card.h"

#include "app/core/app_theme.h"
#include "app/notes/notes_ui.h"
#include "platform/ui/icons.h"
#include "platform/ui/pill_label.h"
#include "platform/ui/popup_menu.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The colour is taken by value, so the caller's stays opaque. Alpha runs from 0 to 255; the 36
// used for badges is about 14 percent.
QColor tint(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QLabel* badge(QWidget* parent, const QString& iconName, const QString& label,
              const QColor& colour) {
    // Painted, not styled: a list builds many of them as it scrolls.
    auto* l = new PillLabel(label, tint(colour, 36), colour, parent);
    l->setRadius(6);
    l->setPadding(6, 2);
    // A widget's font is handed out read-only, so a copy is changed and set back.
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    if (!iconName.isEmpty())
        l->setToolTip(label);
    return l;
}

// A label's text colour through its palette: cheaper than a style sheet of its own.
void colourText(QLabel* label, const QColor& colour) {
    // WindowText is the palette role a label draws its text with. The rest of the palette is
    // copied over unchanged.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// The note type's icon on its tinted rounded square, drawn once per type and scale.
QPixmap typePixmap(const NoteLook& look, qreal dpr) {
    static QHash<QString, QPixmap> made;
    // The key holds whatever changes the picture. The scale is part of it because a card on a
    // screen with another pixel ratio needs a sharper or smaller pixmap.
    const QString key = look.icon + u'|' + look.colour.name() + u'|' + QString::number(dpr);
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    // Sized in device pixels: at a ratio of 1.5 this is 48 by 48. Setting the ratio before
    // painting lets the drawing below keep to 32 by 32 logical units.
    QPixmap pixmap(QSize(32, 32) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap starts with undefined content, which would show in the corners outside the
    // rounded square.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(look.colour, 36));
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 8, 8);
    // The 18 unit icon is centred in the 32 unit square: (32 - 18) / 2 = 7.
    p.drawPixmap(7, 7, Icons::pixmap(look.icon, look.colour, 18, dpr));
    // Painting has to end before the pixmap is copied into the cache and returned.
    p.end();
    made.insert(key, pixmap);
    return pixmap;
}

QToolButton* quickButton(QWidget* parent, const QString& iconName, const QColor& colour,
                         const QString& tip, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setIcon(Icons::icon(iconName, colour, 20));
    b->setIconSize(QSize(20, 20));
    return b;
}

} // namespace

// The note and callbacks are moved into members, so the body must read m_note and never the
// emptied parameter. The click handlers use the members long after the constructor has returned.
NoteCard::NoteCard(Note note, Callbacks callbacks, QWidget* parent)
    : QFrame(parent)
    , m_note(std::move(note))
    , m_callbacks(std::move(callbacks)) {
    setObjectName(u"note_card"_s);
    setProperty("noteId", m_note.id);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the card when the pointer enters or leaves; paintEvent relies on this for
    // its hover shade.
    setAttribute(Qt::WA_Hover);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    const NoteLook& type = NoteKinds::look(m_note.type);
    auto* header = new QHBoxLayout;
    auto* typeBadge = new QLabel(this);
    typeBadge->setFixedSize(32, 32);
    typeBadge->setAlignment(Qt::AlignCenter);
    typeBadge->setPixmap(typePixmap(type, devicePixelRatioF()));
    header->addWidget(typeBadge);
    auto* title = NotesUi::text(this, m_note.title, 16, true);
    title->setObjectName(u"note_card_title"_s);
    // Together with the Ignored policy this keeps a long title from widening the card: its width
    // hint is disregarded, and the stretch of 1 gives it the space the icons leave.
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const bool done = m_note.isCompletedTask();
    {
        QFont f = title->font();
        f.setStrikeOut(done);
        title->setFont(f);
        // One line: the rest of a long title is cut with an ellipsis.
        const QString line = m_note.title.section(u'\n', 0, 0).left(300);
        title->setText(line);
        title->setToolTip(line);
    }
    if (done)
        colourText(title, QColor(0x9E, 0x9E, 0x9E));
    header->addWidget(title, 1);
    if (m_note.isPinned) {
        auto* pin = NotesUi::icon(this, u"push_pin"_s, NotesUi::kAmber, 18);
        pin->setObjectName(u"note_card_pinned"_s);
        header->addWidget(pin);
    }
    auto* menuButton = NotesUi::barButton(this, u"more_vert"_s, u"المزيد"_s, u"note_card_menu"_s);
    // Built on a tap: a list builds many cards and opens few menus.
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton] {
        QMenu* menu = PopupMenu::make(this);
        menu->setObjectName(u"note_card_menu_popup"_s);
        // Read when the menu is opened. The wording offers the opposite of the present state, yet
        // both wordings send the same key, so the receiver has to work out the direction.
        const bool pinned = m_note.isPinned;
        menu->addAction(Icons::icon(u"push_pin"_s), pinned ? u"إلغاء التثبيت"_s : u"تثبيت"_s, this,
                        [this] { choose(u"pin"_s); });
        menu->addAction(Icons::icon(m_note.isArchived ? u"unarchive"_s : u"archive"_s),
                        m_note.isArchived ? u"إلغاء الأرشفة"_s : u"أرشفة"_s, this,
                        [this] { choose(u"archive"_s); });
        menu->addAction(Icons::icon(u"delete"_s, QColor(0xF4, 0x43, 0x36)), u"حذف"_s, this,
                        [this] { choose(u"delete"_s); });
        PopupMenu::showBelow(menu, menuButton);
    });
    header->addWidget(menuButton);
    col->addLayout(header);

    // A note with no text left after its tags are removed gets no label, and so no gap in the
    // column.
    const QString preview = m_note.preview();
    if (!preview.isEmpty()) {
        auto* body = NotesUi::text(this, QString(), 14);
        body->setObjectName(u"note_card_preview"_s);
        body->setWordWrap(true);
        // Three lines at most.
        const QFontMetrics fm(body->font());
        // Measured with the label's own font, so the limit follows its size: a line spacing of 20
        // gives 62 pixels.
        body->setMaximumHeight(fm.lineSpacing() * 3 + 2);
        body->setText(preview);
        // The colour is looked up inside the callback, since the secondary text colour depends on
        // the theme in force at that time.
        AppTheme::onThemeChange(
            body, [body] { colourText(body, AppTheme::getTextSecondaryColor(body)); });
        col->addWidget(body);
    }

    auto* info = new QHBoxLayout;
    const NoteLook& category = NoteKinds::look(m_note.category);
    info->addWidget(badge(this, category.icon, category.label, category.colour));
    // A count of 0, which is also what a row without one reads as, shows no badge.
    if (m_note.wordCount >= 1) {
        auto* words =
            badge(this, QString(), u"%1 كلمة"_s.arg(m_note.wordCount), QColor(0x75, 0x75, 0x75));
        words->setObjectName(u"note_card_words"_s);
        info->addWidget(words);
    }
    info->addStretch(1);
    auto* age = NotesUi::text(this, m_note.formattedUpdatedDate(), 12);
    age->setObjectName(u"note_card_age"_s);
    info->addWidget(age);
    col->addLayout(info);

    if (!m_note.tags.isEmpty()) {
        auto* tags = new QHBoxLayout;
        // Shows the first three tags at most; mid copes with a shorter list, and further tags are
        // left out without a sign.
        for (const QString& tag : m_note.tags.mid(0, 3)) {
            auto* chip = badge(this, QString(), NotesUi::tagText(tag), QColor(0x21, 0x96, 0xF3));
            chip->setObjectName(u"note_card_tag"_s);
            tags->addWidget(chip);
        }
        tags->addStretch(1);
        col->addLayout(tags);
    }

    // Depends on the type alone: a status stored on another kind of note is not shown, and a task
    // without one appears as pending through shownStatus.
    if (m_note.type == NoteType::Task) {
        const NoteLook& status = NoteKinds::look(m_note.shownStatus());
        auto* row = new QHBoxLayout;
        row->addWidget(NotesUi::icon(this, status.icon, status.colour, 18));
        auto* label = NotesUi::text(this, status.label, 13, true);
        label->setObjectName(u"note_card_status"_s);
        colourText(label, status.colour);
        row->addWidget(label);
        row->addStretch(1);
        // A completed task offers neither button. The others get both, so a cancelled task can be
        // taken up again and one already in progress still shows the start button.
        if (m_note.shownStatus() != TaskStatus::Completed) {
            auto* start = quickButton(this, u"play_arrow"_s, QColor(0x21, 0x96, 0xF3),
                                      u"قيد التنفيذ"_s, u"note_card_start"_s);
            connect(start, &QToolButton::clicked, this, [this] {
                // An unset callback is allowed and the click then does nothing; calling an empty
                // std::function would throw.
                if (m_callbacks.setStatus)
                    m_callbacks.setStatus(TaskStatus::InProgress);
            });
            auto* finish = quickButton(this, u"check"_s, QColor(0x4C, 0xAF, 0x50), u"مكتملة"_s,
                                       u"note_card_complete"_s);
            connect(finish, &QToolButton::clicked, this, [this] {
                if (m_callbacks.setStatus)
                    m_callbacks.setStatus(TaskStatus::Completed);
            });
            row->addWidget(start);
            row->addWidget(finish);
        }
        col->addLayout(row);
    }

    // The row appears when either date is set, and each date adds its own icon and text.
    if (m_note.reminderDate || m_note.dueDate) {
        auto* row = new QHBoxLayout;
        if (m_note.reminderDate) {
            row->addWidget(NotesUi::icon(this, u"alarm"_s, QColor(0xFF, 0x98, 0x00), 16));
            auto* r = NotesUi::text(this, u"تذكير: "_s + _formatDateTime(*m_note.reminderDate), 12);
            r->setObjectName(u"note_card_reminder"_s);
            colourText(r, QColor(0xFF, 0x98, 0x00));
            row->addWidget(r);
        }
        if (m_note.dueDate) {
            // Decided once, as the card is built, so that icon, text colour and bold type agree
            // with each other.
            const bool late = m_note.isOverdue();
            row->addWidget(NotesUi::icon(this, u"schedule"_s,
                                         late ? QColor(0xF4, 0x43, 0x36) : QColor(0x21, 0x96, 0xF3),
                                         16));
            auto* d = NotesUi::text(this, u"موعد: "_s + _formatDateTime(*m_note.dueDate), 12, late);
            d->setObjectName(u"note_card_due"_s);
            colourText(d, late ? QColor(0xF4, 0x43, 0x36) : QColor(0x21, 0x96, 0xF3));
            row->addWidget(d);
        }
        row->addStretch(1);
        col->addLayout(row);
    }
}

void NoteCard::choose(const QString& key) {
    // Points at the member instead of copying the function. It stays null for a key that matches
    // none of the three, and the test below covers both that and a callback left unset.
    const std::function<void()>* fn = nullptr;
    if (key == u"pin"_s)
        fn = &m_callbacks.pin;
    else if (key == u"archive"_s)
        fn = &m_callbacks.archive;
    else if (key == u"delete"_s)
        fn = &m_callbacks.remove;
    if (fn && *fn)
        (*fn)();
}

// Compares calendar days in local time, not elapsed hours: with today as 9 May, a time at 00:10 on
// 10 May already reads as tomorrow. Days further off show as day/month and clock, such as 20/5,
// without the year.
QString NoteCard::_formatDateTime(const QDateTime& time, const QDate& today) {
    const QDateTime local = time.toLocalTime();
    const QDate day = local.date();
    const QString hm = NotesUi::clock(local);
    if (day == today)
        return hm;
    if (day == today.addDays(1))
        return u"غداً "_s + hm;
    if (day == today.addDays(-1))
        return u"أمس "_s + hm;
    return u"%1/%2 %3"_s.arg(day.day()).arg(day.month()).arg(hm);
}

void NoteCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the card, so pressing and then dragging off it cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_callbacks.open)
        m_callbacks.open();
    QFrame::mouseReleaseEvent(event);
}

void NoteCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 2 leaves room for what is drawn beyond this rectangle: the lowest shadow of a
    // pinned card sits 4 * 0.5 = 2 pixels down, and half of its 2 pixel edge lies outside.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    const bool pinned = m_note.isPinned;
    // A raised card; a pinned one more so, with its amber edge.
    const int elevation = pinned ? 4 : 2;
    // Faint layers overlap into a soft shadow: a pinned card draws them 2, 1.5, 1 and 0.5 pixels
    // down, others 1 and 0.5. Where more layers overlap, near the card, the shadow is darker.
    for (int i = elevation; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(r.translated(0, i * 0.5), 12, 12);
    }
    // Has to follow the shadows, since the filled surface covers the part of them that lies under
    // the card.
    p.setBrush(AppTheme::getSurfaceColor(this));
    p.setPen(pinned ? QPen(NotesUi::kAmber, 2) : QPen(AppTheme::getBorderColor(this), 1));
    p.drawRoundedRect(r, 12, 12);
    // A nearly transparent grey over the finished surface. Mid grey shows on light and dark themes
    // alike, darkening the one and lightening the other.
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(127, 127, 127, 18));
        p.drawRoundedRect(r, 12, 12);
    }
    QFrame::paintEvent(event);
}

} // namespace halvio
