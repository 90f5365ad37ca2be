#include "app/accounts/auth_brand_header.h"

#include "platform/async/side_thread.h"
#include "platform/ui/measured_label.h"

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <future>
#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace halvio {

namespace auth_brand_header {

constexpr int kHeaderIconSize = 72;

// The bundled icon at `size` with rounded corners; null when the bundle has none. Draws on an
// image and no text, so it runs on any thread.
QImage roundFromBundle(int size) {
    for (const QString& path : {u":/assets/preload_icon.png"_s, u"assets/preload_icon.png"_s}) {
        // Read as the PNG it is: left to guess, the reader first loads every image format
        // plugin to ask each, which is most of this page's first-start cost of the picture.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage read = reader.read();
        if (read.isNull())
            continue;
        QImage rounded(size, size, QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(0, 0, size, size, size * 0.22, size * 0.22);
        painter.setClipPath(clip);
        painter.drawImage(
            0, 0,
            read.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return rounded;
    }
    return {};
}

// At the header's size the bundle also has the icon already cut and rounded
// (AuthBrandHeader::roundedFromBundle(72) saved as a PNG): a start decodes that small picture
// instead of the large one, and scales and clips nothing.
QImage readRoundedIcon(int size) {
    if (size == kHeaderIconSize) {
        QImageReader reader(u":/assets/preload_icon_header.png"_s, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage ready = reader.read();
        if (!ready.isNull() && ready.size() == QSize(size, size))
            return ready.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return roundFromBundle(size);
}

// The header's icon read ahead on a thread of its own, taken by the first header.
struct Prepared {
    std::mutex mutex;
    std::optional<std::future<QImage>> icon;
    SideThread reader;
};

Prepared& prepared() {
    static Prepared p;
    return p;
}

QImage roundedIcon(int size) {
    if (size == kHeaderIconSize) {
        Prepared& p = prepared();
        std::optional<std::future<QImage>> ahead;
        {
            const std::lock_guard lock(p.mutex);
            ahead.swap(p.icon);
        }
        if (ahead)
            return ahead->get();
    }
    return readRoundedIcon(size);
}

} // namespace auth_brand_header

void AuthBrandHeader::prepareIcon() {
    auth_brand_header::Prepared& p = auth_brand_header::prepared();
    const std::lock_guard lock(p.mutex);
    if (p.icon || p.reader.joinable())
        return;
    auto promise = std::make_shared<std::promise<QImage>>();
    p.icon = promise->get_future();
    p.reader = SideThread([promise] {
        promise->set_value(auth_brand_header::readRoundedIcon(auth_brand_header::kHeaderIconSize));
    });
}

QImage AuthBrandHeader::roundedFromBundle(int size) {
    return auth_brand_header::roundFromBundle(size);
}

QPixmap AuthBrandHeader::appIcon(int size) {
    const QImage bundled = auth_brand_header::roundedIcon(size);
    if (!bundled.isNull())
        return QPixmap::fromImage(bundled);
    QPixmap drawn(size, size);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xB71C1C));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    QFont f = painter.font();
    f.setPixelSize(size / 2);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, u"ه"_s);
    return drawn;
}

AuthBrandHeader::AuthBrandHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setObjectName(u"auth_app_icon"_s);
    icon->setPixmap(appIcon(auth_brand_header::kHeaderIconSize));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* t = new MeasuredLabel(title, this);
    t->setObjectName(u"auth_title"_s);
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    QFont tf = t->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.5);
    tf.setWeight(QFont::Bold);
    t->setFont(tf);
    layout->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = new MeasuredLabel(subtitle, this);
        s->setObjectName(u"auth_subtitle"_s);
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        layout->addWidget(s);
    }
}

} // namespace halvio
