#pragma once

#include "platform/ui/page_result.h"

#include <QString>

class QWidget;

namespace halvio {

// The question after an activity was picked as a feeling: "ماذا <activity>?" with a field and
// "إلغاء" / "تم". The dialog's result is the trimmed answer, or nothing when cancelled.
class ActivityDetailDialog {
public:
    static PageResult ask(QWidget* context, const QString& activityTitle, const QString& hint);
};

} // namespace halvio
