#pragma once

#include "app/notes/note.h"

#include <QFrame>

#include <functional>

namespace halvio {

// One note in a list: type, title, preview, category, words, age, tags, a task's status with
// its quick buttons, the reminder and the deadline. Its actions go to the list's callbacks.
class NoteCard : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> open;
        std::function<void()> pin;
        std::function<void()> archive;
        std::function<void()> remove;
        std::function<void(TaskStatus)> setStatus;
    };
    NoteCard(Note note, Callbacks callbacks, QWidget* parent = nullptr);

    const Note& note() const { return m_note; }
    // The menu's entries, by key ("pin", "archive", "delete"), for the list and its tests.
    void choose(const QString& key);

    // The reminder's and deadline's day words: "غداً 08:05", "أمس 18:30", "7/3 09:00".
    static QString _formatDateTime(const QDateTime& time,
                                   const QDate& today = QDate::currentDate());

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Note m_note;
    Callbacks m_callbacks;
};

} // namespace halvio
