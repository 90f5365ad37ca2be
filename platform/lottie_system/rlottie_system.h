#pragma once

#include "platform/ui/lottie_system.h"

namespace halvio {

// LottieSystem on rlottie.
class RlottieSystem : public LottieSystem {
public:
    std::unique_ptr<Animation> load(const QByteArray& json, const QString& key) override;
};

} // namespace halvio
