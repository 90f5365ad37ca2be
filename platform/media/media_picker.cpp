#include "platform/media/media_picker.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>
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
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent, many ? u"اختر ملفات"_s : u"اختر ملفًا"_s,
                        QStandardPaths::writableLocation(location), nameFilter(kind));
    dialog->setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (result != QDialog::Accepted || !dialog)
        co_return QStringList();
    co_return dialog->selectedFiles();
}

} // namespace halvio::media
