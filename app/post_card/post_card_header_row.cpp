/*
 * Lays out the card's top row: the header, the menu button and, when the caller asks for it, a
 * hide button. The row decides nothing itself; clicks on its buttons leave as menuTapped and
 * hideTapped, and the header stays reachable through header() for its own signals and updates.
 */
#include "app/post_card/post_card_header_row.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_labels.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

PostCardHeaderRow::PostCardHeaderRow(const Post& post, PostCardHeader::Options options,
                                     bool offerHide, QWidget* parent)
    : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(4);
    m_header = new PostCardHeader(post, std::move(options), this);
    // The stretch of 1 gives the header all the spare width, which keeps the buttons at the far
    // edge. They are aligned to the top so a taller header does not pull them down to its middle.
    line->addWidget(m_header, 1);

    auto* more = new QToolButton(this);
    more->setObjectName(u"postMoreButton"_s);
    more->setToolTip(u"المزيد"_s);
    more->setAutoRaise(true);
    // The dots follow the theme: dark on a light card, white on a dark one.
    AppTheme::onThemeChange(more, [more] {
        more->setIcon(Icons::icon(u"more_vert"_s, AppTheme::getIconColor(more), 20));
    });
    connect(more, &QToolButton::clicked, this, &PostCardHeaderRow::menuTapped);
    line->addWidget(more, 0, Qt::AlignTop);
    if (offerHide) {
        auto* close = new QToolButton(this);
        close->setObjectName(u"postHideButton"_s);
        close->setToolTip(u"إخفاء المنشور"_s);
        close->setAutoRaise(true);
        close->setMinimumSize(32, 32);
        close->setIcon(Icons::icon(u"close"_s, PostCardLabels::grey(), 20));
        connect(close, &QToolButton::clicked, this, &PostCardHeaderRow::hideTapped);
        line->addWidget(close, 0, Qt::AlignTop);
    }
}

} // namespace halvio
