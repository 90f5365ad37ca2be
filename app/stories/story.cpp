/*
 * Converts stories between backend JSON rows and Story values. fromMap() reads a row through
 * helpers that throw on a bad value and turns the throw into an empty result, so one bad field
 * drops its whole row. listFromRows() applies this to an array and keeps the rows that read.
 * toMap() writes the same keys, so a story built from a row can be read again from its output.
 */
#include "app/stories/story.h"

#include "app/stories/stories_logging.h"

#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Thrown by the helpers below and caught in fromMap(), so callers see an empty result, not an
// exception.
struct Unreadable {};

// Absent and null both give nullopt, while an empty string is kept as a value.
std::optional<QString> optionalText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw Unreadable{};
    return v.toString();
}

// Takes a JSON number or numeric text: " 0.5 " gives 0.5. Empty text and booleans do not parse and
// throw.
std::optional<double> optionalNumber(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double parsed = v.toVariant().toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        throw Unreadable{};
    return parsed;
}

// Empty text counts as missing here, unlike in optionalText().
QString requiredText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (!v.isString() || v.toString().isEmpty())
        throw Unreadable{};
    return v.toString();
}

QDateTime requiredTime(const QJsonObject& row, const QString& key) {
    const QString text = requiredText(row, key);
    // Text without a zone parses as local time. Changing the spec below keeps the clock reading,
    // so 10:00 becomes 10:00 UTC and is not shifted by the local offset.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        throw Unreadable{};
    // A time without a zone is the server's UTC.
    if (at.timeSpec() == Qt::LocalTime)
        at.setTimeSpec(Qt::UTC);
    return at;
}

// Writes an explicit null for an absent value, so the key stays in the map; the optional readers
// treat null and absent alike.
void put(QJsonObject& out, const QString& key, const std::optional<QString>& v) {
    out.insert(key, v ? QJsonValue(*v) : QJsonValue());
}

void put(QJsonObject& out, const QString& key, const std::optional<double>& v) {
    out.insert(key, v ? QJsonValue(*v) : QJsonValue());
}

} // namespace

QString Story::toString(StoryType type) {
    switch (type) {
    case StoryType::image:
        return u"image"_s;
    case StoryType::video:
        return u"video"_s;
    // Leaves the switch so the final return also covers a value outside the enum.
    case StoryType::text:
        break;
    }
    return u"text"_s;
}

// The match is exact and case-sensitive; a row without a type arrives as an empty string and reads
// as text.
StoryType Story::typeFromString(const QString& value) {
    if (value == u"image"_s)
        return StoryType::image;
    if (value == u"video"_s)
        return StoryType::video;
    return StoryType::text;
}

std::optional<Story> Story::fromMap(const QJsonObject& row) {
    try {
        Story s;
        s.id = requiredText(row, u"id"_s);
        s.userId = requiredText(row, u"user_id"_s);
        // The lenient conversions give empty results on a missing or wrongly typed profile, so the
        // story keeps a fallback name and an empty avatar address instead of being dropped.
        const QJsonObject profile = row.value(u"profiles"_s).toObject();
        const QString name = profile.value(u"name"_s).toString();
        s.name = name.isEmpty() ? u"مستخدم"_s : name;
        s.avatarUrl = profile.value(u"avatar_url"_s).toString();
        s.type = typeFromString(row.value(u"type"_s).toString());
        s.text = optionalText(row, u"text"_s);
        s.mediaUrl = optionalText(row, u"media_url"_s);
        s.bgColor = optionalText(row, u"bg_color"_s);
        s.fontFamily = optionalText(row, u"font_family"_s);
        s.fontWeight = optionalText(row, u"font_weight"_s);
        s.textColor = optionalText(row, u"text_color"_s);
        s.fontSize = optionalNumber(row, u"font_size"_s);
        s.gradientColors = optionalText(row, u"gradient_colors"_s);
        s.pattern = optionalText(row, u"pattern"_s);
        s.overlayText = optionalText(row, u"overlay_text"_s);
        s.overlayLink = optionalText(row, u"overlay_link"_s);
        s.effect = optionalText(row, u"effect"_s);
        s.overlayX = optionalNumber(row, u"overlay_x"_s);
        s.overlayY = optionalNumber(row, u"overlay_y"_s);
        s.createdAt = requiredTime(row, u"created_at"_s);
        s.expiresAt = requiredTime(row, u"expires_at"_s);
        return s;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

QJsonObject Story::toMap() const {
    QJsonObject out;
    out.insert(u"id"_s, id);
    out.insert(u"user_id"_s, userId);
    out.insert(u"profiles"_s, QJsonObject{{u"name"_s, name}, {u"avatar_url"_s, avatarUrl}});
    out.insert(u"type"_s, toString(type));
    put(out, u"text"_s, text);
    put(out, u"media_url"_s, mediaUrl);
    put(out, u"bg_color"_s, bgColor);
    put(out, u"font_family"_s, fontFamily);
    put(out, u"font_weight"_s, fontWeight);
    put(out, u"text_color"_s, textColor);
    put(out, u"font_size"_s, fontSize);
    put(out, u"gradient_colors"_s, gradientColors);
    put(out, u"pattern"_s, pattern);
    put(out, u"overlay_text"_s, overlayText);
    put(out, u"overlay_link"_s, overlayLink);
    put(out, u"effect"_s, effect);
    put(out, u"overlay_x"_s, overlayX);
    put(out, u"overlay_y"_s, overlayY);
    // Written in UTC with its zone mark, so requiredTime() reads back the same instant.
    out.insert(u"created_at"_s, createdAt.toUTC().toString(Qt::ISODateWithMs));
    out.insert(u"expires_at"_s, expiresAt.toUTC().toString(Qt::ISODateWithMs));
    return out;
}

// Three rows whose second lacks an id give two stories, in order, and set skipped to 1.
QList<Story> Story::listFromRows(const QJsonArray& rows, int* skipped) {
    QList<Story> out;
    int bad = 0;
    for (const QJsonValue& v : rows) {
        std::optional<Story> s = v.isObject() ? fromMap(v.toObject()) : std::nullopt;
        if (!s) {
            ++bad;
            qCDebug(lcStories) << "story row skipped:" << v.toObject().value(u"id"_s).toString();
            continue;
        }
        out.append(std::move(*s));
    }
    // Overwritten, not added to, so a caller summing over several arrays must add up itself.
    if (skipped)
        *skipped = bad;
    return out;
}

} // namespace halvio
