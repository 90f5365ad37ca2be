/*
 * Builds the row once, in the constructor, from a copy of the draft and an age that is already
 * worded; a changed draft needs a new row. The badge, the text column and the menu button stand
 * side by side. A left click leaves as openRequested and the menu entry as deleteRequested. The
 * row opens and deletes nothing itself: its owner connects both signals.
 */
#include "app/composer/drafts/draft_row.h"

#include "app/composer/drafts/drafts_rules.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

DraftRow::DraftRow(const DraftEntry& draft, const QString& age, QWidget* parent)
    : QFrame(parent)
    , m_draft(draft) {
    setObjectName(u"draft_row_"_s + draft.key);
    setCursor(Qt::PointingHandCursor);
    const ThemeData& theme = ThemeData::of(this);
    const bool main = draft.type == DraftEntry::Type::Main;
    const QColor accent = main ? QColor(0x1E88E5) : QColor(0x43A047);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(10);

    auto* badge = new QLabel(this);
    badge->setObjectName(u"draft_badge"_s);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(main ? u"home"_s : u"workspaces"_s, accent, 20));
    // A radius of 18 is half the 36 pixel side, which turns the square label into a circle. The
    // fill is the accent at alpha 40 of 255, and HexArgb is needed because a plain name() would
    // drop the alpha.
    badge->setStyleSheet(u"background:%1;border-radius:18px;"_s.arg(
        QColor(accent.red(), accent.green(), accent.blue(), 40).name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new QLabel(draft.title, this);
    title->setObjectName(u"draft_title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    if (!draft.text.isEmpty()) {
        auto* text = new QLabel(DraftsRules::preview(draft.text), this);
        text->setObjectName(u"draft_text"_s);
        text->setWordWrap(true);
        // At most two lines.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(text);
    }
    auto* ageLabel = new QLabel(age, this);
    ageLabel->setObjectName(u"draft_age"_s);
    QFont small = ageLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    ageLabel->setFont(small);
    ageLabel->setStyleSheet(u"color:%1;"_s.arg(theme.colors.textSecondary.name()));
    column->addWidget(ageLabel);
    row->addLayout(column, 1);

    m_menu = new QToolButton(this);
    m_menu->setObjectName(u"draft_menu"_s);
    m_menu->setAutoRaise(true);
    // Opens the menu on the press; by default a tool button shows its menu after being held down.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setIcon(Icons::icon(u"more_vert"_s, theme.colors.icon, 20));
    auto* menu = new QMenu(m_menu);
    m_delete = menu->addAction(Icons::icon(u"delete"_s, QColor(0xE53935), 20), u"حذف المسودة"_s);
    m_delete->setObjectName(u"draft_delete"_s);
    m_menu->setMenu(menu);
    connect(m_delete, &QAction::triggered, this, &DraftRow::deleteRequested);
    row->addWidget(m_menu, 0, Qt::AlignTop);
}

void DraftRow::mousePressEvent(QMouseEvent* event) {
    // Taken here so that the release comes back to this widget.
    event->accept();
}

void DraftRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // The press makes this widget receive the release even when the pointer has left it, so the
    // rect test is what lets the user cancel by dragging off the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
}

} // namespace halvio
