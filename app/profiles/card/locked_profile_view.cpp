/*
 * Shows a centred notice card in place of locked content and lets it grow in on first show. The
 * constructor builds the whole card, with stretches above and below to keep it in the middle.
 * showEvent() then runs one scale animation, and when that ends the scale effect is swapped for a
 * drop shadow. m_grow doubles as the mark that the animation was already started.
 */
#include "app/profiles/card/locked_profile_view.h"

#include "app/core/app_theme.h"
#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "platform/ui/icons.h"
#include "platform/ui/scale_effect.h"
#include "platform/ui/theme_data.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

LockedProfileView::LockedProfileView(const ProfileViewState& state, QWidget* parent)
    : QWidget(parent)
    , m_card(new QWidget(this)) {
    setObjectName(u"lockedProfileView"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->addStretch(1);
    m_card->setObjectName(u"lockedNoticeCard"_s);
    m_card->setMaximumWidth(520);
    // Selecting by object name keeps the border off the labels inside the card, which would
    // otherwise take over the rule.
    m_card->setStyleSheet(
        u"#lockedNoticeCard { background: %1; border: 1px solid %2; border-radius: 18px; }"_s.arg(
            AppTheme::css(this, u"lockedCard"_s), AppTheme::css(this, u"lockedEdge"_s)));
    auto* col = new QVBoxLayout(m_card);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto* circle = new QLabel(m_card);
    circle->setObjectName(u"lockCircle"_s);
    circle->setFixedSize(86, 86);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(u"#lockCircle { border-radius: 43px; background: %1; }"_s.arg(
        AppTheme::css(this, u"lockedCircle"_s)));
    circle->setPixmap(Icons::pixmap(u"lock"_s, ProfileCardStyle::primaryText(this), 42,
                                    circle->devicePixelRatioF()));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    auto* title = ProfileCardStyle::label(u"هذا الملف الشخصي مقفل"_s, 18, QFont::Black, {}, m_card);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    m_body = ProfileCardStyle::label(ProfileCardText::lockedBody(state), 14, QFont::Normal,
                                     ProfileCardStyle::secondaryText(this), m_card);
    m_body->setObjectName(u"lockedBody"_s);
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    col->addWidget(m_body);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QString LockedProfileView::bodyText() const {
    // Read back from the label, so it is the text on screen and not a second copy.
    return m_body->text();
}

void LockedProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set on the first show and not cleared afterwards, so coming back to the tab does not replay
    // the animation.
    if (m_grow)
        return;
    // A widget holds one graphics effect at a time, so the scale and the shadow cannot be combined
    // and have to follow each other.
    auto* effect = new ScaleEffect(m_card);
    effect->setScale(0.96);
    m_card->setGraphicsEffect(effect);
    m_grow = new QVariantAnimation(this);
    m_grow->setStartValue(0.96);
    m_grow->setEndValue(1.0);
    m_grow->setDuration(420);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    // With the effect as context object the connection ends when the effect is destroyed, so the
    // lambda cannot reach a dead pointer.
    connect(m_grow, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& v) { effect->setScale(v.toReal()); });
    // The effect goes once the card is full size: a soft shadow takes its place.
    connect(m_grow, &QVariantAnimation::finished, m_card,
            [card = m_card, dark = ProfileCardStyle::dark(this)] {
                auto* shadow = new QGraphicsDropShadowEffect(card);
                shadow->setBlurRadius(24);
                shadow->setOffset(0, 6);
                // Alpha 89 of 255 is about 35 percent, 20 about 8 percent. `dark` was read when
                // the animation was set up.
                shadow->setColor(QColor(0, 0, 0, dark ? 89 : 20));
                // Installing the shadow deletes the ScaleEffect that was set before.
                card->setGraphicsEffect(shadow);
            });
    m_grow->start();
}

} // namespace halvio
