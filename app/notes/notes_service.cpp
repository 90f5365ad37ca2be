/*
 * Reads and writes the signed-in user's notes in Supabase. Public operations run their work
 * through wrapped or wrappedVoid, which give a failure the operation's own message; autoSave
 * stands apart and only logs. The work asks me() for the user id before it builds a request, so a
 * signed-out call ends early, then awaits the request made through m_requests. Answers become
 * notes in notesOf or singleNote, while putFields and importedRow shape the rows that go out.
 */
#include "app/notes/notes_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcNotes, "halvio.notes")

namespace {

const QString kNotes = u"notes"_s;

// The text form of a caught failure: "Exception: " before the messages of our own errors.
QString textForm(const std::exception& e) {
    // Errors raised here are UserFacingError, so they get the extra word. A signed-out updateNote,
    // for example, shows the update prefix, then "Exception: ", then the sign-in message from
    // me().
    if (dynamic_cast<const UserFacingError*>(&e))
        return u"Exception: "_s + ErrorUtils::errorText(e);
    return ErrorUtils::errorText(e);
}

// Runs `work`, turning any failure but a cancellation into the operation's own message.
template <typename T> QCoro::Task<T> wrapped(QString prefix, std::function<QCoro::Task<T>()> work) {
    // The work is a by-value parameter, so it lives in this coroutine's frame until the end. That
    // matters because a lambda coroutine reads its captures from the closure object, and they
    // would be gone at the first suspension if the closure were a temporary of the caller.
    try {
        co_return co_await work();
    } catch (const supabase::BackendError& e) {
        // The second argument passes on whether the cause was a network error, which the new
        // exception could no longer tell from its text.
        throw UserFacingError(prefix + textForm(e), ErrorUtils::isNetworkError(&e));
    } catch (const std::exception& e) {
        throw UserFacingError(prefix + textForm(e), ErrorUtils::isNetworkError(&e));
    }
}

// The same as wrapped for work without a result, since co_return of a value does not fit a void
// task.
QCoro::Task<> wrappedVoid(QString prefix, std::function<QCoro::Task<>()> work) {
    try {
        co_await work();
    } catch (const supabase::BackendError& e) {
        throw UserFacingError(prefix + textForm(e), ErrorUtils::isNetworkError(&e));
    } catch (const std::exception& e) {
        throw UserFacingError(prefix + textForm(e), ErrorUtils::isNetworkError(&e));
    }
}

// Times go to the backend in UTC.
QJsonValue utcText(const QDateTime& t) {
    return Note::timeText(t.toUTC());
}

// One row that is not an object fails the whole list, so a caller never gets a silently shortened
// one. An answer that is not an array reads as an empty array and gives an empty list.
QList<Note> notesOf(const QJsonValue& rows) {
    QList<Note> out;
    for (const QJsonValue& row : rows.toArray()) {
        if (!row.isObject())
            throw UserFacingError(u"بيانات مذكرة غير صالحة"_s);
        out.append(Note::fromJson(row.toObject()));
    }
    return out;
}

// Accepts both shapes a request here can answer with: a bare object, as after single(), or an
// array of exactly one row, as after an update with select(). An empty array means that no row
// matched the filters, so it ends as the "not found" error, and so do two or more rows.
Note singleNote(const QJsonValue& data) {
    if (data.isObject())
        return Note::fromJson(data.toObject());
    const QJsonArray rows = data.toArray();
    if (rows.size() != 1 || !rows.first().isObject())
        throw UserFacingError(u"المذكرة غير موجودة"_s);
    return Note::fromJson(rows.first().toObject());
}

// Writes only the fields that are set. An unset field is skipped, not written as null, so leaving
// dueDate out of an update keeps the stored date and does not clear it.
void putFields(QJsonObject& row, const NotesService::NoteFields& f) {
    if (f.title)
        row.insert(u"title"_s, *f.title);
    // The counts go into the same row as the content they are taken from, so the three change
    // together or not at all. A change to the content alone would leave old counts behind.
    if (f.content) {
        row.insert(u"content"_s, *f.content);
        row.insert(u"word_count"_s, NotesService::wordCount(*f.content));
        row.insert(u"character_count"_s, NotesService::characterCount(*f.content));
    }
    // Enum values travel as the stored text from the NoteKinds table, never as their numeric
    // value, so reordering an enum does not change what is written.
    if (f.type)
        row.insert(u"type"_s, NoteKinds::look(*f.type).stored);
    if (f.category)
        row.insert(u"category"_s, NoteKinds::look(*f.category).stored);
    if (f.taskStatus)
        row.insert(u"task_status"_s, NoteKinds::look(*f.taskStatus).stored);
    if (f.tags)
        row.insert(u"tags"_s, QJsonArray::fromStringList(*f.tags));
    if (f.isPinned)
        row.insert(u"is_pinned"_s, *f.isPinned);
    if (f.isPublic)
        row.insert(u"is_public"_s, *f.isPublic);
    if (f.isArchived)
        row.insert(u"is_archived"_s, *f.isArchived);
    if (f.reminderDate)
        row.insert(u"reminder_date"_s, utcText(*f.reminderDate));
    if (f.dueDate)
        row.insert(u"due_date"_s, utcText(*f.dueDate));
}

// Gives any JSON value a text form, so that an import accepts a number or a flag where text is
// expected. Null and undefined end as an empty string, which the callers treat as a missing value.
QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number is printed without a fraction or exponent: 3.0 gives "3", while 2.5 gives
        // "2.5".
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    // QJsonDocument takes only an array or an object at its top level, so the two cases are built
    // separately.
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return {};
}

// A time that is missing or cannot be parsed becomes null, so a bad date costs the entry its date
// and not the whole import. A good one is sent in UTC like the other times.
QJsonValue importedTime(const QJsonValue& v) {
    const std::optional<QDateTime> t = Note::parseTime(QJsonValue(textOf(v)));
    return t ? utcText(*t) : QJsonValue(QJsonValue::Null);
}

// One import entry as a row of the signed-in user; ids and owners in the file are ignored.
QJsonObject importedRow(const QJsonObject& e, const QString& me) {
    // Each key below is written for each entry, with null or a default where the file has no
    // value. Rows of one bulk insert need the same set of keys, so a new column must also be added
    // without a condition.
    QJsonObject row;
    row.insert(u"user_id"_s, me);
    const QJsonValue content = e.value(u"content"_s);
    // The body is kept as text from here on, because both counts at the end are computed from it
    // and not taken from the file.
    const QString body = content.isUndefined() || content.isNull() ? QString() : textOf(content);
    row.insert(u"content"_s, body);
    const QJsonValue title = e.value(u"title"_s);
    // Only a missing or null title gets the default one; an empty title in the file stays empty.
    row.insert(u"title"_s,
               title.isUndefined() || title.isNull() ? u"مذكرة مستوردة"_s : textOf(title));
    const QJsonValue html = e.value(u"html_content"_s);
    row.insert(u"html_content"_s,
               html.isUndefined() || html.isNull() ? QJsonValue() : QJsonValue(textOf(html)));
    const QString type = textOf(e.value(u"type"_s));
    // A name that NoteKinds does not know would not read back as a type, so it falls back: an
    // unknown type becomes "note", an unknown category "other", and an unknown task status null.
    row.insert(u"type"_s, NoteKinds::typeNamed(type) ? type : u"note"_s);
    const QString category = textOf(e.value(u"category"_s));
    row.insert(u"category"_s, NoteKinds::categoryNamed(category) ? category : u"other"_s);
    const QString status = textOf(e.value(u"task_status"_s));
    row.insert(u"task_status"_s,
               NoteKinds::statusNamed(status) ? QJsonValue(status) : QJsonValue());
    QJsonArray tags;
    // Tags that are not an array read as an empty one. Entries go through textOf, so 7 becomes
    // "7", while null becomes empty and is dropped.
    for (const QJsonValue& t : e.value(u"tags"_s).toArray()) {
        const QString tag = textOf(t);
        if (!tag.isEmpty())
            tags.append(tag);
    }
    row.insert(u"tags"_s, tags);
    // Only a real JSON true sets a flag; the text "true" or the number 1 counts as false.
    for (const QString& flag : {u"is_pinned"_s, u"is_public"_s, u"is_archived"_s})
        row.insert(flag, e.value(flag).isBool() && e.value(flag).toBool());
    row.insert(u"reminder_date"_s, importedTime(e.value(u"reminder_date"_s)));
    row.insert(u"due_date"_s, importedTime(e.value(u"due_date"_s)));
    row.insert(u"word_count"_s, NotesService::wordCount(body));
    row.insert(u"character_count"_s, NotesService::characterCount(body));
    // The backend stamps both times of a new row itself.
    return row;
}

} // namespace

// Keeps a reference to the client and does not own it, so the client must outlive the service and
// the tasks it has started.
NotesService::NotesService(supabase::SupabaseClient& client)
    : m_client(client) {}

// The settings page writes exported statistics in this order. The names must match the keys that
// statsOnce fills in, because an object with a key outside this list is written in sorted order
// instead.
const QStringList& NotesService::statsKeys() {
    static const QStringList keys{u"total_notes"_s, u"active_notes"_s,    u"archived_notes"_s,
                                  u"total_tasks"_s, u"completed_tasks"_s, u"pending_tasks"_s,
                                  u"pinned_notes"_s};
    return keys;
}

// For example, "a<b>c</b> d" gives 2: the tags are skipped without ending a word, so "ac" counts
// once. In "a < b" the "<" has no closing ">" and is an ordinary character, which gives 3.
int NotesService::wordCount(const QString& body) {
    // One pass without copies: a body may hold a million characters. Markup tags ("<" to the
    // next ">") count as nothing, as does white space around and between words.
    int count = 0;
    bool inWord = false;
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = body.at(i);
        if (c == u'<') {
            const qsizetype close = body.indexOf(u'>', i + 1);
            if (close >= 0) {
                // Moves to the ">" itself, and the loop's own step then passes it. inWord is left
                // alone, which is why a tag between two letters does not split a word.
                i = close;
                continue;
            }
        }
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

// Differs from wordCount in treating "<" as any other character: "<a href> hi" gives 3 here and 1
// there.
int NotesService::liveWordCount(const QString& body) {
    int count = 0;
    bool inWord = false;
    for (const QChar c : body) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

// The exception is thrown inside the coroutine, so it reaches the caller at its co_await and falls
// into the handler of the surrounding wrapped call.
QCoro::Task<QString> NotesService::me() {
    const std::optional<QString> uid = api::canonicalUserId(m_client);
    if (!uid)
        throw UserFacingError(u"يجب تسجيل الدخول أولاً"_s);
    co_return *uid;
}

QCoro::Task<Note> NotesService::createNote(NoteFields fields) {
    return wrapped<Note>(u"فشل في إنشاء المذكرة: "_s, [this, fields]() -> QCoro::Task<Note> {
        const QString uid = co_await me();
        // Starts from explicit defaults that putFields then overwrites with the given fields.
        // Title, type, category and the two remaining flags have no default here and are left out
        // of the row when unset.
        QJsonObject row{{u"user_id"_s, uid},
                        {u"html_content"_s, QJsonValue()},
                        {u"is_archived"_s, false},
                        {u"task_status"_s, QJsonValue()},
                        {u"reminder_date"_s, QJsonValue()},
                        {u"due_date"_s, QJsonValue()},
                        {u"tags"_s, QJsonArray()}};
        NoteFields f = fields;
        // A new note always starts unarchived: dropping the field keeps putFields from replacing
        // the false above.
        f.isArchived.reset();
        // With an empty body in place of a missing one, putFields also writes the counts, here 0
        // and 0.
        if (!f.content)
            f.content = QString();
        putFields(row, f);
        supabase::PostgrestFilterBuilder request =
            m_requests->from(kNotes).insert(row).select().single();
        const supabase::PostgrestResponse answer = co_await request;
        co_return singleNote(answer.data);
    });
}

// Does the update without a message of its own, which updateNote adds.
QCoro::Task<Note> NotesService::updateOnce(QString noteId, NoteFields fields) {
    const QString uid = co_await me();
    QJsonObject row;
    putFields(row, fields);
    // The backend stamps the change time.
    row.insert(u"updated_at"_s, utcText(QDateTime::currentDateTimeUtc()));
    supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).update(row);
    // The filter on the owner stands beside the one on the id, so another user's id matches no
    // row. select() asks for the changed row back; without it singleNote would have nothing to
    // read.
    request.eq(u"id"_s, noteId).eq(u"user_id"_s, uid).select();
    const supabase::PostgrestResponse answer = co_await request;
    co_return singleNote(answer.data);
}

QCoro::Task<Note> NotesService::updateNote(QString noteId, NoteFields fields) {
    return wrapped<Note>(u"فشل في تحديث المذكرة: "_s,
                         [this, noteId, fields] { return updateOnce(noteId, fields); });
}

// The order calls rank by their sequence: pinned notes first, then the latest change within each
// group. Swapping them would mix pinned notes into the rest.
QCoro::Task<QList<Note>> NotesService::readList(bool isArchived) {
    const QString uid = co_await me();
    supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).select();
    request.eq(u"user_id"_s, uid)
        .eq(u"is_archived"_s, isArchived)
        .order(u"is_pinned"_s, {.ascending = false})
        .order(u"updated_at"_s, {.ascending = false});
    const supabase::PostgrestResponse answer = co_await request;
    co_return notesOf(answer.data);
}

QCoro::Task<QList<Note>> NotesService::getUserNotes(bool isArchived) {
    return wrapped<QList<Note>>(u"فشل في جلب المذكرات: "_s,
                                [this, isArchived] { return readList(isArchived); });
}

// A note that does not exist is an ordinary result here, not an error: maybeSingle() allows zero
// rows, and an answer without an object becomes nullopt. updateOnce, by contrast, throws in that
// case.
QCoro::Task<std::optional<Note>> NotesService::getNoteOnce(QString noteId) {
    const QString uid = co_await me();
    supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).select();
    request.eq(u"id"_s, noteId).eq(u"user_id"_s, uid).maybeSingle();
    const supabase::PostgrestResponse answer = co_await request;
    if (!answer.data.isObject())
        co_return std::nullopt;
    co_return Note::fromJson(answer.data.toObject());
}

QCoro::Task<std::optional<Note>> NotesService::getNote(QString noteId) {
    return wrapped<std::optional<Note>>(u"فشل في جلب المذكرة: "_s,
                                        [this, noteId] { return getNoteOnce(noteId); });
}

// Does not ask for the deleted row back, so an id that matches nothing ends like a successful
// deletion.
QCoro::Task<> NotesService::deleteNote(QString noteId) {
    return wrappedVoid(u"فشل في حذف المذكرة: "_s, [this, noteId]() -> QCoro::Task<> {
        const QString uid = co_await me();
        supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).remove();
        request.eq(u"id"_s, noteId).eq(u"user_id"_s, uid);
        co_await request;
    });
}

QCoro::Task<> NotesService::deleteAllNotes() {
    return wrappedVoid(u"فشل في حذف جميع المذكرات: "_s, [this]() -> QCoro::Task<> {
        const QString uid = co_await me();
        supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).remove();
        // The owner is the only filter of this deletion, so it is what limits it to the user's own
        // rows, archived ones included.
        request.eq(u"user_id"_s, uid);
        co_await request;
    });
}

// Shared by the pin and archive switches, which differ only in the server function they name. The
// user id is not sent; me() is awaited just to stop a signed-out call.
QCoro::Task<Note> NotesService::toggle(QString function, QString noteId) {
    co_await me();
    // One statement on the server: two quick toggles end as two flips.
    supabase::PostgrestFilterBuilder request =
        m_requests->rpc(function, supabase::RpcArguments{{u"note_id"_s, noteId}});
    const supabase::PostgrestResponse answer = co_await request;
    co_return singleNote(answer.data);
}

QCoro::Task<Note> NotesService::togglePin(QString noteId) {
    return wrapped<Note>(u"فشل في تبديل التثبيت: "_s,
                         [this, noteId] { return toggle(u"toggle_note_pin"_s, noteId); });
}

QCoro::Task<Note> NotesService::toggleArchive(QString noteId) {
    return wrapped<Note>(u"فشل في تبديل الأرشفة: "_s,
                         [this, noteId] { return toggle(u"toggle_note_archive"_s, noteId); });
}

// Sets the given status instead of flipping it, so a repeated call gives the same status. It goes
// through updateNote, so a failure carries both prefixes, this one first.
QCoro::Task<Note> NotesService::toggleTaskStatus(QString noteId, TaskStatus status) {
    return wrapped<Note>(u"فشل في تحديث حالة المهمة: "_s,
                         [this, noteId, status]() -> QCoro::Task<Note> {
                             NoteFields f;
                             f.taskStatus = status;
                             co_return co_await updateNote(noteId, f);
                         });
}

QCoro::Task<QList<Note>> NotesService::getUpcomingReminders() {
    return wrapped<QList<Note>>(u"فشل في جلب التذكيرات: "_s, [this]() -> QCoro::Task<QList<Note>> {
        const QString uid = co_await me();
        // Both bounds come from one reading of the clock, which keeps the window exactly 7 ×
        // 86,400 = 604,800 seconds long. A reminder on either bound is included.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).select();
        request.eq(u"user_id"_s, uid)
            .eq(u"is_archived"_s, false)
            .gte(u"reminder_date"_s, utcText(now))
            .lte(u"reminder_date"_s, utcText(now.addSecs(604800)))
            .order(u"reminder_date"_s, {.ascending = true});
        const supabase::PostgrestResponse answer = co_await request;
        co_return notesOf(answer.data);
    });
}

QCoro::Task<QList<Note>> NotesService::searchNotes(QString text) {
    return wrapped<QList<Note>>(u"فشل في البحث: "_s, [this, text]() -> QCoro::Task<QList<Note>> {
        co_await me();
        // The text travels as a bound value of the server's search, never as filter syntax,
        // and a long text fits in the request's body.
        supabase::PostgrestFilterBuilder request =
            m_requests->rpc(u"search_notes"_s, supabase::RpcArguments{{u"search_text"_s, text}});
        const supabase::PostgrestResponse answer = co_await request;
        co_return notesOf(answer.data);
    });
}

// Fetches only the tags column of unarchived notes and merges the lists in a set, so a tag used by
// many notes appears once.
QCoro::Task<QStringList> NotesService::getAllTags() {
    return wrapped<QStringList>(u"فشل في جلب الوسوم: "_s, [this]() -> QCoro::Task<QStringList> {
        const QString uid = co_await me();
        supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).select(u"tags"_s);
        request.eq(u"user_id"_s, uid).eq(u"is_archived"_s, false);
        const supabase::PostgrestResponse answer = co_await request;
        QSet<QString> seen;
        for (const QJsonValue& row : answer.data.toArray())
            for (const QJsonValue& tag : row[u"tags"_s].toArray())
                if (tag.isString())
                    seen.insert(tag.toString());
        QStringList out(seen.begin(), seen.end());
        // A QSet has no stable order, so the sort makes the result repeatable. The comparison is
        // case-sensitive and goes by character code, which puts "Work" before "art".
        std::sort(out.begin(), out.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
        co_return out;
    });
}

// Counts on the client from four columns of all the user's rows. With 5 rows, 2 of them archived,
// total_notes is 5 and active_notes 3. Archived tasks still count among the tasks.
QCoro::Task<QMap<QString, int>> NotesService::statsOnce() {
    const QString uid = co_await me();
    supabase::PostgrestFilterBuilder request =
        m_requests->from(kNotes).select(u"type,task_status,is_archived,is_pinned"_s);
    request.eq(u"user_id"_s, uid);
    const supabase::PostgrestResponse answer = co_await request;
    int total = 0, archived = 0, tasks = 0, completed = 0, pinned = 0;
    for (const QJsonValue& row : answer.data.toArray()) {
        ++total;
        if (row[u"is_archived"_s].toBool())
            ++archived;
        if (row[u"is_pinned"_s].toBool())
            ++pinned;
        if (row[u"type"_s].toString() == u"task"_s) {
            ++tasks;
            // Pending is computed as tasks minus completed, so a task with no status at all counts
            // as pending.
            if (row[u"task_status"_s].toString() == u"completed"_s)
                ++completed;
        }
    }
    co_return QMap<QString, int>{
        {u"total_notes"_s, total},         {u"active_notes"_s, total - archived},
        {u"archived_notes"_s, archived},   {u"total_tasks"_s, tasks},
        {u"completed_tasks"_s, completed}, {u"pending_tasks"_s, tasks - completed},
        {u"pinned_notes"_s, pinned}};
}

QCoro::Task<QMap<QString, int>> NotesService::getNotesStats() {
    return wrapped<QMap<QString, int>>(u"فشل في جلب الإحصائيات: "_s,
                                       [this] { return statsOnce(); });
}

QCoro::Task<> NotesService::autoSave(QString noteId, QString body) {
    try {
        // Asks for the user id directly and not through me(), because being signed out ends an
        // auto-save quietly instead of raising an error.
        const std::optional<QString> uid = api::canonicalUserId(m_client);
        if (!uid)
            co_return;
        // Body, counts and the null for html_content travel in one update, so no older HTML form
        // stays beside the new body.
        const QJsonObject row{{u"content"_s, body},
                              {u"html_content"_s, QJsonValue()},
                              {u"word_count"_s, wordCount(body)},
                              {u"character_count"_s, characterCount(body)},
                              {u"updated_at"_s, utcText(QDateTime::currentDateTimeUtc())}};
        supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).update(row);
        request.eq(u"id"_s, noteId).eq(u"user_id"_s, *uid);
        co_await request;
    } catch (const std::exception& e) {
        // Nobody is told about the failure except through the debug log, so a caller cannot learn
        // from this task whether the text was stored.
        qCDebug(lcNotes) << "auto-save not stored:" << ErrorUtils::errorText(e);
    }
}

// Awaits the list and then the figures through the public methods. A failure in either ends the
// export, and its message already has an inner prefix when this one is put before it.
QCoro::Task<QJsonObject> NotesService::exportNotes() {
    return wrapped<QJsonObject>(u"فشل في تصدير المذكرات: "_s, [this]() -> QCoro::Task<QJsonObject> {
        const QString uid = co_await me();
        const QList<Note> notes = co_await getUserNotes();
        const QMap<QString, int> stats = co_await getNotesStats();
        QJsonArray list;
        for (const Note& n : notes)
            list.append(n.toJson());
        QJsonObject statistics;
        for (auto it = stats.begin(); it != stats.end(); ++it)
            statistics.insert(it.key(), it.value());
        co_return QJsonObject{{u"export_date"_s, Note::timeText(QDateTime::currentDateTime())},
                              {u"user_id"_s, uid},
                              {u"notes_count"_s, int(notes.size())},
                              {u"notes"_s, list},
                              {u"statistics"_s, statistics}};
    });
}

// The user id is taken first and becomes the owner of each row. The limit applies to the entries
// in the file, before unusable ones are dropped: 5000 pass, 5001 are refused.
QCoro::Task<int> NotesService::importNotes(QJsonObject file) {
    return wrapped<int>(u"فشل في استيراد المذكرات: "_s, [this, file]() -> QCoro::Task<int> {
        const QString uid = co_await me();
        const QJsonValue notes = file.value(u"notes"_s);
        if (!notes.isArray())
            throw UserFacingError(u"ملف المذكرات غير صالح"_s);
        const QJsonArray list = notes.toArray();
        if (list.size() > kMaxImportNotes)
            throw UserFacingError(u"الملف يحوي أكثر من %1 مذكرة"_s.arg(kMaxImportNotes));
        QJsonArray rows;
        // Entries that are not objects are skipped, so a list of two objects and a number stores 2
        // notes and returns 2.
        for (const QJsonValue& entry : list)
            if (entry.isObject())
                rows.append(importedRow(entry.toObject(), uid));
        // With nothing usable there is no insert to send, and the settings page shows 0 as "no
        // notes found".
        if (rows.isEmpty())
            co_return 0;
        supabase::PostgrestFilterBuilder request = m_requests->from(kNotes).insert(rows);
        co_await request;
        co_return int(rows.size());
    });
}

} // namespace halvio
