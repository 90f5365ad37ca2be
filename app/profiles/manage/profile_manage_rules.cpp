/*
 * Holds the profile screens' decisions apart from any widget or request: how stored lists are read
 * and written, which texts are refused and what the labels say. The checks return nothing for an
 * acceptable text and a ready Arabic message for a refused one, so a caller can show the result
 * directly. The list parsers accept more than one stored form and give an empty list for a value
 * they don't recognise, so odd data doesn't stop a profile from opening. What languageTexts
 * writes, parseLanguages reads back.
 */
#include "app/profiles/manage/profile_manage_rules.h"

#include "app/accounts/registration_rules.h"
#include "app/core/route_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString agoText(qint64 n, const QString& unit) {
    return u"منذ "_s + QString::number(n) + u" "_s + unit;
}

// Accepts a language either as a JSON object or as a string containing one. An entry without a
// name is dropped, while a missing level is kept as an empty text.
std::optional<ProfileLanguage> languageOf(const QJsonValue& value) {
    QJsonObject map;
    if (value.isObject()) {
        map = value.toObject();
    } else if (value.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isObject())
            return std::nullopt;
        map = doc.object();
    } else {
        return std::nullopt;
    }
    const QString name = map.value(u"name"_s).toString();
    if (name.isEmpty())
        return std::nullopt;
    return ProfileLanguage{name, map.value(u"level"_s).toString()};
}

} // namespace

QString ProfileManageRules::formatVisitTime(const std::optional<QDateTime>& time,
                                            const QDateTime& now) {
    if (!time || !time->isValid())
        return {};
    // Positive for a past visit. Every division below rounds down, so 119 seconds read as 1 minute
    // and 120 as 2.
    const qint64 seconds = time->secsTo(now);
    // A time ahead of now gives a negative count and lands here too, so a device clock running
    // behind still shows "now".
    if (seconds < 10)
        return u"الآن"_s;
    if (seconds < 60)
        return agoText(seconds, u"ثانية"_s);
    if (seconds < 3600)
        return agoText(seconds / 60, u"دقيقة"_s);
    if (seconds < 86400)
        return agoText(seconds / 3600, u"ساعة"_s);
    const qint64 days = seconds / 86400;
    if (days < 7)
        return agoText(days, u"يوم"_s);
    if (days < 30) {
        // Days run from 7 to 29 here: 13 / 7 gives the single-week text, 14 / 7 gives 2 and 29 / 7
        // gives 4.
        const qint64 weeks = days / 7;
        return weeks == 1 ? u"منذ أسبوع"_s : agoText(weeks, u"أسابيع"_s);
    }
    if (days < 365) {
        // A month counts as 30 days, so 59 days are still one month and 364 days read as 12
        // months; the year text starts at 365.
        const qint64 months = days / 30;
        return months == 1 ? u"منذ شهر"_s : agoText(months, u"أشهر"_s);
    }
    const qint64 years = days / 365;
    return years == 1 ? u"منذ سنة"_s : agoText(years, u"سنوات"_s);
}

QStringList ProfileManageRules::parseInterests(const QJsonValue& value) {
    QStringList out;
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            if (item.isString())
                out << item.toString();
        }
        return out;
    }
    // Besides a JSON array, the list may come as PostgreSQL array text: {art,"film noir"} becomes
    // art and film noir. A null or any other non-string value turns into an empty text here and
    // fails the brace check.
    const QString text = value.toString();
    if (!text.startsWith(u'{') || !text.endsWith(u'}'))
        return out;
    const QString inner = text.mid(1, text.size() - 2);
    // Splitting an empty text yields one empty part, so without this check {} would become a list
    // with one blank interest.
    if (inner.trimmed().isEmpty())
        return out;
    for (const QString& part : inner.split(u',')) {
        QString item = part.trimmed();
        item.remove(u'"');
        out << item;
    }
    return out;
}

QList<ProfileLanguage> ProfileManageRules::parseLanguages(const QJsonValue& value) {
    QList<ProfileLanguage> out;
    // A value that isn't an array gives no items. Unreadable entries are skipped and the rest keep
    // their order.
    for (const QJsonValue& item : value.toArray()) {
        if (auto language = languageOf(item))
            out << *language;
    }
    return out;
}

QStringList ProfileManageRules::languageTexts(const QList<ProfileLanguage>& languages) {
    QStringList out;
    for (const ProfileLanguage& l : languages) {
        // The level is added only when there is one, so a language with just a name becomes
        // {"name":"French"}.
        QJsonObject map{{u"name"_s, l.name}};
        if (!l.level.isEmpty())
            map.insert(u"level"_s, l.level);
        out << QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
    }
    return out;
}

const QStringList& ProfileManageRules::languageLevels() {
    // Ordered from beginner to mother tongue. Being static, the list can be returned by reference.
    static const QStringList levels{u"مبتدئ"_s, u"متوسط"_s, u"متقدم"_s, u"طلاقة"_s,
                                    u"اللغة الأم"_s};
    return levels;
}

std::optional<QString> ProfileManageRules::bioError(const QString& bio) {
    // Measured after trimming, as toUpdate trims before writing. The message spells out the limit
    // itself, so it has to change together with maxBioLength.
    if (bio.trimmed().size() > maxBioLength)
        return u"السيرة الذاتية طويلة جداً (108 حرف كحد أقصى)"_s;
    return std::nullopt;
}

QString ProfileManageRules::birthDateLabel(const std::optional<QDate>& date) {
    if (!date || !date->isValid())
        return u"تاريخ الميلاد"_s;
    return date->toString(u"yyyy-MM-dd"_s);
}

QDate ProfileManageRules::birthDatePickerStart(const std::optional<QDate>& date,
                                               const QDate& today) {
    if (date && date->isValid())
        return *date;
    // Starts the picker 18 years back when no date is set; from 29 February, Qt moves to 28
    // February if the target year has no such day.
    return today.addYears(-18);
}

std::optional<QString> ProfileManageRules::nameError(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"يرجى إدخال الاسم"_s;
    if (trimmed.size() > maxNameLength)
        return u"الاسم طويل جداً (100 حرف كحد أقصى)"_s;
    return std::nullopt;
}

bool ProfileManageRules::hasLookAlikeCharacters(const QString& username) {
    // Works on whole code points, so a character outside the basic plane is judged once and not as
    // two surrogates.
    for (char32_t c : username.toUcs4()) {
        if (c < 0x80)
            continue;
        const QChar::Script script = QChar::script(c);
        // Plain ASCII has already passed. Refused here are, for example, a Cyrillic letter shaped
        // like a Latin one, an accented Latin letter, a full-width form (it has a decomposition)
        // and an invisible zero-width joiner (a format character). Other scripts are left to the
        // registration rules.
        if (script == QChar::Script_Latin || script == QChar::Script_Cyrillic ||
            script == QChar::Script_Greek || script == QChar::Script_Armenian ||
            script == QChar::Script_Cherokee ||
            QChar::decompositionTag(c) != QChar::NoDecomposition ||
            QChar::category(c) == QChar::Other_Format)
            return true;
    }
    return false;
}

bool ProfileManageRules::isReservedUsername(const QString& username) {
    // Only the user name is lowered, so the reserved words must be held in lower case to match.
    const QString lower = username.trimmed().toLower();
    return RouteTable::reservedWords().contains(lower);
}

std::optional<QString> ProfileManageRules::usernameError(const QString& username) {
    const QString trimmed = username.trimmed();
    // Checked first so that a look-alike letter gets the message that explains it, before the
    // general rules can answer with theirs.
    if (hasLookAlikeCharacters(trimmed))
        return u"اسم المستخدم يحتوي على أحرف مشابهة للأحرف اللاتينية؛ استخدم الأحرف الإنجليزية والأرقام و _ و . فقط"_s;
    if (const auto error = RegistrationRules::usernameError(trimmed))
        return error;
    if (isReservedUsername(trimmed))
        return u"اسم المستخدم هذا محجوز، اختر اسماً آخر"_s;
    return std::nullopt;
}

QString ProfileManageRules::profileLink(const QString& webAddress, const QString& username,
                                        const QString& openedUserName) {
    QString base = webAddress;
    // Removes every trailing slash, so exactly one stands between the address and the user name.
    while (base.endsWith(u'/'))
        base.chop(1);
    // An empty user name falls back to the name the profile was opened with.
    return base + u"/"_s + (username.isEmpty() ? openedUserName : username);
}

QString ProfileManageRules::blockLabel(bool blockedByMe) {
    // The label names what a press will do, not the present state: a blocked user gets the unblock
    // text. The mute labels follow the same pattern.
    return blockedByMe ? u"إلغاء الحظر"_s : u"حظر المستخدم"_s;
}

QString ProfileManageRules::muteLabel(bool muted) {
    return muted ? u"إلغاء كتم المستخدم"_s : u"كتم المستخدم"_s;
}

QString ProfileManageRules::contentMuteLabel(const QString& kind, bool muted) {
    // Posts are worded as following and unfollowing, so a muted kind offers "follow" here. Any
    // kind other than posts and stories gets the video texts.
    if (kind == u"posts"_s)
        return muted ? u"متابعة المنشورات"_s : u"إلغاء متابعة المنشورات"_s;
    if (kind == u"stories"_s)
        return muted ? u"إلغاء كتم القصص"_s : u"كتم القصص"_s;
    return muted ? u"إلغاء كتم الفيديوهات"_s : u"كتم الفيديوهات"_s;
}

QString ProfileManageRules::relationLabel(const QString& followStatus) {
    if (followStatus == u"accepted"_s)
        return u"إلغاء المتابعة"_s;
    if (followStatus == u"pending"_s)
        return u"إلغاء الطلب"_s;
    // Any other status, an empty one included, offers to follow.
    return u"متابعة"_s;
}

const QStringList& ProfileManageRules::reportReasons() {
    static const QStringList reasons{u"نشر محتوى مخالف"_s, u"سلوك مزعج"_s, u"انتحال هوية"_s,
                                     u"أسباب أخرى"_s};
    return reasons;
}

} // namespace halvio
