/*
 * Turns the reasons for hiding a post into names and sentences and back. One table ties each
 * reason to its stored name and its menu sentence, and the lookups scan it from the top. The two
 * texts of a hidden card start from the stored string instead: fromName turns it into a reason,
 * and a switch picks the sentence. A new reason therefore needs a row in the table and a case in
 * both switches.
 */
#include "app/post_actions/hide_reason.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct HideReasonWords {
    HideReason reason;
    QString name;
    QString display;
};

// Built on the first call and kept from then on. The order of the rows is the order in which all()
// lists the reasons. The 30 days in the last row are plain text and have to be changed together
// with HideReasons::temporaryDays.
const QList<HideReasonWords>& hideReasonTable() {
    static const QList<HideReasonWords> table{
        {HideReason::NotInterested, u"notInterested"_s, u"لست مهتماً بهذا المحتوى"_s},
        {HideReason::Spam, u"spam"_s, u"محتوى مزعج أو غير مرغوب فيه"_s},
        {HideReason::Inappropriate, u"inappropriate"_s, u"محتوى غير مناسب"_s},
        {HideReason::Misleading, u"misleading"_s, u"معلومات مضللة"_s},
        {HideReason::Repetitive, u"repetitive"_s, u"محتوى متكرر"_s},
        {HideReason::HideUser, u"hideUser"_s, u"إخفاء كل منشورات {userName}"_s},
        {HideReason::HideUserTemporary, u"hideUserTemporary"_s,
         u"إخفاء منشورات {userName} لمدة 30 يوماً"_s},
    };
    return table;
}

} // namespace

const QList<HideReason>& HideReasons::all() {
    // Filled once from the table, so the list of values cannot drift from the names.
    static const QList<HideReason> values = [] {
        QList<HideReason> list;
        for (const auto& row : hideReasonTable())
            list.append(row.reason);
        return list;
    }();
    return values;
}

QString HideReasons::name(HideReason reason) {
    for (const auto& row : hideReasonTable())
        if (row.reason == reason)
            return row.name;
    return {};
}

// The match is exact and case-sensitive: "spam" gives a reason, while "Spam" gives none.
std::optional<HideReason> HideReasons::fromName(const QString& name) {
    for (const auto& row : hideReasonTable())
        if (row.name == name)
            return row.reason;
    return std::nullopt;
}

// The row is copied first because replace() edits the string in place and the table is shared.
// Sentences without the placeholder come back unchanged, and a reason missing from the table gives
// an empty string.
QString HideReasons::getDisplayName(HideReason reason, const QString& userName) {
    for (const auto& row : hideReasonTable())
        if (row.reason == reason)
            return QString(row.display).replace(u"{userName}"_s, userName);
    return {};
}

// There are three outcomes: no stored reason gets its own sentence, a known name gets the sentence
// of that reason, and other text gets the general one at the end.
QString HideReasons::reasonText(const std::optional<QString>& hideReason, const QString& userName) {
    if (!hideReason)
        return u"تم إخفاء هذا المنشور بناءً على طلبك"_s;
    // No reason has the value -1, so an unknown name such as "user_choice" matches no case and
    // falls through to the last return.
    switch (fromName(*hideReason).value_or(HideReason(-1))) {
    case HideReason::NotInterested:
        return u"لست مهتماً بهذا النوع من المحتوى"_s;
    case HideReason::Spam:
        return u"تم تصنيفه كمحتوى مزعج"_s;
    case HideReason::Inappropriate:
        return u"محتوى غير مناسب"_s;
    case HideReason::Misleading:
        return u"معلومات مضللة"_s;
    case HideReason::Repetitive:
        return u"محتوى متكرر"_s;
    case HideReason::HideUser:
        return u"تم إخفاء جميع منشورات "_s + userName;
    case HideReason::HideUserTemporary:
        return u"تم إخفاء منشورات "_s + userName + u" لمدة 30 يوماً"_s;
    }
    return u"تم إخفاء هذا المنشور"_s;
}

QString HideReasons::benefitText(const std::optional<QString>& hideReason,
                                 const QString& userName) {
    if (!hideReason)
        return u"سيساعدنا هذا في تحسين المحتوى المعروض لك"_s;
    // Follows the same steps as reasonText, so that the card's two lines speak of the same reason.
    switch (fromName(*hideReason).value_or(HideReason(-1))) {
    case HideReason::NotInterested:
        return u"سنعرض عليك محتوى أقل شبهاً بهذا في المستقبل"_s;
    case HideReason::Spam:
        return u"سنحمي حسابك من المحتوى المزعج والغير مرغوب فيه"_s;
    case HideReason::Inappropriate:
        return u"سنقوم بمراجعة هذا النوع من المحتوى لضمان سلامة المجتمع"_s;
    case HideReason::Misleading:
        return u"سنعمل على التحقق من صحة المعلومات المشابهة"_s;
    case HideReason::Repetitive:
        return u"سنقلل من عرض المحتوى المتكرر في خلاصتك"_s;
    case HideReason::HideUser:
        return u"لن تظهر لك منشورات "_s + userName + u" في خلاصتك"_s;
    case HideReason::HideUserTemporary:
        return u"ستختفي منشورات "_s + userName + u" من خلاصتك لمدة 30 يوماً"_s;
    }
    return u"سيساعدنا هذا في تحسين تجربتك على المنصة"_s;
}

} // namespace halvio
