#pragma once

#include "app/notes/note.h"
#include "platform/async/serial_queue.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <optional>

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcNotes)

namespace supabase {
class SupabaseClient;
}

// The only reader and writer of `notes`: every call works on the signed-in user's own notes
// (the backend refuses anyone else's). Failures are UserFacingError texts under the operation's
// Arabic prefix; a cancelled request passes on as it is.
class NotesService {
public:
    explicit NotesService(supabase::SupabaseClient& client);
    NotesService(const NotesService&) = delete;
    NotesService& operator=(const NotesService&) = delete;

    struct NoteFields {
        std::optional<QString> title;
        std::optional<QString> content;
        std::optional<NoteType> type;
        std::optional<NoteCategory> category;
        std::optional<TaskStatus> taskStatus;
        std::optional<QStringList> tags;
        std::optional<bool> isPinned;
        std::optional<bool> isPublic;
        std::optional<bool> isArchived;
        std::optional<QDateTime> reminderDate;
        std::optional<QDateTime> dueDate;
    };

    QCoro::Task<Note> createNote(NoteFields fields);
    // A field left out keeps its stored value.
    QCoro::Task<Note> updateNote(QString noteId, NoteFields fields);
    QCoro::Task<QList<Note>> getUserNotes(bool isArchived = false);
    QCoro::Task<std::optional<Note>> getNote(QString noteId);
    QCoro::Task<> deleteNote(QString noteId);
    QCoro::Task<> deleteAllNotes();
    QCoro::Task<Note> togglePin(QString noteId);
    QCoro::Task<Note> toggleArchive(QString noteId);
    QCoro::Task<Note> toggleTaskStatus(QString noteId, TaskStatus status);
    // Not archived, with a reminder from now to seven days ahead, soonest first.
    QCoro::Task<QList<Note>> getUpcomingReminders();
    // Title or body holding the text (ignoring case), or a tag equal to it; newest change first.
    QCoro::Task<QList<Note>> searchNotes(QString text);
    QCoro::Task<QStringList> getAllTags();
    QCoro::Task<QMap<QString, int>> getNotesStats();
    // Stores the body and its counts; never fails.
    QCoro::Task<> autoSave(QString noteId, QString body);
    QCoro::Task<QJsonObject> exportNotes();
    // The number of notes stored, each as a new note of the signed-in user.
    QCoro::Task<int> importNotes(QJsonObject file);

    // The editor's writes of one note, one after the other: a save waits for a running
    // auto-save, and an auto-save flushed by a closing editor still runs after it is gone.
    SerialQueue& writes() { return m_writes; }

    // Words of a stored body: markup tags left out.
    static int wordCount(const QString& body);
    // Words as the editor counts them while typing: tags count as words.
    static int liveWordCount(const QString& body);
    static int characterCount(const QString& body) { return int(body.size()); }
    // The statistics keys, in their order.
    static const QStringList& statsKeys();
    // What an import refuses before anything is sent.
    static constexpr qint64 kMaxImportBytes = 5LL * 1024 * 1024;
    static constexpr int kMaxImportNotes = 5000;

private:
    QCoro::Task<QString> me();
    QCoro::Task<Note> updateOnce(QString noteId, NoteFields fields);
    QCoro::Task<std::optional<Note>> getNoteOnce(QString noteId);
    QCoro::Task<QList<Note>> readList(bool isArchived);
    QCoro::Task<QMap<QString, int>> statsOnce();
    QCoro::Task<Note> toggle(QString function, QString noteId);

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests{m_client};
    SerialQueue m_writes;
};

} // namespace halvio
