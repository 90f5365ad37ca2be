/*
 * Configures the shared target draft card for communities: it passes the base the Community route,
 * an icon, two texts and two colours, and forwards the community's id and name, the callback and
 * the services unchanged.
 */
#include "app/publishing/community_drafts_widget.h"

using namespace Qt::StringLiterals;

namespace halvio {

CommunityDraftsWidget::CommunityDraftsWidget(QString communityId, QString communityName,
                                             std::function<void()> onPublished, Services services,
                                             QWidget* parent)
    : TargetDraftCard({PublishingRules::Route::Community, u"groups"_s, u"مسودة مجتمع محفوظة"_s,
                       u"تم حذف مسودة المجتمع"_s, 0xFF6A1B9A, 0xFFF3E5F5},
                      std::move(communityId), std::move(communityName), std::move(onPublished),
                      std::move(services), parent) {
    setObjectName(u"communityDraftsWidget"_s);
}

} // namespace halvio
