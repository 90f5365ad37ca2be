/*
 * Draws a fixed table of stickers into PNG bytes when the catalogue is constructed and then
 * answers lookups from memory. The constructor turns each seed into an entry with three
 * renditions, which is never changed afterwards by the code here. A request for a listing goes
 * through search(), which picks entries, and then page(), which cuts out a slice and wraps it in
 * JSON. The URLs in that JSON carry an id and a rendition name, and media() takes the same pair to
 * return the bytes, so the names used in page() and media() must stay equal.
 */
#include "backend/gif_service/sticker_catalog.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace halvio::gifservice {

namespace {

enum class Shape { Heart, Star, Smile, Sun, Drop, Leaf };

// The text fields are decoded differently: id and title are read as Latin-1, so they must stay
// ASCII, while tags are read as UTF-8. Tags are split at each comma without trimming, so a space
// after a comma would become part of the tag.
struct Seed {
    const char* id;
    const char* title;
    const char* tags; // comma separated
    Shape shape;
    // Written as 0xAARRGGBB; draw() keeps the alpha byte, so a value without the leading ff would
    // come out translucent.
    QRgb colour;
};

// Enough stickers for several pages of the picker; "noise" is deliberately heavy (random
// pixels do not compress) so that size limits of clients can be tried against it.
constexpr Seed kSeeds[] = {
    {"heart-red", "Red heart", "heart,love,قلب,حب", Shape::Heart, 0xffe53935},
    {"heart-pink", "Pink heart", "heart,love,قلب,حب", Shape::Heart, 0xffec407a},
    {"heart-purple", "Purple heart", "heart,قلب", Shape::Heart, 0xff8e24aa},
    {"heart-blue", "Blue heart", "heart,قلب", Shape::Heart, 0xff1e88e5},
    {"heart-green", "Green heart", "heart,قلب", Shape::Heart, 0xff43a047},
    {"heart-gold", "Gold heart", "heart,gold,قلب", Shape::Heart, 0xffffb300},
    {"star-gold", "Gold star", "star,gold,نجمة", Shape::Star, 0xffffc107},
    {"star-blue", "Blue star", "star,نجمة", Shape::Star, 0xff29b6f6},
    {"star-red", "Red star", "star,نجمة", Shape::Star, 0xffef5350},
    {"smile-yellow", "Happy face", "smile,happy,ابتسامة,سعيد", Shape::Smile, 0xfffdd835},
    {"smile-orange", "Orange face", "smile,ابتسامة", Shape::Smile, 0xffff9800},
    {"smile-green", "Green face", "smile,ابتسامة", Shape::Smile, 0xff66bb6a},
    {"sun", "Sun", "sun,morning,شمس,صباح", Shape::Sun, 0xffffa000},
    {"sun-evening", "Evening sun", "sun,evening,شمس,مساء", Shape::Sun, 0xffff7043},
    {"drop-blue", "Water drop", "water,drop,ماء", Shape::Drop, 0xff039be5},
    {"drop-tear", "Tear", "sad,tear,حزين", Shape::Drop, 0xff5c6bc0},
    {"leaf-green", "Leaf", "leaf,nature,ورقة", Shape::Leaf, 0xff2e7d32},
    {"leaf-autumn", "Autumn leaf", "leaf,autumn,ورقة,خريف", Shape::Leaf, 0xffd84315},
    {"noise", "Noise", "noise,heavy", Shape::Sun, 0xff9e9e9e},
};

// The outline runs from the bottom tip up the left side, into the notch at the top and down the
// right side. The right-hand curves mirror the left ones around x = 0.5, so a change to one
// control point needs its twin changed too. The last curve ends on the starting point, which
// closes the shape.
QPainterPath heartPath(qreal s) {
    QPainterPath p;
    p.moveTo(s * 0.5, s * 0.85);
    p.cubicTo(s * 0.1, s * 0.6, s * 0.05, s * 0.3, s * 0.28, s * 0.2);
    p.cubicTo(s * 0.4, s * 0.15, s * 0.48, s * 0.25, s * 0.5, s * 0.32);
    p.cubicTo(s * 0.52, s * 0.25, s * 0.6, s * 0.15, s * 0.72, s * 0.2);
    p.cubicTo(s * 0.95, s * 0.3, s * 0.9, s * 0.6, s * 0.5, s * 0.85);
    return p;
}

QPainterPath starPath(qreal s) {
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        // Even corners lie on the outer radius and odd ones on the inner, 36 degrees apart,
        // starting straight up. The sine is subtracted because y grows downwards: for s = 200 the
        // first corner is (100, 100 - 84) = (100, 16).
        const qreal r = (i % 2 == 0) ? s * 0.42 : s * 0.18;
        const qreal a = M_PI / 2 + i * M_PI / 5;
        const QPointF pt(s * 0.5 + r * std::cos(a), s * 0.5 - r * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

// All coordinates are fractions of the side length, so one description serves every rendition
// size. Pen widths scale as well: the outline is 4 px at 200 and 6.4 px at 320.
QImage draw(const Seed& seed, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromRgba(seed.colour);
    const qreal s = size;
    p.setPen(QPen(c.darker(140), s * 0.02));
    p.setBrush(c);
    switch (seed.shape) {
    case Shape::Heart:
        p.drawPath(heartPath(s));
        break;
    case Shape::Star:
        p.drawPath(starPath(s));
        break;
    case Shape::Smile:
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(s * 0.32, s * 0.32, s * 0.1, s * 0.14));
        p.drawEllipse(QRectF(s * 0.58, s * 0.32, s * 0.1, s * 0.14));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, s * 0.04, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 200 degrees and sweeping 140 ends at 340, passing 270 at the bottom, which
        // gives a smile rather than a frown.
        p.drawArc(QRectF(s * 0.28, s * 0.35, s * 0.44, s * 0.36), 200 * 16, 140 * 16);
        break;
    case Shape::Sun:
        // Twelve rays, 30 degrees apart, start at 0.3 of the side from the centre. The disc has a
        // radius of 0.25, so a small gap remains between them.
        for (int i = 0; i < 12; ++i) {
            const qreal a = i * M_PI / 6;
            p.drawLine(QPointF(s * 0.5 + s * 0.3 * std::cos(a), s * 0.5 + s * 0.3 * std::sin(a)),
                       QPointF(s * 0.5 + s * 0.45 * std::cos(a), s * 0.5 + s * 0.45 * std::sin(a)));
        }
        p.drawEllipse(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
        break;
    case Shape::Drop: {
        QPainterPath d;
        d.moveTo(s * 0.5, s * 0.08);
        d.cubicTo(s * 0.7, s * 0.4, s * 0.82, s * 0.55, s * 0.82, s * 0.66);
        // The negative sweep goes clockwise from the right end of the ellipse through its bottom
        // to the left end. A positive one would go over the top and cut through the drop.
        d.arcTo(QRectF(s * 0.18, s * 0.5, s * 0.64, s * 0.42), 0, -180);
        d.cubicTo(s * 0.18, s * 0.55, s * 0.3, s * 0.4, s * 0.5, s * 0.08);
        p.drawPath(d);
        break;
    }
    case Shape::Leaf: {
        QPainterPath l;
        l.moveTo(s * 0.15, s * 0.85);
        l.cubicTo(s * 0.1, s * 0.3, s * 0.5, s * 0.1, s * 0.88, s * 0.12);
        l.cubicTo(s * 0.9, s * 0.5, s * 0.7, s * 0.9, s * 0.15, s * 0.85);
        p.drawPath(l);
        p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.7, s * 0.3));
        break;
    }
    }
    // Painting must be finished before the image is handed out, since the painter still refers to
    // it.
    p.end();
    return img;
}

// Gives different pixels in each run, so the resulting PNG bytes cannot be compared with a stored
// copy.
QImage noise(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < size; ++y) {
        // The cast to QRgb relies on the 32-bit format chosen above; OR-ing in the top byte below
        // makes each pixel opaque and leaves only the colour random.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = rng->generate() | 0xff000000u;
    }
    return img;
}

QByteArray png(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Width and height go out as JSON strings, not numbers. The id enters the path unescaped, which
// works because the ids in kSeeds hold only letters and hyphens.
QJsonObject rendition(const QString& baseUrl, const QString& id, const char* name, int size) {
    const QString url = baseUrl + QStringLiteral("/media/") + id + u'/' + QLatin1String(name) +
                        QStringLiteral(".png");
    return {{QStringLiteral("url"), url},
            {QStringLiteral("width"), QString::number(size)},
            {QStringLiteral("height"), QString::number(size)}};
}

} // namespace

StickerCatalog::StickerCatalog() {
    for (const Seed& seed : kSeeds) {
        StandinSticker s;
        s.id = QLatin1String(seed.id);
        s.title = QLatin1String(seed.title);
        s.tags = QString::fromUtf8(seed.tags).split(u',');
        if (s.id == QLatin1String("noise")) {
            // About 2.5 MB in every rendition.
            s.fixedWidth = png(noise(800));
            // QByteArray shares its data on assignment, so the large picture is held in memory
            // once, not three times.
            s.downsized = s.fixedWidth;
            s.original = s.fixedWidth;
        } else {
            s.fixedWidth = png(draw(seed, 200));
            s.downsized = png(draw(seed, 120));
            s.original = png(draw(seed, 320));
        }
        m_stickers.append(s);
    }
}

// The result points into m_stickers, so it is valid only while the catalogue lives. Ids are not
// searched: "love" finds the red and pink hearts through their tags alone.
QList<const StandinSticker*> StickerCatalog::search(const QString& query) const {
    const QString q = query.trimmed().toCaseFolded();
    QList<const StandinSticker*> out;
    for (const auto& s : m_stickers) {
        bool hit = q.isEmpty() || s.title.toCaseFolded().contains(q);
        for (const auto& t : s.tags)
            hit = hit || t.toCaseFolded().contains(q);
        if (hit)
            out.append(&s);
    }
    return out;
}

QJsonObject StickerCatalog::page(const QList<const StandinSticker*>& matches, int offset, int limit,
                                 const QString& baseUrl) {
    QJsonArray data;
    // Out-of-range input is clamped instead of refused. With 19 matches, offset 16 and limit 5
    // give the range 16 to 19 and a count of 3; offset 40 becomes 19 and gives an empty page that
    // reports offset 19. A negative limit counts as 0.
    const int start = std::clamp(offset, 0, int(matches.size()));
    const int end = std::min(int(matches.size()), start + std::max(limit, 0));
    for (int i = start; i < end; ++i) {
        const auto* s = matches[i];
        const QJsonObject images{
            {QStringLiteral("fixed_width"), rendition(baseUrl, s->id, "fixed_width", 200)},
            {QStringLiteral("downsized"), rendition(baseUrl, s->id, "downsized", 120)},
            {QStringLiteral("original"), rendition(baseUrl, s->id, "original", 320)}};
        data.append(QJsonObject{{QStringLiteral("id"), s->id},
                                {QStringLiteral("type"), QStringLiteral("sticker")},
                                {QStringLiteral("title"), s->title},
                                {QStringLiteral("images"), images}});
    }
    return {{QStringLiteral("data"), data},
            {QStringLiteral("pagination"),
             QJsonObject{{QStringLiteral("total_count"), int(matches.size())},
                         {QStringLiteral("count"), int(data.size())},
                         {QStringLiteral("offset"), start}}},
            {QStringLiteral("meta"), QJsonObject{{QStringLiteral("status"), 200},
                                                 {QStringLiteral("msg"), QStringLiteral("OK")}}}};
}

// Id and rendition are compared exactly, including case. A known id with an unknown rendition
// falls through the tests and ends in the same empty result as an unknown id.
QByteArray StickerCatalog::media(const QString& id, const QString& rendition) const {
    for (const auto& s : m_stickers) {
        if (s.id != id)
            continue;
        if (rendition == QLatin1String("fixed_width"))
            return s.fixedWidth;
        if (rendition == QLatin1String("downsized"))
            return s.downsized;
        if (rendition == QLatin1String("original"))
            return s.original;
    }
    return {};
}

} // namespace halvio::gifservice
