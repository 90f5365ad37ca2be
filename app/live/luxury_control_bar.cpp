/*
 * Lays out seven tool buttons for the TV page on a painted, rounded bar. Clicks run the callbacks
 * handed over in Actions, and the bar itself keeps no playing or muted state. That state comes in
 * through setState, which swaps two icons, so a click on play or mute changes no icon until
 * setState is called.
 */
#include "app/live/luxury_control_bar.h"

#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Shared look of the 40x40 icon buttons; the pill and the larger play button are set up by hand.
QToolButton* small(const QString& name, const QString& icon, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(40, 40);
    b->setIconSize(QSize(24, 24));
    b->setIcon(Icons::icon(icon, Qt::white, 24));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

LuxuryControlBar::LuxuryControlBar(Actions actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"tvControlBar"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    const QColor primary = palette().color(QPalette::Highlight);
    auto* pill = new QToolButton(this);
    pill->setObjectName(u"tvChannelsPill"_s);
    pill->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pill->setIcon(Icons::icon(u"menu"_s, primary, 20));
    pill->setText(u"القنوات"_s);
    pill->setAutoRaise(true);
    QPalette pp = pill->palette();
    pp.setColor(QPalette::ButtonText, primary);
    pill->setPalette(pp);
    auto* prev = small(u"tvPrevious"_s, u"skip_previous"_s, u"السابق"_s, this);
    auto* next = small(u"tvNext"_s, u"skip_next"_s, u"التالي"_s, this);
    m_play = new QToolButton(this);
    m_play->setObjectName(u"tvPlayPause"_s);
    m_play->setFixedSize(52, 52);
    m_play->setIconSize(QSize(30, 30));
    m_play->setAutoRaise(true);
    auto* full = small(u"tvFullscreen"_s, u"fullscreen"_s, u"ملء الشاشة"_s, this);
    auto* reload = small(u"tvReload"_s, u"refresh"_s, u"إعادة التحميل"_s, this);
    m_mute = small(u"tvMute"_s, u"volume_up"_s, u"كتم الصوت"_s, this);
    // Each callback is copied into its button's handler, so it outlives the constructor's
    // argument. An empty one makes the click do nothing.
    const auto bind = [this](QToolButton* b, std::function<void()> fn) {
        connect(b, &QToolButton::clicked, this, [fn] {
            if (fn)
                fn();
        });
    };
    bind(pill, actions.openDrawer);
    bind(prev, actions.previous);
    bind(next, actions.next);
    bind(m_play, actions.playPause);
    bind(full, actions.fullscreen);
    bind(reload, actions.reload);
    bind(m_mute, actions.mute);
    row->addWidget(pill);
    for (QWidget* w : {static_cast<QWidget*>(prev), static_cast<QWidget*>(next),
                       static_cast<QWidget*>(m_play), static_cast<QWidget*>(full),
                       static_cast<QWidget*>(reload), static_cast<QWidget*>(m_mute)}) {
        // A stretch before each button after the pill shares out the spare width: with 60 pixels
        // to spare, each of the six gets 10.
        row->addStretch(1);
        row->addWidget(w);
    }
    // Gives m_play its first icon, as none is set above.
    setState(false, false);
}

void LuxuryControlBar::setState(bool playing, bool muted) {
    m_play->setIcon(Icons::icon(playing ? u"pause"_s : u"play_arrow"_s, Qt::white, 30));
    m_mute->setIcon(Icons::icon(muted ? u"volume_off"_s : u"volume_up"_s, Qt::white, 24));
}

void LuxuryControlBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x1E, 0x24));
    p.drawRoundedRect(rect(), 16, 16);
    // The main button's disc, in the theme's primary colour.
    p.setBrush(palette().color(QPalette::Highlight));
    // The buttons are child widgets and paint over this disc; the fixed 52x52 size makes the
    // ellipse a circle.
    p.drawEllipse(m_play->geometry());
}

} // namespace halvio
