#pragma once

#include "app/profiles/images/profile_avatar_publish_service.h"
#include "app/profiles/images/profile_image_confirm_page.h"

namespace halvio {

// "تأكيد الصورة": the 512 × 512 profile picture shown round, published as the avatar.
class ProfileAvatarConfirmPage : public ProfileImageConfirmPage {
    Q_OBJECT
public:
    explicit ProfileAvatarConfirmPage(QByteArray jpeg, ProfileImagePublisher::Options publish,
                                      QWidget* parent = nullptr);

protected:
    QCoro::Task<QString> publishBytes(QByteArray bytes) override;
    QSize previewSize(int windowWidth) const override;

private:
    ProfileAvatarPublishService m_service;
};

} // namespace halvio
