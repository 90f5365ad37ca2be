#pragma once

#include "app/publishing/target_draft_card.h"

namespace halvio {

// The saved community draft on the community page, in purple.
class CommunityDraftsWidget : public TargetDraftCard {
    Q_OBJECT
public:
    CommunityDraftsWidget(QString communityId, QString communityName,
                          std::function<void()> onPublished, Services services,
                          QWidget* parent = nullptr);
};

} // namespace halvio
