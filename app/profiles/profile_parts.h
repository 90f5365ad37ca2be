#pragma once

#include <functional>

class QWidget;

namespace halvio {

class Post;
class ProfilePage;

// The pieces of the profile screen that the areas above it build (the header card, the details
// card, the about tab, the locked view) and the screens its app bar and side panel open. The
// composition root implements it once over those areas, so every piece and every button has its
// target; a builder may return null for a named placeholder. Builders run once per data change
// of the page.
class ProfileParts {
public:
    virtual ~ProfileParts();

    virtual QWidget* card(ProfilePage& page) = 0;
    // The first row of the posts tab.
    virtual QWidget* detailsCard(ProfilePage& page) = 0;
    virtual QWidget* aboutTab(ProfilePage& page) = 0;
    // In place of every tab of a locked profile.
    virtual QWidget* lockedView(ProfilePage& page) = 0;

    // Another user's profile: the options sheet.
    virtual void openOptions(ProfilePage& page) = 0;
    // The own profile's visitors, activity log, verification request and account switcher.
    virtual void openVisitors(ProfilePage& page) = 0;
    virtual void openActivityLog(ProfilePage& page) = 0;
    virtual void openVerification(ProfilePage& page) = 0;
    virtual void openAccountSwitcher(ProfilePage& page) = 0;
    // The own profile's picture entry (the sheet with the picture and cover flows) and its
    // details edit dialog ("تعديل التفاصيل").
    virtual void openPictureSheet(ProfilePage& page) = 0;
    virtual void openEditDialog(ProfilePage& page) = 0;

    // The comments sheet of a post of the tabs (the photo viewer's comments button) over
    // `from`; `added` runs after a comment written there was stored, `removed` after one went.
    virtual void openComments(QWidget* from, const Post& post, std::function<void()> added,
                              std::function<void()> removed) = 0;
};

} // namespace halvio
