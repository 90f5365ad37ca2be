#include "app/profiles/images/profile_cover_edit_page.h"

#include "app/profiles/images/profile_cover_confirm_page.h"
#include "app/profiles/images/profile_cover_cropper.h"
#include "app/profiles/images/profile_image_processing_service.h"

using namespace Qt::StringLiterals;

namespace halvio {

ProfileCoverEditPage::ProfileCoverEditPage(QByteArray bytes, ProfileImagePublisher::Options publish,
                                           QWidget* parent)
    : ProfileImageEditPage(std::move(bytes), u"تعديل صورة الغلاف"_s, parent)
    , m_publish(publish) {
    setObjectName(u"profileCoverEditPage"_s);
}

ProfileImageCropper* ProfileCoverEditPage::makeCropper(const QImage& image) {
    m_coverCropper =
        new ProfileCoverCropper(image, m_cropSize, [this](const ProfileImageCropRectTransform& t) {
            m_transform = t;
            transformReported();
        });
    return m_coverCropper;
}

void ProfileCoverEditPage::sizeCropper(QSizeF freeArea) {
    m_cropSize = ProfileCoverCropper::cropSizeFor(freeArea);
    if (m_coverCropper)
        m_coverCropper->setCropSize(m_cropSize);
}

QCoro::Task<QByteArray> ProfileCoverEditPage::render(QImage image) {
    const ProfileImageCropRectTransform transform =
        m_transform.value_or(ProfileImageCropRectTransform{});
    co_return co_await ProfileImageProcessingService::cropRectPng(image, transform);
}

QWidget* ProfileCoverEditPage::makeConfirmPage(QByteArray output) {
    return new ProfileCoverConfirmPage(std::move(output), m_publish);
}

} // namespace halvio
