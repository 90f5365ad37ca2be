/*
 * Supplies the cover's title, preview size and publishing call to the shared confirm page.
 */
#include "app/profiles/images/profile_cover_confirm_page.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileCoverConfirmPage::ProfileCoverConfirmPage(QByteArray png,
                                                 ProfileImagePublisher::Options publish,
                                                 QWidget* parent)
    : ProfileImageConfirmPage(std::move(png), u"تأكيد صورة الغلاف"_s, false, parent)
    , m_service(publish) {
    setObjectName(u"profileCoverConfirmPage"_s);
}

QSizeF ProfileCoverConfirmPage::previewSizeFor(int windowWidth) {
    // The 32 is taken off before the limits: a window of 400 gives 368 × 122.7, which previewSize
    // rounds to 368 × 123, and one of 1000 stops at 520 × 173. Below 312 the width stays at 280.
    const double w = std::clamp(double(windowWidth - 32), 280.0, 520.0);
    return {w, w / 3};
}

QCoro::Task<QString> ProfileCoverConfirmPage::publishBytes(QByteArray bytes) {
    co_return co_await m_service.publishCoverBytes(std::move(bytes));
}

QSize ProfileCoverConfirmPage::previewSize(int windowWidth) const {
    return previewSizeFor(windowWidth).toSize();
}

} // namespace halvio
