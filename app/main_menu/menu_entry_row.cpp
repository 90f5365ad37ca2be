/*
 * Lays out one clickable menu line and turns mouse and keyboard input into the same clicked()
 * signal. The trailing arrow starts as the one for the reading direction and follows it until
 * setTrailingIcon() picks another; showTrailing() does the drawing for both cases. A change of
 * layout direction realigns the texts and, where it still applies, turns the arrow.
 */
#include "app/main_menu/menu_entry_row.h"

#include "app/core/app_theme.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MenuEntryRow::MenuEntryRow(const QPixmap& icon, const QString& title, const QString& subtitle,
                           QWidget* parent)
    : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setPixmap(icon);
    // The label is fixed to the picture's logical size, so a high-density pixmap does not take
    // extra room. A null pixmap shrinks it to nothing.
    m_icon->setFixedSize(icon.isNull() ? QSize(0, 0) : icon.deviceIndependentSize().toSize());
    row->addWidget(m_icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    AppTheme::bind(m_title, AppTheme::Piece::MenuEntryTitle);
    m_title->setVisible(!title.isEmpty());
    texts->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setObjectName(u"menuEntrySubtitle"_s);
        m_subtitle->setWordWrap(true);
        AppTheme::bind(m_subtitle, AppTheme::Piece::MenuEntrySubtitle);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);

    m_trailing = new QLabel(this);
    row->addWidget(m_trailing);
    // Calls showTrailing() and not setTrailingIcon(), which would clear m_forwardArrow and stop
    // the arrow from turning with the direction.
    showTrailing(forwardIcon(this));
    alignTexts();
}

// Latin titles ("Admin Panel") would otherwise sit on the left of a right-to-left row.
void MenuEntryRow::alignTexts() {
    // AlignAbsolute is needed because Qt otherwise mirrors left and right in a right-to-left
    // widget, which would undo the choice made here.
    const Qt::Alignment side =
        (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    m_title->setAlignment(side);
    if (m_subtitle)
        m_subtitle->setAlignment(side);
}

void MenuEntryRow::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        alignTexts();
        if (m_forwardArrow)
            showTrailing(forwardIcon(this));
    }
}

QString MenuEntryRow::title() const {
    return m_title->text();
}

void MenuEntryRow::setTitleStyle(const QString& css) {
    m_title->setStyleSheet(css);
}

void MenuEntryRow::setTrailingIcon(const QString& name) {
    // From here on the caller owns the icon, so changeEvent() no longer replaces it. An empty name
    // also clears the flag, and the arrow stays hidden after a direction change.
    m_forwardArrow = false;
    showTrailing(name);
}

void MenuEntryRow::showTrailing(const QString& name) {
    m_trailing->setVisible(!name.isEmpty());
    if (!name.isEmpty())
        m_trailing->setPixmap(Icons::pixmap(name, ThemeData::of(this).colors.textSecondary, 20));
}

QString MenuEntryRow::forwardIcon(const QWidget* widget) {
    const bool rtl = widget ? widget->isRightToLeft() : QApplication::isRightToLeft();
    return rtl ? u"chevron_left"_s : u"chevron_right"_s;
}

void MenuEntryRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void MenuEntryRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // Returning without the base handler keeps the key event accepted, so it does not travel
        // on to the parent widget.
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace halvio
