/*
 * Shows one picture loaded from an address and paints according to its state: empty, loading,
 * ready or error. setUrl() starts a load, the loader's answer fills m_image or m_error, and
 * setState() drives the shimmer, the fades and the signal. m_scaled caches the picture for the
 * current size and fit; whatever makes it stale clears it, and paintEvent() builds it again. With
 * fades on, m_previous holds the old picture beneath the new one until the fade ends.
 */
#include "platform/ui/network_image.h"

#include "platform/ui/icons.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/shimmer.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace halvio {

NetworkImage::NetworkImage(QWidget* parent)
    : QWidget(parent)
    , m_shimmer(new Shimmer(this)) {
    setObjectName(QStringLiteral("networkImage"));
    m_shimmer->hide();
}

NetworkImage::NetworkImage(const QUrl& url, QWidget* parent)
    : NetworkImage(parent) {
    setUrl(url);
}

NetworkImage::~NetworkImage() = default;

void NetworkImage::setUrl(const QUrl& url) {
    // The same address is ignored, except after an error, when setting it again retries the load.
    if (url == m_url && m_state != State::Error)
        return;
    m_url = url;
    // While a load is still running, m_previous stays as it was: going from A to B and quickly on
    // to C keeps A on screen.
    if (!m_fades)
        m_previous = {};
    else if (m_state == State::Ready)
        m_previous = m_scaled;
    m_image = {};
    m_scaled = {};
    m_error.clear();
    // Raised before the empty check, so clearing the address also discards a load still under way.
    const quint64 generation = ++m_generation;
    if (url.isEmpty()) {
        setState(State::Empty);
        return;
    }
    // Loading is set before load() is called, so an answer given during that call would not be
    // overwritten.
    setState(State::Loading);
    // The loader calls back only while this widget lives; the generation drops answers for an
    // address that was replaced meanwhile.
    ImageLoader::instance().load(url, this,
                                 [this, generation](const QImage& image, const QString& error) {
                                     if (generation != m_generation)
                                         return;
                                     m_image = image;
                                     m_error = error;
                                     m_scaled = {};
                                     setState(image.isNull() ? State::Error : State::Ready);
                                 });
}

void NetworkImage::setFit(Fit fit) {
    m_fit = fit;
    m_scaled = {};
    update();
}

// Corners are cut by a clip at paint time, so m_scaled stays valid; the shimmer needs the same
// shape as the picture.
void NetworkImage::setCornerRadius(qreal radius) {
    m_radius = radius;
    m_shimmer->setRadius(radius);
    update();
}

void NetworkImage::setCircle(bool circle) {
    m_circle = circle;
    m_shimmer->setCircle(circle);
    update();
}

void NetworkImage::setFades(bool fades) {
    m_fades = fades;
    // The animations and the effect are made once and kept when fading is turned off. Before that
    // they are null, so startFades() must run only with m_fades set.
    if (!fades || m_imageFade)
        return;
    m_imageFade = new QVariantAnimation(this);
    m_imageFade->setDuration(300);
    m_imageFade->setEasingCurve(QEasingCurve::InQuad);
    connect(m_imageFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_imageOpacity = value.toReal();
        update();
    });
    // The new picture is now fully opaque, so the old one beneath it can go.
    connect(m_imageFade, &QVariantAnimation::finished, this, [this] {
        m_previous = {};
        update();
    });
    m_shimmerOpacity = new QGraphicsOpacityEffect(m_shimmer);
    m_shimmerOpacity->setOpacity(1);
    m_shimmer->setGraphicsEffect(m_shimmerOpacity);
    m_shimmerFade = new QVariantAnimation(this);
    connect(m_shimmerFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_shimmerOpacity->setOpacity(value.toReal()); });
    connect(m_shimmerFade, &QVariantAnimation::finished, this, [this] {
        // A fade-in ends here as well, and then the shimmer must stay while the load goes on.
        if (m_state != State::Loading)
            m_shimmer->hide();
    });
}

void NetworkImage::startFades(State state) {
    m_shimmerFade->stop();
    if (state == State::Loading && m_previous.isNull()) {
        m_shimmerFade->setDuration(200);
        m_shimmerFade->setEasingCurve(QEasingCurve::Linear);
        m_shimmerFade->setStartValue(0.0);
        m_shimmerFade->setEndValue(1.0);
        m_shimmer->setVisible(true);
        m_shimmerFade->start();
    } else if (state == State::Ready) {
        // The placeholder, if any, leaves slowly under the picture coming in.
        m_shimmerFade->setDuration(1000);
        m_shimmerFade->setEasingCurve(QEasingCurve::OutQuad);
        // Starts from the opacity reached so far: a load that ends 100 ms into the 200 ms fade-in
        // fades out from 0.5, without a flash.
        m_shimmerFade->setStartValue(m_shimmerOpacity->opacity());
        m_shimmerFade->setEndValue(0.0);
        m_shimmerFade->start();
        m_imageFade->stop();
        m_imageFade->setStartValue(0.0);
        m_imageFade->setEndValue(1.0);
        // Set at once so that no repaint shows the new picture at the full opacity left by an
        // earlier fade.
        m_imageOpacity = 0;
        m_imageFade->start();
    } else {
        // Loading over the old picture needs no placeholder; an error or nothing drops both.
        if (state != State::Loading)
            m_previous = {};
        m_shimmer->hide();
    }
}

void NetworkImage::setAspectRatio(qreal ratio) {
    m_aspect = ratio;
    updateGeometry();
}

QSize NetworkImage::sizeHint() const {
    // A ratio of 2 gives a hint of 200 by 100; zero or less means no ratio is set.
    if (m_aspect > 0)
        return {200, heightForWidth(200)};
    return {48, 48};
}

int NetworkImage::heightForWidth(int width) const {
    return m_aspect > 0 ? qRound(width / m_aspect) : QWidget::heightForWidth(width);
}

void NetworkImage::setState(State state) {
    const bool loading = state == State::Loading;
    m_shimmer->setGeometry(rect());
    // Compared before m_state is overwritten. A new address set during a load goes from Loading to
    // Loading, which repaints but restarts no fade and emits nothing.
    const bool changed = state != m_state;
    m_state = state;
    if (m_fades && changed)
        startFades(state);
    else if (!m_fades)
        m_shimmer->setVisible(loading);
    update();
    if (changed)
        Q_EMIT stateChanged(state);
}

void NetworkImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_shimmer->setGeometry(rect());
    // m_previous is not rebuilt, as its source image is gone; it stays centred at its old size.
    m_scaled = {};
}

QPainterPath NetworkImage::clipPath() const {
    QPainterPath path;
    const QRectF r(rect());
    if (m_circle) {
        // The circle takes the shorter side and ignores the radius: in 200 by 120 it is 120 wide
        // and spans x from 40 to 160.
        const qreal side = qMin(r.width(), r.height());
        path.addEllipse(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
    } else if (m_radius > 0) {
        path.addRoundedRect(r, m_radius, m_radius);
    } else {
        path.addRect(r);
    }
    return path;
}

void NetworkImage::paintEvent(QPaintEvent*) {
    // The shimmer, a child widget, covers the loading state by itself, and an empty widget stays
    // transparent.
    if ((m_state == State::Loading || m_state == State::Empty) && m_previous.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(clipPath());
    if (m_state == State::Error) {
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        p.fillRect(rect(), dark ? QColor(0x3A, 0x3B, 0x3C) : QColor(0xE4, 0xE6, 0xEA));
        // A third of the shorter side, within 12 to 48: 90 by 60 gives 20, while 300 by 300 would
        // give 100 and is held to 48.
        const int side = qBound(12, qMin(width(), height()) / 3, 48);
        const QPixmap icon = Icons::pixmap(
            QStringLiteral("broken_image"),
            dark ? QColor(0xB0, 0xB3, 0xB8) : QColor(0x65, 0x67, 0x6B), side, devicePixelRatioF());
        p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), icon);
        return;
    }
    // Centred: cover crops the overflow equally on both sides, contain leaves equal bands.
    const auto drawCentred = [&](const QPixmap& pixmap) {
        // Pixmap sizes are in device pixels, so 320 pixels at a ratio of 2 show as 160. In a
        // widget 100 wide the drawing then starts at -30.
        const QSizeF shown = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        p.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                     pixmap);
    };
    if (!m_previous.isNull())
        drawCentred(m_previous);
    if (m_state != State::Ready)
        return;
    const qreal dpr = devicePixelRatioF();
    // Scaling to device pixels keeps the picture sharp on dense screens: 100 by 50 at a ratio of 2
    // needs 200 by 100.
    const QSize target = (QSizeF(size()) * dpr).toSize();
    if (m_scaled.isNull() && !target.isEmpty()) {
        // Scaled from the full image, so repeated resizes lose no quality. For a 400 by 300 image
        // and a 200 by 100 target, Cover gives 200 by 150 and Contain 133 by 100.
        const QImage scaled = m_image.scaled(
            target, m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
        m_scaled = QPixmap::fromImage(scaled);
        m_scaled.setDevicePixelRatio(dpr);
    }
    if (m_scaled.isNull())
        return;
    // Set after the old picture is drawn, so that one stays opaque while the new one fades in over
    // it.
    p.setOpacity(m_fades ? m_imageOpacity : 1.0);
    drawCentred(m_scaled);
}

} // namespace halvio
