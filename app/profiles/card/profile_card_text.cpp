/*
 * Turns raw profile values, whose JSON type may vary, into the texts, counts, times and addresses
 * the widgets show. Most readers go through textOf first, so a number and its text form are
 * treated alike, and then parse or look up the result. Input that can't be read gives a fallback,
 * such as an empty text, 0, a dash or no value, and not an error. The functions share no changing
 * state: patterns and tables are built on first use and then only read.
 */
#include "app/profiles/card/profile_card_text.h"

#include "app/core/number_format_util.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Reads a whole number after dropping commas and outer spaces: "1,234" gives 1234. Empty text,
// "12.5", words and numbers too large for 64 bits give no value, which callers must keep apart
// from a real 0.
std::optional<qint64> cardTextInteger(const QString& text) {
    bool ok = false;
    const qint64 n = QString(text).remove(u',').trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Accepts ISO text or a whole number of milliseconds since the epoch; other types give no value,
// which lets the caller try its next key.
std::optional<QDateTime> cardTimeOf(const QJsonValue& value) {
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid())
            t = QDateTime::fromString(text, Qt::ISODate);
        if (!t.isValid())
            return std::nullopt;
        // ISO text without an offset is read as local time, so this conversion shifts it; text
        // ending in Z stays as it is.
        return t.toUTC();
    }
    if (value.isDouble()) {
        const double ms = value.toDouble();
        if (ms != std::floor(ms))
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    }
    return std::nullopt;
}

// The singular is used for exactly 1, the plural form for every other count.
QString cardUnit(qint64 n, const QString& one, const QString& many) {
    return u"نشط منذ "_s + NumberFormatUtil::toEasternArabicDigits(QString::number(n)) + u' ' +
           (n == 1 ? one : many);
}

} // namespace

QString ProfileCardText::textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 9e15 a double holds each whole number exactly, so the cast loses nothing: 42.0
        // gives "42". Other numbers take the general form with six significant digits.
        if (d == std::floor(d) && std::abs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    default:
        return {};
    }
}

// Numbers are cut toward zero, so 12.9 gives 12; other types go through their text, so "1,250"
// gives 1250 and a boolean gives 0.
qint64 ProfileCardText::countOf(const QJsonValue& value) {
    if (value.isDouble())
        return qint64(value.toDouble());
    return cardTextInteger(textOf(value)).value_or(0);
}

QString ProfileCardText::cardCount(const QJsonValue& value) {
    const QString text = textOf(value);
    // "1,200" is formatted as the number 1200, while 12.5 is no integer and only has its digits
    // replaced. An absent value stays an empty text.
    if (const auto n = cardTextInteger(text))
        return NumberFormatUtil::prettyCount(*n);
    return NumberFormatUtil::toEasternArabicDigits(text);
}

QString ProfileCardText::stripCount(const QJsonValue& value) {
    const QString text = textOf(value).trimmed();
    if (text.isEmpty() || text.compare(u"null"_s, Qt::CaseInsensitive) == 0)
        return u"-"_s;
    // Numbers must be handled before the digit search below: 12.5 is cut to 12 here, but as text
    // it would lose its point and read 125.
    if (value.isDouble())
        return NumberFormatUtil::prettyCount(qint64(value.toDouble()));
    if (const auto n = cardTextInteger(text))
        return NumberFormatUtil::prettyCount(*n);
    // Text that is no plain integer is reduced to its ASCII digits, so "350 people" shows 350;
    // text without such digits is shown trimmed.
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    if (digits.isEmpty())
        return text;
    return NumberFormatUtil::toEasternArabicDigits(digits);
}

std::optional<QDateTime>
ProfileCardText::lastActiveFromProfile(const std::optional<QJsonObject>& row) {
    if (!row)
        return std::nullopt;
    // The order is the priority: the first key that holds a readable time wins, even if a later
    // key holds a newer one.
    static const QStringList keys{u"last_active_at"_s,   u"last_seen_at"_s, u"last_online_at"_s,
                                  u"last_activity_at"_s, u"last_seen"_s,    u"last_active"_s};
    for (const QString& key : keys)
        if (const auto t = cardTimeOf(row->value(key)))
            return t;
    return std::nullopt;
}

// Picks the largest unit that fits and drops the remainder: 5400 seconds is 1 hour, 172800 is 2
// days. From 604800 seconds, seven days, the date is shown instead. A time later than `now` gives
// a negative difference and so counts as online.
QString ProfileCardText::formatLastActive(const QDateTime& time, const QDateTime& now) {
    const QDateTime local = time.toLocalTime().isValid() ? time.toLocalTime() : time;
    const qint64 secs = local.secsTo(now);
    if (secs < 30)
        return u"متصل الآن"_s;
    if (secs < 3600)
        return cardUnit(secs / 60, u"دقيقة"_s, u"دقائق"_s);
    if (secs < 86400)
        return cardUnit(secs / 3600, u"ساعة"_s, u"ساعات"_s);
    if (secs < 7 * 86400)
        return cardUnit(secs / 86400, u"يوم"_s, u"أيام"_s);
    const QString date = QLocale(QLocale::Arabic).toString(local, u"d MMM yyyy"_s);
    if (date.isEmpty())
        return u"نشط منذ مدة طويلة"_s;
    return u"نشط آخر مرة في "_s + NumberFormatUtil::toEasternArabicDigits(date);
}

QList<ProfileCardText::BioSegment> ProfileCardText::bioSegments(const QString& bio) {
    static const QRegularExpression link(uR"(((https?:\/\/)?[\w-]+(\.[\w-]+)+(:\d+)?(\/\S*)?))"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(u"^https?:"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    QList<BioSegment> out;
    qsizetype at = 0;
    for (auto it = link.globalMatch(bio); it.hasNext();) {
        const auto m = it.next();
        // Skipped when a link starts right at `at`, so no empty pieces arise between neighbouring
        // links.
        if (m.capturedStart() > at)
            out.append({bio.mid(at, m.capturedStart() - at), {}});
        const QString shown = m.captured(0);
        QString address = shown.trimmed();
        if (!scheme.match(address).hasMatch())
            address.prepend(u"https://"_s);
        out.append({shown, address});
        at = m.capturedEnd();
    }
    if (at < bio.size())
        out.append({bio.mid(at), {}});
    return out;
}

QUrl ProfileCardText::openableUrl(const QString& address) {
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // An address with a scheme of its own is opened as written or not at all: putting
    // "https://" before "mailto:" or "file:" would make a different, misleading address.
    static const QRegularExpression ownScheme(u"^[A-Za-z][A-Za-z0-9+.-]*:"_s);
    // "host:8080/x" also fits the scheme pattern, since "host:" looks like one. Digits up to a
    // slash, question mark, hash or the end mark it as a port, so https is added and the text is
    // not refused.
    static const QRegularExpression hostAndPort(u"^[A-Za-z0-9.-]+:[0-9]+(?:[/?#]|$)"_s);
    const bool hasScheme = ownScheme.match(text).hasMatch() && !hostAndPort.match(text).hasMatch();
    if (!text.startsWith(u"http"_s)) {
        if (hasScheme)
            return {};
        text.prepend(u"https://"_s);
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    if (!url.isValid() || (s != u"http" && s != u"https") || url.host().isEmpty())
        return {};
    return url;
}

QString ProfileCardText::genderWord(const QJsonValue& value) {
    const QString g = textOf(value);
    if (g == u"male")
        return u"ذكر"_s;
    if (g == u"female")
        return u"أنثى"_s;
    return u"غير محدد"_s;
}

// Matches are exact and in lower case. An unknown status gives an empty text, unlike genderWord,
// which has a word for the unknown.
QString ProfileCardText::maritalWord(const QJsonValue& value) {
    const QString m = textOf(value);
    if (m == u"single")
        return u"أعزب"_s;
    if (m == u"married")
        return u"متزوج"_s;
    if (m == u"divorced")
        return u"مطلق"_s;
    return {};
}

QString ProfileCardText::firstTen(const QJsonValue& value) {
    return textOf(value).left(10);
}

// No value and an empty list differ: an empty array or a value that is neither array nor string
// gives no value, while "{}" gives an empty list.
std::optional<QStringList> ProfileCardText::interestsOf(const QJsonValue& value) {
    if (value.isArray()) {
        const QJsonArray items = value.toArray();
        if (items.isEmpty())
            return std::nullopt;
        QStringList out;
        for (const auto& item : items)
            out.append(textOf(item));
        return out;
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    QStringList out;
    // A list may also come as one text in braces: {music,"old films"} gives music and old films,
    // without the quotes.
    if (text.startsWith(u'{') && text.endsWith(u'}') && text.size() >= 2) {
        const QString inner = text.mid(1, text.size() - 2);
        if (!inner.trimmed().isEmpty())
            for (QString piece : inner.split(u','))
                out.append(piece.remove(u'"').trimmed());
    }
    return out;
}

QString ProfileCardText::medalDisplayName(const QString& key) {
    static const QHash<QString, QString> names{
        {u"gold"_s, u"الميدالية الذهبية"_s},      {u"silver"_s, u"الميدالية الفضية"_s},
        {u"bronze"_s, u"الميدالية البرونزية"_s},  {u"creator"_s, u"ميدالية المبدع"_s},
        {u"rising"_s, u"ميدالية النجم الصاعد"_s}, {u"newcomer"_s, u"ميدالية المبتدئ"_s},
        {u"manager"_s, u"ميدالية المدير"_s},      {u"founder"_s, u"ميدالية المؤسس"_s}};
    // A key outside the table is shown as it stands.
    return names.value(key, key);
}

QString ProfileCardText::medalAssetForKey(const QString& key) {
    // These names go into the path as written and differ from the displayed ones, so a new medal
    // needs an entry in both tables; with a name alone it has no picture.
    static const QHash<QString, QString> files{
        {u"gold"_s, u"الدهبية"_s},    {u"silver"_s, u"الفضية"_s}, {u"bronze"_s, u"البرونزية"_s},
        {u"creator"_s, u"المبدع"_s},  {u"rising"_s, u"النجم"_s},  {u"newcomer"_s, u"المبتدئ"_s},
        {u"manager"_s, u"المدراء"_s}, {u"founder"_s, u"المؤسس"_s}};
    const auto it = files.constFind(key);
    if (it == files.constEnd())
        return {};
    return u"assets/Medals icon svg/"_s + *it + u".svg"_s;
}

qint64 ProfileCardText::lockedFollowers(const ProfileViewState& state) {
    // Stricter than countOf: only whole JSON numbers count, so the text "120" is passed over and
    // the next source is tried. A 0 in the row is a valid answer and ends the search.
    const auto integer = [](const QJsonValue& v) -> std::optional<qint64> {
        if (v.isDouble() && v.toDouble() == std::floor(v.toDouble()))
            return qint64(v.toDouble());
        return std::nullopt;
    };
    if (const auto n = integer(state.field(u"followers_count"_s)))
        return *n;
    if (state.stats)
        if (const auto n = integer(state.stats->value(u"followers"_s)))
            return *n;
    return 0;
}

QString ProfileCardText::lockedBody(const ProfileViewState& state) {
    QString handle = textOf(state.field(u"username"_s));
    if (handle.isEmpty())
        handle = state.userName;
    if (handle.isEmpty())
        return u"هذا المستخدم قام بقفل ملفه الشخصي. لن تتمكن من رؤية المنشورات أو المحتوى."_s;
    return u"قام @"_s + handle +
           u" بقفل ملفه الشخصي. لن تتمكن من رؤية منشوراته أو محتوى ملفه الشخصي."_s;
}

} // namespace halvio
