#pragma once

#include "app/accounts/register_wizard_page.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

// Puts the social graph's pages into the home shell's slots: the users directory and the follow
// requests screen. A page is built the first time its slot is shown, so a shell that never opens
// it reads nothing.
class SocialGraphSlots : public QObject {
    Q_OBJECT
public:
    enum class Page { Users, FollowRequests };

    // `openProfile` receives a user id.
    static void install(QWidget* slot, Page page,
                        std::function<void(const QString&)> openProfile = {});

    // The count of waiting follow requests, filling `box` (the shell's tab strip); taps go
    // through to the tab under it, which opens the requests.
    static void installBadge(QWidget* box);

    // The registration wizard's follow steps: the suggestions page and one follow request.
    static RegisterWizardPage::Options wizardOptions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SocialGraphSlots(Page page, std::function<void(const QString&)> openProfile, QWidget* slot);

    Page m_page;
    std::function<void(const QString&)> m_openProfile;
};

} // namespace halvio
