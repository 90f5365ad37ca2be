#pragma once

#include "app/notes/note.h"
#include "app/notes/note_card_actions.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QHBoxLayout;

namespace halvio {

class NoteListView;
class NotesService;

// The notes area's entry: all notes with counts and quick filters, tasks, upcoming reminders
// and the archive; the last list and counts stay in the offline cache for the signed-in user.
class NotesPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotesService* service = nullptr; // required
    };
    explicit NotesPage(Options options, QWidget* parent = nullptr);

    enum Tab { AllTab, TasksTab, RemindersTab, ArchiveTab };

    QCoro::Task<> _loadNotes();
    void _filterNotes(const QString& key, std::optional<NoteCategory> category = std::nullopt);
    void selectTab(int tab);
    // Everything again: the lists, the counts and the tab on show.
    void refresh();

    bool isLoading() const { return m_loading; }
    const QList<Note>& loadedNotes() const { return m_loaded; }
    const QList<Note>& shownNotes() const { return m_shown; }
    const QMap<QString, int>& stats() const { return m_stats; }
    NoteListView* listOf(int tab) const { return m_lists.value(tab); }
    QString filterKey() const { return m_filterKey; }

    static constexpr const char* kNotesCache = "notes_cache";
    static constexpr const char* kStatsCache = "notes_stats_cache";

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildAllTab();
    QWidget* buildTasksTab();
    QWidget* countsBar(QWidget* parent, const QList<std::pair<QString, QString>>& figures,
                       const QString& name);
    void showLists();
    void updateCounts();
    void updateChips();
    QCoro::Task<> fetchTab(int tab);
    void placeNewButton();

    // The card actions of the notes on this screen.
    void openNote(const Note& note);
    void openEditor();
    QCoro::Task<> pushAndReload(QWidget* page);
    QCoro::Task<> setStatus(Note note, TaskStatus status);
    void afterChange();

    Options m_options;
    NoteCardActions m_actions;
    bool m_started = false;
    bool m_loading = true;
    QList<Note> m_loaded;
    QList<Note> m_shown;
    QMap<QString, int> m_stats;
    QString m_filterKey = QStringLiteral("all");
    std::optional<NoteCategory> m_filterCategory;
    Generation m_loads;
    Generation m_reminderFetch;
    Generation m_archiveFetch;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QMap<int, NoteListView*> m_lists;
    QList<QPushButton*> m_chips;
    // The figures of the counts bars, each with its statistics key.
    QList<std::pair<QLabel*, QString>> m_counts;
    QPushButton* m_newButton = nullptr;
};

} // namespace halvio
