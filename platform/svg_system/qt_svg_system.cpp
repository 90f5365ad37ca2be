/*
 * Draws SVG pictures with QSvgRenderer behind the SvgSystem interface, and exports the C function
 * that creates this implementation.
 */
#include "platform/svg_system/qt_svg_system.h"

#include <QSvgRenderer>

namespace halvio {

namespace {

class QtSvgPicture : public SvgSystem::Picture {
public:
    // The type of the source selects the QSvgRenderer constructor: a QString is a file name, a
    // QByteArray the document itself.
    template <typename Source>
    explicit QtSvgPicture(const Source& source)
        : m_renderer(source) {}
    bool isValid() const override { return m_renderer.isValid(); }
    void render(QPainter* painter, const QRectF& bounds, Qt::AspectRatioMode mode) override {
        m_renderer.setAspectRatioMode(mode);
        // isNull() means that width and height are both 0; the renderer then picks the target area
        // itself.
        if (bounds.isNull())
            m_renderer.render(painter);
        else
            m_renderer.render(painter, bounds);
    }

private:
    QSvgRenderer m_renderer;
};

} // namespace

// A file that cannot be loaded still gives a picture, never null; callers must ask isValid().
std::unique_ptr<SvgSystem::Picture> QtSvgSystem::open(const QString& path) {
    return std::make_unique<QtSvgPicture>(path);
}

std::unique_ptr<SvgSystem::Picture> QtSvgSystem::read(const QByteArray& data) {
    return std::make_unique<QtSvgPicture>(data);
}

} // namespace halvio

// C linkage keeps the name unmangled, so it can be looked up by name.
extern "C" Q_DECL_EXPORT halvio::SvgSystem* halvio_svg_system() {
    return new halvio::QtSvgSystem;
}
