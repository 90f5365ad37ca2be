/*
 * Turns raw composer input into the values a post is stored and shown with, through static
 * functions whose only lasting data are constant tables built on first use. Loosely typed JSON
 * passes the small readers at the top before it becomes a place or a hashtag. Storage paths are
 * joined from a folder, a time in milliseconds and a cleaned name or extension. Refusals come back
 * as an optional message, and an empty optional means accepted. Hashtags from the cache, from
 * count rows or from single uses all end in the same list type, which ranked() sorts and toCache()
 * cuts.
 */
#include "app/publishing/publishing_rules.h"

#include "platform/media/mime_table.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Takes a JSON number or a text such as " 24.7 ". Anything unreadable gives none rather than 0,
// since 0 is a real coordinate.
std::optional<double> publishingNumber(const QJsonValue& v) {
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// A JSON number is cut toward zero, so 12.7 gives 12, but a text has to be a whole number: "12"
// gives 12 and "12.7" gives none.
std::optional<int> publishingCount(const QJsonValue& v) {
    if (v.isDouble())
        return int(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString publishingText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // 17 significant digits keep a numeric id readable: 1234567 stays "1234567", while the default
    // of six digits would give "1.23457e+06".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

} // namespace

const QList<QColor>& PublishingRules::defaultPalette() {
    static const QList<QColor> colors = [] {
        const QList<QRgb> rgb{0xFF6B6B, 0x4ECDC4, 0x45B7D1, 0x96CEB4, 0xFFEAA7, 0xDDA0DD, 0x98D8C8,
                              0xF7DC6F, 0xBB8FCE, 0x85C1E9, 0xFF9FF3, 0x54A0FF, 0x5F27CD, 0x00D2D3,
                              0xFF9F43, 0xEE5A24, 0x10AC84, 0x1DD1A1, 0xFECA57, 0xFF6348, 0x48CAE4,
                              0x9775FA, 0xF093FB, 0x4834D4, 0xDDA0DD, 0x06FFA5, 0xFFB8B8, 0xFFCC5C,
                              0x667EEA, 0xF093FB, 0x4267B2, 0x2196F3, 0x4CAF50, 0xFFEB3B, 0xFF9800,
                              0xF44336, 0x795548, 0x424242};
        QList<QColor> out;
        // The table holds only red, green and blue. Without the added alpha byte fromRgba would
        // read alpha 0 and every colour would be fully transparent.
        for (QRgb c : rgb)
            out.append(QColor::fromRgba(0xFF000000u | c));
        return out;
    }();
    return colors;
}

// Keeps the first of equal colours and the order of the rest; the default palette shrinks from 38
// to 36. Alpha is part of the comparison, so one colour at two opacities stays twice.
QList<QColor> PublishingRules::dedupePalette(const QList<QColor>& colors) {
    QList<QColor> out;
    QSet<QRgb> seen;
    for (const QColor& c : colors) {
        if (seen.contains(c.rgba()))
            continue;
        seen.insert(c.rgba());
        out.append(c);
    }
    return out;
}

std::optional<QColor> PublishingRules::paletteColor(const QString& hex) {
    QString digits = hex.trimmed();
    digits.remove(u'#');
    // Three digits are the short form of six (a colour with no alpha would draw nothing).
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    // Alpha is the leading pair, as fromRgba expects: "1E88E5" becomes "FF1E88E5", and an
    // eight-digit "80FF0000" is a half-transparent red.
    if (digits.size() == 6)
        digits.prepend(u"FF"_s);
    if (digits.size() != 8)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(value);
}

// Unreadable entries are skipped. If none can be read the list is empty, which SpaceComposerText
// takes as a reason to keep the palette it has.
QList<QColor> PublishingRules::paletteFromHexes(const QStringList& hexes) {
    QList<QColor> out;
    for (const QString& hex : hexes)
        if (const auto c = paletteColor(hex))
            out.append(*c);
    return dedupePalette(out);
}

// The mask drops alpha, so a translucent colour comes out as its opaque form. The padding restores
// leading zeros: 0x00D2D3 prints as "d2d3" and becomes "#00d2d3".
QString PublishingRules::colorHex(const QColor& color) {
    return u"#"_s + QString::number(color.rgba() & 0xFFFFFFu, 16).rightJustified(6, u'0');
}

const QSet<QString>& PublishingRules::allowedFileExtensions() {
    static const QSet<QString> set{
        u"pdf"_s, u"doc"_s,  u"docx"_s,   u"ppt"_s,  u"pptx"_s, u"xls"_s,  u"xlsx"_s, u"txt"_s,
        u"rtf"_s, u"odt"_s,  u"csv"_s,    u"zip"_s,  u"rar"_s,  u"7z"_s,   u"tar"_s,  u"gz"_s,
        u"apk"_s, u"exe"_s,  u"msi"_s,    u"dmg"_s,  u"deb"_s,  u"rpm"_s,  u"mp3"_s,  u"wav"_s,
        u"m4a"_s, u"aac"_s,  u"ogg"_s,    u"mp4"_s,  u"mov"_s,  u"avi"_s,  u"mkv"_s,  u"png"_s,
        u"jpg"_s, u"jpeg"_s, u"webp"_s,   u"svg"_s,  u"tiff"_s, u"bmp"_s,  u"psd"_s,  u"ai"_s,
        u"xd"_s,  u"fig"_s,  u"sketch"_s, u"json"_s, u"xml"_s,  u"html"_s, u"css"_s,  u"js"_s,
        u"ts"_s,  u"dart"_s, u"java"_s,   u"kt"_s,   u"cpp"_s,  u"py"_s,   u"php"_s,  u"rb"_s,
        u"dwg"_s, u"dxf"_s,  u"kml"_s,    u"kmz"_s,  u"gpx"_s};
    return set;
}

std::optional<QString> PublishingRules::mimeFromExtension(const QString& extension) {
    return media::MimeTable::fromExtension(extension);
}

// A name without an extension, or with one the table does not know, gets the generic binary type.
QString PublishingRules::fileTypeOf(const QString& fileName) {
    return mimeFromExtension(extensionOf(fileName)).value_or(u"application/octet-stream"_s);
}

QString PublishingRules::extensionOf(const QString& fileName) {
    // Directories are removed first, so a dot in a folder name does not count: "my.dir/readme" has
    // no extension, while "a.tar.GZ" gives "gz".
    const QString base = QFileInfo(fileName).fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    return dot < 0 ? QString() : base.mid(dot + 1).toLower();
}

// "photo.JPG" gives ".jpg". An extension with other characters or more than eight of them, such as
// "c++", gives an empty text, and the stored path then ends without one.
QString PublishingRules::extensionWithDot(const QString& path) {
    const QString ext = extensionOf(path);
    // It goes into the object's path and address: only a plain extension is kept.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    return plain.match(ext).hasMatch() ? u'.' + ext : QString();
}

// Replaces one UTF-16 unit at a time, so the length stays the same: "تقرير 1.pdf" becomes "_____
// 1.pdf", and an emoji made of two units becomes "__". The dot is kept, and with it the extension.
QString PublishingRules::safeStoredName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool latin = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        const bool digit = u >= '0' && u <= '9';
        if (!latin && !digit && u != '.' && u != ' ' && u != '_' && u != '-')
            c = u'_';
    }
    return out;
}

QString PublishingRules::postFileStoragePath(const QString& userId, const QString& postId,
                                             qint64 ms, const QString& fileName) {
    // All values go into one arg() call, which fills the places in a single pass. With chained
    // calls a "%2" inside an id would be filled in as well.
    return u"posts_files/%1/%2/%3_%4"_s.arg(userId, postId, QString::number(ms),
                                            safeStoredName(fileName));
}

// A plain post ignores the id and shares one folder with all other plain posts; the other routes
// get a folder for each id.
QString PublishingRules::targetFolder(Route route, const QString& id) {
    switch (route) {
    case Route::Space:
        return u"space_posts/"_s + id;
    case Route::Community:
        return u"community_posts/"_s + id;
    case Route::Plain:
        break;
    }
    return u"posts"_s;
}

QString PublishingRules::mediaStoragePath(const QString& folder, qint64 ms, int index,
                                          const QString& localPath) {
    // The index keeps apart files that share one millisecond, as in "posts/1700000000000_0.jpg"
    // and "posts/1700000000000_1.jpg".
    return u"%1/%2_%3%4"_s.arg(folder, QString::number(ms), QString::number(index),
                               extensionWithDot(localPath));
}

QString PublishingRules::voiceStoragePath(const QString& folder, qint64 ms,
                                          const QString& localPath) {
    // The word "voice" stands where mediaStoragePath() puts a number, so a recording cannot take
    // the path of an image from the same millisecond.
    return u"%1/%2_voice%3"_s.arg(folder, QString::number(ms), extensionWithDot(localPath));
}

// Size is tested before type, so a file that fails both is refused for its size. A file of exactly
// maxBytes passes. A name without an extension is refused by the second test.
std::optional<QString> PublishingRules::fileRefusal(const QString& fileName, qint64 size,
                                                    qint64 maxBytes) {
    if (size > maxBytes)
        return u"حجم الملف أكبر من الحد المسموح ("_s + sizeLimitText(maxBytes) + u')';
    const QString ext = extensionOf(fileName);
    if (!allowedFileExtensions().contains(ext))
        return u"نوع الملف غير مدعوم: ."_s + ext;
    return std::nullopt;
}

QString PublishingRules::fileSizeText(qint64 bytes) {
    // The unit is chosen before rounding: 1048575 bytes still show as "1024 KB", 100 bytes as "0
    // KB", and 1572864 bytes as "1.50 MB".
    if (bytes < 1048576)
        return QString::number(qRound64(double(bytes) / 1024.0)) + u" KB"_s;
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + u" MB"_s;
}

QString PublishingRules::sizeLimitText(qint64 maxBytes) {
    const double mb = double(maxBytes) / 1048576.0;
    // A limit that is not a whole number of mebibytes keeps one decimal, so 1572864 gives "1.5MB"
    // and not a rounded "2MB".
    const bool whole = maxBytes % 1048576 == 0;
    return QString::number(mb, 'f', whole ? 0 : 1) + u"MB"_s;
}

// This set differs from the one in isVideoPath(): an ".mkv" counts as a video but is not shown
// here. Both rely on extensionWithDot() for lower case.
bool PublishingRules::shownInPreview(const QString& path) {
    static const QSet<QString> shown{u".jpg"_s, u".jpeg"_s, u".png"_s, u".gif"_s,
                                     u".mp4"_s, u".mov"_s,  u".avi"_s};
    return shown.contains(extensionWithDot(path));
}

bool PublishingRules::isVideoPath(const QString& path) {
    static const QSet<QString> video{u".mp4"_s, u".mov"_s, u".avi"_s, u".mkv"_s};
    return video.contains(extensionWithDot(path));
}

bool PublishingRules::droppedWithVoice(const QString& path) {
    static const QSet<QString> audio{u".m4a"_s, u".mp3"_s, u".wav"_s};
    return audio.contains(extensionWithDot(path));
}

// The totals 2 and 30 are written into the texts. They have to change together with the cut in
// mergePickedImages() and with kMaxImages.
QString PublishingRules::imagesTitle(int shown, bool beforeAfter) {
    if (beforeAfter)
        return u"الصور المختارة (قبل / بعد) ("_s + QString::number(shown) + u"/2)"_s;
    return u"الصور المختارة ("_s + QString::number(shown) + u"/30)"_s;
}

// Images already in the list come first, so the limit drops the latest picks: 28 present and 5
// picked keep the first two of the five. In before/after mode, one present and two picked keep the
// present one and the first pick.
QStringList PublishingRules::mergePickedImages(const QStringList& current,
                                               const QStringList& picked, bool beforeAfter,
                                               bool* trimmed) {
    QStringList out = current;
    if (trimmed)
        *trimmed = beforeAfter && picked.size() > 2;
    if (beforeAfter) {
        out.append(picked.mid(0, 2));
        return out.mid(0, 2);
    }
    out.append(picked);
    return out.mid(0, kMaxImages);
}

// Milliseconds are cut, not rounded, and hours wrap: 65999 gives "01:05" and 3661000 also loses
// its hour and gives "01:01".
QString PublishingRules::clipClock(qint64 ms) {
    const qint64 secs = ms / 1000;
    return u"%1:%2"_s.arg((secs / 60) % 60, 2, 10, QChar(u'0')).arg(secs % 60, 2, 10, QChar(u'0'));
}

// Text made only of white space does not count, but any single attachment flag is enough for a
// post without text.
bool PublishingRules::hasContent(const Content& c) {
    return !c.text.trimmed().isEmpty() || c.media || c.voice || c.link || c.file || c.sticker ||
           c.background || c.location;
}

// White space at the ends is not counted, and exactly kMaxPostLength characters pass. An emoji
// stored as a surrogate pair counts as one. The number in the message is written out and has to
// follow the constant.
std::optional<QString> PublishingRules::textRefusal(const QString& text) {
    // The backend counts characters, not UTF-16 units.
    if (text.trimmed().toUcs4().size() > kMaxPostLength)
        return u"النص أطول من الحد المسموح (20000 حرف). اختصره ثم انشر."_s;
    return std::nullopt;
}

// A community is settled before any space is looked at, so even a community from the sheet wins
// over a space from the options. Within each kind the options win over the sheet, and an empty
// text in the options counts as not set.
PublishingRules::Target
PublishingRules::effectiveTarget(const std::optional<QString>& optionsSpace,
                                 const std::optional<QString>& optionsCommunity,
                                 const QString& sheetSpace, const QString& sheetCommunity) {
    const QString community =
        optionsCommunity && !optionsCommunity->isEmpty() ? *optionsCommunity : sheetCommunity;
    if (!community.isEmpty())
        return {Route::Community, community};
    const QString space = optionsSpace && !optionsSpace->isEmpty() ? *optionsSpace : sheetSpace;
    if (!space.isEmpty())
        return {Route::Space, space};
    return {Route::Plain, QString()};
}

// Only the exact text "followers" restricts the post; an empty or unknown value, or one in other
// letter case, means everyone.
PostPrivacy PublishingRules::privacyFor(const QString& visibility) {
    return visibility == u"followers"_s ? PostPrivacy::Followers : PostPrivacy::Everyone;
}

// Blank text becomes none. Any other value is passed on trimmed, without a check against known
// permissions.
std::optional<QString> PublishingRules::commentPermissionFor(const QString& permission) {
    const QString p = permission.trimmed();
    return p.isEmpty() ? std::nullopt : std::optional<QString>(p);
}

QString PublishingRules::stageName(Route route) {
    switch (route) {
    case Route::Space:
        return u"عرض منشور المساحة"_s;
    case Route::Community:
        return u"عرض منشور المجتمع"_s;
    case Route::Plain:
        break;
    }
    return u"عرض المنشور"_s;
}

QString PublishingRules::placeIssueMessage(const QString& placeName, const QString& stage) {
    return u"تم إنشاء المنشور، لكن الموقع \""_s + placeName +
           u"\" لم يظهر بعد النشر.\nمرحلة الفشل: "_s + stage + u'.';
}

// The id may be a number or a text (42 becomes "42"), and a blank one stays unset. The coordinates
// are read independently, so one can be present without the other.
PublishingRules::Place PublishingRules::placeFrom(const QJsonObject& map) {
    Place p;
    const QString id = publishingText(map.value(u"id"_s)).trimmed();
    if (!id.isEmpty())
        p.id = id;
    p.name = publishingText(map.value(u"name"_s));
    p.latitude = publishingNumber(map.value(u"latitude"_s));
    p.longitude = publishingNumber(map.value(u"longitude"_s));
    return p;
}

// Stricter than publishingCount(), because link positions must be exact: 5 and 5.0 give 5, while
// 5.5 and the text "5" give none.
std::optional<int> PublishingRules::intOf(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != double(qint64(d)))
        return std::nullopt;
    return int(d);
}

// Adds a link for a label that was inserted into the text at `start`, and moves the stored ones to
// match. With "Qt" inserted at 5, a link at 6 to 9 moves to 8 to 11, one at 0 to 3 stays, and one
// at 3 to 8 grows to 3 to 10 because the label now lies inside it. The shift is the label's
// length, so the inserted text must be exactly the label.
QJsonObject PublishingRules::buildUpdatedLinkMeta(const std::optional<QJsonObject>& current,
                                                  int end, const QString& label,
                                                  const QJsonObject& extra, int start,
                                                  const QString& url) {
    QJsonObject meta = current.value_or(QJsonObject());
    const int shift = int(label.size());
    QList<QJsonObject> links;
    for (const QJsonValue& v : meta.value(u"inline_links"_s).toArray()) {
        if (!v.isObject())
            continue;
        QJsonObject link = v.toObject();
        // Links behind the new text move by its length.
        if (const auto s = intOf(link.value(u"start"_s)); s && *s >= start)
            link.insert(u"start"_s, *s + shift);
        if (const auto e = intOf(link.value(u"end"_s)); e && *e >= start)
            link.insert(u"end"_s, *e + shift);
        links.append(link);
    }
    // The new link is added after the shift; earlier, it would be moved by its own length.
    links.append(
        QJsonObject{{u"label"_s, label}, {u"url"_s, url}, {u"start"_s, start}, {u"end"_s, end}});
    // Links with equal starts keep their order. A link without a whole-number start sorts as 0.
    std::stable_sort(links.begin(), links.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return intOf(a.value(u"start"_s)).value_or(0) < intOf(b.value(u"start"_s)).value_or(0);
    });
    // Keys from `extra` replace existing ones, but "label" and "inline_links" are written
    // afterwards, so `extra` cannot overwrite the links just computed.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        meta.insert(it.key(), it.value());
    QJsonArray list;
    for (const QJsonObject& l : links)
        list.append(l);
    meta.insert(u"label"_s, label);
    meta.insert(u"inline_links"_s, list);
    return meta;
}

// The index counts only entries that are objects, as buildUpdatedLinkMeta() keeps only those. An
// index out of range removes nothing, yet url and label are still taken from the first link. Once
// no link is left the whole state is cleared, including any other keys of the meta.
PublishingRules::LinkState PublishingRules::removeInlineLink(const LinkState& state, int index) {
    QJsonArray remaining;
    int at = 0;
    for (const QJsonValue& v :
         state.meta.value_or(QJsonObject()).value(u"inline_links"_s).toArray()) {
        if (!v.isObject())
            continue;
        if (at++ != index)
            remaining.append(v);
    }
    if (remaining.isEmpty())
        return {};
    LinkState out;
    // The meta is set at this point, since `remaining` can only hold links that were read from it.
    QJsonObject meta = *state.meta;
    meta.insert(u"inline_links"_s, remaining);
    out.meta = meta;
    const QJsonObject first = remaining.first().toObject();
    out.url = first.value(u"url"_s).toString();
    out.label = first.value(u"label"_s).toString();
    return out;
}

// A value that is not an array gives an empty list. An entry without a name is dropped, but one
// without a count stays, as toCache() writes an unknown count as null.
QList<TrendingHashtag> PublishingRules::fromCache(const QJsonValue& value) {
    QList<TrendingHashtag> out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject m = v.toObject();
        const QString name = publishingText(m.value(u"name"_s)).trimmed();
        if (name.isEmpty())
            continue;
        out.append({name, publishingCount(m.value(u"count"_s))});
    }
    return out;
}

QJsonArray PublishingRules::toCache(const QList<TrendingHashtag>& tags) {
    QJsonArray out;
    // The cut keeps the front of the list, so tags have to be ranked beforehand if the most used
    // ones are to survive.
    for (const TrendingHashtag& t : tags.mid(0, kTrendingStored))
        out.append(QJsonObject{{u"name"_s, t.name},
                               {u"count"_s, t.count ? QJsonValue(*t.count) : QJsonValue()}});
    return out;
}

QList<TrendingHashtag> PublishingRules::fromCountRows(const QJsonArray& rows,
                                                      const QStringList& nameKeys,
                                                      const QStringList& countKeys) {
    QList<TrendingHashtag> out;
    for (const QJsonValue& v : rows) {
        if (!v.isObject())
            continue;
        const QJsonObject m = v.toObject();
        QString name;
        // A null value moves on to the next key, but the first value that is not null ends the
        // search even if it cannot be read. With the keys "name" and "tag", the row {"name": null,
        // "tag": "Qt"} gives "qt".
        for (const QString& k : nameKeys)
            if (m.contains(k) && !m.value(k).isNull()) {
                name = publishingText(m.value(k)).trimmed();
                break;
            }
        std::optional<int> count;
        for (const QString& k : countKeys)
            if (m.contains(k) && !m.value(k).isNull()) {
                count = publishingCount(m.value(k));
                break;
            }
        if (!name.isEmpty() && count)
            out.append({name.toLower(), count});
    }
    return out;
}

// Each tag collects a set of post ids, so repeats within a post count once: the rows (qt, 1), (qt,
// 1) and (Qt, 2) give "qt" with 2. The separate list is needed because QHash keeps no order.
QList<TrendingHashtag> PublishingRules::fromTagRows(const QJsonArray& rows) {
    QStringList order;
    QHash<QString, QSet<QString>> posts;
    for (const QJsonValue& v : rows) {
        const QJsonObject m = v.toObject();
        const QString name = publishingText(m.value(u"name"_s)).trimmed().toLower();
        const QString post = publishingText(m.value(u"post_id"_s)).trimmed();
        if (name.isEmpty() || post.isEmpty())
            continue;
        if (!posts.contains(name))
            order.append(name);
        posts[name].insert(post);
    }
    QList<TrendingHashtag> out;
    for (const QString& name : order)
        out.append({name, int(posts.value(name).size())});
    return out;
}

// Highest count first. An unknown count ranks as -1, below a known 0, and the stable sort leaves
// ties in the order they arrived.
QList<TrendingHashtag> PublishingRules::ranked(QList<TrendingHashtag> tags) {
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TrendingHashtag& a, const TrendingHashtag& b) {
                         return a.count.value_or(-1) > b.count.value_or(-1);
                     });
    return tags;
}

// Removes "#" anywhere in the tag, not just in front, so chipLabel() can add exactly one.
QString PublishingRules::cleanTag(const QString& tag) {
    QString t = tag;
    t.remove(u'#');
    return t.trimmed();
}

QString PublishingRules::chipLabel(const TrendingHashtag& tag) {
    QString label = u'#' + cleanTag(tag.name);
    // An unknown count and a count of zero are both left out: the chip reads "#qt" rather than
    // "#qt (0)".
    if (tag.count && *tag.count >= 1)
        label += u" ("_s + QString::number(*tag.count) + u')';
    return label;
}

// Only a space or a line break counts as a separator. After "hi" the tag "#qt" becomes " #qt"; at
// the very start of the text it is left unchanged.
QString PublishingRules::insertionText(const QString& before, const QString& text) {
    if (!before.isEmpty() && before.back() != u' ' && before.back() != u'\n')
        return u' ' + text;
    return text;
}

QString PublishingRules::draftPreview(const QString& text) {
    return text.size() <= 40 ? text : text.left(40) + u"..."_s;
}

// A timestamp without a zone is read as local time, which is how drafts are saved. One that lies
// in the future gives negative seconds and shows as "now". The divisions round down, so 3599
// seconds are 59 minutes, and from seven days on the date is shown.
QString PublishingRules::savedAgo(const std::optional<QString>& timestamp, const QDateTime& now) {
    if (!timestamp || timestamp->isEmpty())
        return u"غير محدد"_s;
    const QDateTime at = QDateTime::fromString(*timestamp, Qt::ISODateWithMs);
    if (!at.isValid())
        return u"غير محدد"_s;
    const qint64 secs = at.secsTo(now);
    if (secs < 60)
        return u"الآن"_s;
    if (secs < 3600)
        return u"منذ "_s + QString::number(secs / 60) + u" دقيقة"_s;
    if (secs < 86400)
        return u"منذ "_s + QString::number(secs / 3600) + u" ساعة"_s;
    if (secs < 7 * 86400)
        return u"منذ "_s + QString::number(secs / 86400) + u" يوم"_s;
    return at.toString(u"dd/MM/yyyy"_s);
}

// Leaves 80 pixels free and aims for at least 120, but never exceeds what is available: 500 gives
// 420, 150 gives 120 and 100 gives 100.
int PublishingRules::videoBoxHeight(int available) {
    return std::min(std::max(available - 80, 120), available);
}

} // namespace halvio
