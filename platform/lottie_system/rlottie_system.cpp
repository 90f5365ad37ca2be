/*
 * Loads Lottie JSON through rlottie and draws single frames into images the caller provides.
 * RlottieSystem::load() wraps a parsed animation in a RlottieAnimation, which owns it, and the
 * exported C function creates the system itself.
 */
#include "platform/lottie_system/rlottie_system.h"

#include <rlottie.h>

namespace halvio {

namespace {

class RlottieAnimation : public LottieSystem::Animation {
public:
    explicit RlottieAnimation(std::unique_ptr<rlottie::Animation> animation)
        : m_animation(std::move(animation)) {}
    int frameCount() const override { return int(m_animation->totalFrame()); }
    double frameRate() const override { return m_animation->frameRate(); }
    // rlottie draws straight into the image's memory, so the image must have 32-bit pixels, and
    // its size sets the size of the drawing. The last argument turns off keeping the aspect ratio,
    // so the animation fills the whole image.
    void render(int index, QImage& image) override {
        rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()),
                                 std::size_t(image.width()), std::size_t(image.height()),
                                 std::size_t(image.bytesPerLine()));
        m_animation->renderSync(std::size_t(index), surface, false);
    }

private:
    std::unique_ptr<rlottie::Animation> m_animation;
};

} // namespace

std::unique_ptr<LottieSystem::Animation> RlottieSystem::load(const QByteArray& json,
                                                             const QString& key) {
    // The final false keeps rlottie from caching the parsed model under the key.
    auto animation =
        rlottie::Animation::loadFromData(json.toStdString(), key.toStdString(), "", false);
    // Animations without frames are refused like unreadable data, so a loaded one has at least a
    // frame 0.
    if (!animation || animation->totalFrame() == 0)
        return nullptr;
    return std::make_unique<RlottieAnimation>(std::move(animation));
}

} // namespace halvio

// C linkage gives the function a plain exported name that can be looked up in the library at run
// time.
extern "C" Q_DECL_EXPORT halvio::LottieSystem* halvio_lottie_system() {
    return new halvio::RlottieSystem;
}
