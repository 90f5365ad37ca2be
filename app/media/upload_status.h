#pragma once

#include <QString>

namespace halvio {

// The stage of one upload.
enum class UploadStatus { paused, starting, compressing, uploading, completed, error };

// "UploadStatus.paused" …
QString toString(UploadStatus status);

} // namespace halvio
