/*
 * Shows the loss and return of the connection as a bar over the wrapped page. The notifier in
 * OfflineService calls _onConnectivityChanged(), which slides the bar in through showBar() or,
 * once online again, recolours it through setBarState() and starts the hide timer. A single
 * animation value between 0 and 1 drives both place and opacity in layoutBar(). That method needs
 * the bar to exist, so setBarState() makes it before a slide can start.
 */
#include "app/offline/connectivity_banner.h"

#include "app/offline/offline_queue_service.h"
#include "app/offline/offline_service.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QColor kLost(0xC6, 0x28, 0x28);
const QColor kRestored(0x2E, 0x7D, 0x32);
constexpr int kBarHeight = 26;

namespace watch_start {
bool held = false;
bool asked = false;

// While held, a request is only noted; however many banners ask, releaseWatch() makes one start
// for them.
void start() {
    if (held) {
        asked = true;
        return;
    }
    spawn(OfflineService::instance().initialize(), u"connectivity watch"_s);
}
} // namespace watch_start
} // namespace

void ConnectivityBanner::holdWatch() {
    watch_start::held = true;
}

void ConnectivityBanner::releaseWatch() {
    // Cleared before the start below, since start() would otherwise only note the request again.
    // The exchange resets the flag too, so a second release starts nothing.
    watch_start::held = false;
    if (std::exchange(watch_start::asked, false))
        watch_start::start();
}

ConnectivityBanner::ConnectivityBanner(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_child(child) {
    setObjectName(u"connectivityBanner"_s);
    // around() passes no child here: it builds the page afterwards, with the banner as its parent.
    if (m_child)
        m_child->setParent(this);

    m_ctrl = new QVariantAnimation(this);
    m_ctrl->setDuration(350);
    m_ctrl->setStartValue(0.0);
    m_ctrl->setEndValue(1.0);
    connect(m_ctrl, &QVariantAnimation::valueChanged, this, [this] { layoutBar(); });
    // Slides in both directions end here, but only the backward one leaves the bar out of sight. A
    // slide stopped half way by showBar() does not emit finished, so it cannot hide the bar being
    // shown again.
    connect(m_ctrl, &QVariantAnimation::finished, this, [this] {
        if (m_ctrl->direction() == QAbstractAnimation::Backward) {
            m_barShown = false;
            m_bar->hide();
        }
    });

    m_colour = new QVariantAnimation(this);
    m_colour->setDuration(300);
    connect(m_colour, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        QPalette p = m_bar->palette();
        p.setColor(QPalette::Window, v.value<QColor>());
        m_bar->setPalette(p);
    });

    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(3000);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // A backward start begins at the end of the duration, so the value runs from 1 down to 0
        // and the bar moves up.
        m_ctrl->setDirection(QAbstractAnimation::Backward);
        m_ctrl->setEasingCurve(QEasingCurve::OutCubic);
        m_ctrl->start();
    });

    OfflineService& service = OfflineService::instance();
    watch_start::start();
    m_lastOffline = service.isOffline.value();
    m_listener =
        service.isOffline.listen(this, [this](bool offline) { _onConnectivityChanged(offline); });
    // A page opened while offline gets its bar in place at once, without the slide.
    if (m_lastOffline)
        showBar(false, false);
    connect(&OfflineQueueService::instance(), &OfflineQueueService::entryDropped, this,
            [this](const QJsonObject& action, const QString&) {
                showSnackBar(this, droppedActionText(action));
            });
}

// Most pages never show the bar: it is made the first time it shows.
void ConnectivityBanner::makeBar() {
    if (m_bar)
        return;
    m_bar = new QWidget(this);
    m_bar->setObjectName(u"connectivityBar"_s);
    // The bar's colour is the palette's Window role, which a plain child widget fills in only with
    // this set.
    m_bar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    m_icon = new QLabel(m_bar);
    m_text = new QLabel(m_bar);
    m_text->setObjectName(u"connectivityBarText"_s);
    QFont font = m_text->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    m_text->setFont(font);
    row->addStretch();
    row->addWidget(m_icon);
    row->addWidget(m_text);
    row->addStretch();
    m_fade = new QGraphicsOpacityEffect(m_bar);
    m_bar->setGraphicsEffect(m_fade);
    m_bar->hide();
}

// The three types the queue can replay have their own message; a missing or different type gets
// the general one.
QString ConnectivityBanner::droppedActionText(const QJsonObject& action) {
    const QString type = action.value(u"type"_s).toString();
    if (type == u"like"_s)
        return u"تعذر حفظ إعجاب سجلته أثناء انقطاع الاتصال، فقد رفضه الخادم"_s;
    if (type == u"comment"_s)
        return u"تعذر نشر تعليق كتبته أثناء انقطاع الاتصال، فقد رفضه الخادم"_s;
    if (type == u"share"_s)
        return u"تعذر نشر مشاركة قمت بها أثناء انقطاع الاتصال، فقد رفضها الخادم"_s;
    return u"تعذر تنفيذ إجراء قمت به أثناء انقطاع الاتصال، فقد رفضه الخادم"_s;
}

ConnectivityBanner::~ConnectivityBanner() {
    m_hideTimer.stop();
    OfflineService::instance().isOffline.unlisten(m_listener);
}

void ConnectivityBanner::setBarState(bool restored) {
    makeBar();
    const QColor target = restored ? kRestored : kLost;
    m_restored = restored;
    m_icon->setPixmap(
        Icons::pixmap(restored ? u"wifi"_s : u"wifi_off"_s, Qt::white, 13, devicePixelRatioF()));
    m_text->setText(restored ? u"تم استعادة الاتصال بالانترنت"_s : u"لقد انقطع الاتصال بالتطبيق"_s);
    // White on the red and the green bar; the application sheet's text colour would override
    // a palette.
    m_text->setStyleSheet(u"color: %1;"_s.arg(QColor(Qt::white).name()));
    const QColor current = m_bar->palette().color(QPalette::Window);
    // Fades only a bar that is on screen in another colour; otherwise the colour is set at once. A
    // fade cut short goes on from the colour it had reached, because that was read before the
    // stop.
    if (!m_bar->isVisible() || current == target) {
        m_colour->stop();
        QPalette p = m_bar->palette();
        p.setColor(QPalette::Window, target);
        m_bar->setPalette(p);
    } else {
        m_colour->stop();
        m_colour->setStartValue(current);
        m_colour->setEndValue(target);
        m_colour->start();
    }
}

void ConnectivityBanner::showBar(bool restored, bool animate) {
    setBarState(restored);
    m_barShown = true;
    m_bar->show();
    m_bar->raise();
    m_ctrl->stop();
    m_ctrl->setDirection(QAbstractAnimation::Forward);
    m_ctrl->setEasingCurve(QEasingCurve::OutCubic);
    if (animate) {
        // Placed where the slide starts: a hidden bar is not laid out on resizes.
        layoutBar();
        m_ctrl->start();
    } else {
        // Jumps the stopped animation to its end value of 1, so the layout that follows puts the
        // bar fully in place.
        m_ctrl->setCurrentTime(m_ctrl->duration());
        layoutBar();
    }
}

void ConnectivityBanner::_onConnectivityChanged(bool offline) {
    if (offline == m_lastOffline)
        return;
    // A loss within the 3 seconds of the green bar must cancel the pending hide: restored at 0 s
    // and lost at 2 s, the bar would otherwise slide away at 3 s while offline.
    m_hideTimer.stop();
    m_lastOffline = offline;
    if (offline) {
        showBar(false, true);
    } else {
        // The bar is already down from the loss, so only its colour, icon and text change before
        // the timer hides it.
        setBarState(true);
        m_hideTimer.start();
    }
}

void ConnectivityBanner::layoutBar() {
    const double t = m_ctrl->currentValue().toDouble();
    // Taller when the text size grows.
    const int h = std::max(kBarHeight, m_bar->sizeHint().height());
    // With a height of 26, t = 0 gives y = -26, just above the edge, and t = 1 gives 0. Half way
    // through the time the slide in has t = 0.875 from its easing, so y = int(-3.25) = -3.
    m_bar->setGeometry(0, int((t - 1.0) * h), width(), h);
    m_fade->setOpacity(t);
}

void ConnectivityBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
    // Measuring the hidden bar's text would make its font's engine before the first frame, for
    // a bar most starts never show; showBar() places it.
    if (m_bar && !m_bar->isHidden())
        layoutBar();
}

} // namespace halvio
