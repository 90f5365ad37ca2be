#pragma once

#include "app/accounts/linked_account.h"
#include "app/settings/settings_page_frame.h"
#include "app/settings/settings_screens.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

namespace halvio {

class AccountsApi;
namespace supabase {
class User;
}

// The accounts saved on this device: the signed-in one marked, another taken over with one tap
// (a failed switch keeps the account signed in and says why), and the ways to add one. The
// records come from the saved-accounts store, their tokens never reach this screen.
class AccountsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        AccountsApi& accounts;   // the root's: the saved accounts and the switch
        SettingsScreens screens; // login and registerWizard
    };

    // What the list shows: the saved records in their order, and the signed-in user at the end
    // when no record is theirs (shown only, not saved).
    static QList<LinkedAccount> shownAccounts(const QList<LinkedAccount>& saved,
                                              const std::optional<supabase::User>& current);
    static QString titleOf(const LinkedAccount& account);
    static QString subtitleOf(const LinkedAccount& account);
    // The avatar letter when there is no picture.
    static QString letterOf(const LinkedAccount& account);

    explicit AccountsPage(Options options, QWidget* parent = nullptr);

    bool isSwitching() const { return m_switching; }
    QCoro::Task<> _switchToAccount(LinkedAccount account, bool isCurrent);

Q_SIGNALS:
    void switchFailed(const QString& message);
    void switched();

private:
    void rebuild();
    void setSwitching(bool on);
    AccountsApi& accounts() const { return m_options.accounts; }
    std::optional<supabase::User> currentUser() const;

    const Options m_options;
    QWidget* m_list;
    QWidget* m_overlay;
    bool m_switching = false;
};

} // namespace halvio
