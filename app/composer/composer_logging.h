#pragma once

#include <QLoggingCategory>

namespace halvio {

// The draft composer: publishing, link details, pickers.
Q_DECLARE_LOGGING_CATEGORY(lcComposer)

} // namespace halvio
