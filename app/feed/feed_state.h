#pragma once

#include "platform/ui/notifier.h"

#include <QString>

namespace halvio {

// The name of the current feed filter, which feed events report. One for the process.
class FeedState {
public:
    static FeedState& instance();
    Notifier<QString> filterNotifier{QStringLiteral("top")};

private:
    FeedState() = default;
};

} // namespace halvio
