/*
 * Replaces the text the widget file dialog shows for sizes, folder types and dates. apply puts the
 * proxy between the dialog and its file model and gives the name column the spare width. data then
 * answers each cell the view asks for, from the file model where it has its own wording and from
 * the base proxy otherwise.
 */
#include "platform/media/file_dialog_details.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

} // namespace

QVariant FileDialogDetails::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Icons and other roles pass through unchanged, as does everything when the source is not a
    // file model.
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case kSizeColumn:
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    case kTypeColumn:
        if (files->isDir(source))
            return u"مجلد"_s;
        break;
    case kDateColumn:
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

void FileDialogDetails::apply(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    if (!view)
        return; // the desktop's own dialog
    dialog->setProxyModel(new FileDialogDetails(dialog));
    QHeaderView* header = view->header();
    // Otherwise the last section would also take spare width that is meant for the name column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column : {kSizeColumn, kTypeColumn, kDateColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace halvio::media
