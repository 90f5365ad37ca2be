#pragma once

#include "app/core/safe_link.h"
#include "app/posts/post.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

class QFrame;
class QLabel;

namespace halvio {

class CachedImage;
class MapTileSource;

// The map of a post's place: a 16:9 picture from the map tile source sized for the width and
// the screen, a drawn street map when there is no source or the picture fails, and a chip with
// the place's name. A tap opens the place in the outside map's search page.
class LocationMapPreview : public QWidget {
    Q_OBJECT
public:
    // `tiles` null: the source of the settings. It must outlive the preview.
    explicit LocationMapPreview(const Post& post, const MapTileSource* tiles = nullptr,
                                QWidget* parent = nullptr);

    // Whether a post gives a preview at all (both coordinates known).
    static bool applies(const Post& post);
    // Width × ratio rounded (halves away from zero), 240..1280; height width × 9 / 16, 180..720.
    static QSize pixelSize(qreal availableWidth, qreal devicePixelRatio);
    // "https://" host "/maps/search/?api=1&query=" and "lat,lon" or the encoded name; invalid
    // without a name or a host.
    static QUrl externalMapUrl(const Post& post, const QString& host);
    // The same search page for a spot ("lat,lon" in plain decimals); invalid without a host.
    static QUrl externalMapUrl(double latitude, double longitude, const QString& host);

    QUrl imageUrl() const { return m_imageUrl; }
    bool showsDrawnMap() const;
    QString chipText() const;
    CachedImage* image() const { return m_image; }

    void setLinkOpener(LinkOpenFunction opener) { m_opener = std::move(opener); }
    // Setting "external_map_host"; empty opens nothing.
    void setExternalMapHost(const QString& host) { m_externalHost = host; }
    // What a tap does; true when the place was handed to the opener.
    bool _openLocationInExternalMap();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {480, 270}; }

Q_SIGNALS:
    void opened(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static QUrl searchUrl(const QString& query, const QString& host);
    void updateImage();
    void paintDrawnMap(QPainter& painter, const QRectF& area) const;

    Post m_post;
    const MapTileSource* m_tiles;
    QUrl m_imageUrl;
    CachedImage* m_image = nullptr;
    QFrame* m_chip;
    QLabel* m_name;
    QString m_externalHost;
    LinkOpenFunction m_opener;
};

} // namespace halvio
