#pragma once

#include "app/notes/note_card.h"

#include <QList>
#include <QStackedWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace halvio {

class LazyList;

// The list every notes tab and the search show: placeholders or a spinner while loading, the
// empty view, an offline view with its retry, or the cards (built only near the viewport).
class NoteListView : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Placeholders, Spinner, Empty, Offline, Cards };
    // The callbacks for the card of one note.
    using CallbacksFor = std::function<NoteCard::Callbacks(const Note&)>;

    explicit NoteListView(CallbacksFor callbacksFor, QWidget* parent = nullptr);

    void showPlaceholders();
    void showSpinner();
    void showOffline(const QString& line);
    // Empty list: the empty view; otherwise the cards.
    void showNotes(QList<Note> notes);
    // The empty view's texts (the notes default when not set).
    void setEmptyTexts(const QString& iconName, const QString& title, const QString& line);

    // Any size: the placeholders and the texts give way to the window, never widen it.
    QSize minimumSizeHint() const override { return {120, 120}; }

    State state() const { return m_state; }
    const QList<Note>& notes() const { return m_notes; }
    LazyList* list() const { return m_list; }

Q_SIGNALS:
    void retryRequested();

private:
    void setState(State state);

    CallbacksFor m_callbacksFor;
    QList<Note> m_notes;
    State m_state = State::Placeholders;
    LazyList* m_list = nullptr;
    QWidget* m_placeholders = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    QWidget* m_offline = nullptr;
    QLabel* m_offlineLine = nullptr;
};

} // namespace halvio
