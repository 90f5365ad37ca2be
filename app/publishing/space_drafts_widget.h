#pragma once

#include "app/publishing/target_draft_card.h"

namespace halvio {

// The saved space draft on the space page, in green.
class SpaceDraftsWidget : public TargetDraftCard {
    Q_OBJECT
public:
    SpaceDraftsWidget(QString spaceId, QString spaceName, std::function<void()> onPublished,
                      Services services, QWidget* parent = nullptr);
};

} // namespace halvio
