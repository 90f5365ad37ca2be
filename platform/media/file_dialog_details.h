#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace halvio::media {

// The detail columns of the widget file dialog in the application's language: Qt's file model
// writes sizes and dates in the system locale and names folders in English whatever the
// translations say, so an Arabic dialog showed «Folder», "1 bytes" and English months.
// Sizes and dates here follow QLocale() (the application's default); folders read «مجلد».
class FileDialogDetails : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Puts the details on a widget dialog and sizes its columns to what they show, the name
    // taking the rest; a native dialog is left as it is.
    static void apply(QFileDialog* dialog);
};

} // namespace halvio::media
