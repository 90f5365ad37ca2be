/*
 * Describes the avatar's crop shape to the generic edit page, which calls these static members
 * instead of virtual ones. The page takes its size from here, builds the cropper with it, and
 * hands the last reported transform and the size to render.
 */
#pragma once

#include "app/profiles/images/profile_avatar_confirm_page.h"
#include "app/profiles/images/profile_avatar_cropper.h"
#include "app/profiles/images/profile_crop_edit_page.h"
#include "app/profiles/images/profile_image_crop_transform.h"

namespace halvio {

// "تعديل الصورة": crops the picked picture into the round profile picture.
struct ProfileAvatarCrop {
    using Cropper = ProfileAvatarCropper;
    using Transform = ProfileImageCropTransform;
    using Size = double; // the side of the square
    using ConfirmPage = ProfileAvatarConfirmPage;
    static QString title() { return QStringLiteral("تعديل الصورة"); }
    static QString objectName() { return QStringLiteral("profileAvatarEditPage"); }
    // Used until the page has measured its free area; it lies within the 220 to 420 that sizeFor
    // allows.
    static double initialSize() { return 300; }
    static double sizeFor(QSizeF freeArea) { return Cropper::cropSideFor(freeArea); }
    static void resize(Cropper& cropper, double side) { cropper.setCropSide(side); }
    static QCoro::Task<QByteArray> render(QImage image, Transform transform, double side);
};

using ProfileAvatarEditPage = ProfileCropEditPage<ProfileAvatarCrop>;

} // namespace halvio
