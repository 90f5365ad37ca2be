#pragma once

class QWidget;

namespace halvio {

// Opens the saved-accounts sheet over the window of `context`: the saved accounts (the current
// one marked), switching to another one, and adding a new account. Returns at once.
void showAccountSwitcher(QWidget* context);

} // namespace halvio
