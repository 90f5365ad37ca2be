#pragma once

#include "platform/ui/page_result.h"

class QWidget;

namespace halvio {

// The question when the composer closes with something in it: "هل تريد إكمال منشورك لاحقاً؟"
// with "حفظ كمسودة", "تجاهل المنشور" and "متابعة التحرير". The dialog's result is "save",
// "discard" or "cancel"; it does not close on a tap outside it.
class DraftCloseDialog {
public:
    static PageResult ask(QWidget* context);
};

} // namespace halvio
