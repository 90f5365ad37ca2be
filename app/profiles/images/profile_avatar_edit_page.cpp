/*
 * Renders the avatar crop, passing the side of the hole along with the transform to the square
 * JPEG step.
 */
#include "app/profiles/images/profile_avatar_edit_page.h"

#include "app/profiles/images/profile_image_processing_service.h"

namespace halvio {

QCoro::Task<QByteArray> ProfileAvatarCrop::render(QImage image, Transform transform, double side) {
    co_return co_await ProfileImageProcessingService::cropSquareJpeg(std::move(image), transform,
                                                                     side);
}

} // namespace halvio
