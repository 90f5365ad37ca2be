/*
 * Turns loosely typed JSON rows into the numbers, day series, slices and content lists that a
 * statistics page draws. Cells are read through a few tolerant readers that turn an unusable value
 * into empty text, 0 or nullopt, so one bad cell does not stop a whole table. The series builders
 * take differently shaped rows but fill the same parallel lists, where one index stands for one
 * day. Grouped content goes back into rows under the column names it was read from, so the row
 * mapper can take it directly. Nothing is kept between calls: results depend on the arguments and,
 * for days, on the machine's time zone.
 */
#include "app/studio/analytics_rules.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kUnknown = u"غير معروف"_s;

// The values are 0xAARRGGBB. fromRgba keeps the alpha byte, so a colour given without its leading
// FF would come out transparent.
QList<QColor> paletteOf(std::initializer_list<QRgb> colours) {
    QList<QColor> out;
    for (QRgb c : colours)
        out.append(QColor::fromRgba(c));
    return out;
}

// The text of a value as the rows hold it ("" for a missing or null one).
QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // Seventeen significant digits are enough to tell any two doubles apart, so different numeric
    // ids do not merge into one text. A whole number such as 42 still reads "42".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    // Arrays and objects end here as well as null and missing values.
    return {};
}

// "2024-05-03T10:00:00" gives "2024-05-03"; text without a T is returned as it is.
QString beforeT(const QString& text) {
    const qsizetype t = text.indexOf(u'T');
    return t < 0 ? text : text.left(t);
}

QString beforeSpace(const QString& text) {
    const qsizetype s = text.indexOf(u' ');
    return s < 0 ? text : text.left(s);
}

// A text whose date can be read but whose time cannot still counts, as the start of that local
// day. Anything that is not text, numbers included, gives nullopt.
std::optional<QDateTime> dateTimeOf(const QJsonValue& v) {
    if (!v.isString())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(v.toString(), Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        at = day.startOfDay();
    }
    return at;
}

} // namespace

std::optional<qint64> AnalyticsRules::wholeNumber(const QJsonValue& value) {
    constexpr double kLimit = 9.0e15; // beyond this a double no longer counts in ones
    if (value.isDouble()) {
        const double d = value.toDouble();
        // This test has to come before the cast, because converting a double outside the range of
        // qint64 is undefined. NaN needs isfinite, since its comparison with the limit is false.
        if (!std::isfinite(d) || std::fabs(d) > kLimit)
            return std::nullopt;
        // Truncation goes towards zero: 12.9 becomes 12 and -12.9 becomes -12.
        return qint64(std::trunc(d));
    }
    // Text must be a whole number once trimmed: " 42 " gives 42, while "12.5" gives nullopt
    // although the number 12.5 would give 12. The limit above is not applied to text.
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

qint64 AnalyticsRules::toInt(const QJsonValue& value) {
    return wholeNumber(value).value_or(0);
}

qint64 AnalyticsRules::sumColumn(const QList<QJsonObject>& rows, const QString& column) {
    qint64 sum = 0;
    for (const QJsonObject& row : rows)
        sum += toInt(row.value(column));
    return sum;
}

double AnalyticsRules::change(double current, double previous) {
    // Both zero must be tested first, or 0 against 0 would be reported as a rise of 100. After the
    // two tests the division is never by zero: 150 against 100 gives 50, and 0 against 80 gives
    // -100.
    if (current == 0 && previous == 0)
        return 0;
    if (previous == 0)
        return 100;
    return (current - previous) / previous * 100;
}

double AnalyticsRules::engagementRate(qint64 likes, qint64 comments, qint64 shares, qint64 views) {
    if (views == 0)
        return 0;
    // The casts keep this from being an integer division, which would drop the fraction. 30 likes,
    // 15 comments and 5 shares over 1000 views give 5.
    return double(likes + comments + shares) / double(views) * 100;
}

QString AnalyticsRules::formatCompactNumber(qint64 n) {
    // The unit is chosen by size without the sign, so -1500 is shortened just as 1500 is, to 1.5
    // thousand with its minus kept.
    const qint64 magnitude = n < 0 ? -n : n;
    if (magnitude >= 1000000)
        return QString::number(double(n) / 1000000.0, 'f', 1) + u"م"_s;
    if (magnitude >= 1000)
        return QString::number(double(n) / 1000.0, 'f', 1) + u"ألف"_s;
    return QString::number(n);
}

AnalyticsPeriod AnalyticsRules::effectiveRange(AnalyticsRangePreset preset,
                                               const std::optional<AnalyticsDayRange>& custom,
                                               const QDateTime& now) {
    // The custom choice without a stored range falls through to the switch, whose default leaves
    // the 6 steps of the 7-day preset.
    if (preset == AnalyticsRangePreset::custom && custom) {
        const QDateTime start = custom->first.startOfDay();
        const QDateTime end = custom->last.endOfDay();
        // The flag travels with the period because endOfDay stops at milliseconds; instantText
        // needs it to write the rest of the day's last second.
        return {start, end, true};
    }
    // Steps back from now, one less than the preset's day count because today is one of the days.
    // At 15:00 on 10 May the 7 days start at 15:00 on 4 May.
    int back = 6;
    switch (preset) {
    case AnalyticsRangePreset::days28:
        back = 27;
        break;
    case AnalyticsRangePreset::days60:
        back = 59;
        break;
    case AnalyticsRangePreset::days365:
        back = 364;
        break;
    default:
        break;
    }
    // Exact 24-hour days, as the presets count them.
    return {now.addSecs(-qint64(back) * 24 * 3600), now, false};
}

QString AnalyticsRules::rangeLabel(const AnalyticsPeriod& period) {
    // The locale is fixed, so month names are Arabic whatever locale the application runs in.
    const QLocale arabic(QLocale::Arabic);
    return arabic.toString(period.start.toLocalTime().date(), u"d MMM"_s) + u" - "_s +
           arabic.toString(period.end.toLocalTime().date(), u"d MMM"_s);
}

QString AnalyticsRules::dayText(const QDateTime& local) {
    return local.toLocalTime().date().toString(u"yyyy-MM-dd"_s);
}

QString AnalyticsRules::instantText(const QDateTime& at, bool dayEnd) {
    const QDateTime utc = at.toUTC();
    QString text = utc.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // 23:59:59.999 becomes 23:59:59.999999, so a comparison up to this instant also takes in rows
    // stamped within the last millisecond. The check on 999 keeps the extra digits off a time that
    // is not a day's end.
    if (dayEnd && utc.time().msec() == 999)
        text += u"999"_s;
    return text + u"+00:00"_s;
}

std::pair<QString, QString> AnalyticsRules::previousDays(const AnalyticsPeriod& period) {
    const QDate start = period.start.toLocalTime().date();
    // Whole days between the two instants, plus one.
    const qint64 spanMs = period.start.msecsTo(period.end);
    // Both kinds of period give the same length. A 7-day preset spans exactly 6 days, and 6 + 1 is
    // 7; a picked 8 to 14 May spans just under 7 days, which divides down to 6 and again gives 7.
    const qint64 length = spanMs / (24LL * 3600 * 1000) + 1;
    const QDate lastDay = start.addDays(-1);
    // Both ends are included, hence length - 1. For 8 to 14 May the last day is 7 May and the
    // first is 1 May.
    const QDate firstDay = lastDay.addDays(-(length - 1));
    return {firstDay.toString(u"yyyy-MM-dd"_s), lastDay.toString(u"yyyy-MM-dd"_s)};
}

QList<AnalyticsSlice> AnalyticsRules::toSlices(const QList<QJsonObject>& rows,
                                               const QList<QColor>& palette) {
    QList<AnalyticsSlice> out;
    if (rows.isEmpty())
        return out;
    // An empty palette is replaced by one colour, as the modulo below would otherwise divide by
    // zero.
    const QList<QColor> colours =
        palette.isEmpty() ? QList<QColor>{QColor::fromRgba(0xFF4E79FF)} : palette;
    const double total = double(sumColumn(rows, u"cnt"_s));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject& row = rows[i];
        const QJsonValue label = row.value(u"label"_s);
        AnalyticsSlice slice;
        slice.label = label.isUndefined() || label.isNull() ? kUnknown : textOf(label);
        // Counts of 3 and 1 give 75 and 25. When the counts add up to 0, each slice is 0 instead
        // of NaN.
        slice.value = total == 0 ? 0 : double(toInt(row.value(u"cnt"_s))) / total * 100;
        slice.color = colours[i % colours.size()];
        out.append(slice);
    }
    return out;
}

QList<QColor> AnalyticsRules::genderPalette() {
    return paletteOf({0xFF4E79FF, 0xFF85C8FF, 0xFFCBDCFD});
}
QList<QColor> AnalyticsRules::agePalette() {
    return paletteOf({0xFF7C5CFF, 0xFFB39DFF, 0xFFD8CCFF});
}
QList<QColor> AnalyticsRules::countryPalette() {
    return paletteOf({0xFF00B894, 0xFF55EFC4, 0xFFA3F7DC});
}
QList<QColor> AnalyticsRules::trafficPalette() {
    return paletteOf({0xFF3A86FF, 0xFF4CC9F0, 0xFFA0C4FF, 0xFFBDB2FF, 0xFFFFC6FF, 0xFFFFADAD});
}

QList<QJsonObject> AnalyticsRules::fallbackTrafficRows(qint64 views, qint64 likes, qint64 comments,
                                                       qint64 shares) {
    QList<QJsonObject> rows;
    const std::pair<QString, qint64> totals[] = {{u"مشاهدات"_s, views},
                                                 {u"إعجابات"_s, likes},
                                                 {u"تعليقات"_s, comments},
                                                 {u"مشاركات"_s, shares}};
    // The rows use the `label` and `cnt` columns that toSlices reads. Totals of zero are left out,
    // so they take neither a slice nor a palette colour.
    for (const auto& [label, count] : totals)
        if (count > 0)
            rows.append(QJsonObject{{u"label"_s, label}, {u"cnt"_s, double(count)}});
    // The count of 1 makes toSlices give this single row 100 percent; with 0 the slice would have
    // no size.
    if (rows.isEmpty())
        rows.append(QJsonObject{{u"label"_s, u"لا بيانات"_s}, {u"cnt"_s, 1}});
    return rows;
}

std::array<qint64, 7> AnalyticsRules::buildActiveDays(const QList<QJsonObject>& dailyRows) {
    std::array<qint64, 7> out{};
    for (const QJsonObject& row : dailyRows) {
        // The time part is cut off first, so the weekday is that of the date as written, with no
        // time zone conversion. Rows without a readable day are skipped, and days sharing a
        // weekday add up in one slot.
        const QDate day = QDate::fromString(beforeT(textOf(row.value(u"day"_s))), Qt::ISODate);
        if (!day.isValid())
            continue;
        // Qt numbers Monday 1 … Sunday 7; the slots put Sunday at 0.
        out[std::size_t(day.dayOfWeek() % 7)] += toInt(row.value(u"views"_s));
    }
    return out;
}

SeriesBundle AnalyticsRules::seriesFromDailyRows(const QList<QJsonObject>& rows) {
    SeriesBundle s;
    // Starts at 0 with the first row, so cumulativeNet is the net change since then and not a
    // follower count. Gains of 5 and 1 with losses of 2 and 4 give 3, then 0. Rows are neither
    // sorted nor merged here, so they must arrive in day order with one row per day.
    double running = 0;
    for (const QJsonObject& row : rows) {
        s.labels.append(beforeT(textOf(row.value(u"day"_s))));
        const double v = double(toInt(row.value(u"views"_s)));
        const double l = double(toInt(row.value(u"likes"_s)));
        const double c = double(toInt(row.value(u"comments"_s)));
        const double sh = double(toInt(row.value(u"shares"_s)));
        s.views.append(v);
        s.likes.append(l);
        s.comments.append(c);
        s.shares.append(sh);
        s.total.append(v + l + c + sh);
        running +=
            double(toInt(row.value(u"followers_gained"_s)) - toInt(row.value(u"followers_lost"_s)));
        s.cumulativeNet.append(running);
    }
    return s;
}

SeriesBundle AnalyticsRules::seriesFromContentRows(const QList<QJsonObject>& rows) {
    struct Day {
        qint64 views = 0, likes = 0, comments = 0, shares = 0, net = 0;
    };
    // Several rows of one day are merged under its key. Text order equals date order for
    // yyyy-MM-dd keys.
    QMap<QString, Day> days; // sorted by key text
    for (const QJsonObject& row : rows) {
        const QString key = beforeSpace(textOf(row.value(u"date"_s)));
        if (key.isEmpty())
            continue;
        Day& d = days[key];
        d.views += toInt(row.value(u"views"_s));
        d.likes += toInt(row.value(u"likes"_s));
        d.comments += toInt(row.value(u"comments"_s));
        d.shares += toInt(row.value(u"shares"_s));
        d.net += toInt(row.value(u"followers_gained"_s)) - toInt(row.value(u"followers_lost"_s));
    }
    SeriesBundle s;
    // The running sum waits for this second pass because it needs the days in order, which the
    // incoming rows need not have. Days without rows get no point.
    double running = 0;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        const Day& d = it.value();
        s.labels.append(it.key());
        s.views.append(double(d.views));
        s.likes.append(double(d.likes));
        s.comments.append(double(d.comments));
        s.shares.append(double(d.shares));
        s.total.append(double(d.views + d.likes + d.comments + d.shares));
        running += double(d.net);
        s.cumulativeNet.append(running);
    }
    return s;
}

// Joins four separate count tables by day. The position in `sources` decides the meaning: 0 views,
// 1 likes, 2 comments, 3 shares. cumulativeNet is not filled, as these rows hold no follower
// counts.
std::optional<SeriesBundle>
AnalyticsRules::seriesFromDailyCounts(const std::array<QList<QJsonObject>, 4>& sources) {
    if (std::all_of(sources.begin(), sources.end(), [](const auto& r) { return r.isEmpty(); }))
        return std::nullopt;
    std::array<QMap<QString, qint64>, 4> maps;
    // Serves as a sorted set of the days found in any of the sources.
    QMap<QString, bool> labels;
    for (std::size_t i = 0; i < 4; ++i)
        for (const QJsonObject& row : sources[i]) {
            const QString day = textOf(row.value(u"day"_s));
            // Assigned, not added: if a source repeats a day, its later row wins.
            maps[i][day] = toInt(row.value(u"cnt"_s));
            labels[day] = true;
        }
    SeriesBundle s;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const QString& day = it.key();
        // value() answers 0 for a day the source lacks, so a day with 4 likes and no views row
        // still gets a point, with views 0 and total 4.
        const double v = double(maps[0].value(day)), l = double(maps[1].value(day)),
                     c = double(maps[2].value(day)), sh = double(maps[3].value(day));
        s.labels.append(day);
        s.views.append(v);
        s.likes.append(l);
        s.comments.append(c);
        s.shares.append(sh);
        s.total.append(v + l + c + sh);
    }
    return s;
}

SeriesBundle AnalyticsRules::seriesFromPostViews(const QList<QJsonObject>& rows) {
    QMap<QString, qint64> days;
    for (const QJsonObject& row : rows) {
        // A post's whole view count is booked on the day it was created, not on the days it was
        // viewed.
        const QString key = beforeT(textOf(row.value(u"created_at"_s)));
        if (key.isEmpty())
            continue;
        days[key] += toInt(row.value(u"views_count"_s));
    }
    SeriesBundle s;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        s.labels.append(it.key());
        s.views.append(double(it.value()));
        s.total.append(double(it.value()));
        // The zeros keep these lists as long as the labels, so an index means the same day in
        // each.
        s.likes.append(0);
        s.comments.append(0);
        s.shares.append(0);
    }
    return s;
}

QList<QJsonObject> AnalyticsRules::groupContentPerformance(const QList<QJsonObject>& rows) {
    // A year of a creator's posts is tens of thousands of rows: the sums are kept as numbers
    // and only the kept groups become rows again.
    struct Group {
        QString id;
        QJsonValue title, thumbnail, date;
        std::array<qint64, 5> sums{};
    };
    // The order matters: the sort below relies on views being at position 0.
    const QString sums[] = {u"views"_s, u"likes"_s, u"comments"_s, u"shares"_s,
                            u"followers_gained"_s};
    const QString contentId = u"content_id"_s, title = u"title"_s, thumbnail = u"thumbnail_url"_s,
                  dateKey = u"date"_s;
    QList<Group> groups;
    // Maps an id to a position in `groups`. A pointer would not do, since appending can move the
    // elements.
    QHash<QString, qsizetype> index;
    for (const QJsonObject& row : rows) {
        const QString id = textOf(row.value(contentId));
        const auto it = index.constFind(id);
        if (it == index.cend()) {
            // Must run before the append, while size() is still the position the new group will
            // take.
            index.insert(id, groups.size());
            Group g{id, row.value(title), row.value(thumbnail), row.value(dateKey), {}};
            for (std::size_t k = 0; k < g.sums.size(); ++k)
                g.sums[k] = toInt(row.value(sums[k]));
            groups.append(std::move(g));
            continue;
        }
        Group& g = groups[*it];
        for (std::size_t k = 0; k < g.sums.size(); ++k)
            g.sums[k] += toInt(row.value(sums[k]));
        const QJsonValue date = row.value(dateKey);
        // The title and thumbnail stay those of the post's first row, but the date follows the
        // latest row that has one.
        if (!date.isUndefined() && !date.isNull())
            g.date = date;
    }
    // Equal view counts keep the order in which the posts first appeared. The cut to 20 comes
    // after the sort, so it drops the least viewed.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.sums[0] > b.sums[0]; });
    if (groups.size() > 20)
        groups.resize(20);
    QList<QJsonObject> out;
    for (const Group& g : groups) {
        QJsonObject row{
            {contentId, g.id}, {title, g.title}, {thumbnail, g.thumbnail}, {dateKey, g.date}};
        for (std::size_t k = 0; k < g.sums.size(); ++k)
            row.insert(sums[k], double(g.sums[k]));
        out.append(row);
    }
    return out;
}

QList<ContentPerformanceItem> AnalyticsRules::mapContentRows(const QList<QJsonObject>& rows) {
    QList<ContentPerformanceItem> out;
    for (const QJsonObject& row : rows) {
        ContentPerformanceItem item;
        item.id = textOf(row.value(u"content_id"_s));
        item.title = textOf(row.value(u"title"_s));
        item.views = toInt(row.value(u"views"_s));
        item.likes = toInt(row.value(u"likes"_s));
        item.comments = toInt(row.value(u"comments"_s));
        item.shares = toInt(row.value(u"shares"_s));
        item.followersGained = toInt(row.value(u"followers_gained"_s));
        item.createdAt = dateTimeOf(row.value(u"date"_s));
        const QJsonValue thumb = row.value(u"thumbnail_url"_s);
        // Without a text value the field keeps its default, so a missing thumbnail is not turned
        // into an empty address.
        if (thumb.isString())
            item.thumbnailUrl = thumb.toString();
        out.append(item);
    }
    return out;
}

// Reads a post's own row, whose counters are named with `_count`, unlike the columns
// mapContentRows reads. followersGained is not set here and keeps its default.
ContentPerformanceItem AnalyticsRules::itemFromPostRow(const QJsonObject& row) {
    ContentPerformanceItem item;
    item.id = textOf(row.value(u"id"_s));
    item.title = textOf(row.value(u"title"_s));
    item.views = toInt(row.value(u"views_count"_s));
    item.likes = toInt(row.value(u"likes_count"_s));
    item.comments = toInt(row.value(u"comments_count"_s));
    item.shares = toInt(row.value(u"shares_count"_s));
    item.createdAt = dateTimeOf(row.value(u"created_at"_s));
    const QJsonValue thumb = row.value(u"thumbnail_url"_s);
    if (thumb.isString())
        item.thumbnailUrl = thumb.toString();
    return item;
}

QList<ContentPerformanceItem> AnalyticsRules::sortContent(QList<ContentPerformanceItem> items,
                                                          const QString& key) {
    const auto score = [&key](const ContentPerformanceItem& i) -> double {
        if (key == u"likes")
            return double(i.likes);
        if (key == u"followers")
            return double(i.followersGained);
        // The ratio is enough for ordering, so it is not scaled to percent: 3 reactions on 10
        // views (0.3) rank above 50 on 1000 (0.05). The zero case also keeps NaN out of the sort,
        // whose comparison needs a consistent order.
        if (key == u"engagement")
            return i.views == 0 ? 0.0 : double(i.likes + i.comments + i.shares) / double(i.views);
        // An unrecognised key also ends here and sorts by views.
        return double(i.views);
    };
    std::stable_sort(items.begin(), items.end(),
                     [&score](const auto& a, const auto& b) { return score(a) > score(b); });
    return items;
}

std::optional<int> AnalyticsRules::highlightedIndex(const QList<double>& values) {
    if (values.isEmpty())
        return std::nullopt;
    int best = 0;
    for (int i = 1; i < values.size(); ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

} // namespace halvio
