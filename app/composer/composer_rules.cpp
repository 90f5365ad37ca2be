/*
 * Turns what the composer holds (paths, colours, text, ids) into storage names, labels, palettes
 * and yes/no answers. Nothing is kept between calls except constant tables built on first use, so
 * no call order matters. File kinds, content types and the slider and media names share
 * extensionOf, and text colour runs from composerLinear through relativeLuminance to
 * chooseTextColor. feelingSentence and replaceFeelingSubject rely on the same fixed phrase, so a
 * change to one must be made in the other.
 */
#include "app/composer/composer_rules.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Undoes the sRGB gamma of one channel in 0..1, because luminance weights only hold for linear
// light. Near black the curve is a straight line, above that a power: 0.5 becomes about 0.214.
double composerLinear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The values are 0xAARRGGBB and fromRgba keeps the alpha, so an entry written without its leading
// FF would come out transparent.
QList<QColor> composerColors(std::initializer_list<QRgb> values) {
    QList<QColor> out;
    for (const QRgb v : values)
        out.append(QColor::fromRgba(v));
    return out;
}

} // namespace

QString ComposerRules::colorHex(const QColor& color) {
    const QRgb rgb = color.rgba();
    // The padding restores leading zeros that the number conversion drops: 0xFF009688 gives
    // "9688", then "#009688".
    return u"#"_s + QString::number(rgb & 0xFFFFFFu, 16).rightJustified(6, u'0').toUpper();
}

QString ComposerRules::gradientText(const QList<QColor>& colors) {
    QStringList parts;
    for (const QColor& c : colors)
        parts.append(colorHex(c));
    return parts.join(u',');
}

double ComposerRules::relativeLuminance(const QColor& color) {
    // The three weights add up to 1, so black gives 0 and white gives 1, the range that the limits
    // in chooseTextColor assume.
    return 0.2126 * composerLinear(color.redF()) + 0.7152 * composerLinear(color.greenF()) +
           0.0722 * composerLinear(color.blueF());
}

// Lighter grounds get darker text, in three steps. Yellow FFEB3B has a luminance of about 0.81 and
// takes black at alpha DD, orange FF9800 at about 0.44 takes the fainter black at alpha 8A, and
// blue 4267B2 at about 0.14 takes white.
QColor ComposerRules::chooseTextColor(const QColor& background) {
    const double l = relativeLuminance(background);
    if (l > 0.5)
        return QColor::fromRgba(0xDD000000);
    if (l > 0.3)
        return QColor::fromRgba(0x8A000000);
    return QColor(Qt::white);
}

QString ComposerRules::extensionOf(const QString& path) {
    const QString base = QFileInfo(path).fileName();
    // The last dot decides, so "a.tar.gz" gives "gz", and "photo." gives an empty text just like a
    // name without a dot.
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return base.mid(dot + 1);
}

QString ComposerRules::getFileType(const QString& path) {
    // The lists hold lower-case entries only, so the extension is lowered before the lookup;
    // "A.JPG" counts as an image.
    const QString ext = extensionOf(path).toLower();
    static const QStringList video{u"mp4"_s, u"mov"_s, u"avi"_s, u"mkv"_s};
    static const QStringList image{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s};
    static const QStringList audio{u"mp3"_s, u"wav"_s, u"aac"_s, u"m4a"_s};
    if (video.contains(ext))
        return u"video"_s;
    if (image.contains(ext))
        return u"image"_s;
    if (audio.contains(ext))
        return u"audio"_s;
    return u"file"_s;
}

// The index keeps files named in the same millisecond apart. Without an extension the dot is left
// out too: "posts/slider_5_0".
QString ComposerRules::sliderStoragePath(qint64 ms, int index, const QString& path) {
    const QString ext = extensionOf(path).toLower();
    return u"posts/slider_"_s + QString::number(ms) + u'_' + QString::number(index) +
           (ext.isEmpty() ? QString() : u"."_s + ext);
}

// Unlike the slider name, this one keeps the extension's case: "A.JPG" at 5 ms and index 0 gives
// "post_5_0.JPG".
QString ComposerRules::mediaStoragePath(qint64 ms, int index, const QString& path) {
    return u"post_"_s + QString::number(ms) + u'_' + QString::number(index) + u'.' +
           extensionOf(path);
}

QString ComposerRules::sliderContentType(const QString& path) {
    const QString ext = extensionOf(path).toLower();
    if (ext == u"gif")
        return u"image/gif"_s;
    if (ext == u"webp")
        return u"image/webp"_s;
    if (ext == u"png")
        return u"image/png"_s;
    // Of the extensions isSliderImage accepts, jpg and jpeg are the two without a branch above, so
    // they arrive here.
    return u"image/jpeg"_s;
}

bool ComposerRules::isSliderImage(const QString& path) {
    return getFileType(path) == u"image";
}

// Text of white space alone counts as empty. Media is enough by itself, but a link or a background
// is not: with only a link the first check passes and the second one refuses. The stricter check
// must come first, or its message would never be reached.
std::optional<QString> ComposerRules::validate(const QString& text, bool hasMedia, bool hasLink,
                                               bool hasBackground) {
    const bool empty = text.trimmed().isEmpty();
    if (empty && !hasMedia && !hasLink && !hasBackground)
        return u"لا يمكن نشر منشور فارغ"_s;
    if (empty && !hasMedia)
        return u"يرجى كتابة محتوى أو إضافة صورة"_s;
    return std::nullopt;
}

// Wider than validate on purpose of content: a link or a background alone cannot be published, yet
// it still makes closing ask.
bool ComposerRules::needsCloseDialog(const QString& text, bool hasMedia, bool hasLink,
                                     bool hasBackground) {
    return !text.trimmed().isEmpty() || hasMedia || hasLink || hasBackground;
}

const QList<QColor>& ComposerRules::solidColors() {
    static const QList<QColor> colors = composerColors({
        0xFF4267B2, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3, 0xFF03A9F4,
        0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B, 0xFFFFC107,
        0xFFFF9800, 0xFFFF5722, 0xFFF44336, 0xFF795548, 0xFF607D8B, 0xFF424242, 0xFFB71C1C,
        0xFFF57F17, 0xFF6B8E23, 0xFF00695C, 0xFF00ACC1, 0xFF303F9F, 0xFF2F4F4F, 0xFFFF6F61,
        0xFFFF8A80, 0xFFD84315, 0xFFCFAE00, 0xFF800000, 0xFF1B5E20, 0xFF2E8B57, 0xFF87CEEB,
        0xFFE6E6FA, 0xFF98FF98, 0xFF8E4585, 0xFF212121, 0xFFF5F5DC,
    });
    return colors;
}

// Each inner list has exactly two colours. The table is built once by the lambda and handed out by
// reference, so callers share it without copying.
const QList<QList<QColor>>& ComposerRules::gradients() {
    static const QList<QList<QColor>> list = [] {
        const QRgb pairs[][2] = {
            {0xFFFF9A9E, 0xFFFAD0C4}, {0xFFA18CD1, 0xFFFBC2EB}, {0xFFF6D365, 0xFFFDA085},
            {0xFF84FAB0, 0xFF8FD3F4}, {0xFFCFD9DF, 0xFFE2EBF0}, {0xFF667EEA, 0xFF764BA2},
            {0xFF56CCF2, 0xFF2F80ED}, {0xFF11998E, 0xFF38EF7D}, {0xFF834D9B, 0xFFD04ED6},
            {0xFFFF416C, 0xFFFF4B2B}, {0xFF00B09B, 0xFF96C93D}, {0xFF4B6CB7, 0xFF182848},
            {0xFFFFECD2, 0xFFFCB69F}, {0xFFA1C4FD, 0xFFC2E9FB}, {0xFFFF9A9E, 0xFFFECFEF},
            {0xFFD4FC79, 0xFF96E6A1}, {0xFFB721FF, 0xFF21D4FD}, {0xFFFC5C7D, 0xFF6A82FB},
            {0xFF7F7FD5, 0xFF86A8E7}, {0xFF43CEA2, 0xFF185A9D}, {0xFF3EADCF, 0xFFABE9CD},
            {0xFFFBD3E9, 0xFFBB377D}, {0xFF02AAB0, 0xFF00CDAC}, {0xFFDA22FF, 0xFF9733EE},
            {0xFF02AAB0, 0xFF00E0D0}, {0xFFF8FFAE, 0xFF43C6AC}, {0xFF70E1F5, 0xFFFFD194},
            {0xFF16A085, 0xFFF4D03F}, {0xFF1FA2FF, 0xFF12D8FA}, {0xFFFBD786, 0xFFF7797D},
        };
        QList<QList<QColor>> out;
        for (const auto& pair : pairs)
            out.append({QColor::fromRgba(pair[0]), QColor::fromRgba(pair[1])});
        return out;
    }();
    return list;
}

const QList<ComposerRules::FontChoice>& ComposerRules::fontFamilies() {
    static const QList<FontChoice> list{
        {u"افتراضي"_s, {}},         {u"تجوال"_s, u"Tajawal"_s},
        {u"أرمالي"_s, u"Armali"_s}, {u"نوتو عربي"_s, u"Noto Sans Arabic"_s},
        {u"روبوتو"_s, u"Roboto"_s}, {u"أوبن سانس"_s, u"Open Sans"_s},
    };
    return list;
}

const QList<ComposerRules::WeightChoice>& ComposerRules::fontWeights() {
    // kDefaultWeight is 600 and has its entry here; removing that entry would leave the default
    // without a matching choice.
    static const QList<WeightChoice> list{
        {u"عادي"_s, 400}, {u"متوسط"_s, 500},    {u"نصف غليظ"_s, 600},
        {u"غليظ"_s, 700}, {u"عريض جداً"_s, 900},
    };
    return list;
}

QString ComposerRules::installedFamily(const QString& family) {
    if (family.isEmpty())
        return {};
    if (QFontDatabase::hasFamily(family))
        return family;
    // The fallback is returned without asking whether it is installed itself.
    return u"Noto Sans Arabic"_s;
}

QString ComposerRules::linkTitle(const QString& metaLabel, const QString& label,
                                 const QString& metaTitle, const QString& url) {
    // The first non-empty text in this order wins; a label of spaces alone counts as non-empty and
    // is used.
    for (const QString* s : {&metaLabel, &label, &metaTitle})
        if (!s->isEmpty())
            return *s;
    return url;
}

QString ComposerRules::moreImagesBadge(int count) {
    // Three images fit without a badge, so only the rest is counted: 3 gives an empty text, 5
    // gives "+2".
    return count > 3 ? u"+"_s + QString::number(count - 3) : QString();
}

QString ComposerRules::storyStoragePath(const QString& userId, qint64 ms, const QString& fileName) {
    QString safe;
    safe.reserve(fileName.size());
    // Works on single UTF-16 units, so the name keeps its length and a character outside the basic
    // plane becomes two underscores. A slash is replaced as well, which stops the name from adding
    // folder levels: "a/b.png" becomes "a_b.png".
    for (const QChar c : fileName) {
        const bool latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        const bool kept = c == u'.' || c == u' ' || c == u'_' || c == u'-';
        safe += (latin || digit || kept) ? c : QChar(u'_');
    }
    // A name of dots alone would climb out of the user's folder.
    if (safe.count(u'.') == safe.size())
        safe.fill(u'_');
    return u"posts_stories/"_s + userId + u'/' + QString::number(ms) + u'_' + safe;
}

QString ComposerRules::voiceFileName(qint64 ms) {
    return u"voice_"_s + QString::number(ms) + u".m4a"_s;
}

QString ComposerRules::recordingClock(int seconds) {
    // A negative time shows as "00:00". There is no hours part, so 3725 seconds give "62:05".
    const int s = qMax(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'));
}

bool ComposerRules::mentionMatches(const QString& name, const QString& username,
                                   const QString& query) {
    // The username is searched only when the name is empty. An empty query matches everyone, since
    // every text contains the empty text.
    const QString shown = name.isEmpty() ? username : name;
    return shown.toLower().contains(query.toLower());
}

QString ComposerRules::mentionInsertText(const QString& username) {
    return username.isEmpty() ? u"@mention "_s : u"@"_s + username + u' ';
}

QString ComposerRules::activityDialogTitle(const QString& title) {
    QString compact = title;
    // Removes white space inside the title too, not just at its ends; the copy is needed because
    // remove changes the string in place.
    compact.remove(QRegularExpression(u"\\s"_s));
    return u"ماذا "_s + compact + u'?';
}

QString ComposerRules::feelingSentence(const QString& subject, const QString& title) {
    // replaceFeelingSubject searches for this phrase with its spaces, so a change here alone would
    // stop it from finding the sentence.
    return subject + u" يشعر بـ "_s + title + u' ';
}

QString ComposerRules::anonymousSubject() {
    return u"مستخدم مجهول"_s;
}

QString ComposerRules::replaceFeelingSubject(const QString& text, const QString& from,
                                             const QString& to) {
    // With an empty `from` the search would match the bare phrase and insert `to` after the
    // subject already there, so the text is returned untouched.
    if (from.isEmpty() || from == to)
        return text;
    QString out = text;
    out.replace(from + u" يشعر بـ "_s, to + u" يشعر بـ "_s);
    return out;
}

} // namespace halvio
