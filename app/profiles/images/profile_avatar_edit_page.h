#pragma once

#include "app/profiles/images/profile_image_crop_transform.h"
#include "app/profiles/images/profile_image_edit_page.h"
#include "app/profiles/images/profile_image_publisher.h"

#include <optional>

namespace halvio {

class ProfileAvatarCropper;

// "تعديل الصورة": crops the picked picture into the round profile picture.
class ProfileAvatarEditPage : public ProfileImageEditPage {
    Q_OBJECT
public:
    explicit ProfileAvatarEditPage(QByteArray bytes, ProfileImagePublisher::Options publish,
                                   QWidget* parent = nullptr);

    double cropSide() const { return m_cropSide; }
    std::optional<ProfileImageCropTransform> transform() const { return m_transform; }

protected:
    ProfileImageCropper* makeCropper(const QImage& image) override;
    void sizeCropper(QSizeF freeArea) override;
    QCoro::Task<QByteArray> render(QImage image) override;
    QWidget* makeConfirmPage(QByteArray output) override;

private:
    ProfileImagePublisher::Options m_publish;
    ProfileAvatarCropper* m_avatarCropper = nullptr;
    double m_cropSide = 300;
    std::optional<ProfileImageCropTransform> m_transform;
};

} // namespace halvio
