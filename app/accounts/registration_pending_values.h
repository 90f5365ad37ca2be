#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

namespace halvio {

class AccountsApi;

// Birth date and gender of a registration whose address still awaits confirmation: kept in the
// preference store under "pending_birthdate_for_" / "pending_gender_for_" and the address, and
// written to the profile at the first sign-in of that address.
class RegistrationPendingValues {
public:
    static void keep(const QString& email, const std::optional<QDate>& birthDate,
                     const std::optional<QString>& gender);
    // Applies what is kept for `email` (any letter case) and removes it once written; also
    // drops a "pending_follows_" entry. Never fails.
    static QCoro::Task<> applyOnSignIn(AccountsApi& accounts, QString email);
};

} // namespace halvio
