#pragma once

#include "app/media/upload_progress_event.h"

#include <QObject>

namespace halvio {

// The broadcast of one signed-in client's attachment upload events keyed by post id (the
// composition root owns it): every listener gets every event; events sent while nobody listens
// are lost.
class UploadTracker : public QObject {
    Q_OBJECT
public:
    void notifyProgress(const QString& postId, const QString& message, double progress);
    void notifyCompleted(const QString& postId, const QString& message);

Q_SIGNALS:
    void stream(const halvio::UploadProgressEvent& event);
};

} // namespace halvio
