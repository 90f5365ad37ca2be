#include "platform/media/media_picker.h"

#include "platform/async/one_shot.h"
#include "platform/media/file_dialog_details.h"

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

DesktopMediaPicker::DesktopMediaPicker(QObject* parent)
    : MediaPicker(parent) {}

QCoro::Task<std::optional<QString>> DesktopMediaPicker::pickFile(QWidget* parent, Kind kind) {
    const QStringList files = co_await open(parent, kind, false);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> DesktopMediaPicker::pickFiles(QWidget* parent, Kind kind) {
    return open(parent, kind, true);
}

QCoro::Task<QStringList> DesktopMediaPicker::open(QWidget* parent, Kind kind, bool many) {
    const auto location = kind == Kind::Image   ? QStandardPaths::PicturesLocation
                          : kind == Kind::Video ? QStandardPaths::MoviesLocation
                          : kind == Kind::Audio ? QStandardPaths::MusicLocation
                                                : QStandardPaths::HomeLocation;
    auto* dialog = new QFileDialog(parent, many ? u"اختر ملفات"_s : u"اختر ملفًا"_s,
                                   QStandardPaths::writableLocation(location), nameFilter(kind));
    dialog->setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The choice is read when the dialog finishes, while it still lives: it deletes itself on
    // close, and a signal of an object that may die is never awaited. A dialog that goes
    // otherwise (its parent closed) counts as cancelled.
    OneShot<QStringList> chosen;
    chosen.resolveOnDestroy(dialog, QStringList());
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
        chosen.resolve(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
    FileDialogDetails::apply(dialog);
    co_return co_await chosen;
}

} // namespace halvio::media
