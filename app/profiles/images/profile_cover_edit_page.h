#pragma once

#include "app/profiles/images/profile_image_crop_rect_transform.h"
#include "app/profiles/images/profile_image_edit_page.h"
#include "app/profiles/images/profile_image_publisher.h"

#include <optional>

namespace halvio {

class ProfileCoverCropper;

// "تعديل صورة الغلاف": crops the picked picture into the 3 : 1 cover.
class ProfileCoverEditPage : public ProfileImageEditPage {
    Q_OBJECT
public:
    explicit ProfileCoverEditPage(QByteArray bytes, ProfileImagePublisher::Options publish,
                                  QWidget* parent = nullptr);

    QSizeF cropSize() const { return m_cropSize; }
    std::optional<ProfileImageCropRectTransform> transform() const { return m_transform; }

protected:
    ProfileImageCropper* makeCropper(const QImage& image) override;
    void sizeCropper(QSizeF freeArea) override;
    QCoro::Task<QByteArray> render(QImage image) override;
    QWidget* makeConfirmPage(QByteArray output) override;

private:
    ProfileImagePublisher::Options m_publish;
    ProfileCoverCropper* m_coverCropper = nullptr;
    QSizeF m_cropSize{300, 100};
    std::optional<ProfileImageCropRectTransform> m_transform;
};

} // namespace halvio
