/*
 * Gives each upload stage its text name. The error case leaves the switch and shares the last
 * return with any value outside the enum, so every path returns a text.
 */
#include "app/media/upload_status.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString toString(UploadStatus status) {
    switch (status) {
    case UploadStatus::paused:
        return u"UploadStatus.paused"_s;
    case UploadStatus::starting:
        return u"UploadStatus.starting"_s;
    case UploadStatus::compressing:
        return u"UploadStatus.compressing"_s;
    case UploadStatus::uploading:
        return u"UploadStatus.uploading"_s;
    case UploadStatus::completed:
        return u"UploadStatus.completed"_s;
    case UploadStatus::error:
        break;
    }
    return u"UploadStatus.error"_s;
}

} // namespace halvio
