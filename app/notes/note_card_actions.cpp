/*
 * Carries out pin, archive and delete for the screen that shows the note. Each action wraps one
 * service call with its own wording and hands both to a shared runner, which tells the result and
 * notifies the screen. The page is held through a QPointer, and members are read before a wait or
 * after a check that the page still stands, since these actions may be destroyed along with it.
 */
#include "app/notes/note_card_actions.h"

#include "app/core/error_utils.h"
#include "app/core/reported_call.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_ui.h"
#include "platform/ui/confirm.h"

using namespace Qt::StringLiterals;

namespace halvio {

NoteCardActions::NoteCardActions(QWidget* page, NotesService* service,
                                 std::function<void()> changed, Wording wording)
    : m_page(page)
    , m_service(service)
    , m_changed(std::move(changed))
    , m_wording(std::move(wording)) {}

QString NoteCardActions::withErrorText(const std::exception& error, const QString& label) {
    return label + u": "_s + NotesUi::shownError(ErrorUtils::errorText(error));
}

// The call captures the service and the id instead of `this`, so it can finish after the page has
// closed. The service is a plain pointer and must outlive the call.
QCoro::Task<> NoteCardActions::pin(Note note) {
    NotesService* service = m_service;
    const QString id = note.id;
    std::function<QCoro::Task<>()> call = [service, id]() -> QCoro::Task<> {
        co_await service->togglePin(id);
    };
    // Picked from the state before the toggle: a note that comes in pinned gets the words for
    // unpinning.
    const QString done = note.isPinned ? u"تم إلغاء التثبيت"_s : u"تم التثبيت"_s;
    co_await run(u"note pin"_s, std::move(call), done, u"خطأ"_s);
}

QCoro::Task<> NoteCardActions::archive(Note note) {
    NotesService* service = m_service;
    const QString id = note.id;
    std::function<QCoro::Task<>()> call = [service, id]() -> QCoro::Task<> {
        co_await service->toggleArchive(id);
    };
    const QString done = note.isArchived ? u"تم إلغاء الأرشفة"_s : u"تم الأرشفة"_s;
    co_await run(u"note archive"_s, std::move(call), done, u"خطأ"_s);
}

QCoro::Task<> NoteCardActions::remove(Note note) {
    QPointer<QWidget> page = m_page;
    // Checked here as well as in run(), because the question is asked on the page before run() is
    // reached.
    if (!page)
        co_return;
    ConfirmOptions ask{.title = u"حذف المذكرة"_s,
                       .message = u"هل تريد حذف \""_s + note.title + u"\"؟"_s,
                       .confirmText = u"حذف"_s,
                       .objectName = u"notes_delete_dialog"_s,
                       .cancelObjectName = u"notes_delete_cancel"_s,
                       .confirmObjectName = u"notes_delete_confirm"_s};
    const bool yes = co_await confirm(page, ask);
    // The actions went with their page.
    if (!page || !yes)
        co_return;
    NotesService* service = m_service;
    const QString id = note.id;
    std::function<QCoro::Task<>()> call = [service, id]() -> QCoro::Task<> {
        co_await service->deleteNote(id);
    };
    co_await run(u"note delete"_s, std::move(call), u"تم حذف المذكرة"_s, u"خطأ في الحذف"_s);
}

QCoro::Task<> NoteCardActions::run(QString what, std::function<QCoro::Task<>()> call, QString done,
                                   QString label) {
    QPointer<QWidget> page = m_page;
    if (!page)
        co_return;
    // Copies: once the call is sent, the page (which holds these actions) may go.
    const std::function<void()> changed = m_changed;
    const Wording wording = m_wording;
    // A coroutine lambda reads its captures from the lambda object, so `step` has to live until
    // its task ends. It stays in this coroutine's frame across the wait below.
    const ReportedStep step = [page, call, changed, done]() -> QCoro::Task<> {
        QCoro::Task<> sent = call();
        co_await std::move(sent);
        // A call that succeeded after the page closed ends silently. `changed` may capture the
        // page, as the one from NoteDetailsPage does, so it must not run then.
        if (!page)
            co_return;
        NotesUi::success(page, done);
        changed();
    };
    const FailureReport report = [page, wording, label](const std::exception& e) {
        NotesUi::failure(page, wording(e, label));
    };
    co_await runReported(page, lcNotes, what, step, report);
}

} // namespace halvio
