#pragma once

#include "platform/ui/notifier.h"

#include <QString>

namespace halvio {

// The name of the current feed filter, which feed events report. One per root: the session's.
class FeedState {
public:
    Notifier<QString> filterNotifier{QStringLiteral("top")};
};

} // namespace halvio
