#pragma once

#include "app/posts/post_file.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvio {

// The card's attachments: one row per file with its kind, name and size, a tap opening it; a
// loading line while they are read and none arrived yet. Hidden when there is nothing to show.
class PostFilesList : public QWidget {
    Q_OBJECT

public:
    using OpenFile = std::function<void(const QString& address, const QString& fileName)>;

    PostFilesList(OpenFile openFile, QWidget* parent = nullptr);

    void setFiles(const QList<PostFile>& files, bool loading);

private:
    OpenFile m_openFile;
};

} // namespace halvio
