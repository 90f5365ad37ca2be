#pragma once

#include "app/accounts/register_wizard_page.h"
#include "app/core/route_table.h"

#include <QList>

namespace halvio {

// The accounts area's routed screens: sign-in, registration, password reset and the reset link.
// `wizard` hands the registration wizard the steps of areas above this one.
QList<RouteRow> accountsRoutes(RegisterWizardPage::Options wizard = {});

} // namespace halvio
