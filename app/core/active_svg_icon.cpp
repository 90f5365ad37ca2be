/*
 * Finds an icon's files once at construction, then picks a form from the active flag and from
 * which files were found, and renders that form afresh on each paint. Assets come from a
 * process-wide registry first, so they have to be registered before the icon is built. Colours and
 * theme are read while painting, so changing them needs only a repaint. A change of the active
 * flag goes through the form comparison, which decides between a cross-fade and an instant switch.
 */
#include "app/core/active_svg_icon.h"

#include "app/core/app_notifiers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The table is built on first use, so it can be filled regardless of the order in which other
// static objects are set up.
QHash<QString, QByteArray>& registry() {
    static QHash<QString, QByteArray> assets;
    return assets;
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// Returns a null image when the data cannot be read. An empty `format` lets the reader detect the
// type from the content, and an empty `size` keeps the image's own. Scaling is asked of the
// reader, so an SVG is drawn at the target size instead of being enlarged from pixels.
QImage decode(const QByteArray& data, const QByteArray& format, QSize size) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (!size.isEmpty())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tinted(QImage image, const QColor& color) {
    if (image.isNull())
        return image;
    QPainter p(&image);
    // SourceIn keeps the image's alpha and replaces its colour: a half-transparent edge pixel
    // becomes the tint at half strength. The file's own colours are therefore lost, and only its
    // shape matters.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

constexpr int kFadeMs = 220;

// The path carries no fill of its own and comes out black; tinting gives it its colour later. Path
// data has to fit the 24 by 24 view box.
QByteArray svg(const char* path) {
    return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d=")") +
           path + QByteArray(R"("/></svg>)");
}

} // namespace

void ActiveSvgIcon::registerAsset(const QString& path, const QByteArray& data) {
    registry().insert(path, data);
}

void ActiveSvgIcon::unregisterAsset(const QString& path) {
    registry().remove(path);
}

std::optional<QByteArray> ActiveSvgIcon::loadAsset(const QString& path) {
    const auto it = registry().constFind(path);
    // A registered entry wins even when its data is empty, because presence is tested and not
    // content.
    if (it != registry().constEnd())
        return *it;
    if (auto data = readFile(u":/"_s + path))
        return data;
    return readFile(QDir(QCoreApplication::applicationDirPath()).filePath(u"data/"_s + path));
}

void ActiveSvgIcon::registerBuiltInIcons() {
    // Outline and filled forms of the tab icons; "search" and "list" have an outline only.
    const struct {
        const char16_t* path;
        const char* d;
    } icons[] = {
        {u"assets/icon/home.svg",
         "M12 5.69l5 4.5V18h-2v-6H9v6H7v-7.81l5-4.5M12 3L2 12h3v8h6v-6h2v6h6v-8h3L12 3z"},
        {u"assets/icon/home_filled.svg", "M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z"},
        {u"assets/icon/vedio.svg",
         "M10 16.5l6-4.5-6-4.5v9zM12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 "
         "2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z"},
        {u"assets/icon/vedio_filled.svg",
         "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 14.5v-9l6 "
         "4.5-6 4.5z"},
        {u"assets/icon/chat.svg",
         "M20 2H4c-1.1 0-2 .9-2 2v18l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm0 14H6l-2 2V4h16v12z"},
        {u"assets/icon/chat_filled.svg",
         "M20 2H4c-1.1 0-1.99.9-1.99 2L2 22l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2z"},
        {u"assets/icon/notifications.svg",
         "M12 22c1.1 0 2-.9 2-2h-4c0 1.1.9 2 2 2zm6-6v-5c0-3.07-1.63-5.64-4.5-6.32V4c0-.83-.67-"
         "1.5-1.5-1.5s-1.5.67-1.5 1.5v.68C7.64 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2zm-2 1H8v-6c0-"
         "2.48 1.51-4.5 4-4.5s4 2.02 4 4.5v6z"},
        {u"assets/icon/notifications_filled.svg",
         "M12 22c1.1 0 2-.9 2-2h-4c0 1.1.89 2 2 2zm6-6v-5c0-3.07-1.64-5.64-4.5-6.32V4c0-.83-.67-"
         "1.5-1.5-1.5s-1.5.67-1.5 1.5v.68C7.63 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2z"},
        {u"assets/icon/search.svg",
         "M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 "
         "5.91 16 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 "
         "0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z"},
        {u"assets/icon/list.svg", "M3 18h18v-2H3v2zm0-5h18v-2H3v2zm0-7v2h18V6H3z"},
        {u"assets/icon/tv.svg",
         "M21 3H3c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h5v2h8v-2h5c1.1 0 1.99-.9 1.99-2L23 5c0-1.1-.9-"
         "2-2-2zm0 14H3V5h18v12z"},
    };
    for (const auto& icon : icons) {
        const QString path = QString::fromUtf16(icon.path);
        // An asset registered earlier under the same path is kept, so built-in icons can be
        // replaced by registering first, and calling this again changes nothing.
        if (!registry().contains(path))
            registerAsset(path, svg(icon.d));
    }
}

ActiveSvgIcon::ActiveSvgIcon(const QString& iconName, qreal width, qreal height, bool isActive,
                             const QColor& activeColor, const QColor& inactiveColor,
                             const QString& basePath, QWidget* parent)
    : QWidget(parent)
    , m_iconName(iconName)
    , m_size(width, height)
    , m_isActive(isActive)
    , m_activeColor(activeColor)
    , m_inactiveColor(inactiveColor)
    , m_basePath(basePath) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    const QString stem = basePath + u"/"_s + iconName;
    m_outlinePath = stem + u".svg"_s;
    m_filledPath = stem + u"_filled.svg"_s;
    m_filledPathAltDash = stem + u"-filled.svg"_s;
    m_filledPathAltSolid = stem + u"_solid.svg"_s;

    // The files are looked up once; later changes of the name keep these paths.
    m_outline = loadAsset(m_outlinePath);
    m_hasOutlineSvg = m_outline.has_value();
    // The first candidate that loads wins, and `m_filledPath` then names it. When none loads, it
    // still names the "_filled.svg" path, so `hasFilledSvg` has to be asked before relying on it.
    for (const QString& candidate : {m_filledPath, m_filledPathAltDash, m_filledPathAltSolid}) {
        if (auto data = loadAsset(candidate)) {
            m_filled = std::move(data);
            m_filledPath = candidate;
            m_hasFilledSvg = true;
            break;
        }
    }
    if (!m_hasOutlineSvg)
        m_picture = loadAsset(stem + u".png"_s);

    // The animation only supplies a progress from 0 to 1; each new value asks for a repaint, and
    // `paintEvent` reads the progress back.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    themeModeNotifier().listen(this, [this](const ThemeMode&) { update(); });
}

QSize ActiveSvgIcon::sizeHint() const {
    return m_size.toSize();
}

// The choice also guarantees the data: Filled, Outline, Circle and Picture are returned only when
// the file they need was loaded, which lets `render` dereference the optionals unchecked. The
// picture serves the inactive state alone, so an icon with just a PNG is Empty while active.
ActiveSvgIcon::Form ActiveSvgIcon::form() const {
    if (m_isActive)
        return m_hasFilledSvg ? Form::Filled : (m_hasOutlineSvg ? Form::Circle : Form::Empty);
    if (m_hasOutlineSvg)
        return Form::Outline;
    return m_picture ? Form::Picture : Form::Empty;
}

QColor ActiveSvgIcon::drawnColor() const {
    if (!m_isActive)
        return m_inactiveColor;
    return themeModeNotifier().value() == ThemeMode::Dark ? QColor(Qt::white) : m_activeColor;
}

void ActiveSvgIcon::setActive(bool active) {
    if (active == m_isActive)
        return;
    // The old form has to be taken before the flag flips, since `form` derives it from the flag.
    const Form before = form();
    m_isActive = active;
    formChanged(before);
}

void ActiveSvgIcon::setColors(const QColor& activeColor, const QColor& inactiveColor) {
    m_activeColor = activeColor;
    m_inactiveColor = inactiveColor;
    update();
}

void ActiveSvgIcon::formChanged(Form before) {
    // An icon without a filled file goes from Outline to Circle and fades; one with it goes from
    // Outline to Filled and does not.
    const Form now = form();
    // Only a change to or from the circle fades; the others switch at once.
    if ((before == Form::Circle) != (now == Form::Circle)) {
        m_fadingFrom = before;
        // Starting a running animation does nothing, so it is stopped first and a quick second
        // toggle fades from 0 again.
        m_fade->stop();
        m_fade->start();
    } else {
        m_fade->stop();
    }
    update();
}

QImage ActiveSvgIcon::render(Form form) const {
    const qreal dpr = devicePixelRatioF();
    // Rendering is done in device pixels: a 24-unit icon at ratio 1.5 becomes 36 pixels. The ratio
    // set on the result at the end makes it draw at 24 units again.
    const QSize px = (m_size * dpr).toSize();
    QImage out;
    switch (form) {
    case Form::Empty:
        return {};
    case Form::Filled:
        out = tinted(decode(*m_filled, "svg", px), drawnColor());
        break;
    case Form::Outline:
        out = tinted(decode(*m_outline, "svg", px), m_inactiveColor);
        break;
    case Form::Picture:
        out = tinted(decode(*m_picture, {}, px), m_inactiveColor);
        break;
    case Form::Circle: {
        out = QImage(px, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(drawnColor());
        p.drawEllipse(QRectF(QPointF(0, 0), QSizeF(px)));
        // The glyph takes 60 percent of the circle and is centred: in 40 pixels it is 24 wide,
        // with 8 on each side.
        const QSize inner = (QSizeF(px) * 0.6).toSize();
        const QImage glyph = tinted(decode(*m_outline, "svg", inner), Qt::white);
        p.drawImage(QPoint((px.width() - inner.width()) / 2, (px.height() - inner.height()) / 2),
                    glyph);
        break;
    }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

void ActiveSvgIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool fading = m_fade->state() == QAbstractAnimation::Running;
    if (fading) {
        const qreal t = m_fade->currentValue().toReal();
        p.setOpacity(1.0 - t);
        p.drawImage(QPoint(0, 0), render(m_fadingFrom));
        // At progress 0.25 the old form is drawn at 0.75 and the new one over it at 0.25. Without
        // a fade the opacity stays at 1 and only the current form is drawn.
        p.setOpacity(t);
    }
    p.drawImage(QPoint(0, 0), render(form()));
}

void ActiveSvgIcon::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace halvio
