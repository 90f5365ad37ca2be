/*
 * Builds the shell a settings screen fills: a title bar with a back control above a stack of two
 * pages, the scrolling column and the spinner. Subclasses add widgets to the column and switch the
 * stack with setLoading. Back clicks go through a virtual hook, so a subclass can replace the
 * navigator's default, while leaveAllFor empties the navigator and then shows a new route.
 */
#include "app/settings/settings_page_frame.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/navigation.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SettingsPageFrame::SettingsPageFrame(const QString& title, const QString& objectName,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    // Child widgets inherit this direction, which puts the bar's first item, the back control, at
    // the right edge.
    setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    m_back = new QToolButton(this);
    m_back->setObjectName(objectName + u"_back"_s);
    m_back->setAutoRaise(true);
    m_back->setToolTip(u"رجوع"_s);
    // The lambda calls the virtual method at click time, so an override in a subclass is what
    // runs.
    connect(m_back, &QToolButton::clicked, this, [this] { backPressed(); });
    m_title = new QLabel(title, this);
    m_title->setObjectName(objectName + u"_title"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(19);
    m_title->setFont(bold);
    // The bar's rest, whatever the title asks for: an empty title's own minimum is over 2,500 px
    // in a right-to-left bar, and a long one would widen the page past its window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    col->addLayout(bar);
    AppTheme::onThemeChange(m_back, [this] {
        m_back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(m_back), 24));
    });

    m_body = new QStackedWidget(this);
    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    // The column stays readable on a wide window.
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(0, 0, 0, 0);
    // With its width capped, the column is centred in whatever is left over: in a 1000 px view it
    // takes 760 px and leaves 120 px free on each side.
    auto* column = new QWidget(inner);
    column->setMaximumWidth(760);
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(16, 8, 16, 16);
    m_content->setSpacing(12);
    centre->addWidget(column, 1);
    scroll->setWidget(inner);
    m_body->addWidget(scroll);
    auto* loading = new QWidget(m_body);
    auto* lc = new QVBoxLayout(loading);
    auto* spinner = new LoadingSpinner(32, QColor(0x9E, 0x9E, 0x9E), 2, loading);
    spinner->setObjectName(objectName + u"_loading"_s);
    lc->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    col->addWidget(m_body, 1);
}

// Index 0 is the scrolling column and index 1 the spinner, which is the order the constructor adds
// them in; swapping those calls would swap the two views. The content stays built while hidden.
void SettingsPageFrame::setLoading(bool loading) {
    m_loading = loading;
    m_body->setCurrentIndex(loading ? 1 : 0);
}

void SettingsPageFrame::setBackVisible(bool visible) {
    m_back->setVisible(visible);
}

// The anchor for the new route has to be found first, because both lookups start from this page
// and popUntil closes it. The predicate accepts no page, so the popping never stops early. Nothing
// after that call may touch a member.
void SettingsPageFrame::leaveAllFor(Route route) {
    QPointer<Navigator> nav = Navigator::maybeOf(this);
    QWidget* anchor = nav ? static_cast<QWidget*>(nav) : window();
    if (nav)
        nav->popUntil([](QWidget*) { return false; });
    goToRoute(anchor, route);
}

// Outside a navigator the control does nothing.
void SettingsPageFrame::backPressed() {
    if (Navigator* nav = Navigator::maybeOf(this))
        nav->goBack();
}

} // namespace halvio
