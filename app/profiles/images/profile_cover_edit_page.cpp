/*
 * Renders the cover crop as a PNG from the picture and the transform alone.
 */
#include "app/profiles/images/profile_cover_edit_page.h"

#include "app/profiles/images/profile_image_processing_service.h"

namespace halvio {

QCoro::Task<QByteArray> ProfileCoverCrop::render(QImage image, Transform transform, QSizeF) {
    co_return co_await ProfileImageProcessingService::cropRectPng(std::move(image), transform);
}

} // namespace halvio
