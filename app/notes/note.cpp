/*
 * Turns notes into JSON rows and back, and supplies the texts, colours and sort order that show
 * them. Three static tables tie each enum value to its stored name, label, icon and colour, and
 * the NoteKinds functions search them in both directions. Reading a row goes through small field
 * helpers that end in badRow, so a broken field throws and no half-filled note gets out, while an
 * unknown type, category or status name falls back to a default. The date and preview methods
 * compute their text afresh from the note's fields and, where needed, a given current time.
 */
#include "app/notes/note.h"

#include "app/core/account_state.h"
#include "app/core/user_facing_error.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The first text of an entry is what rows hold, so changing it makes rows already stored under the
// old name fall back to a default in fromJson. The table is a function-local static: it is built
// on the first call and lives on, which keeps the references handed out by look valid.
const QList<std::pair<NoteType, NoteLook>>& typeTable() {
    static const QList<std::pair<NoteType, NoteLook>> t{
        {NoteType::Note, {u"note"_s, u"ملاحظة"_s, u"description"_s, QColor(0x21, 0x96, 0xF3)}},
        {NoteType::Task, {u"task"_s, u"مهمة"_s, u"task_alt"_s, QColor(0x4C, 0xAF, 0x50)}},
        {NoteType::Reminder, {u"reminder"_s, u"تذكير"_s, u"alarm"_s, QColor(0xFF, 0x98, 0x00)}},
        {NoteType::Journal, {u"journal"_s, u"يومية"_s, u"book"_s, QColor(0x9C, 0x27, 0xB0)}},
    };
    return t;
}

// Row order matters twice: categories() returns it as it stands, and the first row is what lookIn
// gives for a value it cannot find. An unknown stored name is a different case, which fromJson
// reads as Other.
const QList<std::pair<NoteCategory, NoteLook>>& categoryTable() {
    static const QList<std::pair<NoteCategory, NoteLook>> t{
        {NoteCategory::Work, {u"work"_s, u"عمل"_s, u"work"_s, QColor(0x3F, 0x51, 0xB5)}},
        {NoteCategory::Personal,
         {u"personal"_s, u"شخصية"_s, u"person"_s, QColor(0x00, 0x96, 0x88)}},
        {NoteCategory::Goals, {u"goals"_s, u"أهداف"_s, u"flag"_s, QColor(0xFF, 0xC1, 0x07)}},
        {NoteCategory::Daily, {u"daily"_s, u"يوميات"_s, u"today"_s, QColor(0x00, 0xBC, 0xD4)}},
        {NoteCategory::Study, {u"study"_s, u"دراسة"_s, u"school"_s, QColor(0x67, 0x3A, 0xB7)}},
        {NoteCategory::Health,
         {u"health"_s, u"صحة"_s, u"health_and_safety"_s, QColor(0xF4, 0x43, 0x36)}},
        {NoteCategory::Finance,
         {u"finance"_s, u"مالية"_s, u"attach_money"_s, QColor(0x4C, 0xAF, 0x50)}},
        {NoteCategory::Travel, {u"travel"_s, u"سفر"_s, u"flight"_s, QColor(0x21, 0x96, 0xF3)}},
        {NoteCategory::Other, {u"other"_s, u"أخرى"_s, u"more_horiz"_s, QColor(0x9E, 0x9E, 0x9E)}},
    };
    return t;
}

// Stored names are compared exactly, capitals included, so "inProgress" matches and "inprogress"
// does not.
const QList<std::pair<TaskStatus, NoteLook>>& statusTable() {
    static const QList<std::pair<TaskStatus, NoteLook>> t{
        {TaskStatus::Pending,
         {u"pending"_s, u"في الانتظار"_s, u"schedule"_s, QColor(0xFF, 0x98, 0x00)}},
        {TaskStatus::InProgress,
         {u"inProgress"_s, u"قيد التنفيذ"_s, u"hourglass_empty"_s, QColor(0x21, 0x96, 0xF3)}},
        {TaskStatus::Completed,
         {u"completed"_s, u"مكتملة"_s, u"check_circle"_s, QColor(0x4C, 0xAF, 0x50)}},
        {TaskStatus::Cancelled,
         {u"cancelled"_s, u"ملغية"_s, u"cancel"_s, QColor(0xF4, 0x43, 0x36)}},
    };
    return t;
}

// Falls back to the first row when the value has none, so a caller gets a usable reference in any
// case; the table must not be empty. A new enum value without a row would therefore silently look
// like the first one.
template <typename E> const NoteLook& lookIn(const QList<std::pair<E, NoteLook>>& table, E value) {
    for (const auto& [key, look] : table)
        if (key == value)
            return look;
    return table.first().second;
}

// The reverse of lookIn, but without a fallback: an unknown name gives nothing, and the caller
// decides what that means.
template <typename E>
std::optional<E> named(const QList<std::pair<E, NoteLook>>& table, const QString& stored) {
    for (const auto& [key, look] : table)
        if (look.stored == stored)
            return key;
    return std::nullopt;
}

// Keeps the table's order, so moving a row there also moves it in the lists of NoteKinds.
template <typename E> QList<E> keysOf(const QList<std::pair<E, NoteLook>>& table) {
    QList<E> out;
    for (const auto& entry : table)
        out.append(entry.first);
    return out;
}

// Being noreturn, it lets the helpers below go straight on to use a value after their check,
// without an else branch. The key is appended to the message to show which field was at fault.
[[noreturn]] void badRow(const QString& what) {
    throw UserFacingError(u"بيانات مذكرة غير صالحة: "_s + what);
}

// A missing key, a null and a number are all refused, but an empty string passes.
QString requiredText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (!v.isString())
        badRow(key);
    return v.toString();
}

QDateTime requiredTime(const QJsonObject& row, const QString& key) {
    const std::optional<QDateTime> t = Note::parseTime(row.value(key));
    if (!t)
        badRow(key);
    return *t;
}

// Missing and null both read as false; any other value that is not a JSON boolean, such as 1 or
// "true", rejects the row.
bool flagOf(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return false;
    if (!v.isBool())
        badRow(key);
    return v.toBool();
}

int countOf(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    // The default of -1.5 is neither whole nor positive, so a value that is not a number fails the
    // checks below as well. Accepted are whole numbers from 0 to 2147483647, the largest int: 12
    // passes, while 12.5 and -1 reject the row.
    const double d = v.toDouble(-1.5);
    if (!v.isDouble() || d != double(qint64(d)) || d < 0 || d > 2147483647.0)
        badRow(key);
    return int(d);
}

// Absent and malformed are kept apart: a missing or null time is simply no time, but a text that
// cannot be read as one rejects the row.
std::optional<QDateTime> optionalTime(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const std::optional<QDateTime> t = Note::parseTime(v);
    if (!t)
        badRow(key);
    return t;
}

// An absent time is written as an explicit null, which optionalTime reads back as no time.
QJsonValue timeValue(const std::optional<QDateTime>& t) {
    return t ? QJsonValue(Note::timeText(*t)) : QJsonValue(QJsonValue::Null);
}

// Pads with a zero on the left: 7 becomes 07, and 12 stays 12.
QString twoDigits(int n) {
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace NoteKinds {
// The list is made once from the table and returned by reference, so callers may hold on to it.
const QList<NoteType>& types() {
    static const QList<NoteType> all = keysOf(typeTable());
    return all;
}
const QList<NoteCategory>& categories() {
    static const QList<NoteCategory> all = keysOf(categoryTable());
    return all;
}
const QList<TaskStatus>& statuses() {
    static const QList<TaskStatus> all = keysOf(statusTable());
    return all;
}
const NoteLook& look(NoteType type) {
    return lookIn(typeTable(), type);
}
const NoteLook& look(NoteCategory category) {
    return lookIn(categoryTable(), category);
}
const NoteLook& look(TaskStatus status) {
    return lookIn(statusTable(), status);
}
std::optional<NoteType> typeNamed(const QString& stored) {
    return named(typeTable(), stored);
}
std::optional<NoteCategory> categoryNamed(const QString& stored) {
    return named(categoryTable(), stored);
}
std::optional<TaskStatus> statusNamed(const QString& stored) {
    return named(statusTable(), stored);
}
} // namespace NoteKinds

// Both a value that is not a string and a text that yields no valid time come back as nothing, so
// callers need a single test.
std::optional<QDateTime> Note::parseTime(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    QDateTime t = AccountState::parseTime(value);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString Note::timeText(const QDateTime& time) {
    // A time with a fixed offset is moved to UTC first, so that the Z added below is true: 12:00
    // at +03:00 is written as 09:00:00.000Z. Other times keep their own clock digits and get no
    // suffix.
    const bool utc = time.timeSpec() == Qt::UTC || time.timeSpec() == Qt::OffsetFromUTC;
    const QDateTime t = utc ? time.toUTC() : time;
    QString out = t.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // QDateTime keeps milliseconds only: the microsecond digits are always zero here.
    if (utc)
        out += u'Z';
    return out;
}

// Any helper may throw part of the way through; the note is a local, so the caller then receives
// none at all. Identity, texts and the two row times are required, and the remaining fields may be
// missing.
Note Note::fromJson(const QJsonObject& row) {
    Note n;
    n.id = requiredText(row, u"id"_s);
    n.userId = requiredText(row, u"user_id"_s);
    n.title = requiredText(row, u"title"_s);
    n.content = requiredText(row, u"content"_s);
    n.createdAt = requiredTime(row, u"created_at"_s);
    n.updatedAt = requiredTime(row, u"updated_at"_s);
    const QJsonValue html = row.value(u"html_content"_s);
    if (html.isString())
        n.htmlContent = html.toString();
    else if (!html.isUndefined() && !html.isNull())
        badRow(u"html_content"_s);
    // An unknown or missing name does not reject the row: the type becomes Note and the category
    // Other. Writing such a note back with toJson stores the default's name instead.
    n.type = NoteKinds::typeNamed(row.value(u"type"_s).toString()).value_or(NoteType::Note);
    n.category =
        NoteKinds::categoryNamed(row.value(u"category"_s).toString()).value_or(NoteCategory::Other);
    const QJsonValue status = row.value(u"task_status"_s);
    // Null leaves the status unset, whereas a name that is not in the table becomes Pending. The
    // note's type is not consulted, so a status may be present on a note that is no task.
    if (!status.isUndefined() && !status.isNull())
        n.taskStatus = NoteKinds::statusNamed(status.toString()).value_or(TaskStatus::Pending);
    const QJsonValue tags = row.value(u"tags"_s);
    if (!tags.isUndefined() && !tags.isNull()) {
        if (!tags.isArray())
            badRow(u"tags"_s);
        // One tag that is not a string rejects the whole row; order and duplicates are kept as
        // stored.
        for (const QJsonValue& tag : tags.toArray()) {
            if (!tag.isString())
                badRow(u"tags"_s);
            n.tags.append(tag.toString());
        }
    }
    n.isPinned = flagOf(row, u"is_pinned"_s);
    n.isPublic = flagOf(row, u"is_public"_s);
    n.isArchived = flagOf(row, u"is_archived"_s);
    n.reminderDate = optionalTime(row, u"reminder_date"_s);
    n.dueDate = optionalTime(row, u"due_date"_s);
    n.wordCount = countOf(row, u"word_count"_s);
    n.characterCount = countOf(row, u"character_count"_s);
    return n;
}

// Must list the same keys as toJson inserts: a key added there needs its place here too.
const QStringList& Note::keyOrder() {
    static const QStringList keys{u"id"_s,
                                  u"user_id"_s,
                                  u"title"_s,
                                  u"content"_s,
                                  u"html_content"_s,
                                  u"type"_s,
                                  u"category"_s,
                                  u"task_status"_s,
                                  u"tags"_s,
                                  u"is_pinned"_s,
                                  u"is_public"_s,
                                  u"is_archived"_s,
                                  u"reminder_date"_s,
                                  u"due_date"_s,
                                  u"word_count"_s,
                                  u"character_count"_s,
                                  u"created_at"_s,
                                  u"updated_at"_s};
    return keys;
}

// Unset optionals are written as null rather than left out, so the object has the same keys
// whatever the note holds. A default QJsonValue is null.
QJsonObject Note::toJson() const {
    QJsonObject o;
    o.insert(u"id"_s, id);
    o.insert(u"user_id"_s, userId);
    o.insert(u"title"_s, title);
    o.insert(u"content"_s, content);
    o.insert(u"html_content"_s, htmlContent ? QJsonValue(*htmlContent) : QJsonValue());
    o.insert(u"type"_s, NoteKinds::look(type).stored);
    o.insert(u"category"_s, NoteKinds::look(category).stored);
    o.insert(u"task_status"_s,
             taskStatus ? QJsonValue(NoteKinds::look(*taskStatus).stored) : QJsonValue());
    o.insert(u"tags"_s, QJsonArray::fromStringList(tags));
    o.insert(u"is_pinned"_s, isPinned);
    o.insert(u"is_public"_s, isPublic);
    o.insert(u"is_archived"_s, isArchived);
    o.insert(u"reminder_date"_s, timeValue(reminderDate));
    o.insert(u"due_date"_s, timeValue(dueDate));
    o.insert(u"word_count"_s, wordCount);
    o.insert(u"character_count"_s, characterCount);
    o.insert(u"created_at"_s, timeText(createdAt));
    o.insert(u"updated_at"_s, timeText(updatedAt));
    return o;
}

QString Note::preview() const {
    // Matches from a "<" up to the next ">", so "<b>Hi</b>" becomes "Hi"; a "<" that is never
    // closed stays in the text. The pattern is static so that it is compiled once and not for each
    // preview.
    static const QRegularExpression tag(u"<[^>]*>"_s);
    QString plain = content;
    plain.remove(tag);
    // The length is measured after the tags are gone. At 100 characters the text is returned
    // whole; at 101 it is cut to 100 and three dots are added, 103 in all.
    if (plain.size() <= 100)
        return plain;
    return plain.left(100) + u"..."_s;
}

// A note without a due date is never overdue, and one due at exactly this moment is not overdue
// yet.
bool Note::isOverdue(const QDateTime& now) const {
    return dueDate && *dueDate < now;
}

QString Note::formattedUpdatedDate(const QDateTime& now) const {
    // Negative when the change lies ahead of now, as with clocks that disagree; that falls under
    // the first case and reads as just now. The divisions round down: 150 seconds give 2 minutes,
    // 7199 seconds give 1 hour, and 172800 seconds are the first to give 2 days.
    const qint64 seconds = updatedAt.secsTo(now);
    if (seconds < 60)
        return u"الآن"_s;
    if (seconds < 3600)
        return u"منذ %1 دقيقة"_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"منذ %1 ساعة"_s.arg(seconds / 3600);
    if (seconds < 2 * 86400)
        return u"أمس"_s;
    return u"%1 أيام"_s.arg(seconds / 86400);
}

QString Note::formattedCreatedDate(const QDateTime& now) const {
    // Counts full spans of 24 hours, not changes of date: 30 hours give 1, and 7 days or more lead
    // to the plain date at the end. The clock and the date are shown in local time.
    const qint64 days = createdAt.secsTo(now) / 86400;
    const QDateTime local = createdAt.toLocalTime();
    const QString clock = twoDigits(local.time().hour()) + u':' + twoDigits(local.time().minute());
    if (days <= 0)
        return u"اليوم "_s + clock;
    if (days == 1)
        return u"أمس "_s + clock;
    if (days < 7)
        return u"%1 أيام"_s.arg(days);
    return u"%1/%2/%3"_s.arg(local.date().day()).arg(local.date().month()).arg(local.date().year());
}

// A strict ordering, as std::sort requires: two notes equal in all three respects come before each
// other in neither direction. Completion is tested before the pin, so a pinned task that is
// completed still sorts below an open one without a pin.
bool Note::displayBefore(const Note& a, const Note& b) {
    if (a.isCompletedTask() != b.isCompletedTask())
        return !a.isCompletedTask();
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    return a.updatedAt > b.updatedAt;
}

} // namespace halvio
