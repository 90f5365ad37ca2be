/*
 * Shows a post's location as a rounded map with the place name on a chip, and opens an external
 * map on a left click. Each resize fixes the height, asks the tile source for an image URL of
 * matching pixel size and then places the image and chip. When there is no image, or it fails to
 * load, paintEvent draws a made-up street map instead. External addresses are built by static
 * functions that return an empty URL when the name or host is missing.
 */
#include "app/post_card/body/location_map_preview.h"

#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "app/post_card/body/static_map_tile_source.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace halvio {

namespace {

// std::lround rounds halves away from zero, so 2.5 becomes 3.
int roundHalfAway(qreal v) {
    return int(std::lround(v));
}

} // namespace

// Both coordinates are required; updateImage relies on this test before it dereferences them.
bool LocationMapPreview::applies(const Post& post) {
    return post.locationLatitude.has_value() && post.locationLongitude.has_value();
}

// A width of 360 at ratio 2 gives 720 by 405. The limits can change the shape: 100 at ratio 1 is
// raised to 240, whose 16:9 height of 135 is raised to 180.
QSize LocationMapPreview::pixelSize(qreal availableWidth, qreal devicePixelRatio) {
    const int width = std::clamp(roundHalfAway(availableWidth * devicePixelRatio), 240, 1280);
    const int height = std::clamp(roundHalfAway(width * 9.0 / 16.0), 180, 720);
    return {width, height};
}

// A name is required even when the coordinates are known, though the coordinates are then
// preferred for the query. The name is percent-encoded because searchUrl does not encode its
// query; the encoded form is pure ASCII, so fromLatin1 loses nothing.
QUrl LocationMapPreview::externalMapUrl(const Post& post, const QString& host) {
    if (!post.locationName || post.locationName->isEmpty())
        return {};
    if (post.locationLatitude && post.locationLongitude)
        return externalMapUrl(*post.locationLatitude, *post.locationLongitude, host);
    return searchUrl(QString::fromLatin1(QUrl::toPercentEncoding(*post.locationName)), host);
}

QUrl LocationMapPreview::externalMapUrl(double latitude, double longitude, const QString& host) {
    return searchUrl(StaticMapTileSource::coordinateText(latitude) + u',' +
                         StaticMapTileSource::coordinateText(longitude),
                     host);
}

// The query must arrive already encoded, as strict mode does not repair bad characters but yields
// an invalid URL. A blank host gives an empty one, which _openLocationInExternalMap treats as
// failure.
QUrl LocationMapPreview::searchUrl(const QString& query, const QString& host) {
    if (host.trimmed().isEmpty())
        return {};
    return QUrl(QStringLiteral("https://") + host.trimmed() +
                    QStringLiteral("/maps/search/?api=1&query=") + query,
                QUrl::StrictMode);
}

// Without a given tile source, the one from the settings is used. A given source is only pointed
// at, so it has to outlive this widget.
LocationMapPreview::LocationMapPreview(const Post& post, const MapTileSource* tiles,
                                       QWidget* parent)
    : QWidget(parent)
    , m_post(post)
    , m_tiles(tiles ? tiles : &StaticMapTileSource::fromSettings())
    , m_chip(new QFrame(this))
    , m_name(new QLabel(m_chip))
    , m_externalHost(AppConfig::instance().raw.value(u"external_map_host").toString()) {
    setObjectName(QStringLiteral("locationMapPreview"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // The chip spans the width less 8 px at each side: a place icon and the name on one line.
    m_chip->setObjectName(QStringLiteral("locationChip"));
    // Clicks on the chip must land on the preview, which handles the release.
    m_chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chip->setAttribute(Qt::WA_StyledBackground);
    m_chip->setStyleSheet(QStringLiteral("#locationChip { background: %1; border-radius:10px; }"
                                         "QLabel { color:%2; background:transparent; }")
                              .arg(AppTheme::css(this, QStringLiteral("veil")),
                                   AppTheme::css(this, QStringLiteral("onScrim"))));
    auto* row = new QHBoxLayout(m_chip);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(m_chip);
    icon->setPixmap(Icons::pixmap(QStringLiteral("place"), Qt::white, 18, devicePixelRatioF()));
    row->addWidget(icon);
    m_name->setObjectName(QStringLiteral("locationName"));
    m_name->setFont(ThemeData::of(this).font({13, QFont::DemiBold, {}}));
    m_name->setTextFormat(Qt::PlainText);
    // A long name cannot widen the chip; resizeEvent shortens it to the room there is.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setText(post.locationName.value_or(QString()));
    row->addWidget(m_name, 1);
}

// Gives the full name, even while the label shows a shortened one.
QString LocationMapPreview::chipText() const {
    return m_post.locationName.value_or(QString());
}

// An image that is still loading does not count, so the drawn map stays away until an error is
// reported.
bool LocationMapPreview::showsDrawnMap() const {
    return !m_image || m_image->state() == NetworkImage::State::Error;
}

void LocationMapPreview::updateImage() {
    if (!applies(m_post))
        return;
    // The window's handle exists only once the native window has been created; before that the
    // widget's own ratio is used.
    const qreal ratio = window() && window()->windowHandle()
                            ? window()->windowHandle()->devicePixelRatio()
                            : devicePixelRatioF();
    // Before the first layout the width may be 0, and the window's width stands in for it.
    const QSize pixels = pixelSize(width() > 0 ? width() : window()->width(), ratio);
    const QUrl url = m_tiles->imageUrl(*m_post.locationLatitude, *m_post.locationLongitude, pixels);
    // Nothing is rebuilt while the URL stays the same, which spares a reload on many resizes: at
    // ratio 2, widths of 640 and 700 both ask for 1280 by 720. An image that failed is kept too
    // and is not requested again for the same URL.
    if (url == m_imageUrl && (m_image || !url.isValid()))
        return;
    m_imageUrl = url;
    delete m_image;
    // showsDrawnMap and resizeEvent test this pointer, so it must not keep the deleted image when
    // the new URL is invalid.
    m_image = nullptr;
    if (url.isValid()) {
        m_image = new CachedImage(url, NetworkImage::Fit::Cover, -1, -1, this);
        m_image->setObjectName(QStringLiteral("locationMapImage"));
        m_image->setCornerRadius(12);
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image->setGeometry(rect());
        connect(m_image, &NetworkImage::stateChanged, this, [this](NetworkImage::State state) {
            // Hiding a failed image uncovers this widget, and the update then paints the drawn map
            // in its place.
            m_image->setVisible(state != NetworkImage::State::Error);
            update();
        });
        m_image->show();
        // The new image is stacked above its older siblings, so the chip has to be lifted over it
        // again.
        m_chip->raise();
    }
}

void LocationMapPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layouts do not all honour height-for-width: the 16:9 box is kept here.
    if (const int wanted = heightForWidth(width()); height() != wanted) {
        // Changing the height leads to another resize event; there the height already matches, so
        // the test above ends the repetition.
        setFixedHeight(wanted);
    }
    updateImage();
    if (m_image)
        m_image->setGeometry(rect());
    const int chipHeight = m_chip->sizeHint().height();
    // Keeps 8 px free at the left, right and bottom: in a 320 by 180 preview a 30 px chip lies at
    // (8, 142) and is 304 wide.
    m_chip->setGeometry(8, height() - 8 - chipHeight, qMax(0, width() - 16), chipHeight);
    // 46 is the room the name cannot use: margins of 10 and 10, the 18 px icon and the spacing of
    // 8. A 320 px preview leaves 258. Shortening starts from the post's full name, so the text
    // grows back when the widget widens.
    m_name->setText(m_name->fontMetrics().elidedText(m_post.locationName.value_or(QString()),
                                                     Qt::ElideRight, qMax(0, width() - 16 - 46)));
}

void LocationMapPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The radius equals the image's corner radius, so both kinds of map have the same outline.
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(clip);
    if (showsDrawnMap())
        paintDrawnMap(painter, QRectF(rect()));
}

// Offline: a street grid around the pin, in the colours of a light map style. The grid is
// seeded by the coordinates so each place keeps its own look.
void LocationMapPreview::paintDrawnMap(QPainter& painter, const QRectF& area) const {
    painter.fillRect(area, QColor(0xF2, 0xEF, 0xE9));
    // Coordinates may be absent here, because painting does not check applies; zeros then give a
    // fixed pattern.
    const double lat = m_post.locationLatitude.value_or(0);
    const double lon = m_post.locationLongitude.value_or(0);
    // The fraction beyond three decimals is cut off, so 24.7136 counts as 24713 and very close
    // places share a pattern. The sign is dropped as well.
    quint32 seed = quint32(std::fabs(lat * 1000)) * 2654435761u ^ quint32(std::fabs(lon * 1000));
    // Each call advances the seed, with unsigned wrap-around, and returns its upper 24 bits
    // divided by 2^24: at least 0 and below 1. Adding or moving a call changes every value drawn
    // after it, and so the look of existing places.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    // Parks and water.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0xE6, 0xC9));
    painter.drawRoundedRect(QRectF(area.width() * next() * 0.6, area.height() * next() * 0.5,
                                   area.width() * 0.25, area.height() * 0.3),
                            16, 16);
    painter.setBrush(QColor(0xAA, 0xD3, 0xDF));
    painter.drawEllipse(QPointF(area.width() * (0.7 + 0.2 * next()), area.height() * 0.85),
                        area.width() * 0.22, area.height() * 0.25);
    // Streets.
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        // Steps of 0.2 with a shift below 0.08 keep the upper ends apart: for i = 2 the street
        // starts between 0.50 and 0.58 of the width. Its lower end drifts by at most 5% of the
        // width to either side.
        const qreal x = area.width() * (0.1 + 0.2 * i + 0.08 * next());
        painter.drawLine(QPointF(x, 0),
                         QPointF(x + area.width() * 0.1 * (next() - 0.5), area.height()));
        const qreal y = area.height() * (0.12 + 0.22 * i + 0.06 * next());
        painter.drawLine(QPointF(0, y),
                         QPointF(area.width(), y + area.height() * 0.1 * (next() - 0.5)));
    }
    painter.setPen(QPen(QColor(0xFF, 0xE0, 0x82), 10, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, area.height() * 0.55), QPointF(area.width(), area.height() * 0.42));
    // The pin at the centre.
    const QPixmap pin =
        Icons::pixmap(QStringLiteral("place"), QColor(0xE5, 0x39, 0x35), 40, devicePixelRatioF());
    // The pixmap is 40 px square, so moving it 20 left and 40 up puts the middle of its lower edge
    // on the centre of the map.
    painter.drawPixmap(QPointF(area.center().x() - 20, area.center().y() - 40), pin);
}

// The signal is emitted only after SafeLink has opened the address; an invalid URL or a refusal
// returns false without telling the user.
bool LocationMapPreview::_openLocationInExternalMap() {
    const QUrl url = externalMapUrl(m_post, m_externalHost);
    if (!url.isValid())
        return false;
    // The fully encoded form keeps the percent-encoding of the place name when the URL becomes
    // text again.
    if (!SafeLink::open(url.toString(QUrl::FullyEncoded), m_opener))
        return false;
    Q_EMIT opened(url);
    return true;
}

void LocationMapPreview::mouseReleaseEvent(QMouseEvent* event) {
    // The result is not needed here; a release outside the preview opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _openLocationInExternalMap();
    QWidget::mouseReleaseEvent(event);
}

} // namespace halvio
