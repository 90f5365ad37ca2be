#pragma once

#include "app/accounts/register_wizard_page.h"
#include "app/core/route_table.h"

#include <QList>

#include <memory>

namespace halvio {

// The accounts area's routed screens: sign-in, registration, password reset and the reset link,
// each on `accounts` (the program shell's), which the rows keep. `wizard` hands the
// registration wizard the steps of areas above this one.
QList<RouteRow> accountsRoutes(std::shared_ptr<AccountsApi> accounts,
                               RegisterWizardPage::Options wizard = {});

} // namespace halvio
