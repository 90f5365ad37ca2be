#pragma once

#include "app/accounts/register_wizard_page.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace halvio {

class FollowRequestService;
class SocialGraphApi;

// Puts the social graph's pages into the home shell's slots: the users directory and the follow
// requests screen. A page is built the first time its slot is shown, so a shell that never opens
// it reads nothing.
class SocialGraphSlots : public QObject {
    Q_OBJECT
public:
    enum class Page { Users, FollowRequests };

    // The root's social graph and follow model, which the pages read through (both required
    // there); the badge without them shows no count.
    struct Sources {
        SocialGraphApi* social = nullptr;
        FollowRequestService* follows = nullptr;
    };

    // `openProfile` receives a user id.
    static void install(QWidget* slot, Page page, Sources sources,
                        std::function<void(const QString&)> openProfile = {});

    // The count of waiting follow requests, filling `box` (the shell's tab strip); taps go
    // through to the tab under it, which opens the requests.
    static void installBadge(QWidget* box, Sources sources);

    // The registration wizard's follow steps: the suggestions page and one follow request,
    // each through the root of the session at the time, kept while it works.
    static RegisterWizardPage::Options
    wizardOptions(std::function<std::shared_ptr<SocialGraphApi>()> social,
                  std::function<std::shared_ptr<FollowRequestService>()> follows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SocialGraphSlots(Page page, Sources sources, std::function<void(const QString&)> openProfile,
                     QWidget* slot);

    Page m_page;
    Sources m_sources;
    std::function<void(const QString&)> m_openProfile;
};

} // namespace halvio
