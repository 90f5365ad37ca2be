#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace halvio {

// Lottie animations, parsed and drawn by rlottie. The part that speaks to rlottie is a module
// of its own, loaded with the first animation, so the program starts without it; without the
// module no animation loads and each view shows its still picture.
class LottieSystem {
public:
    // One parsed animation.
    class Animation {
    public:
        virtual ~Animation() = default;
        virtual int frameCount() const = 0;
        // Frames a second as the file gives it (0 when it gives none).
        virtual double frameRate() const = 0;
        // Draws frame `index` over `image`, an ARGB32 premultiplied picture of the size to draw.
        virtual void render(int index, QImage& image) = 0;
    };

    virtual ~LottieSystem() = default;
    // The animation in `json`, or null when it cannot be played. `key` names it in rlottie's
    // own cache.
    virtual std::unique_ptr<Animation> load(const QByteArray& json, const QString& key) = 0;

    static LottieSystem& instance();
    // The name of the module's entry, a C function returning a new LottieSystem*.
    static constexpr const char* kModuleEntry = "halvio_lottie_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio
