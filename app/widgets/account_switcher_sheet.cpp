/*
 * Opens a bottom sheet holding a blank widget; a null context opens nothing.
 */
#include "app/widgets/account_switcher_sheet.h"

#include "platform/ui/bottom_sheet.h"

#include <QWidget>

namespace halvio {

void showAccountSwitcher(QWidget* context) {
    if (!context)
        return;
    showBottomSheet(context, new QWidget);
}

} // namespace halvio
