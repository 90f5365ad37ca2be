#pragma once

#include <QMetaType>
#include <QString>

namespace halvio {

// How far the upload of a post's attachment has got, for the post's cards.
struct UploadProgressEvent {
    QString postId;
    QString message; // the file's name
    double progress = 0;
    bool done = false;
};

} // namespace halvio

Q_DECLARE_METATYPE(halvio::UploadProgressEvent)
