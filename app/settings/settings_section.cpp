/*
 * Lays out a framed panel: an optional heading, then a column of rows. The constructor's rows and
 * those added later all go through addRow, whose running count decides where a divider is needed.
 */
#include "app/settings/settings_section.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SettingsSection::SettingsSection(const QString& title, const QString& icon,
                                 const QList<QWidget*>& rows, QWidget* parent)
    : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    // Without a title the whole heading is left out, so a given icon is not shown either.
    if (!title.isEmpty()) {
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        auto* iconLabel = new QLabel(this);
        auto* titleLabel = new QLabel(title, this);
        QFont f = titleLabel->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.1);
        titleLabel->setFont(f);
        head->addWidget(iconLabel);
        head->addWidget(titleLabel, 1);
        col->addLayout(head);
        // The icon name is captured by value because the callback outlives the constructor. An
        // empty name leaves the label without a picture.
        AppTheme::onThemeChange(iconLabel, [iconLabel, icon] {
            if (!icon.isEmpty())
                iconLabel->setPixmap(
                    Icons::icon(icon, ThemeData::of(iconLabel).colors.primary, 22).pixmap(22, 22));
        });
    }
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    col->addLayout(m_rows);
    for (QWidget* row : rows)
        addRow(row);
}

void SettingsSection::addRow(QWidget* row) {
    // The divider goes in before each row but the first: three rows get two, ahead of the second
    // and the third.
    if (m_count++ > 0) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setContentsMargins(0, 4, 0, 4);
        m_rows->addWidget(line);
    }
    // The section takes over ownership, so the row is destroyed with it whatever parent it had
    // before.
    row->setParent(this);
    m_rows->addWidget(row);
}

} // namespace halvio
