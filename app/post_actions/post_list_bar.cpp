/*
 * Builds the title row of a list page, with a bold heading and a refresh button. The returned
 * layout has no parent until the caller adds it to the page's layout, whereas the heading, button
 * and shortcut belong to the page from the start.
 */
#include "app/post_actions/post_list_bar.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

QHBoxLayout* PostListBar::make(QWidget* page, const QString& title, const QString& refreshName,
                               int bottomMargin, const std::function<void()>& refresh) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, bottomMargin);
    auto* heading = new QLabel(title, page);
    heading->setFont(ThemeData::of(heading).font({18, QFont::Bold, {}}));
    bar->addWidget(heading, 1);
    auto* button = new QToolButton(page);
    button->setObjectName(refreshName);
    button->setAutoRaise(true);
    button->setToolTip(u"تحديث"_s);
    button->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(page)));
    // Using the page as context ends both connections with it, so refresh may capture the page.
    QObject::connect(button, &QToolButton::clicked, page, refresh);
    auto* f5 = new QShortcut(QKeySequence::Refresh, page);
    QObject::connect(f5, &QShortcut::activated, page, refresh);
    bar->addWidget(button);
    return bar;
}

} // namespace halvio
