#include "app/post_card/post_avatar.h"

#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"

#include <QPainter>
#include <QUrl>

namespace halvio {

PostAvatar::PostAvatar(const QString& address, const QString& name, int diameter,
                       const QColor& ground, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_ground(ground) {
    setFixedSize(diameter, diameter);
    const QString trimmed = name.trimmed();
    // A blank name gives "?", so there is always a letter to draw.
    m_letter = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1);
    const QUrl url(address.trimmed());
    if (!address.trimmed().isEmpty() && url.isValid() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        m_image = new NetworkImage(url, this);
        m_image->setCircle(true);
        m_image->setFit(NetworkImage::Fit::Cover);
        m_image->setGeometry(0, 0, diameter, diameter);
        // Clicks pass through the picture to the avatar or whatever contains it.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Once set, the icon takes precedence over the letter.
void PostAvatar::setFallbackIcon(const QString& iconName, const QColor& color) {
    m_icon = iconName;
    m_iconColor = color;
    update();
}

void PostAvatar::paintEvent(QPaintEvent*) {
    if (m_image && m_image->state() == NetworkImage::State::Ready)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ground);
    painter.drawEllipse(rect());
    if (!m_icon.isEmpty()) {
        // The icon is half the diameter: 40 gives a side of 20, offset by 10.
        const int side = m_diameter / 2;
        painter.drawPixmap((width() - side) / 2, (height() - side) / 2,
                           Icons::pixmap(m_icon, m_iconColor, side, devicePixelRatioF()));
        return;
    }
    QFont font = this->font();
    // Two fifths of the diameter, at least 8: 40 gives 16, while 18 would give 7 and is raised to
    // 8.
    font.setPixelSize(std::max(8, m_diameter * 2 / 5));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x1565C0));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

} // namespace halvio
