/*
 * Shows the desktop's file dialog and delivers the choice as a coroutine result, without a nested
 * event loop. The picks of DesktopMediaPicker all end in openFiltered, once open or
 * pickFileWithExtensions has settled the start folder and the name filter. A cancelled dialog
 * comes back as an empty list, which the single-file picks turn into nullopt.
 */
#include "platform/media/media_picker.h"

#include "platform/async/one_shot.h"
#include "platform/media/file_dialogs.h"

#include <QFileDialog>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace halvio::media {

QString MediaPicker::nameFilter(Kind kind) {
    switch (kind) {
    case Kind::Image:
        return u"صور (*.jpg *.jpeg *.png *.gif *.webp *.bmp)"_s;
    case Kind::Video:
        return u"فيديو (*.mp4 *.mov *.avi *.mkv *.webm *.wmv *.flv)"_s;
    case Kind::Audio:
        return u"صوت (*.mp3 *.m4a *.wav *.aac *.ogg)"_s;
    case Kind::Any:
        break;
    }
    return u"كل الملفات (*)"_s;
}

QString MediaPicker::extensionFilter(const QString& label, const QStringList& extensions) {
    QStringList patterns;
    for (const QString& e : extensions) {
        patterns.append(u"*."_s + e.toLower());
        // An extension without letters is the same in both cases and goes in once: pdf and 001
        // give (*.pdf *.PDF *.001).
        if (e.toUpper() != e.toLower())
            patterns.append(u"*."_s + e.toUpper());
    }
    return label + u" ("_s + patterns.join(u' ') + u")"_s;
}

QCoro::Task<std::optional<QString>> MediaPicker::pickFileWithExtensions(QWidget* parent, QString,
                                                                        QStringList) {
    // The label and the extensions are dropped here, so the result may have any extension.
    return pickFile(parent, Kind::Any);
}

DesktopMediaPicker::DesktopMediaPicker(QObject* parent)
    : MediaPicker(parent) {}

QCoro::Task<std::optional<QString>> DesktopMediaPicker::pickFile(QWidget* parent, Kind kind) {
    const QStringList files = co_await open(parent, kind, false);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> DesktopMediaPicker::pickFiles(QWidget* parent, Kind kind) {
    // Not a coroutine itself: it passes on the task that open returns.
    return open(parent, kind, true);
}

QCoro::Task<std::optional<QString>>
DesktopMediaPicker::pickFileWithExtensions(QWidget* parent, QString label, QStringList extensions) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter = extensionFilter(label, extensions);
    const QStringList files = co_await openFiltered(parent, folder, filter, false);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> DesktopMediaPicker::open(QWidget* parent, Kind kind, bool many) {
    const auto location = kind == Kind::Image   ? QStandardPaths::PicturesLocation
                          : kind == Kind::Video ? QStandardPaths::MoviesLocation
                          : kind == Kind::Audio ? QStandardPaths::MusicLocation
                                                : QStandardPaths::HomeLocation;
    // The folder may not exist on this machine; openFiltered then starts in the home folder.
    return openFiltered(parent, QStandardPaths::writableLocation(location), nameFilter(kind), many);
}

QCoro::Task<QStringList> DesktopMediaPicker::openFiltered(QWidget* parent, QString folder,
                                                          QString filter, bool many) {
    auto* dialog = new QFileDialog(parent, many ? u"اختر ملفات"_s : u"اختر ملفًا"_s,
                                   FileDialogs::existingFolder(folder), filter);
    dialog->setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The dialog outlives the call that opens it, so it is made on the heap and frees itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The choice is read when the dialog finishes, while it still lives: it deletes itself on
    // close, and a signal of an object that may die is never awaited. A dialog that goes
    // otherwise (its parent closed) counts as cancelled.
    OneShot<QStringList> chosen;
    // After a normal close both handlers run, finished first with the real choice and then
    // destruction with an empty list; the code relies on the first answer standing.
    chosen.resolveOnDestroy(dialog, QStringList());
    // The result code decides, because selectedFiles may still name something after a cancel.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
        chosen.resolve(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
    // Must follow open(), which creates the widgets that prepare looks for. open() returns at
    // once, so no timer is needed as it is in FileDialogs::openFileName.
    FileDialogs::prepare(dialog);
    co_return co_await chosen;
}

} // namespace halvio::media
