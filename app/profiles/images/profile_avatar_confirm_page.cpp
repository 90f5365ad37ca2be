/*
 * Supplies what the shared confirm page leaves open for the avatar: title, preview size and the
 * publishing call.
 */
#include "app/profiles/images/profile_avatar_confirm_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

ProfileAvatarConfirmPage::ProfileAvatarConfirmPage(QByteArray jpeg,
                                                   ProfileImagePublisher::Options publish,
                                                   QWidget* parent)
    : ProfileImageConfirmPage(std::move(jpeg), u"تأكيد الصورة"_s, true, parent)
    , m_service(publish) {
    setObjectName(u"profileAvatarConfirmPage"_s);
}

QCoro::Task<QString> ProfileAvatarConfirmPage::publishBytes(QByteArray bytes) {
    co_return co_await m_service.publishJpeg(std::move(bytes));
}

QSize ProfileAvatarConfirmPage::previewSize(int) const {
    // The window width is ignored: the picture is square and its preview stays at 220 even in a
    // narrow window.
    return {220, 220};
}

} // namespace halvio
