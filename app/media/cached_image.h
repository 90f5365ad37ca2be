#pragma once

#include "platform/ui/network_image.h"

namespace halvio {

// The network picture used across the application: cached loading, a shimmer while it loads, a
// grey broken-image tile when it fails. Width and height, when given, fix the widget's size.
class CachedImage : public NetworkImage {
    Q_OBJECT
public:
    explicit CachedImage(const QUrl& url, Fit fit = Fit::Cover, int width = -1, int height = -1,
                         QWidget* parent = nullptr);
};

} // namespace halvio
