/*
 * Lays out the react, comment, share and views buttons and turns their taps into signals; it
 * changes no post itself. The owner feeds it through setReaction, which redraws the react icon and
 * label, and setRights, which decides visibility and whether taps pass. Rights have three states:
 * unknown shows the button but swallows taps, false hides it, true lets the signal out. Share and
 * views are not subject to rights.
 */
#include "app/post_card/post_action_row.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/tap_area.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// White on a dark theme, mid grey on a light one; read afresh on each call so that theme callbacks
// get the current value.
QColor actionRowTint(const QWidget* widget) {
    return ThemeData::of(widget).isDark() ? QColor(Qt::white) : QColor(0x757575);
}

} // namespace

// The icon box is created before its button, and refreshReactIcon runs last because it needs both
// the box and the label.
PostActionRow::PostActionRow(ReactionType reaction, QWidget* parent)
    : QWidget(parent)
    , m_reaction(reaction) {
    setObjectName(u"postActionRow"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QColor tint = actionRowTint(this);

    // An empty box of fixed size holds the place, so swapping the icon inside it never moves the
    // label.
    m_reactIconBox = new QWidget;
    m_reactIconBox->setFixedSize(18, 18);
    m_react = button(u"reactButton"_s, m_reactIconBox, QString());
    // The label is the only QLabel inside the area at this point, since the icon box is still
    // empty.
    m_reactLabel = m_react->findChild<QLabel*>();
    m_react->setLongPressMs(450);
    connect(m_react, &TapArea::tapped, this, [this] {
        // An unanswered right counts as no here, while setRights counts it as yes for visibility.
        if (m_canReact.value_or(false))
            Q_EMIT reactTapped();
    });
    connect(m_react, &TapArea::longPressed, this, [this](QPoint at) {
        if (m_canReact.value_or(false))
            Q_EMIT reactLongPressed(at);
    });
    // Starts in the pale grey that setRights also uses while the comment right is unknown.
    m_comment = button(u"commentButton"_s,
                       new IconLabel(u"chat_bubble_outline"_s, 18, QColor(0xBDBDBD)), u"تعليق"_s);
    connect(m_comment, &TapArea::tapped, this, [this] {
        if (m_canComment.value_or(false))
            Q_EMIT commentTapped();
    });
    auto* shareIcon = new IconLabel(u"share"_s, 18, tint);
    auto* share = button(u"shareButton"_s, shareIcon, u"مشاركة"_s);
    connect(share, &TapArea::tapped, this, &PostActionRow::shareTapped);
    auto* viewsIcon = new IconLabel(u"visibility"_s, 18, tint);
    auto* views = button(u"viewsButton"_s, viewsIcon, u"مشاهدات"_s);
    // A card built before a theme switch stays on screen after it.
    for (IconLabel* icon : {shareIcon, viewsIcon})
        AppTheme::onThemeChange(icon, [this, icon] { icon->setColor(actionRowTint(this)); });
    connect(views, &TapArea::tapped, this, &PostActionRow::viewsTapped);
    // Equal stretch factors give the visible buttons the same width.
    for (TapArea* b : {m_react, m_comment, share, views})
        row->addWidget(b, 1);
    refreshReactIcon();
}

// Builds one button: icon and text centred between two stretches. The area takes ownership of the
// icon, which may arrive without a parent.
TapArea* PostActionRow::button(const QString& objectName, QWidget* icon, const QString& label) {
    auto* area = new TapArea(this);
    area->setObjectName(objectName);
    area->setMinimumHeight(36);
    auto* line = new QHBoxLayout(area);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addStretch();
    icon->setParent(area);
    // Presses on the icon must reach the area, which recognises the taps.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto* text = new QLabel(label, area);
    QFont font = text->font();
    font.setPixelSize(12);
    text->setFont(font);
    AppTheme::onThemeChange(text, [this, text] {
        text->setStyleSheet(u"color: "_s + actionRowTint(this).name() + u";"_s);
    });
    line->addWidget(text);
    line->addStretch();
    return area;
}

QString PostActionRow::reactLabel() const {
    return m_reactLabel->text();
}

// An unchanged reaction returns early, which keeps a running animation from being rebuilt and
// started over.
void PostActionRow::setReaction(ReactionType reaction) {
    if (reaction == m_reaction)
        return;
    m_reaction = reaction;
    refreshReactIcon();
}

// Replaces the icon rather than updating it, because the neutral, still and animated forms are
// different widgets. The box holds at most the one icon left by the previous call.
void PostActionRow::refreshReactIcon() {
    qDeleteAll(m_reactIconBox->children());
    m_reactLabel->setText(PostCardRules::reactionLabel(m_reaction));
    m_reactAnimated = false;
    if (m_reaction == ReactionType::None) {
        auto* neutral =
            new IconLabel(u"thumb_up_off_alt"_s, 18, actionRowTint(this), m_reactIconBox);
        neutral->setObjectName(u"neutralLike"_s);
        // Registered on the icon instead of the row, because the next change of reaction deletes
        // the icon that the callback captures.
        AppTheme::onThemeChange(neutral,
                                [this, neutral] { neutral->setColor(actionRowTint(this)); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        neutral->show();
        return;
    }
    // A kind without an animation passes an empty path, with the still picture given beside it.
    const QString animation =
        ReactionVisuals::hasLottie(m_reaction)
            ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(m_reaction))
            : QString();
    auto* icon = new LottieView(
        animation, ReactionVisuals::resourcePath(ReactionVisuals::assetPath(m_reaction)),
        QSize(18, 18), m_reactIconBox);
    icon->setObjectName(u"reactIcon"_s);
    // Asked of the view instead of hasLottie, so the flag reports what the view says it draws.
    m_reactAnimated = icon->isAnimated();
    icon->show();
}

// May be called again at any time: both rights are stored for the tap handlers and the visibility
// is set anew.
void PostActionRow::setRights(std::optional<bool> canReact, std::optional<bool> canComment) {
    m_canReact = canReact;
    m_canComment = canComment;
    // A refusal takes the button out; the others share the width.
    m_react->setVisible(canReact.value_or(true));
    m_comment->setVisible(canComment.value_or(true));
    // Tests whether an answer exists, not what it is; a refusal hides the button, so its colour
    // does not matter.
    const QColor commentTint = canComment ? actionRowTint(this) : QColor(0xBDBDBD);
    if (auto* icon = m_comment->findChild<IconLabel*>())
        icon->setColor(commentTint);
}

} // namespace halvio
