#pragma once

#include "app/profiles/images/profile_cover_publish_service.h"
#include "app/profiles/images/profile_image_confirm_page.h"

#include <QSizeF>

namespace halvio {

// "تأكيد صورة الغلاف": the 1200 × 400 cover with rounded corners, published as the cover.
class ProfileCoverConfirmPage : public ProfileImageConfirmPage {
    Q_OBJECT
public:
    explicit ProfileCoverConfirmPage(QByteArray png, ProfileImagePublisher::Options publish,
                                     QWidget* parent = nullptr);

    // Width clamp(window width − 32, 280, 520), height a third of it.
    static QSizeF previewSizeFor(int windowWidth);

protected:
    QCoro::Task<QString> publishBytes(QByteArray bytes) override;
    QSize previewSize(int windowWidth) const override;

private:
    ProfileCoverPublishService m_service;
};

} // namespace halvio
