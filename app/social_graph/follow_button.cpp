/*
 * Draws and runs a follow button whose state is a status word and a busy flag, which
 * FollowButtonLook turns into label, colours and visibility. Construction shows the default status
 * and starts a status read; a relationChanged event for the same reader and target starts another.
 * A tap marks the button busy, sends a follow or cancel command, re-reads the status on success
 * and reports in a snack bar. m_checks numbers the reads so that outdated answers are dropped, and
 * a QPointer is tested before members are used after a wait.
 */
#include "app/social_graph/follow_button.h"

#include "app/core/api_calls.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_events.h"
#include "app/social_graph/sound_service.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

FollowButton::FollowButton(const QString& targetUserId, const QString& targetName, Options options,
                           QWidget* parent)
    : QAbstractButton(parent)
    , m_targetId(targetUserId)
    , m_targetName(targetName)
    , m_options(options) {
    setObjectName(u"followButton"_s);
    setAccessibleName(u"followButton_"_s + targetUserId);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(m_options.fontSize);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    m_glow = new QVariantAnimation(this);
    m_glow->setStartValue(0.0);
    m_glow->setEndValue(1.0);
    m_glow->setDuration(800);
    m_glow->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_glow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // A forward run that ends is played backwards once, so the glow rises for 800 ms and fades for
    // 800 ms. The end of the backward run starts nothing, which stops the cycle.
    connect(m_glow, &QVariantAnimation::finished, this, [this] {
        if (m_glow->direction() == QAbstractAnimation::Forward) {
            m_glow->setDirection(QAbstractAnimation::Backward);
            m_glow->start();
        }
    });
    connect(this, &QAbstractButton::clicked, this,
            [this] { spawn(_toggleFollow(), u"follow button tap"_s); });
    // Applies the look of the default status, so a plain follow button shows until the first read
    // answers.
    setStatus(m_status);
    spawn(_checkFollowStatus(), u"follow status"_s);
    // A change made elsewhere (a menu, the profile, another button) shows here too.
    connect(&follows().events(), &SocialGraphEvents::relationChanged, this,
            [this](const QString& readerId, const QString& userId) {
                // While busy, events are ignored because a successful command ends with its own
                // status read. The ids are compared in lower case with those in the event, and
                // signed out the reader id counts as empty.
                if (m_busy || userId != m_targetId.toLower() ||
                    readerId !=
                        api::currentUserId(follows().client()).value_or(QString()).toLower())
                    return;
                spawn(_checkFollowStatus(), u"follow status"_s);
            });
}

FollowRequestService& FollowButton::follows() const {
    return *m_options.follows;
}

SoundService& FollowButton::sounds() const {
    return m_options.sounds ? *m_options.sounds : SoundService::instance();
}

bool FollowButton::isButtonEnabled() const {
    return FollowButtonLook::of(m_status, m_busy).enabled;
}

// The one place that applies a look to the widget. It also runs when just the busy flag changed,
// and updateGeometry() is needed because the label's length decides the width.
void FollowButton::setStatus(const QString& status) {
    m_status = status;
    const FollowButtonLook look = FollowButtonLook::of(m_status, m_busy);
    setText(look.label);
    // The button paints its own colours; its palette names them for whatever reads it, also
    // after a theme's style sheet polishes it again.
    setStyleSheet(u"color:%1;"_s.arg(look.content.name()));
    setEnabled(look.enabled);
    setVisible(!look.hidden);
    updateGeometry();
    update();
}

// The status word is left alone; setStatus() is called with it again to redraw the look under the
// new flag.
void FollowButton::setBusy(bool busy) {
    m_busy = busy;
    setStatus(m_status);
}

QSize FollowButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int iconSize = m_options.fontSize + 2;
    // The 22 pixels cover the 4 pixel gap between icon and label and 9 pixels on either side. With
    // font size 12 and a 40 pixel label the width is 40 + 14 + 22 = 76.
    return {fm.horizontalAdvance(text()) + iconSize + 22, m_options.height};
}

QCoro::Task<> FollowButton::_checkFollowStatus() {
    QPointer self{this};
    const auto me = api::currentUserId(follows().client());
    // Signed out and own profile both become "self", which hides the button without asking the
    // backend.
    if (!me || *me == m_targetId) {
        setStatus(u"self"_s);
        co_return;
    }
    // Only the newest read counts: the one started at construction can answer after a tap's own.
    const Generation::Ticket ticket = m_checks.next();
    const QString status = co_await follows().getFollowStatus(m_targetId);
    // A button destroyed during the wait, or a newer read or tap, makes this answer void.
    if (!self || !ticket.isCurrent())
        co_return;
    setStatus(status);
}

QCoro::Task<> FollowButton::_toggleFollow() {
    if (m_busy || m_status == u"self"_s)
        co_return;
    QPointer self{this};
    // A copy, because the code after the command asks what the relation was before it, and the
    // re-read may change m_status.
    const QString status = m_status;
    // Drops a read still under way, whose answer may predate the command and would otherwise
    // overwrite the status.
    m_checks.invalidate();
    setBusy(true);
    // Taken now: the follow and unfollow sounds play even when the button is gone by then.
    SoundService& sounds = this->sounds();
    FollowAnswer answer;
    if (status == u"not_following"_s || status == u"rejected"_s) {
        answer = co_await follows().sendFollowRequest(m_targetId);
        if (answer.success)
            sounds.playFollowSound();
    } else if (status == u"accepted"_s) {
        answer = co_await follows().cancelFollow(m_targetId);
        if (answer.success)
            sounds.playUnfollowSound();
    } else {
        // The look draws an unlisted status as an enabled follow button; a tap on it ends here
        // with a failure text and sends no command.
        answer = FollowAnswer::failure(u"حالة غير معروفة"_s);
    }
    if (!self)
        co_return;
    if (answer.success) {
        // The glow is for a new follow, not for an unfollow. The direction is set again because
        // the previous glow ended running backwards.
        if (status != u"accepted"_s) {
            m_glow->setDirection(QAbstractAnimation::Forward);
            m_glow->start();
        }
        // Waiting for the read keeps the button busy until the new status is known, so the old
        // label does not flash up in between.
        co_await _checkFollowStatus();
        if (!self)
            co_return;
        sounds.playSuccessSound();
        showSnackBar(this, answer.message, {.durationMs = 2000});
    } else {
        SnackBarOptions red;
        red.background = QColor(0xD3, 0x2F, 0x2F);
        red.textColor = Qt::white;
        showSnackBar(this, answer.message, red);
    }
    // Clearing the flag redraws the button with the current status, and it comes before the signal
    // so that listeners find the button ready. After a failure the earlier status is shown again.
    setBusy(false);
    Q_EMIT commandFinished(answer.success);
}

// Paints from back to front: glow, body, icon, label. The look is computed afresh from the status
// and busy flag.
void FollowButton::paintEvent(QPaintEvent*) {
    const FollowButtonLook look = FollowButtonLook::of(m_status, m_busy);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal g = m_glow->currentValue().toReal();
    if (look.glows && g > 0) {
        QColor shadow = FollowButtonLook::blue();
        // The widest ring is painted first and the narrower, stronger ones over it. At full glow
        // the rings reach 3, 2 and 1 pixels out with alphas of 0.06, 0.09 and 0.18.
        for (int i = 3; i >= 1; --i) {
            shadow.setAlphaF(0.18 * g / i);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawRoundedRect(r.adjusted(-i * g, -i * g, i * g, i * g), 8 + i, 8 + i);
        }
    }
    p.setPen(look.bordered ? QPen(look.content, 1) : Qt::NoPen);
    p.setBrush(look.fill);
    p.drawRoundedRect(r, 8, 8);
    p.setPen(look.content);
    p.setFont(font());
    const int iconSize = m_options.fontSize + 2;
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(look.label);
    const qreal total = iconSize + 4 + textWidth;
    // Icon, gap and label are centred as one group. With a 14 pixel icon and a 40 pixel label the
    // group is 58 wide, so x starts 29 left of the centre.
    qreal x = r.center().x() - total / 2;
    const QRectF iconRect(x, r.center().y() - iconSize / 2.0, iconSize, iconSize);
    QPen pen(look.content, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (look.spinner) {
        // Angles are in sixteenths of a degree: this arc starts at the top and runs
        // counter-clockwise for three quarters of a circle.
        p.drawArc(iconRect.adjusted(1, 1, -1, -1), 90 * 16, 270 * 16);
    } else if (m_status == u"pending"_s) {
        p.drawEllipse(iconRect.adjusted(1, 1, -1, -1)); // clock
        p.drawLine(iconRect.center(), iconRect.center() + QPointF(0, -iconSize / 3.0));
        p.drawLine(iconRect.center(), iconRect.center() + QPointF(iconSize / 4.0, 0));
    } else {
        // A person with a plus, or with a minus while followed.
        const QRectF head(iconRect.left() + 1, iconRect.top() + 1, iconSize * 0.4, iconSize * 0.4);
        p.drawEllipse(head);
        // The upper half of an ellipse forms the shoulders; its lower half is not drawn.
        p.drawArc(QRectF(iconRect.left(), iconRect.top() + iconSize * 0.5, iconSize * 0.6,
                         iconSize * 0.8),
                  0, 180 * 16);
        const QPointF c(iconRect.right() - iconSize * 0.2, iconRect.top() + iconSize * 0.35);
        p.drawLine(c + QPointF(-iconSize * 0.18, 0), c + QPointF(iconSize * 0.18, 0));
        // The vertical stroke turns the minus into a plus, so it is left out for a followed user.
        if (m_status != u"accepted"_s)
            p.drawLine(c + QPointF(0, -iconSize * 0.18), c + QPointF(0, iconSize * 0.18));
    }
    p.setPen(look.content);
    x += iconSize + 4;
    p.drawText(QRectF(x, r.top(), textWidth + 2, r.height()), Qt::AlignCenter, look.label);
}

} // namespace halvio
