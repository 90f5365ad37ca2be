#pragma once

#include "app/notes/note.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace halvio {

class NotesService;

// The pin, archive and delete of a note, as the notes screens run them: the call, then a green
// line and the screen's `changed`; a failure is told in red in the screen's own words. The
// actions belong to the screen and stop with it.
class NoteCardActions {
public:
    // The red line of a failure; `label` names the action ("خطأ", "خطأ في الحذف").
    using Wording = std::function<QString(const std::exception& error, const QString& label)>;

    // "label: " and the error's own text.
    static QString withErrorText(const std::exception& error, const QString& label);

    NoteCardActions(QWidget* page, NotesService* service, std::function<void()> changed,
                    Wording wording);

    QCoro::Task<> pin(Note note);
    QCoro::Task<> archive(Note note);
    // After the user confirms it.
    QCoro::Task<> remove(Note note);

private:
    QCoro::Task<> run(QString what, std::function<QCoro::Task<>()> call, QString done,
                      QString label);

    QPointer<QWidget> m_page;
    NotesService* m_service;
    std::function<void()> m_changed;
    Wording m_wording;
};

} // namespace halvio
