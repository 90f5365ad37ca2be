#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class AccountsApi;
class MessagesService;
class SecurityService;
class SettingsApi;
class UserSettingsApi;

// The screens of other areas the settings screens open, each built on demand by the home
// shell, which owns the services they need. A target left empty shows the shared "not
// available yet" page titled after it.
struct SettingsScreens {
    using Builder = std::function<QWidget*()>;
    // The root's user settings, which the settings pages read and write.
    UserSettingsApi* userSettings = nullptr;
    // The root's account-security layer, which the security screens read and change.
    SecurityService* security = nullptr;
    // The root's settings calls: the administrator check, password and e-mail changes.
    SettingsApi* api = nullptr;
    // The root's support inbox messages, which the inbox dashboard reads and marks.
    MessagesService* messages = nullptr;
    // The root's accounts calls: the saved accounts, the switch, the deletion's sign-out.
    AccountsApi* accounts = nullptr;
    Builder profileInfo;
    Builder savedItems;
    Builder storyArchive;
    Builder watchLater;
    Builder blockedUsers;
    Builder profileVisitors;
    Builder hiddenPosts;
    Builder hiddenComments;
    Builder chatSettings;
    Builder sentRequests;
    Builder adminSystemMessages;
    Builder officialUpdatesAdmin;
    Builder adminMedalRequests;
    Builder login;
    Builder registerWizard;

    // Pushes what `builder` makes over `from`, or the "not available yet" page titled `title`.
    static void open(QWidget* from, const Builder& builder, const QString& title);
};

} // namespace halvio
