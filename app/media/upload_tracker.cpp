/*
 * Turns progress calls into events on one signal; a progress of 1.0 or more already marks its
 * event as done.
 */
#include "app/media/upload_tracker.h"

namespace halvio {

void UploadTracker::notifyProgress(const QString& postId, const QString& message, double progress) {
    Q_EMIT stream(UploadProgressEvent{postId, message, progress, progress >= 1.0});
}

void UploadTracker::notifyCompleted(const QString& postId, const QString& message) {
    Q_EMIT stream(UploadProgressEvent{postId, message, 1.0, true});
}

} // namespace halvio
