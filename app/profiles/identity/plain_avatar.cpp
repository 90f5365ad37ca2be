/*
 * Paints a disc in the background colour and on it a picture, the default picture or a person
 * icon. The constructor checks the address and starts the single load, whose callback fills
 * m_image and m_failed and asks for a repaint.
 */
#include "app/profiles/identity/plain_avatar.h"

#include "app/profiles/identity/avatar_painting.h"
#include "platform/ui/icons.h"
#include "platform/ui/image_loader.h"

#include <QPainter>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

PlainAvatar::PlainAvatar(const QString& address, int radius, const QColor& background,
                         QWidget* parent)
    : QWidget(parent)
    , m_address(address.trimmed())
    , m_radius(std::max(1, radius))
    , m_background(background) {
    setFixedSize(2 * m_radius, 2 * m_radius);
    setObjectName(u"plainAvatar"_s);
    if (m_address.isEmpty())
        return;
    const QUrl url(m_address);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        m_failed = true;
        return;
    }
    ImageLoader::instance().load(url, this, [this](const QImage& image, const QString&) {
        m_image = image;
        m_failed = image.isNull();
        update();
    });
}

void PlainAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawEllipse(disc);
    // Having an address rules out the default picture and the icon, even while it loads or after
    // it failed.
    if (!m_address.isEmpty()) {
        AvatarPainting::paintCoverImage(painter, disc, m_image);
        return;
    }
    if (AvatarPainting::paintDefaultAvatar(painter, disc, 1.6 * m_radius))
        return;
    // Reached when the default picture could not be drawn. Radius 20 gives an icon of 24 pixels,
    // placed at offset 8 in the 40 pixel widget.
    const int side = qRound(1.2 * m_radius);
    painter.drawPixmap(
        (width() - side) / 2, (height() - side) / 2,
        Icons::pixmap(u"person"_s, AvatarPainting::grey700, side, devicePixelRatioF()));
}

} // namespace halvio
