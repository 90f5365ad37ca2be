/*
 * Drives the whole fan from one number between 0 and 1. _toggle() aims the animation at the other
 * end, its steps call apply(), and apply() derives positions, sizes, opacity, visibility and the
 * mask from that number. The animation starts from m_value, so a click in mid-motion turns it
 * round without a jump. The children passed in become child widgets of the button and must not be
 * null.
 */
#include "app/composer/drafts/expandable_fab.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <numbers>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kMainSize = 40;

// Draws the icon turned by `turn` radians around its centre. The pixel ratio is set before
// painting and the centre is taken in device-independent size, so the icon stays centred on dense
// screens. `open` alone picks the picture, whatever the angle.
QIcon fabIcon(bool open, qreal turn, const QColor& color) {
    QPixmap base = Icons::pixmap(open ? u"close"_s : u"add_circle_outline"_s, color, 20);
    QPixmap turned(base.size());
    turned.setDevicePixelRatio(base.devicePixelRatio());
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = base.deviceIndependentSize();
    painter.translate(logical.width() / 2, logical.height() / 2);
    painter.rotate(turn * 180.0 / std::numbers::pi);
    painter.translate(-logical.width() / 2, -logical.height() / 2);
    painter.drawPixmap(0, 0, base);
    return QIcon(turned);
}

} // namespace

// Three children give 3 * 48 + 56 = 200 pixels.
int ExpandableFab::boxHeight(int childCount) {
    return childCount * 48 + 56;
}

// Child 0 stands at 64, which leaves 16 pixels above the main button, whose top is at 40 + 8 = 48.
int ExpandableFab::childLift(int index) {
    return 56 * index + 64;
}

qreal ExpandableFab::childProgress(int index, qreal t) {
    const qreal begin = std::clamp(0.05 * index, 0.0, 1.0);
    const qreal end = std::clamp(0.05 * index + 0.5, 0.0, 1.0);
    // From index 20 on both ends are clamped to 1 and the division below would be by zero; such a
    // child appears at t = 1.
    if (end <= begin)
        return t >= end ? 1.0 : 0.0;
    const qreal local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
}

ExpandableFab::ExpandableFab(QList<QWidget*> children, int durationMs, QWidget* parent)
    : QWidget(parent)
    , m_children(std::move(children))
    , m_duration(durationMs) {
    setObjectName(u"expandable_fab"_s);
    // Children stand above the box when they need the room.
    setAttribute(Qt::WA_TranslucentBackground);
    for (QWidget* child : std::as_const(m_children)) {
        child->setParent(this);
        // apply() fades the child through this effect. The child owns it, and setting it replaces
        // an effect the child already had.
        auto* effect = new QGraphicsOpacityEffect(child);
        child->setGraphicsEffect(effect);
    }
    m_main = new QToolButton(this);
    m_main->setObjectName(u"expandable_fab_main"_s);
    m_main->setFixedSize(kMainSize, kMainSize);
    m_main->setIconSize({20, 20});
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setStyleSheet(u"QToolButton{background:%1;border:none;border-radius:%2px;}"_s.arg(
        ThemeData::of(this).colors.primary.name(), QString::number(kMainSize / 2)));
    connect(m_main, &QToolButton::clicked, this, &ExpandableFab::_toggle);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { apply(v.toReal()); });
    // The size is fixed before the first apply(), which places everything from width() and
    // height().
    setFixedSize(kWidth, boxHeight(int(m_children.size())));
    apply(0);
}

QSize ExpandableFab::sizeHint() const {
    return {kWidth, boxHeight(int(m_children.size()))};
}

void ExpandableFab::_toggle() {
    // From where the running animation stands, towards the other end.
    m_animation->stop();
    {
        // Changing the ends of a stopped animation reports its value at the old end time.
        const QSignalBlocker quiet(m_animation);
        // m_open still means the state being left here. Clicked at 0.4 while opening with a
        // duration of 250, the ends become 0.4 and 0 and the time 0.4 * 250 = 100 ms, so the pace
        // stays the same.
        m_animation->setStartValue(m_value);
        m_animation->setEndValue(m_open ? 0.0 : 1.0);
        const qreal remaining = m_open ? m_value : 1.0 - m_value;
        // A second click before m_value has moved leaves no distance to cover; 1 ms still gives
        // the animation a length.
        m_animation->setDuration(std::max(1, int(remaining * m_duration)));
        m_animation->setCurrentTime(0);
    }
    m_open = !m_open;
    m_animation->start();
    // Shows the icon for the new m_open at once, without waiting for a step of the animation.
    apply(m_value);
}

void ExpandableFab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    apply(m_value);
}

void ExpandableFab::apply(qreal value) {
    m_value = value;
    const int h = height();
    m_main->move((width() - kMainSize) / 2, h - kMainSize - 8);
    m_main->setIcon(
        fabIcon(m_open, value * 0.75 * std::numbers::pi, ThemeData::of(this).colors.onPrimary));
    for (int i = 0; i < m_children.size(); ++i) {
        QWidget* child = m_children.at(i);
        const qreal p = childProgress(i, value);
        const QSize full =
            child->sizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
        // Grows from nothing; a child of fixed size keeps its size and only fades.
        const QSize wanted(std::max(1, int(full.width() * p)), std::max(1, int(full.height() * p)));
        child->resize(wanted);
        // Read back, since the child's own size limits may have overruled the wanted size, and
        // centring needs the real one.
        const QSize size = child->size();
        // The lift is measured to the child's lower edge, so a growing child extends upwards from
        // a fixed line.
        child->move((width() - size.width()) / 2, h - childLift(i) - size.height());
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect()))
            effect->setOpacity(p);
        child->setVisible(p > 0);
    }
    // Closed, only the round button is there: the empty box its entries open into neither
    // hides nor takes the clicks of what lies under it.
    if (value <= 0)
        setMask(QRegion(m_main->geometry(), QRegion::Ellipse));
    else
        clearMask();
}

} // namespace halvio
