/*
 * Sets up a network picture: the fit, fading and any fixed size first, and the address only after
 * them.
 */
#include "app/media/cached_image.h"

namespace halvio {

CachedImage::CachedImage(const QUrl& url, Fit fit, int width, int height, QWidget* parent)
    : NetworkImage(parent) {
    setObjectName(QStringLiteral("cached_image"));
    setFit(fit);
    setFades(true);
    // Zero or a negative size leaves that dimension to the layout.
    if (width > 0)
        setFixedWidth(width);
    if (height > 0)
        setFixedHeight(height);
    setUrl(url);
}

} // namespace halvio
