/*
 * Sets up TargetDraftCard for spaces: the route, icon, two Arabic texts and two green colours go
 * to the base as one group, the arguments are moved along, and no behaviour is added here.
 */
#include "app/publishing/space_drafts_widget.h"

using namespace Qt::StringLiterals;

namespace halvio {

SpaceDraftsWidget::SpaceDraftsWidget(QString spaceId, QString spaceName,
                                     std::function<void()> onPublished, Services services,
                                     QWidget* parent)
    : TargetDraftCard({PublishingRules::Route::Space, u"dashboard"_s, u"مسودة مساحة محفوظة"_s,
                       u"تم حذف مسودة المساحة"_s, 0xFF2E7D32, 0xFFE8F5E9},
                      std::move(spaceId), std::move(spaceName), std::move(onPublished),
                      std::move(services), parent) {
    setObjectName(u"spaceDraftsWidget"_s);
}

} // namespace halvio
