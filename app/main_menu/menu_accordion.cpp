/*
 * Builds a heading row with a collapsible body below it. A click on the heading goes through
 * setExpanded(), which keeps the flag, the body's visibility and the arrow in step and then
 * reports the change. The body starts hidden, matching the flag's initial false.
 */
#include "app/main_menu/menu_accordion.h"

#include "app/main_menu/menu_card.h"
#include "app/main_menu/menu_entry_row.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

MenuAccordion::MenuAccordion(const QPixmap& icon, const QString& title, const QString& subtitle,
                             QWidget* parent)
    : QFrame(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new MenuEntryRow(icon, title, subtitle, this);
    m_header->setTrailingIcon(u"expand_more"_s);
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_entries = new QVBoxLayout(m_body);
    m_entries->setContentsMargins(16, 0, 16, 0);
    m_entries->setSpacing(0);
    m_body->hide();
    column->addWidget(m_body);
    connect(m_header, &MenuEntryRow::clicked, this, [this] { setExpanded(!m_expanded); });
}

void MenuAccordion::addEntry(QWidget* entry, bool dividers) {
    // The divider goes in front of an entry, so the first entry has none and no line trails after
    // the last.
    if (dividers && m_entries->count() > 0)
        m_entries->addWidget(MenuCard::divider(m_body));
    entry->setParent(m_body);
    m_entries->addWidget(entry);
}

void MenuAccordion::setExpanded(bool expanded) {
    // Returning early here means expandedChanged fires only on a real change.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_header->setTrailingIcon(expanded ? u"expand_less"_s : u"expand_more"_s);
    Q_EMIT expandedChanged(expanded);
}

} // namespace halvio
