#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace halvio::media {

// Qt's own file dialog made to read right in Arabic: its labels without the translations'
// shortcut marks (a mark splits the joined letters it falls on), its buttons without the icons
// a right-to-left row draws over their text, the filters by their names only (their Latin
// patterns come out mirrored), and a folder that exists (a missing one showed up as a Latin
// file name). A desktop's own dialog is left as it is.
class FileDialogs {
public:
    // Puts all of the above on a dialog already shown (its widgets exist once it is).
    static void prepare(QFileDialog* dialog);
    // `folder` when it exists, else the home folder.
    static QString existingFolder(const QString& folder);
    // One file to open, as QFileDialog::getOpenFileName asks for it; empty when cancelled.
    static QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter);
};

} // namespace halvio::media
