/*
 * Paints a round avatar whose face is a loaded picture, initials, a default picture or a gender
 * sign, with a glow and a ring when there is a story. The constructor and setValues() store the
 * inputs, and loadPicture() fills m_image, m_failed and m_imageOpacity, either at once or through
 * a later loader callback. face() derives what to paint from these fields each time it is asked,
 * so no separate state has to be kept in step. The looping m_ctrl animation feeds ringStrength()
 * and triggers repaints, and updatePulse() decides when it runs.
 */
#include "app/profiles/identity/glowing_avatar.h"

#include "app/profiles/identity/avatar_painting.h"
#include "platform/ui/image_loader.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

int outerSide(int radius) {
    // The extra 0.06 leaves a margin of 0.06 × radius on each side of the disc. Radius 20 gives
    // 42.4, rounded up to 43, so the disc keeps at least its full 40 pixels.
    return int(std::ceil(2.0 * radius * 1.06));
}

} // namespace

GlowingAvatar::GlowingAvatar(const QString& address, const QString& initials, int radius,
                             bool hasStory, const QString& gender, QWidget* parent)
    : QWidget(parent)
    , m_address(address.trimmed())
    , m_initials(initials)
    , m_radius(std::max(1, radius))
    , m_hasStory(hasStory)
    , m_gender(gender)
    , m_ctrl(new QVariantAnimation(this)) {
    setObjectName(u"glowingAvatar"_s);
    setFixedSize(outerSide(m_radius), outerSide(m_radius));
    // Two seconds forwards and two back, without end.
    m_ctrl->setStartValue(0.0);
    // The peak sits at half time and both ends are 0, so one loop passes into the next without a
    // jump.
    m_ctrl->setKeyValueAt(0.5, 1.0);
    m_ctrl->setEndValue(0.0);
    m_ctrl->setDuration(4000);
    m_ctrl->setLoopCount(-1);
    connect(m_ctrl, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    loadPicture();
    updatePulse();
}

GlowingAvatar::~GlowingAvatar() {
    m_ctrl->stop();
}

void GlowingAvatar::setValues(const QString& address, const QString& initials, bool hasStory,
                              const QString& gender) {
    const QString trimmed = address.trimmed();
    // Compared after trimming, so added spaces do not count as a new address. A change of name,
    // story or gender alone keeps the loaded picture and its running fade.
    const bool newAddress = trimmed != m_address;
    m_address = trimmed;
    m_initials = initials;
    m_hasStory = hasStory;
    m_gender = gender;
    if (newAddress)
        loadPicture();
    updatePulse();
    update();
}

QSize GlowingAvatar::sizeHint() const {
    return {outerSide(m_radius), outerSide(m_radius)};
}

bool GlowingAvatar::isPulsing() const {
    return m_ctrl->state() == QAbstractAnimation::Running;
}

qreal GlowingAvatar::ringStrength() const {
    if (!m_hasStory)
        return 0;
    // A running pulse maps 0..1 to 0.5..1, so a value of 0.4 gives 0.7; a stopped one rests at
    // 0.5.
    const qreal v =
        m_ctrl->state() == QAbstractAnimation::Running ? m_ctrl->currentValue().toReal() : 0.0;
    return 0.5 + 0.5 * v;
}

GlowingAvatar::Face GlowingAvatar::face() const {
    // An address takes precedence over the gender even while it loads or after it fails, so the
    // gender signs appear only without one. The 8 pixel default picture is just a probe: if it
    // cannot be loaded, the initials stand in.
    if (!m_address.isEmpty()) {
        if (!m_image.isNull())
            return Face::Picture;
        if (m_failed && !AvatarPainting::tintedDefaultAvatar(8, 1).isNull())
            return Face::DefaultPicture;
        return Face::Initials;
    }
    if (m_gender == u"male"_s)
        return Face::Male;
    if (m_gender == u"female"_s)
        return Face::Female;
    return AvatarPainting::tintedDefaultAvatar(8, 1).isNull() ? Face::Initials
                                                              : Face::DefaultPicture;
}

void GlowingAvatar::loadPicture() {
    m_image = {};
    m_failed = false;
    m_imageOpacity = 0;
    // Raised before the early returns below, so even clearing the address makes a pending answer
    // stale. The callback compares its captured number with the current one and drops a late
    // picture that belongs to a former address.
    const quint64 generation = ++m_loadGeneration;
    // A fade left running would go on raising m_imageOpacity after the reset to 0.
    if (m_fade)
        m_fade->stop();
    if (m_address.isEmpty())
        return;
    const QUrl url(m_address);
    // Addresses without an http or https scheme, such as a bare file path, count as failed and are
    // not handed to the loader.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        m_failed = true;
        return;
    }
    // A picture already in memory shows at once; one that arrives later fades in.
    const QImage cached = ImageLoader::instance().cached(url);
    if (!cached.isNull()) {
        m_image = cached;
        m_imageOpacity = 1;
        return;
    }
    ImageLoader::instance().load(
        url, this, [this, generation](const QImage& image, const QString&) {
            if (generation != m_loadGeneration)
                return;
            m_image = image;
            m_failed = image.isNull();
            // No fade starts for a failed load, so the repaint that switches the face must be
            // requested here.
            if (m_failed) {
                update();
                return;
            }
            // Created for the first picture that arrives late and then reused, so valueChanged is
            // connected once and not again with each load.
            if (!m_fade) {
                m_fade = new QVariantAnimation(this);
                m_fade->setDuration(300);
                connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                    m_imageOpacity = v.toReal();
                    update();
                });
            }
            m_fade->stop();
            m_fade->setStartValue(0.0);
            m_fade->setEndValue(1.0);
            m_fade->start();
        });
}

void GlowingAvatar::updatePulse() {
    // A widget is not yet visible in its constructor, so the call there starts nothing and
    // showEvent() brings the first start. Stopping while hidden spares the timer work and
    // repaints.
    const bool run = m_hasStory && isVisible();
    if (run && m_ctrl->state() != QAbstractAnimation::Running)
        m_ctrl->start();
    else if (!run && m_ctrl->state() == QAbstractAnimation::Running)
        m_ctrl->stop();
}

void GlowingAvatar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updatePulse();
}

void GlowingAvatar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updatePulse();
}

void GlowingAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(rect());
    const qreal margin = 0.06 * m_radius;
    const QRectF disc = outer.adjusted(margin, margin, -margin, -margin);
    const qreal r = m_radius;

    if (m_hasStory) {
        const qreal t = ringStrength();
        // The glow: green fading outwards from the ring, within the margin.
        QColor glow = m_ringColours.isEmpty() ? AvatarPainting::storyGreen : m_ringColours.first();
        glow.setAlpha(qRound(255 * t));
        const qreal spread = std::max<qreal>(1.0, margin + t);
        // Three strokes centred on the disc's edge overlap, so the colour is densest there and
        // thins out to both sides. With radius 50 and t = 1 the margin is 3 and the spread 4,
        // which gives widths of 8, 5.3 and 2.7 at alpha 0.25, 0.17 and 0.08.
        for (int i = 3; i >= 1; --i) {
            QColor layer = glow;
            layer.setAlphaF(glow.alphaF() * 0.25 * i / 3.0);
            painter.setPen(QPen(layer, spread * i / 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(disc);
        }
    }

    switch (face()) {
    case Face::Picture:
        painter.setPen(Qt::NoPen);
        painter.setBrush(AvatarPainting::grey200);
        painter.drawEllipse(disc);
        // The initials lie beneath the picture and show through until its fade reaches full
        // opacity.
        AvatarPainting::paintCentredText(painter, disc, m_initials, AvatarPainting::grey600,
                                         0.6 * r);
        AvatarPainting::paintCoverImage(painter, disc, m_image, m_imageOpacity);
        break;
    case Face::Initials:
        painter.setPen(Qt::NoPen);
        painter.setBrush(AvatarPainting::grey200);
        painter.drawEllipse(disc);
        AvatarPainting::paintCentredText(painter, disc, shownInitials(), AvatarPainting::grey600,
                                         0.6 * r);
        break;
    case Face::DefaultPicture:
        AvatarPainting::paintDefaultAvatar(painter, disc, 1.4 * r);
        break;
    case Face::Male:
    case Face::Female: {
        const bool male = face() == Face::Male;
        painter.setPen(Qt::NoPen);
        painter.setBrush(male ? AvatarPainting::maleGround : AvatarPainting::femaleGround);
        painter.drawEllipse(disc);
        AvatarPainting::paintCentredText(painter, disc, male ? u"♂"_s : u"♀"_s, Qt::white, 0.7 * r);
        break;
    }
    }

    if (m_hasStory && !m_ringColours.isEmpty()) {
        // A story's own colours swept once around the circle.
        QConicalGradient sweep(disc.center(), 90);
        // Colour i sits at i/n and the first one returns at 1.0, so the circle closes without a
        // seam: three colours stand at 0, 1/3 and 2/3.
        const qsizetype n = m_ringColours.size();
        for (qsizetype i = 0; i < n; ++i)
            sweep.setColorAt(n == 1 ? 0.0 : qreal(i) / qreal(n), m_ringColours.at(i));
        sweep.setColorAt(1.0, m_ringColours.first());
        painter.setPen(QPen(QBrush(sweep), 3));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving in by half of its width of 3 keeps the stroke
        // inside the disc.
        painter.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
    } else if (m_hasStory) {
        painter.setPen(QPen(AvatarPainting::storyGreen, 2));
        painter.setBrush(Qt::NoBrush);
        // Here the path moves out by half of the width of 2, so the ring begins at the disc's edge
        // and leaves the face uncovered.
        painter.drawEllipse(disc.adjusted(-1, -1, 1, 1));
    }
}

void GlowingAvatar::setRingColours(const QList<QColor>& colours) {
    m_ringColours = colours;
    update();
}

} // namespace halvio
