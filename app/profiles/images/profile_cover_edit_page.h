#pragma once

#include "app/profiles/images/profile_cover_confirm_page.h"
#include "app/profiles/images/profile_cover_cropper.h"
#include "app/profiles/images/profile_crop_edit_page.h"
#include "app/profiles/images/profile_image_crop_rect_transform.h"

namespace halvio {

// "تعديل صورة الغلاف": crops the picked picture into the 3 : 1 cover.
struct ProfileCoverCrop {
    using Cropper = ProfileCoverCropper;
    using Transform = ProfileImageCropRectTransform;
    using Size = QSizeF;
    using ConfirmPage = ProfileCoverConfirmPage;
    static QString title() { return QStringLiteral("تعديل صورة الغلاف"); }
    static QString objectName() { return QStringLiteral("profileCoverEditPage"); }
    static QSizeF initialSize() { return {300, 100}; }
    static QSizeF sizeFor(QSizeF freeArea) { return Cropper::cropSizeFor(freeArea); }
    static void resize(Cropper& cropper, QSizeF size) { cropper.setCropSize(size); }
    // The rectangle is in the transform: the size is not needed.
    static QCoro::Task<QByteArray> render(QImage image, Transform transform, QSizeF size);
};

using ProfileCoverEditPage = ProfileCropEditPage<ProfileCoverCrop>;

} // namespace halvio
