/*
 * Fetches one sticker and draws it, and turns mouse presses into taps or long presses. The
 * constructor starts load(), which runs once and moves the state from Loading to Ready or Broken.
 * A still picture is kept in m_picture and drawn by paintEvent(); an animation goes through a
 * temporary file into a child view that draws itself. That file belongs to the cell and is removed
 * with it.
 */
#include "app/composer/stickers/sticker_cell.h"

#include "app/core/error_utils.h"
#include "platform/media/temp_files.h"
#include "platform/stickers/gif_service_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcStickerCell, "halvio.stickers.cell")

namespace {
constexpr qint64 kStickerLongPressMs = 500;
}

StickerCell::StickerCell(StickerModel sticker, stickers::GifServiceClient* downloads,
                         int cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_sticker(std::move(sticker))
    , m_downloads(downloads)
    , m_radius(cornerRadius) {
    setObjectName(u"stickerCell"_s);
    setCursor(Qt::PointingHandCursor);
    spawn(load(), u"sticker picture"_s);
}

StickerCell::~StickerCell() {
    // The name is stored as soon as the file is created, so files of animations that failed to
    // write or load are removed here too.
    if (!m_animationFile.isEmpty())
        media::TempFiles::instance().remove(m_animationFile);
}

void StickerCell::setState(State state) {
    m_state = state;
    update();
}

QCoro::Task<> StickerCell::load() {
    QPointer self{this};
    QPointer<stickers::GifServiceClient> downloads = m_downloads;
    if (!downloads || m_sticker.url.isEmpty()) {
        setState(State::Broken);
        co_return;
    }
    const QUrl url(m_sticker.url);
    QByteArray bytes;
    try {
        bytes = co_await downloads->download(url);
    } catch (const std::exception& e) {
        qCDebug(lcStickerCell) << "sticker not fetched:" << ErrorUtils::errorText(e);
    }
    // The cell may have been deleted during the download, so no member is touched between the
    // await and this check. A failed download arrives here with empty bytes and ends as Broken,
    // like an empty reply.
    if (!self)
        co_return;
    if (bytes.isEmpty()) {
        setState(State::Broken);
        co_return;
    }
    if (m_sticker.isAnimated()) {
        m_animationFile = media::TempFiles::instance().create(u"sticker_"_s, u".json"_s);
        QFile file(m_animationFile);
        // A short write counts as a failure, so a truncated animation is not handed to the view.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            setState(State::Broken);
            co_return;
        }
        // Flushes the buffered bytes to disk before the view is given the path.
        file.close();
        auto* view = new LottieView(m_animationFile, QString(), size(), this);
        // The view is already a child of the cell, so a file that yields no animation has to be
        // deleted here or it would stay on top of the broken-image drawing.
        if (!view->isAnimated()) {
            delete view;
            setState(State::Broken);
            co_return;
        }
        view->setLooping(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // Lets presses on the animation reach the cell, which tells taps from long presses.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->play();
        m_animation = view;
        setState(State::Ready);
        co_return;
    }
    QPixmap picture;
    if (!picture.loadFromData(bytes)) {
        setState(State::Broken);
        co_return;
    }
    m_picture = picture;
    setState(State::Ready);
}

void StickerCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_state == State::Broken) {
        QPainterPath path;
        path.addRoundedRect(box, m_radius, m_radius);
        p.fillPath(path, QColor(0xEE, 0xEE, 0xEE));
        // At most 28 pixels and at most half the shorter side: a 40 by 40 cell gets a 20 pixel
        // glyph, a 120 by 120 cell gets 28.
        const int glyph = qMin(28, qMin(width(), height()) / 2);
        const QPixmap icon = Icons::pixmap(u"broken_image"_s, QColor(0x9E, 0x9E, 0x9E), glyph);
        p.drawPixmap(QPointF(box.center().x() - glyph / 2.0, box.center().y() - glyph / 2.0), icon);
        return;
    }
    // There is no picture while loading, nor for an animation, which the child view paints.
    if (m_picture.isNull())
        return;
    // A 200 by 100 picture in a 120 by 120 box becomes 120 by 60 and starts 30 pixels from the
    // top. Smaller pictures are enlarged the same way.
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - fitted.width() / 2,
                        box.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    p.setClipPath(clip);
    p.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
}

void StickerCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressedAt = QDateTime::currentMSecsSinceEpoch();
    QWidget::mousePressEvent(event);
}

void StickerCell::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press on this cell and a left release still inside it; -1 means no
    // press is pending. Releasing another button in between also drops the pending press.
    if (event->button() != Qt::LeftButton || m_pressedAt < 0 || !rect().contains(event->pos())) {
        m_pressedAt = -1;
        return;
    }
    const qint64 held = QDateTime::currentMSecsSinceEpoch() - m_pressedAt;
    m_pressedAt = -1;
    // A copy, because a receiver may delete the cell while the signal is still passing the sticker
    // on. The press length is judged at release: 499 ms is a tap, 500 ms a long press.
    const StickerModel sticker = m_sticker;
    if (held >= kStickerLongPressMs)
        Q_EMIT longPressed(sticker);
    else
        Q_EMIT tapped(sticker);
}

} // namespace halvio
