/*
 * Lays out an optional icon and one line of rich text in a rounded box, all in the constructor;
 * nothing changes afterwards.
 */
#include "app/post_card/post_feeling_chip.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_labels.h"
#include "app/reactions/reaction_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

PostFeelingChip::PostFeelingChip(const std::optional<QString>& icon, const QString& title,
                                 const QString& category, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"postFeeling"_s);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 4, 10, 4);
    // The spacing is added together with the icon, so a chip without one starts directly at its
    // text.
    if (icon) {
        auto* shown = new ReactionIcon(icon, title, 18, QUrl(), this);
        shown->setObjectName(u"feelingIcon"_s);
        line->addWidget(shown);
        line->addSpacing(8);
    }
    // Case is ignored, so "Activity" counts too; any other category, an empty one included, reads
    // as a feeling.
    const bool activity = category.toLower() == u"activity"_s;
    // The title goes into HTML and has to be escaped, or a title such as "a<b" would be read as
    // markup.
    const QString text = (activity ? QString() : u"يشعر بـ "_s) + u"<b style='color:#D32F2F'>"_s +
                         title.toHtmlEscaped() + u"</b>"_s;
    auto* label = PostCardLabels::text(text, 14, QFont::Normal, this);
    label->setObjectName(u"feelingText"_s);
    line->addWidget(label);
    line->addStretch();
    // A QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#postFeeling { border-radius: 12px; background: %1; }"_s.arg(
        AppTheme::css(this, u"softFill"_s)));
}

} // namespace halvio
