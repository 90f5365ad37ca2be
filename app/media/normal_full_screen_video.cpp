/*
 * Builds a black page that plays a video through a player it does not own, with controls, a menu,
 * a light button and optional bar panels laid out around it. Construction creates the children and
 * ends in layoutOverlays(), which places them by hand and runs again on resize and on a dim
 * toggle. Menu picks arrive in choose(), which calls the callbacks given at construction or
 * toggles the dim state. _toggleDark() keeps the dim layer and the light button visible exactly
 * while m_isDark is true.
 */
#include "app/media/normal_full_screen_video.h"

#include "app/media/media_page_chrome.h"
#include "app/media/small_video_controls.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/navigator.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvio {

NormalFullScreenVideo::NormalFullScreenVideo(media::VideoPlayer* playerController,
                                             std::function<void()> onDownload,
                                             std::function<void()> onShare,
                                             std::function<void()> onTv,
                                             MediaBarBuilder actionBarBuilder,
                                             MediaBarBuilder statsBarBuilder, QWidget* parent)
    : QWidget(parent)
    , m_controller(playerController)
    , m_onDownload(std::move(onDownload))
    , m_onShare(std::move(onShare))
    , m_onTv(std::move(onTv))
    , m_dim(new QWidget(this))
    , m_view(new media::VideoView(this))
    , m_controls(new SmallVideoControls(playerController, {}, this)) {
    setObjectName(QStringLiteral("normal_full_screen_video"));
    MediaPageChrome::makeBlack(this);
    setFocusPolicy(Qt::StrongFocus);
    // The dim layer lies under the video: on the black page only the lightbulb shows it.
    m_dim->setObjectName(QStringLiteral("full_video_dim"));
    // A plain child widget paints its Window colour only with this set; alpha 153 of 255 makes
    // that colour 60 % opaque.
    m_dim->setAutoFillBackground(true);
    QPalette dimPalette = m_dim->palette();
    dimPalette.setColor(QPalette::Window, QColor(0, 0, 0, 153));
    m_dim->setPalette(dimPalette);
    m_dim->hide();
    m_view->setObjectName(QStringLiteral("full_video_view"));
    m_view->setPlayer(playerController);
    connect(m_controls, &SmallVideoControls::playRequested, this, [] {});

    m_menu = MediaPageChrome::moreMenu(
        {{QStringLiteral("download"), QStringLiteral("download"), QStringLiteral("تنزيل الفيديو")},
         {QStringLiteral("share"), QStringLiteral("share"), QStringLiteral("مشاركة الفيديو")},
         {QStringLiteral("tv"), QStringLiteral("tv"), QStringLiteral("عرض الفيديو بشكل كامل")},
         {QStringLiteral("dim"), QStringLiteral("lightbulb"),
          QStringLiteral("تشغيل الإضاءة الخافتة")}},
        QStringLiteral("full_video_more"), [this](const QString& value) { choose(value); }, this);
    m_light = MediaPageChrome::roundButton(QStringLiteral("lightbulb"), 24,
                                           QStringLiteral("full_video_light"), this);
    // Hidden to match m_isDark starting false; once shown, it is a second way to end the dimming
    // besides the menu.
    m_light->hide();
    connect(m_light, &QToolButton::clicked, this, &NormalFullScreenVideo::_toggleDark);

    QWidget* stats = MediaPageChrome::darkPanel(statsBarBuilder, 8, this);
    QWidget* actions = MediaPageChrome::darkPanel(actionBarBuilder, 6, this);
    // Either panel may be null. With both null m_bottom stays null, hasBars() is false and the
    // video gets the full height.
    if (stats || actions) {
        m_bottom = new QWidget(this);
        m_bottom->setObjectName(QStringLiteral("full_video_bars"));
        auto* column = new QVBoxLayout(m_bottom);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(8);
        for (QWidget* panel : {stats, actions})
            if (panel) {
                panel->setParent(m_bottom);
                column->addWidget(panel);
            }
    }
    // Has to come after the menu and light button are assigned, because layoutOverlays()
    // dereferences both.
    layoutOverlays();
}

void NormalFullScreenVideo::choose(const QString& value) {
    // A known value whose callback is empty matches none of the later branches, so it does
    // nothing, as does an unknown value.
    if (value == QLatin1String("download") && m_onDownload)
        m_onDownload();
    else if (value == QLatin1String("share") && m_onShare)
        m_onShare();
    else if (value == QLatin1String("tv") && m_onTv)
        m_onTv();
    else if (value == QLatin1String("dim"))
        _toggleDark();
}

void NormalFullScreenVideo::_toggleDark() {
    m_isDark = !m_isDark;
    m_dim->setVisible(m_isDark);
    m_light->setVisible(m_isDark);
    layoutOverlays();
}

void NormalFullScreenVideo::layoutOverlays() {
    m_dim->setGeometry(rect());
    const int bars = m_bottom ? m_bottom->sizeHint().height() : 0;
    // The bars keep their hinted height and the video takes the rest: 800 high with 120 of bars
    // gives a 680 high video and bars starting at y 680. The clamp stops a negative height when
    // the page is shorter than its bars.
    m_view->setGeometry(0, 0, width(), qMax(0, height() - bars));
    m_controls->setGeometry(m_view->geometry());
    if (m_bottom)
        m_bottom->setGeometry(0, height() - bars, width(), bars);
    m_menu->move(16, 16);
    m_light->move(width() - 16 - m_light->width(), 16);
    // Menu and light button go above the controls, which cover the whole video and would otherwise
    // take their clicks.
    m_dim->lower();
    m_menu->raise();
    m_light->raise();
}

void NormalFullScreenVideo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void NormalFullScreenVideo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && Navigator::maybeOf(this))
        Navigator::of(this).pop();
    else
        QWidget::keyPressEvent(event);
}

} // namespace halvio
