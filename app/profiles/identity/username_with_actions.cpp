/*
 * Builds the row once, in the constructor: name, verified badge, gold badge, then the button, each
 * optional part added only when its option is set. The options are not kept, so a change of badges
 * or size needs a new widget. The id and name are kept because the button's click needs them
 * later.
 */
#include "app/profiles/identity/username_with_actions.h"

#include "app/badges/interactive_gold_verified_badge.h"
#include "app/badges/interactive_verified_badge.h"
#include "app/core/screen_opener.h"
#include "app/profiles/identity/elided_name_label.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

UsernameWithActions::UsernameWithActions(const QString& displayName, const QString& userId,
                                         Options options, QWidget* parent)
    : QWidget(parent)
    , m_displayName(displayName)
    , m_userId(userId)
    , m_name(new ElidedNameLabel(displayName, this)) {
    setObjectName(u"usernameWithActions"_s);
    const int gap = options.compact ? 4 : 6;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    m_name->setObjectName(u"usernameLabel"_s);
    if (options.nameFont)
        m_name->setFont(*options.nameFont);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The name alone has a stretch factor, so spare width goes to it and the badges and button
    // stay beside it.
    layout->addWidget(m_name, 1);
    if (options.verified)
        layout->addWidget(
            new InteractiveVerifiedBadge(options.badgeSize, displayName, userId, this));
    if (options.gold)
        layout->addWidget(
            new InteractiveGoldVerifiedBadge(options.badgeSize, displayName, userId, this));
    // Without this option m_more stays null, so users of moreButton() must check it.
    if (options.showMore) {
        m_more = new QToolButton(this);
        m_more->setObjectName(u"usernameMore"_s);
        m_more->setToolTip(u"المزيد"_s);
        m_more->setAutoRaise(true);
        const int iconSize = options.compact ? 16 : 20;
        // Both sizes leave 2 pixels around the icon: (20 - 16) / 2 when compact, (24 - 20) / 2
        // otherwise. The style sheet's zero padding keeps that room for the icon.
        const int minimum = options.compact ? 20 : 24;
        m_more->setIcon(
            Icons::icon(u"more_horiz"_s, palette().color(QPalette::WindowText), iconSize));
        m_more->setIconSize({iconSize, iconSize});
        m_more->setMinimumSize(minimum, minimum);
        m_more->setStyleSheet(u"QToolButton{padding:0;border:none;}"_s);
        connect(m_more, &QToolButton::clicked, this,
                [this] { ScreenOpener::of(this).showUserBadges(this, m_userId, m_displayName); });
        layout->addWidget(m_more);
    }
    // Maximum lets a layout make the row narrower than its size hint but not wider.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

} // namespace halvio
