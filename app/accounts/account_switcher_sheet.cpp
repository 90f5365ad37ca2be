#include "app/accounts/account_switcher_sheet.h"

#include "app/accounts/account_switcher_bottom_sheet.h"
#include "platform/ui/bottom_sheet.h"

#include <QWidget>

namespace halvio {

void showAccountSwitcher(QWidget* context, AccountsApi& accounts) {
    if (!context)
        return;
    auto* sheet = new AccountSwitcherBottomSheet(accounts);
    sheet->setHost(context->window());
    BottomSheetOptions options;
    options.showDragHandle = false; // the sheet draws its own
    // The theme's surface: white in the light theme, the dark surface in the dark one.
    options.cornerRadius = 16;
    showBottomSheet(context, sheet, options);
}

} // namespace halvio
