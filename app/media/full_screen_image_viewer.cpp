/*
 * Pages through a list of picture URLs in a stacked widget, with controls laid over it. The
 * constructor fills the stack with one empty widget per URL. From there setCurrentIndex makes each
 * change of picture: it has page() build the view, shows it, rewrites the position chip and lays
 * the page out. Signals of a view come back here, where a tap toggles the controls, a double tap
 * toggles the zoom and a swipe goes to turnForSwipe. An empty URL list is allowed and leaves the
 * stack empty.
 */
#include "app/media/full_screen_image_viewer.h"

#include "app/media/media_page_chrome.h"
#include "app/media/send_in_chat_dialog.h"
#include "platform/media/zoom_image_view.h"
#include "platform/ui/spawn.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace halvio {

FullScreenImageViewer::FullScreenImageViewer(const QStringList& imageUrls, int initialIndex,
                                             MediaPageParts parts, QWidget* parent)
    : FullScreenImageHost(QStringLiteral("full_screen_image_viewer"), parent)
    , m_urls(imageUrls)
    , m_chats(parts.chats)
    , m_pages(new QStackedWidget(this))
    , m_bottom(new QWidget(this))
    , m_position(MediaPageChrome::positionChip(140, QFont::DemiBold, 12,
                                               QStringLiteral("image_viewer_position"), m_bottom))
    , m_fade(new QVariantAnimation(this)) {
    // Stack positions must equal URL indexes from the start, because page() looks up the widget it
    // replaces by index.
    for (int i = 0; i < m_urls.size(); ++i)
        m_pages->addWidget(new QWidget(m_pages)); // stand-ins until a page is first shown

    m_close = MediaPageChrome::roundButton(QStringLiteral("close"), 26,
                                           QStringLiteral("image_viewer_close"), this);
    connect(m_close, &QToolButton::clicked, this, &FullScreenImageViewer::leave);
    m_menu = MediaPageChrome::moreMenu(
        MediaPageChrome::imageMenuItems(true), QStringLiteral("image_viewer_more"),
        [this](const QString& value) { chooseMenu(value); }, this);

    m_bottom->setObjectName(QStringLiteral("image_viewer_bottom"));
    auto* column = new QVBoxLayout(m_bottom);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(8);
    QPalette white = m_position->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_position->setPalette(white);
    column->addWidget(m_position, 0, Qt::AlignHCenter);
    // A null panel is left out, so the column shrinks to the rows there are.
    for (QWidget* panel : {MediaPageChrome::darkPanel(parts.statsBar, 8, m_bottom),
                           MediaPageChrome::darkPanel(parts.actionBar, 6, m_bottom)})
        if (panel)
            column->addWidget(panel);

    // One effect on the container fades the chip and the panels together. m_bottom owns it, and
    // toggleControls fetches it from there without a null check.
    auto* opacity = new QGraphicsOpacityEffect(m_bottom);
    opacity->setOpacity(1.0);
    m_bottom->setGraphicsEffect(opacity);
    m_fade->setDuration(180);
    connect(m_fade, &QVariantAnimation::valueChanged, opacity,
            [opacity](const QVariant& v) { opacity->setOpacity(v.toReal()); });

    // Clamped first, so 7 with five pictures opens the last one, 4. With no pictures it becomes 0,
    // which setCurrentIndex turns down.
    setCurrentIndex(qBound(0, initialIndex, qMax(0, count() - 1)));
}

void FullScreenImageViewer::chooseMenu(const QString& value) {
    // With no pictures m_currentIndex is still 0, and reading the list at 0 would be out of range.
    if (count() == 0)
        return;
    const QString url = m_urls.at(m_currentIndex);
    if (value == QLatin1String("save"))
        spawn(saveImage(url, QStringLiteral("فشل في حفظ الصورة"), {}),
              QStringLiteral("save image"));
    else if (value == QLatin1String("send"))
        SendInChatDialog::open(this, url, {.directory = m_chats});
}

QString FullScreenImageViewer::positionText() const {
    return QString::number(m_currentIndex + 1) + QStringLiteral(" / ") + QString::number(count());
}

media::ZoomImageView* FullScreenImageViewer::page(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    if (auto* view = m_views.value(index))
        return view;
    auto* view = new media::ZoomImageView(QUrl(m_urls.at(index)), m_pages);
    view->setObjectName(QStringLiteral("image_viewer_page_%1").arg(index));
    view->setFit(media::ZoomImageView::Fit::Contain);
    view->setScaleRange(1.0, 4.0);
    connect(view, &media::ZoomImageView::tapped, this, &FullScreenImageViewer::toggleControls);
    connect(view, &media::ZoomImageView::doubleTapped, this,
            [this, index] { _onDoubleTap(index); });
    connect(view, &media::ZoomImageView::swiped, this, &FullScreenImageViewer::turnForSwipe);
    QWidget* standIn = m_pages->widget(index);
    m_pages->insertWidget(index, view);
    m_pages->removeWidget(standIn);
    standIn->deleteLater();
    // Later calls get this same view from the hash, which is why its zoom survives paging.
    m_views.insert(index, view);
    return view;
}

// An index out of range is ignored, so turnBy from the first or last picture outwards changes
// nothing.
void FullScreenImageViewer::setCurrentIndex(int index) {
    if (index < 0 || index >= count())
        return;
    m_currentIndex = index;
    m_pages->setCurrentWidget(page(index));
    m_position->setText(positionText());
    layoutContent();
}

void FullScreenImageViewer::_onDoubleTap(int index) {
    media::ZoomImageView* view = page(index);
    if (!view)
        return;
    // Zoomed (by a pinch too) goes back to fit; otherwise 2.5 from the top-left corner.
    view->setZoom(view->zoomScale() > 1.001 ? QTransform() : QTransform::fromScale(2.5, 2.5));
}

void FullScreenImageViewer::toggleControls() {
    m_controlsVisible = !m_controlsVisible;
    m_close->setVisible(m_controlsVisible);
    m_menu->setVisible(m_controlsVisible);
    // The fade starts from the opacity reached so far. A second tap halfway through the 180 ms
    // turns back from about 0.5 instead of jumping.
    m_fade->stop();
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(m_bottom->graphicsEffect());
    m_fade->setStartValue(opacity->opacity());
    m_fade->setEndValue(m_controlsVisible ? 1.0 : 0.0);
    m_fade->start();
    // At opacity 0 the bottom block is still a visible widget, so it has to let taps through to
    // the picture; otherwise the tap that brings the controls back would be lost there.
    m_bottom->setAttribute(Qt::WA_TransparentForMouseEvents, !m_controlsVisible);
}

void FullScreenImageViewer::layoutContent() {
    m_pages->setGeometry(rect());
    m_close->move(12, 16);
    m_menu->move(68, 16);
    // The block takes the height it asks for and sits on the lower edge: 100 high on an 800 page,
    // it starts at 700. The stack fills the whole page, so the controls are raised over it
    // afterwards.
    const int h = m_bottom->sizeHint().height();
    m_bottom->setGeometry(12, height() - h, qMax(0, width() - 24), h);
    m_bottom->raise();
    m_close->raise();
    m_menu->raise();
}

} // namespace halvio
