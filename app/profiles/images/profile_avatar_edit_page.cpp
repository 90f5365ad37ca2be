#include "app/profiles/images/profile_avatar_edit_page.h"

#include "app/profiles/images/profile_avatar_confirm_page.h"
#include "app/profiles/images/profile_avatar_cropper.h"
#include "app/profiles/images/profile_image_processing_service.h"

using namespace Qt::StringLiterals;

namespace halvio {

ProfileAvatarEditPage::ProfileAvatarEditPage(QByteArray bytes,
                                             ProfileImagePublisher::Options publish,
                                             QWidget* parent)
    : ProfileImageEditPage(std::move(bytes), u"تعديل الصورة"_s, parent)
    , m_publish(publish) {
    setObjectName(u"profileAvatarEditPage"_s);
}

ProfileImageCropper* ProfileAvatarEditPage::makeCropper(const QImage& image) {
    m_avatarCropper =
        new ProfileAvatarCropper(image, m_cropSide, [this](const ProfileImageCropTransform& t) {
            m_transform = t;
            transformReported();
        });
    return m_avatarCropper;
}

void ProfileAvatarEditPage::sizeCropper(QSizeF freeArea) {
    m_cropSide = ProfileAvatarCropper::cropSideFor(freeArea);
    if (m_avatarCropper)
        m_avatarCropper->setCropSide(m_cropSide);
}

QCoro::Task<QByteArray> ProfileAvatarEditPage::render(QImage image) {
    const ProfileImageCropTransform transform = m_transform.value_or(ProfileImageCropTransform{});
    const double side = m_cropSide;
    co_return co_await ProfileImageProcessingService::cropSquareJpeg(image, transform, side);
}

QWidget* ProfileAvatarEditPage::makeConfirmPage(QByteArray output) {
    return new ProfileAvatarConfirmPage(std::move(output), m_publish);
}

} // namespace halvio
