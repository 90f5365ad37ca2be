/*
 * Shows a list of images as a row of thumbnails with close buttons. setImages() rebuilds the row
 * from scratch, decoding local files here and leaving addresses to CachedImage. The strip removes
 * nothing itself: a click only emits removeRequested() with the image's position, and the owner
 * has to call setImages() with the shortened list.
 */
#include "app/marketplace/product_image_strip.h"

#include "app/media/cached_image.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kThumb = 96;

// A thumbnail decoded at its small size; a file too large or unreadable shows an icon.
QLabel* localThumb(const QString& path, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(kThumb, kThumb);
    label->setAlignment(Qt::AlignCenter);
    QImageReader reader(path);
    // The size is asked for before the decode so that a huge image is turned down early: 4000 x
    // 3000 is 12 million pixels and passes, 10000 x 6000 is 60 million and gets the icon. The
    // product is taken in 64 bits so that it cannot overflow an int.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() <= qint64(50) * 1000 * 1000) {
        reader.setScaledSize(size.scaled(kThumb, kThumb, Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        if (!image.isNull()) {
            // Expanding brings the shorter side to 96, so 4000 x 3000 becomes 128 x 96 and the
            // copy keeps its left 96 columns.
            label->setPixmap(QPixmap::fromImage(image).copy(0, 0, kThumb, kThumb));
            return label;
        }
    }
    label->setPixmap(Icons::pixmap(u"broken_image"_s, QColor(0x9E, 0x9E, 0x9E), 40));
    return label;
}

} // namespace

ProductImageStrip::ProductImageStrip(Source source, QWidget* parent)
    : QScrollArea(parent)
    , m_source(source) {
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(kThumb + 24);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    hide();
}

void ProductImageStrip::setImages(const QStringList& images) {
    m_images = images;
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < images.size(); ++i) {
        auto* cell = new QWidget(strip);
        cell->setFixedSize(kThumb, kThumb);
        QWidget* thumb =
            m_source == Source::LocalFiles
                ? static_cast<QWidget*>(localThumb(images[i], cell))
                : new CachedImage(QUrl(images[i]), CachedImage::Fit::Cover, kThumb, kThumb, cell);
        thumb->move(0, 0);
        auto* close = new QToolButton(cell);
        close->setObjectName(u"productImageRemove_"_s + QString::number(i));
        close->setIcon(Icons::icon(u"close"_s, Qt::white, 14));
        close->setFixedSize(22, 22);
        // The top-left corner whatever the direction.
        close->move(2, 2);
        // The captured i is the position at build time and holds until the next setImages().
        connect(close, &QToolButton::clicked, this, [this, i] { Q_EMIT removeRequested(i); });
        row->addWidget(cell);
    }
    row->addStretch(1);
    // The scroll area takes ownership of the new row and deletes the one it held before.
    setWidget(strip);
    setVisible(!images.isEmpty());
}

} // namespace halvio
