#pragma once

#include "app/posts/post_file.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <QWidget>

namespace halvio {

// The files tab: one row per file attached to the user's posts, with its kind's icon, name,
// extension and size, and buttons to open it (only an http(s) address of the project's storage,
// after a question that shows the whole address) and to copy its address.
class ProfileFilesList : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The project's storage root ("https://…/storage/v1/object/").
        QString storageRoot;
    };

    ProfileFilesList(QList<PostFile> files, Options options, QWidget* parent = nullptr);

    QCoro::Task<> openFile(QString fileUrl);

private:
    QWidget* buildRow(const PostFile& file);

    QList<PostFile> m_files;
    Options m_options;
};

} // namespace halvio
