/*
 * Settles in the constructor whether a view plays a shared clip or draws a still picture. A clip
 * is found by path and pixel size through weak pointers, so the views that hold it decide how long
 * it lives. Timer ticks move m_frame in advance(), and paintEvent() asks the clip for that frame,
 * which is rendered on first use and then kept. Showing and hiding the widget also start and stop
 * the timer.
 */
#include "platform/ui/lottie_view.h"

#include "platform/ui/lottie_system.h"
#include "platform/ui/svg_system.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcLottie, "halvio.ui.lottie")

namespace halvio {

// One parsed animation and the frames rendered from it at one pixel size.
class LottieClip {
public:
    std::unique_ptr<LottieSystem::Animation> animation;
    QSize pixels;
    double frameRate = 30;
    int frames = 0;
    std::vector<QImage> rendered;

    // A null image marks a frame not rendered yet. The index must be below the size of `rendered`,
    // since nothing checks it here.
    const QImage& frame(int index) {
        if (rendered[std::size_t(index)].isNull()) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has uninitialized pixels, and render() draws over what is there.
            image.fill(Qt::transparent);
            animation->render(index, image);
            rendered[std::size_t(index)] = image;
        }
        return rendered[std::size_t(index)];
    }
};

namespace {

QHash<QString, std::weak_ptr<LottieClip>>& lottieClipCache() {
    static QHash<QString, std::weak_ptr<LottieClip>> cache;
    return cache;
}

// Parsed once per file and pixel size; a file that fails is tried again by the next view.
std::shared_ptr<LottieClip> lottieClipFor(const QString& path, const QSize& pixels) {
    if (path.isEmpty() || pixels.isEmpty())
        return nullptr;
    // The key uses device pixels: a 48x48 view at ratio 2 and a 96x96 view at ratio 1 both end in
    // "@96x96" and share one clip.
    const QString key = path + QLatin1Char('@') + QString::number(pixels.width()) +
                        QLatin1Char('x') + QString::number(pixels.height());
    // Once the last view has let go, lock() gives null; the file is then parsed again and the
    // insert below replaces the dead entry.
    if (auto shared = lottieClipCache().value(key).lock())
        return shared;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcLottie) << "no animation at" << path;
        return nullptr;
    }
    const QByteArray json = file.readAll();
    auto animation = LottieSystem::instance().load(json, key);
    if (!animation) {
        qCDebug(lcLottie) << "animation cannot be played:" << path;
        return nullptr;
    }
    auto clip = std::make_shared<LottieClip>();
    clip->frames = animation->frameCount();
    // The constructor divides by this rate, so it must not be 0.
    clip->frameRate = animation->frameRate() > 0 ? animation->frameRate() : 30;
    clip->animation = std::move(animation);
    clip->pixels = pixels;
    clip->rendered.resize(std::size_t(clip->frames));
    lottieClipCache().insert(key, clip);
    return clip;
}

QImage lottieStillFor(const QString& path, const QSize& pixels) {
    if (path.isEmpty() || pixels.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        const auto picture = SvgSystem::instance().read(data);
        if (!picture->isValid())
            return {};
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        picture->render(&painter, QRectF(), Qt::KeepAspectRatioByExpanding);
        return image;
    }
    QImage image = QImage::fromData(data);
    if (image.isNull())
        return {};
    return image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

} // namespace

LottieView::LottieView(const QString& animationPath, const QString& stillPath, const QSize& size,
                       QWidget* parent)
    : QWidget(parent)
    , m_animationPath(animationPath)
    , m_stillPath(stillPath)
    , m_size(size) {
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    m_clip = lottieClipFor(animationPath, pixelSize());
    // The interval is rounded to whole milliseconds: 60 frames a second give 16.67, so 17. The
    // minimum of 1 matters above 2000 frames a second, where rounding gives 0.
    if (!m_clip)
        m_still = lottieStillFor(stillPath, pixelSize());
    else
        m_timer.setInterval(std::max(1, int(std::lround(1000.0 / m_clip->frameRate))));
    connect(&m_timer, &QTimer::timeout, this, &LottieView::advance);
}

LottieView::~LottieView() = default;

QSize LottieView::pixelSize() const {
    const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    // toSize() rounds: a width of 25 at ratio 1.5 is 37.5, so 38 pixels.
    return (QSizeF(m_size) * ratio).toSize();
}

void LottieView::setLooping(bool looping) {
    m_looping = looping;
}

void LottieView::play() {
    m_started = true;
    m_frame = 0;
    if (m_clip && m_clip->frames > 1)
        m_timer.start();
    update();
}

void LottieView::stop() {
    m_timer.stop();
}

int LottieView::frameCount() const {
    return m_clip ? m_clip->frames : 0;
}

bool LottieView::isEmpty() const {
    return !m_clip && m_still.isNull();
}

// Empties only the lookup. Views keep the clips they hold, while later views parse the file anew.
void LottieView::clearCache() {
    lottieClipCache().clear();
}

void LottieView::advance() {
    if (!m_clip)
        return;
    // With 3 frames m_frame runs 0, 1, 2. The next tick goes back to 0 when looping; otherwise
    // frame 2 stays on screen and finished() follows one interval after it was set.
    if (m_frame + 1 >= m_clip->frames) {
        if (m_looping) {
            m_frame = 0;
        } else {
            // Stopped before the signal, so a slot that calls play() leaves the timer running.
            m_timer.stop();
            Q_EMIT finished();
            return;
        }
    } else {
        ++m_frame;
    }
    update();
}

void LottieView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A single play runs once per view; a looped one resumes where it stopped.
    if (!m_started)
        play();
    else if (m_looping && m_clip)
        m_timer.start();
}

// m_frame is kept, which lets a looped view go on from the same frame when shown again.
void LottieView::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void LottieView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = rect();
    if (m_clip)
        painter.drawImage(target, m_clip->frame(m_frame));
    else if (!m_still.isNull())
        painter.drawImage(target, m_still);
}

} // namespace halvio
