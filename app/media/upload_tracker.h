#pragma once

#include "app/media/upload_progress_event.h"

#include <QObject>

namespace halvio {

// The process-wide broadcast of attachment upload events keyed by post id: every listener gets
// every event; events sent while nobody listens are lost.
class UploadTracker : public QObject {
    Q_OBJECT
public:
    static UploadTracker& instance();

    void notifyProgress(const QString& postId, const QString& message, double progress);
    void notifyCompleted(const QString& postId, const QString& message);

Q_SIGNALS:
    void stream(const halvio::UploadProgressEvent& event);

private:
    UploadTracker() = default;
};

} // namespace halvio
