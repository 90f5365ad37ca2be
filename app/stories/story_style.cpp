/*
 * Turns the optional style texts of a story into colours, weights and filtered pictures. The
 * colour functions share readArgb() and differ in what they accept and in what they return when a
 * text does not read. background() and accent() combine them into an order of preference for a
 * whole story. Nothing is kept between calls except two constant lookup tables, each built on
 * first use.
 */
#include "app/stories/story_style.h"

#include "app/stories/story.h"

#include <QHash>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Puts FF in front and keeps the low 32 bits, which covers both lengths: "4CAF50" becomes
// FF4CAF50, opaque, while "804CAF50" becomes FF804CAF50 and is cut back to 804CAF50, alpha 80.
// Callers that need an opaque colour check for six digits first.
std::optional<QColor> readArgb(QString hex) {
    hex = hex.trimmed();
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    // Eight digits plus the prefix make 40 bits, which fit the 64-bit value.
    if (hex.isEmpty() || hex.size() > 8)
        return std::nullopt;
    bool ok = false;
    const QString full = u"FF"_s + hex;
    const quint64 value = full.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
}

const QColor kGreen = QColor(0xFF4CAF50);

} // namespace

std::optional<QColor> StoryStyle::hashColour(const std::optional<QString>& text) {
    if (!text || !text->startsWith(u'#'))
        return std::nullopt;
    return readArgb(*text);
}

// The length of 7 is the "#" and six digits, so an alpha part is refused rather than ignored.
std::optional<QColor> StoryStyle::opaqueHashColour(const std::optional<QString>& text) {
    if (!text || !text->startsWith(u'#') || text->size() != 7)
        return std::nullopt;
    return readArgb(*text);
}

QList<QColor> StoryStyle::gradient(const std::optional<QString>& text) {
    QList<QColor> out;
    if (!text || text->trimmed().isEmpty())
        return out;
    for (const QString& part : text->split(u',')) {
        const std::optional<QColor> c = readArgb(part);
        // One bad item empties the whole list, and so does a trailing comma, since the split keeps
        // the empty part after it.
        if (!c)
            return {};
        out.append(*c);
    }
    return out;
}

QList<QColor> StoryStyle::ringColours(const std::optional<QString>& text) {
    QList<QColor> out;
    if (!text || text->trimmed().isEmpty())
        return out;
    for (QString part : text->split(u',')) {
        part = part.trimmed();
        if (part.startsWith(u'#'))
            part.remove(0, 1);
        // Unlike gradient(), this takes six digits only, so "#80FF0000" turns green. The result
        // has one colour for each item of the text.
        const std::optional<QColor> c = part.size() == 6 ? readArgb(part) : std::nullopt;
        out.append(c.value_or(kGreen));
    }
    return out;
}

std::optional<QColor> StoryStyle::patternColour(const std::optional<QString>& pattern) {
    if (!pattern || pattern->isEmpty())
        return std::nullopt;
    static const QHash<QString, QRgb> table = {
        {u"طبيعة"_s, 0xFF388E3C},     {u"غابة"_s, 0xFF388E3C},     {u"جبال"_s, 0xFF388E3C},
        {u"بحر"_s, 0xFF1976D2},       {u"مياه"_s, 0xFF1976D2},     {u"سماء"_s, 0xFF1A237E},
        {u"نجوم"_s, 0xFF1A237E},      {u"قمر"_s, 0xFF1A237E},      {u"زهور"_s, 0xFFEC407A},
        {u"ربيع"_s, 0xFFEC407A},      {u"شروق_شمس"_s, 0xFFFFA726}, {u"صيف"_s, 0xFFFFA726},
        {u"لوحة_فنية"_s, 0xFF7B1FA2}, {u"رسم"_s, 0xFF7B1FA2},      {u"فن_تجريدي"_s, 0xFF7B1FA2},
        {u"فن_حديث"_s, 0xFF7B1FA2},   {u"خريف"_s, 0xFFFFA000},     {u"شتاء"_s, 0xFF78909C},
        {u"صحراء"_s, 0xFFF9A825},     {u"سحاب"_s, 0xFFBDBDBD},
    };
    // An unknown name gives the default background, not none. In background() any non-empty
    // pattern therefore wins over the story's own colour.
    return QColor::fromRgba(table.value(*pattern, kDefaultBackground));
}

QColor StoryStyle::background(const Story& story) {
    if (const auto p = patternColour(story.pattern))
        return *p;
    return hashColour(story.bgColor).value_or(QColor::fromRgba(kDefaultBackground));
}

// Takes the first gradient colour, then the background colour, then the default. The pattern is
// not consulted.
QColor StoryStyle::accent(const Story& story) {
    const QList<QColor> g = gradient(story.gradientColors);
    if (!g.isEmpty())
        return g.first();
    return hashColour(story.bgColor).value_or(QColor::fromRgba(kDefaultBackground));
}

double StoryStyle::luminance(const QColor& colour) {
    // Undoes the sRGB curve per channel, because the weights below hold for linear light. Black
    // comes out as 0 and white as 1.
    auto lin = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(colour.redF()) + 0.7152 * lin(colour.greenF()) +
           0.0722 * lin(colour.blueF());
}

// The default background has a luminance of about 0.14 and gets white text; a bright yellow such
// as #FFEB3B has about 0.81 and gets black.
QColor StoryStyle::autoTextColour(const QColor& background) {
    return luminance(background) >= 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

int StoryStyle::textWeight(const std::optional<QString>& text) {
    if (!text)
        return 600;
    static const QHash<QString, int> table = {
        {u"normal"_s, 400},          {u"bold"_s, 700},
        {u"FontWeight.w400"_s, 400}, {u"FontWeight.w600"_s, 600},
        {u"FontWeight.w700"_s, 700}, {u"FontWeight.w800"_s, 800},
        {u"FontWeight.w900"_s, 900},
    };
    // The match is exact and case-sensitive, so "FontWeight.w500" or "Bold" gives 600.
    return table.value(*text, 600);
}

int StoryStyle::captionWeight(const std::optional<QString>& text) {
    if (!text)
        return 700;
    // Searches inside the text, so "FontWeight.w600" and plain "w600" both read; "bold" matches
    // none of these and gets the 700 at the end.
    if (text->contains(u"w700"_s))
        return 700;
    if (text->contains(u"w600"_s))
        return 600;
    if (text->contains(u"w400"_s))
        return 400;
    return 700;
}

// Rounds down to the nearest step: 650 gives DemiBold, and anything under 500 gives Normal.
QFont::Weight StoryStyle::qtWeight(int weight) {
    if (weight >= 900)
        return QFont::Black;
    if (weight >= 800)
        return QFont::ExtraBold;
    if (weight >= 700)
        return QFont::Bold;
    if (weight >= 600)
        return QFont::DemiBold;
    if (weight >= 500)
        return QFont::Medium;
    return QFont::Normal;
}

QString StoryStyle::colourText(const QColor& colour) {
    // Padding to six digits keeps leading zeros: red 0, green 10, blue 255 gives "#000AFF".
    return u"#"_s + u"%1"_s.arg(colour.rgb() & 0xFFFFFFu, 6, 16, QChar(u'0')).toUpper();
}

// The limits belong to the lower part: 0.33 is already "center" and 0.66 already "bottom".
QString StoryStyle::overlayPosition(double y) {
    if (y < 0.33)
        return u"top"_s;
    if (y < 0.66)
        return u"center"_s;
    return u"bottom"_s;
}

QImage StoryStyle::filtered(const QImage& image, const std::optional<QString>& effect) {
    if (!effect || image.isNull())
        return image;
    const QString e = *effect;
    if (e != u"grayscale"_s && e != u"sepia"_s && e != u"saturate"_s)
        return image;
    // This format holds one QRgb per pixel with colours not multiplied by alpha, which the loop
    // relies on. The caller's image stays unchanged.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            int r = qRed(px), g = qGreen(px), b = qBlue(px);
            if (e == u"grayscale"_s) {
                // The weights add up to 256, so the shift divides by their sum and white stays
                // 255.
                const int l = (r * 54 + g * 183 + b * 19) >> 8;
                r = g = b = l;
            } else if (e == u"sepia"_s) {
                r = r * 0x70 / 255;
                g = g * 0x42 / 255;
                b = b * 0x14 / 255;
            } else {
                // Doubles the darker half and saturates the rest: 100 becomes 200, and 128 or more
                // becomes 255.
                auto overlay = [](int c) { return c <= 127 ? std::min(255, 2 * c) : 255; };
                r = overlay(r);
                g = overlay(g);
                b = overlay(b);
            }
            line[x] = qRgba(r, g, b, qAlpha(px));
        }
    }
    return out;
}

QString StoryStyle::initial(const QString& name) {
    return name.isEmpty() ? u"?"_s : name.left(1);
}

} // namespace halvio
