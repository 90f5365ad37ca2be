/*
 * Declares a widget page for searching notes, with its state kept apart from the widgets that show
 * it. Coroutine methods do the work that has to wait, while plain const getters let a caller read
 * the loading flag, the results and the tags at once. The view enum names the four states the page
 * can be in.
 */
#pragma once

#include "app/notes/note.h"
#include "app/notes/note_card_actions.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace halvio {

class NoteListView;
class NotesService;

// Finds the user's notes by text: the user's tags as quick queries before the first search,
// then the matches of the newest search as cards with their actions.
class NotesSearchPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotesService* service = nullptr; // required
    };
    explicit NotesSearchPage(Options options, QWidget* parent = nullptr);

    // Takes the text by value, since a coroutine can outlive the caller's string across a
    // suspension.
    QCoro::Task<> _performSearch(QString text);
    void clear();
    void searchTag(const QString& tag);

    bool isLoading() const { return m_loading; }
    bool hasSearched() const { return m_searched; }
    // Returns a reference into the page, so a caller that keeps the results past a later change
    // must copy them.
    const QList<Note>& results() const { return m_results; }
    const QStringList& allTags() const { return m_tags; }
    QLineEdit* field() const { return m_field; }

    enum class View { Start, Spinner, Empty, Results };
    View view() const;

private:
    QCoro::Task<> loadTags();
    void rebuild();
    void rerun();
    QCoro::Task<> setStatus(Note note, TaskStatus status);
    QCoro::Task<> open(Note note);

    Options m_options;
    NoteCardActions m_actions;
    QList<Note> m_results;
    QStringList m_tags;
    bool m_loading = false;
    bool m_searched = false;
    Generation m_searches;

    QLineEdit* m_field = nullptr;
    QToolButton* m_clear = nullptr;
    QWidget* m_tagsBlock = nullptr;
    QWidget* m_tagChips = nullptr;
    QStackedWidget* m_views = nullptr;
    QWidget* m_start = nullptr;
    QWidget* m_none = nullptr;
    QWidget* m_spinner = nullptr;
    NoteListView* m_list = nullptr;
};

} // namespace halvio
