/*
 * Adjusts a Qt file dialog's labels, buttons and columns, and runs one to pick a single file.
 * openFileName builds the dialog on an existing folder, queues prepare and then blocks in exec;
 * the queued call runs inside that nested event loop, once there are widgets to find.
 */
#include "platform/media/file_dialogs.h"

#include "platform/media/file_dialog_details.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::media {

void FileDialogs::prepare(QFileDialog* dialog) {
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setLabelText(QFileDialog::LookIn, u"البحث في:"_s);
    dialog->setLabelText(QFileDialog::FileName, u"اسم الملف:"_s);
    dialog->setLabelText(QFileDialog::FileType, u"نوع الملفات:"_s);
    // The wording follows acceptMode, so a caller that saves must set the mode before this runs.
    dialog->setLabelText(QFileDialog::Accept,
                         dialog->acceptMode() == QFileDialog::AcceptSave ? u"حفظ"_s : u"فتح"_s);
    dialog->setLabelText(QFileDialog::Reject, u"إلغاء"_s);
    // A label's box sized to the shaped line alone cut the marks above and below its letters.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setMinimumHeight(label->fontMetrics().height());
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : buttons->buttons())
            button->setIcon(QIcon());
    FileDialogDetails::apply(dialog);
}

QString FileDialogs::existingFolder(const QString& folder) {
    // isDir rather than exists: a path that names a plain file falls back to the home folder too.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString FileDialogs::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) {
    QFileDialog dialog(parent, title, existingFolder(folder), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Its widgets are made when it shows.
    QTimer::singleShot(0, &dialog, [guard = QPointer<QFileDialog>(&dialog)] {
        if (guard)
            prepare(guard.data());
    });
    // The emptiness check keeps constFirst from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace halvio::media
