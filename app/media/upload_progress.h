#pragma once

#include "app/media/upload_status.h"

#include <QMetaType>
#include <QString>
#include <optional>

namespace halvio {

// One record of an upload's stream.
struct UploadProgress {
    UploadStatus status = UploadStatus::starting;
    double progress = 0;
    std::optional<QString> url{}; // only on completed
    QString message{};
};

} // namespace halvio

Q_DECLARE_METATYPE(halvio::UploadProgress)
