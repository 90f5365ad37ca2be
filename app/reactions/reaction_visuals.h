#pragma once

#include "app/reactions/reaction_type.h"

#include <QColor>
#include <QString>

namespace halvio {

// How each reaction kind looks: its Arabic label, accent colour, still icon and animation.
// Pure lookups by the kind's position; the paths are packaged asset paths, relative to the
// asset root (see `resourcePath` for the form a Qt loader takes).
class ReactionVisuals {
public:
    static QString displayName(ReactionType type);
    static QColor color(ReactionType type);
    static QString assetPath(ReactionType type);
    static QString lottiePath(ReactionType type);
    static bool hasLottie(ReactionType type);

    // The Qt resource form of a packaged asset path ("assets/x.svg" → ":/assets/x.svg");
    // empty stays empty.
    static QString resourcePath(const QString& assetPath);
};

} // namespace halvio
