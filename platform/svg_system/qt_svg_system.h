#pragma once

#include "platform/ui/svg_system.h"

namespace halvio {

// SvgSystem on Qt SVG.
class QtSvgSystem : public SvgSystem {
public:
    std::unique_ptr<Picture> open(const QString& path) override;
    std::unique_ptr<Picture> read(const QByteArray& data) override;
};

} // namespace halvio
