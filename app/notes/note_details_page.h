#pragma once

#include "app/notes/note.h"
#include "app/notes/note_card_actions.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

namespace halvio {

class NotesService;

// One note read-only: its counts and dates, content, tags, a task's status, reminder and
// deadline; edit, pin, archive and delete from its bar.
class NoteDetailsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotesService* service = nullptr; // required
        Note note;
    };
    explicit NoteDetailsPage(Options options, QWidget* parent = nullptr);

    const Note& note() const { return m_note; }
    void choose(const QString& key);
    QCoro::Task<> _togglePin();
    QCoro::Task<> _toggleArchive();
    QCoro::Task<> _delete();
    QCoro::Task<> _edit();

    // Reads the note and pushes its page over `from`; a note that is gone is said so.
    static QCoro::Task<> openById(QWidget* from, NotesService& service, QString noteId);

    // "5/3/2025 09:07".
    static QString _formatDateTime(const QDateTime& time);

private:
    void rebuild();

    Options m_options;
    Note m_note;
    NoteCardActions m_actions;
    QLabel* m_title = nullptr;
    QToolButton* m_menuButton = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace halvio
