#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;

namespace halvio {

// SVG pictures, read and drawn by Qt SVG. The part that speaks to it is a module of its own,
// loaded with the first picture, so the program starts without the SVG library; without the
// module every picture is invalid and draws nothing.
class SvgSystem {
public:
    class Picture {
    public:
        virtual ~Picture() = default;
        virtual bool isValid() const = 0;
        // Draws into `bounds`, or over the painter's whole device when `bounds` is null,
        // fitted by `mode`.
        virtual void render(QPainter* painter, const QRectF& bounds, Qt::AspectRatioMode mode) = 0;
    };

    virtual ~SvgSystem() = default;
    // The picture in a file or a resource (":/…").
    virtual std::unique_ptr<Picture> open(const QString& path) = 0;
    // The picture in `data`.
    virtual std::unique_ptr<Picture> read(const QByteArray& data) = 0;

    static SvgSystem& instance();
    // The name of the module's entry, a C function returning a new SvgSystem*.
    static constexpr const char* kModuleEntry = "halvio_svg_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio
