#pragma once

#include "app/profiles/profile_parts.h"

namespace halvio {

class AppServices;

// The profile screen's pieces and screens over one composition root: the card area builds the
// pieces, the management area the sheets and pages, the window's screen opener the rest.
class HomeProfileParts : public ProfileParts {
public:
    explicit HomeProfileParts(AppServices& root);

    QWidget* card(ProfilePage& page) override;
    QWidget* detailsCard(ProfilePage& page) override;
    QWidget* aboutTab(ProfilePage& page) override;
    QWidget* lockedView(ProfilePage& page) override;

    void openOptions(ProfilePage& page) override;
    void openVisitors(ProfilePage& page) override;
    void openActivityLog(ProfilePage& page) override;
    void openVerification(ProfilePage& page) override;
    void openAccountSwitcher(ProfilePage& page) override;
    void openPictureSheet(ProfilePage& page) override;
    void openEditDialog(ProfilePage& page) override;
    void openComments(QWidget* from, const Post& post, std::function<void()> added,
                      std::function<void()> removed) override;

private:
    AppServices& m_root;
};

} // namespace halvio
