/*
 * Defines the logging category shared by the account code.
 */
#include "app/accounts/accounts_logging.h"

namespace halvio {

Q_LOGGING_CATEGORY(lcAccounts, "halvio.accounts")

} // namespace halvio
