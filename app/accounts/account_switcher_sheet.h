#pragma once

class QWidget;

namespace halvio {

class AccountsApi;

// Opens the saved-accounts sheet over the window of `context`: the saved accounts (the current
// one marked), switching to another one through `accounts` (the root's), and adding a new
// account. Returns at once.
void showAccountSwitcher(QWidget* context, AccountsApi& accounts);

} // namespace halvio
