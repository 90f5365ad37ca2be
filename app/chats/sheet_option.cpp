/*
 * Builds a flat button whose icon and text are child widgets in a row, leaving the button's own
 * icon and text unset. That is why label() reads the child label.
 */
#include "app/chats/sheet_option.h"

#include "platform/ui/icon_label.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace halvio {

SheetOption::SheetOption(const QString& icon, const QString& text, QWidget* parent)
    : QPushButton(parent) {
    setFlat(true);
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    // The button's own text is empty, so a screen reader gets its name from here.
    setAccessibleName(text);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(12);
    // An invalid colour follows the palette's text, so the icon changes with the theme.
    m_icon = new IconLabel(icon, 22, QColor(), this);
    m_text = new QLabel(text, this);
    m_text->setObjectName(u"sheetOptionText"_s);
    QFont f = m_text->font();
    f.setPixelSize(15);
    m_text->setFont(f);
    line->addWidget(m_icon);
    line->addWidget(m_text);
    // Takes the spare width, so icon and text stay together at the start.
    line->addStretch(1);
}

QString SheetOption::label() const {
    return m_text->text();
}

void SheetOption::setDestructive(bool destructive) {
    // Both children get the same role, so they change colour together.
    const char* role = destructive ? ThemeData::Role::errorText : nullptr;
    ThemeData::setRole(m_text, role);
    ThemeData::setRole(m_icon, role);
}

} // namespace halvio
