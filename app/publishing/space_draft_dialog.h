#pragma once

#include "app/publishing/publishing_rules.h"
#include "platform/ui/page_result.h"

#include <QString>

class QWidget;

namespace halvio {

// The main composer's question when it closes with something in it, worded for its target
// (the home feed, the space or the community named `targetName`): "save", "discard" or
// "cancel". `unsaved` adds the note that typed work or media would be lost.
class SpaceDraftDialog {
public:
    static PageResult ask(QWidget* context, PublishingRules::Route route, const QString& targetName,
                          bool unsaved);
};

} // namespace halvio
